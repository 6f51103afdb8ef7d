// The engines' register windows: the physical address while the memory unit is off, one uncached
// mapping made at the first use after it is on.
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/engines/engines.h"

u32 engine_window(u32 phys, u32* mapped) {
    if (!vm_paging_on) return phys;
    if (!*mapped) {
        u32 va = vmem_map_physical(0, phys, regblock::hash_engine.length, 3);
        if (is_error(va)) return phys;
        *mapped = va;
    }
    return *mapped;
}
