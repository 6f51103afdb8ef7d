package com.veltra.hw.vid;

/**
 * The handset's primary display: its modes, power and brightness, Java arrays over its frame
 * buffer (RGB565 pixels, row by row), and the pushes of damaged boxes to the panel.
 */
public final class NativeDisplay {
    private int unused0, unused1, unused2, unused3, unused4, unused5, unused6;
    private int modeIndex;   // 7
    private int display;     // 8: the display record
    private int modeCount;   // 9
    private int secondFrame; // 10
    private int unused11, unused12, unused13, unused14, unused15;
    private int targetX, targetY; // 16, 17
    private Object target;        // 18: the renderer that screen updates copy into

    /** The primary display; IllegalStateException when the handset has none. */
    public NativeDisplay() {
        bindDisplay();
        if (modeCount == 0) throw new IllegalStateException("no display");
    }

    public int getModeIndex() { return modeIndex; }
    public int getModeCount() { return modeCount; }
    public NativeMode getCurrentMode() { return getMode(modeIndex); }

    public void setScreenTarget(Object renderer, int x, int y, int flags) {
        target = renderer;
        targetX = x;
        targetY = y;
        setScreenTarget(flags);
    }

    private native void bindDisplay();
    public native void enable();
    public native void disable();
    public native NativeMode getMode(int index);
    public native boolean setMode(NativeMode mode, int flags, int format, int panel);
    /** Pushes the box to the panel (the first argument is not used). */
    public native void updateDisplay(int unused, Damage box);
    public native short[] frameBufferShorts();
    public native short[] secondBufferShorts();
    public native int[] frameBufferInts();
    public native int[] secondBufferInts();
    private native void setScreenTarget(int flags);
    public native void screenUpdate(Object image, Damage box);
    /** Brightness 1-100; other levels do nothing. */
    public native void setBacklight(int level);
    /** The first word of an object's fields, 0 for null. */
    public static native int objectWord(Object o);
}
