package com.veltra.grl;

import com.veltra.grl.freetype.FreeTypeSize;

/** Draws into RGB565 pictures in the foreground colour with its alpha. */
public class Renderer16 extends Renderer565 {
    public Renderer16(Bitmap target) { super(target); }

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
    public native void blitIndexed8(Bitmap image, short[] region, int x, int y, int flags);
    public native void blitMask8(Bitmap image, short[] region, int x, int y, int flags);
    public native void blitS16(Bitmap image, short[] region, int x, int y, int flags);
    public native void blitS16Key(Bitmap image, short[] region, int x, int y, int flags);
    public native void blitS32Alpha(Bitmap image, short[] region, int x, int y, int flags);
    public native void blitS32Key(Bitmap image, short[] region, int x, int y, int flags);
    public native void yuv(Bitmap y, Bitmap u, Bitmap v, short[] region, int x, int yPos, int flags);
    public native void scaledBitmap1(short[] to, Bitmap image, short[] from);
    public native void scaledIndexed8(short[] to, Bitmap image, short[] from);
    public native void scaledMask8(short[] to, Bitmap image, short[] from);
    public native void scaledS16Key(short[] to, Bitmap image, short[] from);
    public native void scaledS32Key(short[] to, Bitmap image, short[] from);
    public native void scaledS32Alpha(short[] to, Bitmap image, short[] from);
}
