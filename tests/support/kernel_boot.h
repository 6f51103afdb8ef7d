// A kernel with its memory set up as at start (see ruda/arm/boot/memory_boot.h).
#pragma once

#include "ruda/arm/boot/memory_boot.h"
#include "ruda/arm/exceptions/abort.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/board_early.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/mem/heap.h"
#include "sim/sim.h"

inline void boot_memory() {
    memory_boot(sim::kSdramBase, sim::sdram_size());
}

extern "C" char _end[];

// The RAM whose pages survive a reset ends where the board says (board_safe_ram_end).
// Memory as at start with the safe pages: the RAM file system's pages that an earlier run left in
// kept SDRAM (sim::testing::KeptSdram) are rescued.
inline void boot_memory_with_safe_pages() {
    memory_boot(sim::kSdramBase, sim::sdram_size(), board_safe_ram_end());
}
