// Pages of 512 bytes in the board's flash, by linear address: what the NV records are kept in.
// The board's flash driver implements it (ruda/omap/3.2/flcustom).
#pragma once

#include "ruda/port/types.h"

u32 mdoc_read_page(u32 address, void* buffer);
u32 mdoc_write_page(u32 address, const void* buffer);
u32 mdoc_delete_page(u32 address);
