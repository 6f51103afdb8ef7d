// Provisional flash mappings until the kernel address space lands: the device is reached at its
// physical address (the memory unit maps I/O space one to one), caches need no maintenance for
// uncached device access, and sleeps are not needed by a layer that polls the chip's status.
#include "ruda/port/flash/flash_map.h"

u32 flash_map(u32 phys, u32, bool) {
    return phys;
}
void flash_unmap(u32, u32) {}
void flash_cache_sync() {}
void flash_sleep_us(u32) {}
