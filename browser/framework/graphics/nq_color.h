// Colour values as style sheets and skin files write them: #rgb, #rrggbb, #aarrggbb,
// rgb(R, G, B) in integers or percentages, and the colour names.
#pragma once

#include <cstdint>

typedef uint32_t NqColor; // 0xAARRGGBB

// The position in text after the colour and the white space after it, or null when the text
// (length bytes) is not a colour. Texts of more than 127 bytes after leading white space are not
// colours; rgb() channels are clamped to 0..255.
const char* nq_color_parse(const char* text, int32_t length, NqColor* out);

// True when the text (length bytes, or up to its end for -1) is, after leading white space, one
// of the colour literals above and nothing but white space follows; the colour goes to out.
bool NqColorParse(const char* text, int32_t length, NqColor* out);
