// The idle thread's wait, the board's deep idle, and the cache maintenance calls.
#pragma once

#include "ruda/port/board/cache.h"
#include "ruda/port/types.h"

constexpr u32 SLOT_IDLE_WAIT = 0x3d;
constexpr u32 SLOT_DCACHE_FLUSH = 0x3e, SLOT_DCACHE_CLEAN = 0x48;
constexpr u32 SLOT_DCACHE_INVALIDATE_RANGE = 0x49, SLOT_CODE_WRITTEN = 0x4a;

void idle_wait();
u32 deep_idle();
// Registers slot 0x3d; starts the idle thread at priority 1 (once the scheduler runs), which
// moves itself to priority 0.
void idle_init();
u32 idle_thread_body(u32 arg);

void cache_ops_init();
