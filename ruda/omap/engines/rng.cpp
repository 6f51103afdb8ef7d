// The random-number generator: one word once it is not busy.
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/omap/engines/engines.h"

namespace {
constexpr u32 kOutput = 0x00, kStatus = 0x04, kBusy = 1;
LockWord g_rng_lock;
u32 g_mapped;
} // namespace

u32 rng_read() {
    lock_acquire(&g_rng_lock);
    u32 b = engine_window(RNG_PHYS, &g_mapped);
    while (reg_read32(b + kStatus) & kBusy) {
    }
    u32 v = reg_read32(b + kOutput);
    lock_release(&g_rng_lock);
    return v;
}
