// What show control hands the style-sheet loader: an arrived sheet of the shown page (its text
// handle, one reference passed with it). css_standin.cpp gives it its least form until the
// loader lands; its test hooks follow.
#pragma once

#include <cstdint>

void CssLoadImportedSheet(uint32_t sheetText);

// The sheets handed over since the last reset, and the last one's text.
int32_t css_standin_sheets();
const char* css_standin_last_sheet();
void css_standin_reset();
