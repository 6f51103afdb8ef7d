package com.veltra.hw.vid;

/** One mode of a display: size, pixel format and rotation flags. */
public final class NativeMode {
    private int unused0;
    private final int flags;  // 1: rotation flags
    private final int width;  // 2
    private final int height; // 3
    private final int format; // 4: the pixel format
    private final int panel;  // 5: the panel's own word

    public NativeMode(int flags, int width, int height, int format, int panel) {
        this.flags = flags;
        this.width = width;
        this.height = height;
        this.format = format;
        this.panel = panel;
    }

    public int getFlags() { return flags; }
    public int getWidth() { return width; }
    public int getHeight() { return height; }
    public int getFormat() { return format; }
    public int getPanel() { return panel; }

    public String toString() { return width + "x" + height + " format " + format; }
}
