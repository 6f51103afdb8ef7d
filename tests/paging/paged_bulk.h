// Read-only pages in the paged region, beside the functions of paged_code.h.
#pragma once

#include "ruda/port/types.h"

constexpr u32 kPagedBulkPages = 625;
// A byte of bulk page i (zero).
u8 paged_bulk_byte(u32 page);
