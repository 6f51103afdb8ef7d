package com.veltra.grl.freetype;

/**
 * A face at one pixel size, as the renderers' text operations take it to look glyphs up. The
 * library's cached glyphs hang off its native record.
 */
public class FreeTypeSize {
    int record; // 0: the native size record, 0 while none

    public FreeTypeSize() {}
}
