// A kernel with its memory set up as at start (see ruda/arm/boot/memory_boot.h).
#pragma once

#include "ruda/arm/boot/memory_boot.h"
#include "ruda/arm/exceptions/abort.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/mem/heap.h"
#include "sim/sim.h"

inline void boot_memory() {
    memory_boot(sim::kSdramBase, sim::sdram_size());
}

extern "C" char _end[];

// Top of the RAM whose pages survive a reset (the board's safe pages start at the image's end).
constexpr u32 kSafeRamEnd = 0x10FFF000u;
// The board's top, or 4 MB past the image's end for a test image that reaches near or past it:
// host tools such as jrun link the whole system into one image, larger than the handset's.
inline u32 safe_ram_end() {
    u32 image_end = (u32(uptr(_end)) + 0xFFF) & ~0xFFFu;
    u32 room = 4u << 20;
    return image_end + room > kSafeRamEnd ? image_end + room : kSafeRamEnd;
}
// Memory as at start with the safe pages: the RAM file system's pages that an earlier run left in
// kept SDRAM (sim::testing::KeptSdram) are rescued.
inline void boot_memory_with_safe_pages() {
    memory_boot(sim::kSdramBase, sim::sdram_size(), safe_ram_end());
}
