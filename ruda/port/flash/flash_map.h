// Mapping NOR flash into the kernel address space, cache maintenance after a change and short
// sleeps of the flash layer.
#pragma once

#include "ruda/port/types.h"

// A virtual address at which size bytes at phys are reached (cached or not), or 0.
u32 flash_map(u32 phys, u32 size, bool cached);
void flash_unmap(u32 virt, u32 size);
void flash_cache_sync();
void flash_sleep_us(u32 us);
