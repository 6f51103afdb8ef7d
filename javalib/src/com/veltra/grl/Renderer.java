package com.veltra.grl;

import com.veltra.grl.freetype.FreeTypeSize;
import com.veltra.hw.vid.Damage;

/**
 * A frame-buffer renderer: its fields are the graphics library's renderer record, in the
 * record's order, and every drawing call is one native call into the library's renderer of the
 * kind. Drawing is clipped to the clip region and to the target picture. Colours are 0xAARRGGBB;
 * rotation flags are bit 0 mirror x, bit 1 mirror y, bit 2 swap axes.
 */
public abstract class Renderer {
    /** Renderer modes. */
    public static final int NORMAL = 0, CLEAR = 2, RAW_PALETTE = 6;

    int colour, bgColour;   // 0, 1: in the target's pixel format
    int alpha, bgAlpha;     // 2, 3
    int mode;               // 4
    short[] clip;           // 5
    Damage damage;          // 6: grown by what is drawn, or null
    int java7, java8, java9;
    Bitmap target;          // 10
    int base;               // 11: the address of the target's first pixel
    int stride;             // 12: pixels a row

    protected Renderer(Bitmap target) {
        alpha = bgAlpha = 255;
        setTarget(target);
    }

    /** Draws into the picture from now on, clipped to all of it. */
    public void setTarget(Bitmap target) {
        if (target == null) throw new NullPointerException("target");
        this.target = target;
        this.stride = target.scanline;
        this.clip = target.bounds;
        refreshBase();
    }

    public Bitmap getTarget() { return target; }
    public void setClip(short[] region) {
        if (region == null) throw new NullPointerException("region");
        clip = region;
    }
    public short[] getClip() { return clip; }
    public void setDamage(Damage box) { damage = box; }
    public void setMode(int mode) { this.mode = mode; }

    abstract void refreshBase();
    public abstract void setColor(int argb);
    public abstract int getColor();
    public abstract void setBackground(int argb);
    public abstract int getBackground();

    public abstract void span(int x0, int x1, int y);
    public abstract void line(int x0, int y0, int x1, int y1, int pattern);
    public abstract void rect(int x, int y, int w, int h, int pattern);
    /** count points from element offset of both arrays, moved by (dx, dy). */
    public abstract void polygon(int[] xs, int[] ys, int offset, int count, int unused, int dx,
                                 int dy);
    public abstract void triangle(int x0, int y0, int x1, int y1, int x2, int y2);
    public abstract void arc(int x, int y, int w, int h, int start, int extent);
    public abstract void ellipseArc(int x, int y, int w, int h, int start, int extent,
                                    int pattern);
    public abstract void chars(FreeTypeSize font, char[] data, int offset, int length, int x,
                               int y, boolean antiAlias, int flags, boolean underline);
    public abstract void string(FreeTypeSize font, String s, int x, int y, boolean antiAlias,
                                int flags, boolean underline);
    public abstract void blitMask1(Bitmap image, short[] region, int x, int y, int flags);
    public abstract void blitBitmap1(Bitmap image, short[] region, int x, int y, int flags);
    public abstract void blitMask8(Bitmap image, short[] region, int x, int y, int flags);
    public abstract void scaledBitmap1(short[] to, Bitmap image, short[] from);
    public abstract void scaledMask8(short[] to, Bitmap image, short[] from);

    // Operations that not every kind has: without one, nothing is drawn.
    public void blitIndexed8(Bitmap image, short[] region, int x, int y, int flags) {}
    public void blitS16(Bitmap image, short[] region, int x, int y, int flags) {}
    public void blitS16Key(Bitmap image, short[] region, int x, int y, int flags) {}
    public void blitS32Alpha(Bitmap image, short[] region, int x, int y, int flags) {}
    public void blitS32Key(Bitmap image, short[] region, int x, int y, int flags) {}
    public void yuv(Bitmap y, Bitmap u, Bitmap v, short[] region, int x, int yPos, int flags) {}
    public void scaledIndexed8(short[] to, Bitmap image, short[] from) {}
    public void scaledS16Key(short[] to, Bitmap image, short[] from) {}
    public void scaledS32Key(short[] to, Bitmap image, short[] from) {}
    public void scaledS32Alpha(short[] to, Bitmap image, short[] from) {}

    /** v * cos(angle degrees), rounded; any angle. */
    public static native int cosMul(int v, int angle);
    /** v * sin(angle degrees), rounded; any angle. */
    public static native int sinMul(int v, int angle);
    /** The forward rotation of (a, b) by the flags: the x and y it lands on. */
    public static native int rotX(int flags, int a, int b);
    public static native int rotY(int flags, int a, int b);
    /** The index of the rotated (a, b) in rows c apart. */
    public static native int rotOffset(int flags, int a, int b, int c);
    /** The inverse rotation: the step in the source for a step (a, b) in the target. */
    public static native int rotStepX(int flags, int a, int b);
    public static native int rotStepY(int flags, int a, int b);
    public static native int rotStepOffset(int flags, int a, int b, int c);
}
