// Test hooks of the provisional page pool: a warm reset (the in-memory tree forgotten, the pool's
// pages with a file-system magic offered for recovery), the clock, and a pool page.
#pragma once

#include "ruda/port/types.h"

void ramfs_standin_reset();
void ramfs_standin_set_clock(u32 seconds);
u8* ramfs_standin_page(u32 index);
