package com.veltra.grl;

/**
 * A picture the renderers draw into or from, laid out word by word as the graphics library reads
 * it: size, first element, row length, bounds, renderers, colour model, pixel format and pixels.
 */
public class Bitmap {
    /** Pixel formats of the library. */
    public static final int INDEXED1 = 1, INDEXED8 = 3, GRAY8 = 4, RGB565 = 6, ARGB8888 = 11,
            XRGB8888 = 12, YUV420 = 14;

    int width, height;   // 0, 1
    int offset;          // 2: the first element in the pixel array
    int scanline;        // 3: elements a row (bits for one-bit pictures)
    int java4, java5;
    short[] bounds;      // 6: a region of the picture's extent
    Object[] renderers;  // 7
    Object colourModel;  // 8: a ColourKey or a Palette
    int format;          // 9
    int java10;
    Object pixels;       // 11: int[], short[] or byte[]

    /** A picture over the array given, rows of scanline elements. */
    public Bitmap(int format, int width, int height, int scanline, Object pixels) {
        this.format = format;
        this.width = width;
        this.height = height;
        this.scanline = scanline;
        this.pixels = pixels;
        this.bounds = Region.rect(0, 0, width, height);
        this.colourModel = format == INDEXED8 ? (Object) new Palette(new int[256], -1)
                                              : (Object) new ColourKey(-1);
    }

    /** A new zero-filled picture of a 16-bit or 32-bit format. */
    public static Bitmap create(int format, int width, int height) {
        int n = width * height;
        Object pixels;
        if (format == RGB565) pixels = new short[n];
        else if (format == ARGB8888 || format == XRGB8888) pixels = new int[n];
        else if (format == INDEXED1) pixels = new byte[(width + 7) / 8 * height];
        else pixels = new byte[n];
        return new Bitmap(format, width, height, format == INDEXED1 ? (width + 7) / 8 * 8 : width,
                          pixels);
    }

    public int getWidth() { return width; }
    public int getHeight() { return height; }
    public int getScanline() { return scanline; }
    public int getFormat() { return format; }
    public Object getPixels() { return pixels; }
    public short[] getBounds() { return bounds; }

    public int getOffset() { return offset; }
    public void setOffset(int offset) { this.offset = offset; }

    /** The transparent value of a 16- or 32-bit picture (-1 none), or index of an indexed one. */
    public void setKey(int key) {
        if (colourModel instanceof Palette) ((Palette) colourModel).transparent = key;
        else ((ColourKey) colourModel).key = key;
    }

    /** The colour map of an indexed picture. */
    public void setPalette(int[] colours) {
        ((Palette) colourModel).colours = colours;
    }
}
