// The toolkit's font list as the engine and the toolkit see it: the scaler factory that glyph
// descriptors name, the device font ids, the emoticon advances, and face loading.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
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

