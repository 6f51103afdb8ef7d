#include "ruda/arm/memory_boot.h"

#include "ruda/arm/abort.h"
#include "ruda/arm/swi.h"
#include "ruda/arm/vmem.h"
#include "ruda/omap/dbgcon.h"
#include "ruda/port/heap.h"

void memory_boot(u32 sdram_base, u32 sdram_bytes) {
    pagemap_add(sdram_base, sdram_bytes);
    vmem_init();
    vmem_map_vectors();
    swi_init();
    abort_vector_install();
    heap_init();
    con_debug_init();
    dbgcon_std_init();
}
