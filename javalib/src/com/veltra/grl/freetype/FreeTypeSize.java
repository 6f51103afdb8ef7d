package com.veltra.grl.freetype;

/**
 * A face at one pixel size, with its caches of one-bit and grey glyphs. A size may name a
 * fallback size, asked for the characters it has no glyph for; the metrics cover the whole chain.
 * A size made without a face draws the built-in bitmap font.
 */
public class FreeTypeSize {
    FreeTypeFace face;     // 0
    int handle;            // 1: the native size
    int monoHead;          // 2: the one-bit glyph list
    int greyHead;          // 3: the grey glyph list
    int monoCount;         // 4
    int greyCount;         // 5
    int lock;              // 6: the address of the FreeType lock
    int cacheLock;         // 7: the lock of both lists
    int pixels;            // 8
    int spare;             // 9
    FreeTypeSize fallback; // 10: the next size of the chain, null at its end

    public FreeTypeSize() {}

    public FreeTypeSize(FreeTypeFace face, int pixels) {
        this.face = face;
        this.pixels = pixels;
        init(face, pixels);
    }

    private native void init(FreeTypeFace face, int pixels);

    protected native void finalize();

    public void setFallback(FreeTypeSize fallback) {
        this.fallback = fallback;
    }

    public FreeTypeSize getFallback() {
        return fallback;
    }

    public native int getStringWidth(String s, int start, int end);

    public native int getCharArrayWidth(char[] chars, int start, int end);

    public native int getAdvanceWidth(char c);

    public native int getLeftSideBearing(char c);

    public native int getAscender();

    public native int getDescender();

    public native int getMaxAdvance();

    public native int getLeading();
}
