// A kernel with its memory set up as at start: the page map of SDRAM, virtual memory on, the
// vector page, the system calls, the data-abort entry, the heap and the debug console as the
// standard devices of "init".
#pragma once

#include "ruda/arm/abort.h"
#include "ruda/arm/swi.h"
#include "ruda/arm/vmem.h"
#include "ruda/omap/dbgcon.h"
#include "ruda/port/heap.h"
#include "sim/sim.h"

inline void boot_memory() {
    pagemap_add(sim::kSdramBase, sim::sdram_size());
    vmem_init();
    vmem_map_vectors();
    swi_init();
    abort_vector_install();
    heap_init();
    con_debug_init();
    dbgcon_std_init();
}
