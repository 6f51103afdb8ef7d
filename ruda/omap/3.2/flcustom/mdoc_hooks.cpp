// The board's hooks for the flash driver kit: the device window, 16-bit transfers, the scratch
// stack, the kit's mutex and its delays.
#include "kits/flashkit/flashkit.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/time/timer.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/vmem/vmem.h"

namespace {

u32 g_window;
volatile LockWord g_kit_lock;
constexpr u32 kScratch = 4096;
alignas(4) u8 g_scratch[kScratch];
s32 g_scratch_fill;

u32 round_size(u32 size) {
    return size < 4 ? 4 : (size + 3) & ~3u;
}

} // namespace

u32 mdoc_register_components() {
    if (g_window) return 0;
    // The device window: mapped uncached into the kernel space once the memory unit is on, at
    // its physical address before.
    g_window = kMdocWindowPhys;
    if (cp15_read(CP15_CONTROL) & CP15_CTRL_M) {
        u32 va = vmem_map_physical(0, kMdocWindowPhys, kMdocWindowSize, 3);
        if (is_error(va)) return va;
        g_window = va;
    }
    u32 st = flRegisterDocSocket(g_window);
    if (!st) st = flRegisterDocG3();
    if (!st) st = flRegisterTranslationLayer();
    return st;
}

void mdoc_read16(u32 source, void* destination, u32 length) {
    auto* d = static_cast<u16*>(destination);
    for (u32 i = 0; i < length / 2; i++)
        d[i] = reg_read16(source + 2 * i);
}

void mdoc_write16(u32 destination, const void* source, u32 length) {
    auto* s = static_cast<const u16*>(source);
    for (u32 i = 0; i < length / 2; i++)
        reg_write16(destination + 2 * i, s[i]);
}

void* gsbPop(u32 size) {
    u32 r = round_size(size);
    s32 old = g_scratch_fill;
    g_scratch_fill += s32(r);
    if (g_scratch_fill > s32(kScratch))
        panic("ruda/omap/3.2/flcustom", 321,
              "Panic ERROR in gsbPop(%d): exceeded stack buffer by %d\n", int(r),
              int(g_scratch_fill - s32(kScratch)));
    return g_scratch + old;
}

void gsbPush(u32 size) {
    u32 r = round_size(size);
    g_scratch_fill -= s32(r);
    if (g_scratch_fill < 0)
        panic("ruda/omap/3.2/flcustom", 344,
              "Panic ERROR in gsbPush(%d): under exceeded stack buffer by %d\n", int(r),
              int(-g_scratch_fill));
}

void flkit_init_hook() {}
u32 flkit_mutex_create() {
    return 0;
}
u32 flkit_mutex_take(u32) {
    lock_acquire(&g_kit_lock);
    return 1;
}
void flkit_mutex_free(u32) {
    lock_release(&g_kit_lock);
}
void flkit_mutex_delete(u32) {}
u32 flkit_exit_hook(u32 value) {
    return value;
}
// The kit's waits block the calling thread on the kernel timer; before threads and the timer
// run (start-up, the host tools) there is nothing to wait for and they return at once.
void flkit_delay_ms(u32 ms) {
    if (!ms || !thr_current() || !timer_semaphore) return;
    sleep_ticks(ticks_from_ms(ms));
}
void flkit_delay_ready_ms(u32 ms) {
    flkit_delay_ms(ms);
}
