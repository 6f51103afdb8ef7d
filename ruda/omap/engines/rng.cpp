// The random-number generator: one word once it is not busy.
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/omap/engines/engines.h"
#include "ruda/omap/engines/engines_regs.h"

namespace {
LockWord g_rng_lock;
u32 g_mapped;
} // namespace

u32 rng_read() {
    lock_acquire(&g_rng_lock);
    u32 b = engine_window(RNG_PHYS, &g_mapped);
    while (reg_read32(b + RNG_STATUS) & RNG_BUSY) {
    }
    u32 v = reg_read32(b + RNG_OUTPUT);
    lock_release(&g_rng_lock);
    return v;
}
