package com.veltra.hw.vid;

/** A damaged box of the screen, [x0, x1) by [y0, y1); empty while x0 >= x1. */
public final class Damage {
    private int x0, x1, y0, y1;
    private int hook; // the library's own word

    public Damage() { reset(); }

    public Damage(int x, int y, int width, int height) {
        set(x, y, width, height);
    }

    public void set(int x, int y, int width, int height) {
        x0 = x;
        x1 = x + width;
        y0 = y;
        y1 = y + height;
    }

    public void reset() {
        x0 = y0 = Integer.MAX_VALUE;
        x1 = y1 = Integer.MIN_VALUE;
    }
}
