// A kernel with its memory set up as at start (see ruda/arm/memory_boot.h).
#pragma once

#include "ruda/arm/abort.h"
#include "ruda/arm/memory_boot.h"
#include "ruda/arm/swi.h"
#include "ruda/arm/vmem.h"
#include "ruda/omap/dbgcon.h"
#include "ruda/port/heap.h"
#include "sim/sim.h"

inline void boot_memory() { memory_boot(sim::kSdramBase, sim::sdram_size()); }
