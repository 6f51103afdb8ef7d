package com.veltra.grl;

import com.veltra.grl.freetype.FreeTypeSize;

/**
 * Draws into RGB565 pictures with the texels of an ARGB texture picture, repeated from the
 * texture origin; the foreground alpha scales the texels' own.
 */
public class Renderer16Texture extends Renderer565 {
    Bitmap texture;        // 13
    int texX, texY;        // 14, 15: where texel (0, 0) lands
    int texWidth, texHeight; // 16, 17
    int texShear;          // 18: columns each band of texture rows moves right
    int texels;            // 19: the address of the first texel

    public Renderer16Texture(Bitmap target) { super(target); }

    /** Draws with the texels of an ARGB picture from now on, its (0, 0) at (x, y). */
    public void setTexture(Bitmap texture, int x, int y, int shear) {
        if (texture == null) throw new NullPointerException("texture");
        if (!(texture.pixels instanceof int[])) throw new IllegalArgumentException("texture");
        int[] texels = (int[]) texture.pixels;
        if ((long) texture.scanline * texture.height + texture.offset > texels.length)
            throw new IllegalArgumentException("texture larger than its pixels");
        this.texture = texture;
        texX = x;
        texY = y;
        texShear = shear;
        refreshTexture();
    }

    private native void refreshTexture();

    public native void span(int x0, int x1, int y);
    public native void line(int x0, int y0, int x1, int y1, int pattern);
    public native void rect(int x, int y, int w, int h, int pattern);
    public native void polygon(int[] xs, int[] ys, int offset, int count, int unused, int dx, int dy);
    public native void triangle(int x0, int y0, int x1, int y1, int x2, int y2);
    public native void arc(int x, int y, int w, int h, int start, int extent);
    public native void ellipseArc(int x, int y, int w, int h, int start, int extent, int pattern);
    public native void chars(FreeTypeSize font, char[] data, int offset, int length, int x, int y, boolean antiAlias, int flags, boolean underline);
    public native void string(FreeTypeSize font, String s, int x, int y, boolean antiAlias, int flags, boolean underline);
    public native void blitMask1(Bitmap image, short[] region, int x, int y, int flags);
    public native void blitBitmap1(Bitmap image, short[] region, int x, int y, int flags);
    public native void blitMask8(Bitmap image, short[] region, int x, int y, int flags);
    public native void scaledBitmap1(short[] to, Bitmap image, short[] from);
    public native void scaledMask8(short[] to, Bitmap image, short[] from);
}
