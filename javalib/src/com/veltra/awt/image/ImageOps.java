package com.veltra.awt.image;

import com.veltra.grl.Bitmap;

/**
 * Image operations of RGB565 (16) and xRGB (32) pictures: convolution with a kernel of 16.16
 * weights, an affine transform of a destination rectangle, and lookup through one or three
 * tables of 8-bit (lookup16, lookup32) or 16-bit (the b forms) entries. Each answers 1 when done,
 * 0 when it could not be.
 */
public final class ImageOps {
    private ImageOps() {}

    public static native int convolve16(Bitmap src, Bitmap dst, int kw, int kh, int[] kernel,
                                        int edge);
    public static native int convolve32(Bitmap src, Bitmap dst, int kw, int kh, int[] kernel,
                                        int edge);
    public static native int transform16(Bitmap src, Bitmap dst, int m00, int m01, int m02,
                                         int m10, int m11, int m12, int x0, int y0, int x1,
                                         int y1);
    public static native int transform32(Bitmap src, Bitmap dst, int m00, int m01, int m02,
                                         int m10, int m11, int m12, int x0, int y0, int x1,
                                         int y1);
    public static native int lookup16(Bitmap src, Bitmap dst, Object tables, int offset);
    public static native int lookup16b(Bitmap src, Bitmap dst, Object tables, int offset);
    public static native int lookup32(Bitmap src, Bitmap dst, Object tables, int offset);
    public static native int lookup32b(Bitmap src, Bitmap dst, Object tables, int offset);
}
