package com.veltra.awt;

import java.util.Hashtable;

/**
 * A font of the window system: name, style, pixel size and point size. Changing the style or a
 * size rebuilds the font through initializeFont.
 */
public class NativeFont {
    public static final int PLAIN = 0, BOLD = 1, ITALIC = 2;

    protected String name;     // 0
    protected String key;      // 1: name-style-size of the font built
    protected int style;       // 2
    protected int size;        // 3
    protected float pointSize; // 4
    protected int builds;

    public NativeFont(String name, int style, int size) {
        this.name = name;
        this.style = style;
        this.size = size;
        this.pointSize = size;
        initializeFont(null);
    }

    /** Builds the font from the name, style and sizes; attributes are not used yet. */
    protected void initializeFont(Hashtable attributes) {
        if (pointSize > 0 && size <= 0) size = (int) (pointSize + 0.5f);
        key = name + "-" + style + "-" + size;
        builds++;
    }

    public String getName() { return name; }
    public String getKey() { return key; }
    public int getStyle() { return style; }
    public int getSize() { return size; }
    public float getSize2D() { return pointSize; }
    public int getBuilds() { return builds; }

    public native void setStyle(int style);
    public native void setPointSize(float pointSize);
    public native void setSize(int size);
    public native void setAttributes(int style, int size, float pointSize);
}
