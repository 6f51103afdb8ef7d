// The cache maintenance calls that the board provides (ruda/omap/idle).
#pragma once

#include "ruda/port/types.h"

void dcache_flush_all();
void dcache_clean_all();
void dcache_invalidate_range(u32 start, u32 length);
void cache_sync_code(u32 start, u32 length);
void dcache_clean_invalidate_range(u32 start, u32 length);
