package com.veltra.grl.freetype;

/**
 * Renders shapes into a byte mask with FreeType's rasterisers: anti-aliased (raster flag 1, one
 * byte a pixel) or one bit a pixel. The mask's top left pixel lies at (originX, originY) in the
 * shapes' coordinates, which count y downwards in pixels; outlines are in 26.6 units.
 */
public class FreeTypeRaster {
    FreeTypeLibrary library; // 0
    int originX;             // 1
    int originY;             // 2

    public FreeTypeRaster(FreeTypeLibrary library, int originX, int originY) {
        this.library = library;
        this.originX = originX;
        this.originY = originY;
    }

    private int handle() {
        return library.handle;
    }

    /** Renders the outline; its points are rewritten into the mask's coordinates. */
    public void render(FreeTypeOutline o, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags) {
        renderOutline(handle(), o, mask, offset, pitch, rows, greys, mode, flags);
    }

    public void fill(float x, float y, float w, float h, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags) {
        fillOval(handle(), x, y, w, h, mask, offset, pitch, rows, greys, mode, flags);
    }

    public void fill(float x, float y, float w, float h, float aw, float ah, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags) {
        fillRoundRect(handle(), x, y, w, h, aw, ah, mask, offset, pitch, rows, greys, mode, flags);
    }

    public void stroke(FreeTypeOutline o, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags, float width, int cap, int join, float miter) {
        strokeOutline(handle(), o, mask, offset, pitch, rows, greys, mode, flags, width, cap, join, miter);
    }

    public void stroke(float x, float y, float w, float h, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags, float width, int cap, int join, float miter) {
        strokeOval(handle(), x, y, w, h, mask, offset, pitch, rows, greys, mode, flags, width, cap, join, miter);
    }

    public void stroke(float x, float y, float w, float h, float aw, float ah, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags, float width, int cap, int join, float miter) {
        strokeRoundRect(handle(), x, y, w, h, aw, ah, mask, offset, pitch, rows, greys, mode, flags, width, cap, join, miter);
    }

    private native void renderOutline(int library, FreeTypeOutline o, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags);

    private native void fillOval(int library, float x, float y, float w, float h, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags);

    private native void fillRoundRect(int library, float x, float y, float w, float h, float aw, float ah, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags);

    private native void strokeOutline(int library, FreeTypeOutline o, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags, float width, int cap, int join, float miter);

    private native void strokeOval(int library, float x, float y, float w, float h, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags, float width, int cap, int join, float miter);

    private native void strokeRoundRect(int library, float x, float y, float w, float h, float aw, float ah, byte[] mask, int offset, int pitch, int rows, int greys, int mode, int flags, float width, int cap, int join, float miter);
}
