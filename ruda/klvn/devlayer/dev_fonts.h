// The device fonts: font ids by family and style, and glyphs rendered through FreeType from the
// handset's TrueType faces in "/jre/lib/fonts/". Fixed-point values are 16.16 unless named 26.6.
#pragma once

#include <cstdint>

// Font ids: sans 1, serif 5, fixed width 9; + 2 bold, + 1 italic.
enum : uint32_t { kDevFontBold = 1, kDevFontItalic = 2, kDevFontFixed = 4 };
// outScale (when not null): {emboldening factor, slant}, always {1.0, 0}.
int32_t DevFontFind(const char* name, uint32_t style, int32_t outScale[2]);
int32_t DevFontTextSize(int32_t fontId, int32_t size); // 10 for 0

struct DevFontSpec {
    int32_t faceSlot; // 1..12
    int32_t m00, m01, m10, m11;
    int32_t reserved;
    uint16_t bold;
    uint16_t styleFlags; // bit 1: unhinted glyphs
};

struct DevGlyph {
    uint16_t charCode;  // asked for
    uint16_t glyphCode; // rendered (0 for the missing-glyph shape)
    uint16_t width;
    uint16_t rows;
    uint16_t rowBytes;
    int32_t left;
    int32_t negTop;
    int32_t advanceX;
    int32_t advanceY;
};

struct DevFont;
constexpr int32_t kDevFaceSlots = 15;
constexpr int32_t kDevFontMaxPixels = 512; // heights above are refused
struct DevFaceEntry {
    const char* name;
    int32_t metrics[3]; // ascent, descent and height as fractions of the em
    void* face;         // the open FreeType face, or null
};
extern DevFaceEntry DevFaceTable[kDevFaceSlots];

DevFont* DevFontCreate(const DevFontSpec* spec, int32_t* outFlag);
void DevFontRelease(DevFont* font);
bool DevFontGetGlyph(DevFont* font, DevGlyph* glyph);
bool DevFontTakeGlyphBitmap(DevFont* font, const DevGlyph* glyph, uint8_t* buffer);
bool DevFontGetBounds(DevFont* font, int32_t topLeft[2], int32_t bottomRight[2]);
int32_t DevFontGetOutline(DevFont* font, uint16_t code, void* path);

// For inspection: a font's references and 26.6 y size, the fonts alive, the faces open.
int32_t DevFontReferences(const DevFont* font);
int32_t DevFontYSize(const DevFont* font);
int32_t DevFontCount();
int32_t DevFaceOpenCount();
