// The glyph lookups that the renderers' text operations make: the cached one-bit and grey glyph
// of a code at a FreeTypeSize (its object reference), or null.
#pragma once

#include "ruda/grl/glyph.h"

GlyphRecord* ftsize_mono_glyph(u32 size_ref, u32 code);
GlyphRecord* ftsize_gray_glyph(u32 size_ref, u32 code);
