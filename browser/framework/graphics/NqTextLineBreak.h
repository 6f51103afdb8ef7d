// Line breaking of UTF-8 text to a width with a paint's measurer, and cutting a text to a width
// with a trailing "...". Widths are 16.16 and include the paint's letter and word spacing.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGTypes.h"

class NqPaint;

struct NqLineBreakInfo {
    int32_t lineBytes, lineChars;
    hsGFixed lineWidth;
    // After the line, belonging to neither line: the white space and terminator at the break.
    int32_t skipBytes, skipChars;
    hsGFixed skipWidth;
    // Everything that fitted before word breaking.
    int32_t fitBytes, fitChars;
    hsGFixed fitWidth;
};

enum : uint32_t { kNqLineBreakAtLeastOneChar = 1 };

// Fills the info for the first line of the text; the next line starts at lineBytes + skipBytes.
// Flag bit 0 takes the first character alone when not even it fits.
void NqTextLineBreak(const char* text, int32_t length, const NqPaint& paint, hsGFixed limit,
                     uint32_t flags, NqLineBreakInfo* info);
// The number of bytes of the text to draw within width, the x of the "..." after them (0 when
// the text is not cut) and the total width drawn.
int32_t NqTextFitEllipsis(const char* text, int32_t length, const NqPaint& paint, hsGFixed width,
                          hsGFixed* ellipsisOffset, hsGFixed* totalWidth);
