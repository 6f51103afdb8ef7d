package com.veltra.camera;

/**
 * The handset's camera: opening and closing the sensor, its settings, still pictures into Java
 * arrays and the viewfinder. The fields up to the picture are the natives' own record of the
 * sensor's state, in the order the natives write them; {@link #refresh} copies the driver's
 * present state into them.
 */
public class Camera {
    /** Picture format codes of {@link #getPictureFormat}. */
    public static final int PICTURE_BYTES = 0, PICTURE_RGB565 = 8, PICTURE_SECOND16 = 9;
    /** Capture format codes of the format lists. */
    public static final int FORMAT_RGB565 = 4, FORMAT_YUYV = 7, FORMAT_YUV420 = 8, FORMAT_JPEG = 9;

    private static int owners;

    int device, record;          // 0, 1
    int owner;                   // 2
    int unused3;
    int[] captureSizes;          // 4: {w, h} pairs
    int[] captureFormats;        // 5: {w, h, code} triples
    int defaultCaptureFormat;    // 6
    int unused7;
    int viewfinderRunning;       // 8
    int opened;                  // 9
    int viewfinderX, viewfinderY, viewfinderWidth, viewfinderHeight; // 10-13
    int viewfinderFormatWidth, viewfinderFormatHeight;               // 14, 15
    int unused16;
    // Copied by refresh, in this order.
    int orientation;                                   // 17
    int default1, current1, defaultCapture, currentCapture;           // 18-21
    int defaultViewfinder, currentViewfinder, defaultMetering, currentMetering; // 22-25
    int rangedMin, rangedMax, rangedDefault, rangedCurrent;           // 26-29
    int default5, current5, default6, current6, default7, current7;   // 30-35
    int query2, flag0, query3;                                        // 36-38
    int default9, current9, current10;                                // 39-41
    int flag1, flag2, flag3, flag4, flag5;                            // 42-46
    int query4, maxZoom, defaultZoom, currentZoom, second16;          // 47-51
    int default12, current12, defaultEffect, currentEffect;           // 52-55
    int default14, current14, default15, current15, default16, current16; // 56-61
    int pairFirst, pairSecond, default17, current17;                  // 62-65
    int unused66;
    int flagB0;                                                       // 67
    int unused68, unused69, unused70;
    int overlaysEnabled;                                              // 71
    int unused72, unused73, unused74, unused75, unused76, unused77;
    int pictureWidth, pictureHeight, pictureLength, pictureFormat;    // 78-81
    byte[] pictureBytes;                                              // 82
    short[] picturePixels;                                            // 83

    public Camera() {
        synchronized (Camera.class) {
            owner = ++owners;
        }
        bind();
    }

    private native void bind();

    public native void open();
    public native void close();
    public native void startViewfinder();
    public native void stopViewfinder();
    public native void refresh();
    public native void setViewfinderPosition(int x, int y);
    public native void setViewfinderSize(int w, int h);
    public native boolean setCaptureFormat(int index);
    public native boolean setZoom(int index);
    public native int setRangedValue(int value);
    public native boolean setFlag(boolean on);
    public native void setSoftwareViewfinder(int mode);
    public native boolean setEffect(int index);
    public native void reapplyEffect();
    native boolean listCaptureSizes(int record);
    native boolean listCaptureFormats(int record);
    /** Takes a still picture into {@link #getPictureBytes} or {@link #getPicturePixels}. */
    public native void takePicture(boolean raw, String text);
    public native void setOverlayCount(int n);
    public native void setOverlay(int i, Object image, int x, int y, int colour);
    public native void setDispatchFlags(boolean flag, int mask);
    public native void initCaptureEvent();
    public native void waitCaptureEvent();
    public native void overlayCommit();
    public native void empty1();
    public native void empty2();
    public native void empty3();
    public native void empty4();

    public native boolean setSetting1(int index);
    public native boolean setViewfinderFormat(int index);
    public native boolean setSetting4(int index);
    public native void setSetting5(int index);
    public native boolean setSetting6(int index);
    public native boolean setSetting7(int index);
    public native boolean setSetting9(int index);
    public native boolean setSetting10(int index);
    public native boolean setSetting12(int index);
    public native boolean setSetting14(int index);
    public native boolean setSetting15(int index);
    public native boolean setSetting16(int index);
    public native boolean setSetting17(int index);
    public native boolean setFrameRate(int index);

    public native int[] listSetting1();
    public native int[] listSetting4();
    public native int[] listSetting5();
    public native int[] listSetting6();
    public native int[] listSetting7();
    public native int[] listSetting9();
    public native int[] listSetting10();
    public native int[] listSetting12();
    public native int[] listSetting17();
    public native int[] listSetting14();
    public native int[] listSetting15();
    public native int[] listSetting16();
    public native int[] listFrameRates();
    public native int[] listCaptureFormatSizes();
    public native int[] listViewfinderSizes();
    public native int[] listZoom();
    public native String[] listEffectNames();

    /** The distinct capture sizes as {w, h} pairs, or null. */
    public int[] getCaptureSizes() {
        return listCaptureSizes(record) ? captureSizes : null;
    }
    /** Every capture format as {w, h, code} triples, or null. */
    public int[] getCaptureFormats() {
        return listCaptureFormats(record) ? captureFormats : null;
    }
    public int getDefaultCaptureFormat() { return defaultCaptureFormat; }

    public boolean isOpen() { return opened != 0; }
    public boolean isViewfinderRunning() { return viewfinderRunning != 0; }
    public int getOwner() { return owner; }
    public int getOrientation() { return orientation; }
    public int getCurrentCaptureFormat() { return currentCapture; }
    public int getCurrentZoom() { return currentZoom; }
    public int getCurrentBrightness() { return current7; }
    public int getCurrentLevel1() { return current14; }
    public int getMaxZoom() { return maxZoom; }
    public int getCurrentViewfinderFormat() { return currentViewfinder; }
    public int[] getViewfinderRectangle() {
        return new int[] {viewfinderX, viewfinderY, viewfinderWidth, viewfinderHeight};
    }
    public int getViewfinderFormatWidth() { return viewfinderFormatWidth; }
    public int getViewfinderFormatHeight() { return viewfinderFormatHeight; }
    public void setOverlaysEnabled(boolean on) { overlaysEnabled = on ? 1 : 0; }

    public int getPictureWidth() { return pictureWidth; }
    public int getPictureHeight() { return pictureHeight; }
    public int getPictureLength() { return pictureLength; }
    public int getPictureFormat() { return pictureFormat; }
    public byte[] getPictureBytes() { return pictureBytes; }
    public short[] getPicturePixels() { return picturePixels; }
}
