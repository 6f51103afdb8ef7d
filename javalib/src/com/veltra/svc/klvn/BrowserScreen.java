package com.veltra.svc.klvn;

/**
 * The frame buffer that the browser suite draws into: RGB565 pixels, rows of
 * {@code stride} bytes. The fields stay in this order: the suite reads them by
 * slot.
 */
public final class BrowserScreen {
    final short[] pixels;
    final int stride;
    final int width;
    final int height;

    public BrowserScreen(short[] pixels, int stride, int width, int height) {
        this.pixels = pixels;
        this.stride = stride;
        this.width = width;
        this.height = height;
    }

    /** A screen of its own pixels, rows without padding. */
    public BrowserScreen(int width, int height) {
        this(new short[width * height], width * 2, width, height);
    }

    public short[] getPixels() {
        return pixels;
    }
}
