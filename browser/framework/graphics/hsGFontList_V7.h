// The toolkit's font list as the engine and the toolkit see it: the scaler factory that glyph
// descriptors name, the device font ids, the emoticon advances, and face loading.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGTypes.h"

class hsGScalerContext;
struct hsGGlyphDescriptor;

struct hsGFontList_V7 {
    // The font list's scaler context for the descriptor (its 'TRec' names the font id); null
    // when the face cannot be opened.
    static hsGScalerContext* CreateScalerContext(const hsGGlyphDescriptor* desc);
    // Opens a TrueType face from memory and renders its first glyphs at 12 px: 0 when the face
    // is usable, else a negative error code. The bytes are not kept.
    static int32_t CheckFace(const uint8_t* bytes, int32_t length);
};

// Device fonts. Ids: sans 1, serif 5, fixed width 9; + 2 bold, + 1 italic.
enum : uint32_t { kDevFontBold = 1, kDevFontItalic = 2, kDevFontFixed = 4 };
// out (when not null): {emboldening factor, slant}, always {1.0, 0}.
int32_t DevFontFind(const char* name, uint32_t request, hsGFixed out[2]);
int32_t DevFontDefaultSize(int32_t fontId, int32_t size);

struct NqUnicodeImage {
    // False outside U+E000..U+F8FF; else the image width as a fraction of the text size.
    static bool GetGlyphAdvance(uint16_t code, hsGFixed textSize, hsGFixed* ratio);
};
