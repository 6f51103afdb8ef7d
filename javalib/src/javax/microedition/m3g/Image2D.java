package javax.microedition.m3g;

import com.veltra.grl.Bitmap;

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

    /** A mutable image, white and opaque. */
    public Image2D(int format, int width, int height) {
        this(createEmpty(format, width, height));
    }

    /** An immutable image from pixels of the format's bytes, rows after each other. */
    public Image2D(int format, int width, int height, byte[] image) {
        this(createFromBytes(format, width, height, image));
    }

    /** An immutable image from byte indices into palette entries of the format's bytes. */
    public Image2D(int format, int width, int height, byte[] image, byte[] palette) {
        this(createPalettised(format, width, height, image, palette));
    }

    /** An immutable image from a picture of the handset's graphics. */
    public Image2D(int format, Object image) {
        this(fromPicture(format, image));
    }

    private static int fromPicture(int format, Object image) {
        if (image == null) throw new NullPointerException();
        if (!(image instanceof Bitmap)) throw new IllegalArgumentException();
        Bitmap b = (Bitmap) image;
        int w = b.getWidth(), h = b.getHeight(), stride = b.getScanline();
        int[] argb = new int[w * h];
        Object pixels = b.getPixels();
        if (b.getFormat() == Bitmap.RGB565 && pixels instanceof short[]) {
            short[] p = (short[]) pixels;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    int v = p[b.getOffset() + y * stride + x] & 0xFFFF;
                    int r = v >> 11, g = (v >> 5) & 63, bl = v & 31;
                    argb[y * w + x] = 0xFF000000 | ((r << 3 | r >> 2) << 16)
                                      | ((g << 2 | g >> 4) << 8) | (bl << 3 | bl >> 2);
                }
        } else if ((b.getFormat() == Bitmap.ARGB8888 || b.getFormat() == Bitmap.XRGB8888)
                   && pixels instanceof int[]) {
            int[] p = (int[]) pixels;
            boolean opaque = b.getFormat() == Bitmap.XRGB8888;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    int v = p[b.getOffset() + y * stride + x];
                    argb[y * w + x] = opaque ? v | 0xFF000000 : v;
                }
        } else {
            throw new IllegalArgumentException();
        }
        return createFromImage(format, w, h, argb);
    }

    public native int getFormat();
    public native int getWidth();
    public native int getHeight();
    public native boolean isMutable();
    /** Pixels of the format's bytes into a rectangle of a mutable image. */
    public native void set(int x, int y, int width, int height, byte[] image);
    private static native int createEmpty(int format, int width, int height);
    private static native int createFromBytes(int format, int width, int height, byte[] image);
    private static native int createPalettised(int format, int width, int height, byte[] image,
                                               byte[] palette);
    private static native int createFromImage(int format, int width, int height, int[] argb);
    /** Writes ARGB pixels at (x, y); luminanceAlpha makes an ALPHA image take their luminance. */
    public native void setARGB(int[] argb, int x, int y, int width, int height,
                               boolean luminanceAlpha);
}
