// Mapping NOR flash into the kernel address space. Cache maintenance and the short sleeps of the
// buffered write are not needed by a layer that reaches the chip uncached and polls its status.
#include "ruda/port/flash/flash_map.h"

#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/errors/errors.h"

namespace {
constexpr u32 kCachedAttributes = 0xe, kUncachedAttributes = 3;
}

u32 flash_map(u32 phys, u32 size, bool cached) {
    u32 va = vmem_map_physical_in(phys, size, vm_current_space(),
                                  cached ? kCachedAttributes : kUncachedAttributes);
    return is_error(va) ? 0 : va;
}

void flash_unmap(u32 virt, u32) {
    if (virt) vmem_free(virt, vm_current_space());
}

void flash_cache_sync() {}
void flash_sleep_us(u32) {}
