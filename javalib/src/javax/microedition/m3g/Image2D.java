package javax.microedition.m3g;

/** An image of one of the five formats. */
public class Image2D extends Object3D {
    public static final int ALPHA = 96;
    public static final int LUMINANCE = 97;
    public static final int LUMINANCE_ALPHA = 98;
    public static final int RGB = 99;
    public static final int RGBA = 100;

    Image2D(int handle) {
        super(handle);
    }

    public Image2D(int format, int width, int height) {
        this(createEmpty(format, width, height));
    }

    private static native int createEmpty(int format, int width, int height);
    /** Writes ARGB pixels at (x, y); luminanceAlpha makes an ALPHA image take their luminance. */
    public native void setARGB(int[] argb, int x, int y, int width, int height,
                               boolean luminanceAlpha);
}
