// The picker resources of the emoticon pickers: a picker string of tokens separated by single
// blanks, each a code point range "0xE000-0xE00F" inside the private use area or an equivalent
// known to the emoticon set (one cell), and the layout integers.
//
// | picker           | string | cell width | cell height | image x | image y | point size |
// | emoticon (kind 1)| 9      | 4          | 5           | 6       | 7       | 10         |
// | emoji (kind 2)   | 15     | 11         | 12          | 13      | 14      | 16         |
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"

class NqEmotMgr;
class NqResources;
class NqUnicodeImage;

struct NqEmotPickerLayout {
    int32_t cellWidth, cellHeight, imageX, imageY;
    uint8_t pointSize;
};

// Appends the string's items (each one reference: a range or an emoticon entry of the set) to
// items. Bad ranges (reversed, outside the private use area, a bad digit, no second "0x") and
// unknown texts are skipped with a report; false when nothing was usable. A nil set knows no
// texts.
bool NqEmotPicker_ParseString(const char* text, int32_t length, NqEmotMgr* set,
                              NqTArray<NqUnicodeImage*>* items);
// Reads the layout and the string of a picker kind (1 or 2); false, with a report, when a
// resource is missing or no item is usable.
bool NqEmotPicker_Load(NqResources* resources, uint32_t kind, NqEmotMgr* set,
                       NqEmotPickerLayout* layout, NqTArray<NqUnicodeImage*>* items);
// Cells of items: a range counts last - first + 1, an emoticon entry (first 0 or its own code
// point) 1.
int32_t NqEmotPicker_CountCells(NqTArray<NqUnicodeImage*>& items);
void NqEmotPicker_ReleaseItems(NqTArray<NqUnicodeImage*>* items);
