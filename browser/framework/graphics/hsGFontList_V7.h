// The toolkit's font list as the engine and the toolkit see it: the scaler factory that glyph
// descriptors name, the device font ids, the emoticon advances, and face loading.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGTypes.h"
#include "ruda/klvn/devlayer/dev_fonts.h"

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

struct NqUnicodeImage {
    // False outside U+E000..U+F8FF; else the image width as a fraction of the text size.
    static bool GetGlyphAdvance(uint16_t code, hsGFixed textSize, hsGFixed* ratio);
};
