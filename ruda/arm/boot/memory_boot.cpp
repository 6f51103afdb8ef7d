#include "ruda/arm/boot/memory_boot.h"

#include "ruda/arm/exceptions/abort.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/mem/heap.h"

extern "C" char _end[];

void memory_boot(u32 sdram_base, u32 sdram_bytes, u32 safe_end) {
    pagemap_add(sdram_base, sdram_bytes);
    u32 image_end = (u32(uptr(_end)) + 0xFFF) & ~0xFFFu;
    if (image_end < safe_end) pagemap_mark_safe(image_end, safe_end - image_end);
    vmem_init();
    vmem_map_vectors();
    swi_init();
    abort_vector_install();
    heap_init();
    con_debug_init();
    dbgcon_std_init();
}
