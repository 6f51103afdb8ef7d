// The crash file page: the crash report as one sealed header page of the RAM file system's page
// format, named "CRASH_INFO.<clock seconds>.txt", which the RAM file system finds again after
// the reset.
#pragma once

#include "ruda/port/types.h"

constexpr u32 CRASH_PAGE_SIZE = 4096;

// Fills the whole page: header (next_id is the RAM file system's next file id), the name as
// UTF-16, the report text (cut at the data area's end), the rest zero, and the CRC-32 of the
// page taken with the CRC and the two following words zero. Returns the text bytes stored.
u32 crash_page_fill(u8* page, u32 next_id, u32 seconds, const char* text, u32 length);
