// The kernel and the controller as far as the IrDA stack reaches them, for its fuzz targets:
// frames are "sent" at once, time moves with every look at the clock, nothing blocks.
#include <cstdlib>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {
u64 g_ticks;
}

s32 irda_writeframe(const u8*, u32 length) {
    return s32(length);
}
s32 irda_setparms(u32) {
    return 0;
}
u32 irda_readframe(u8*) {
    return 0x80800000u;
}
u32 sleep_ticks(u64 t) {
    g_ticks += t;
    return 0;
}
u64 ticks_from_ms(u64 ms) {
    return ms * 6500;
}
u64 ticks_now() {
    return g_ticks += 977;
}
void lock_acquire(volatile LockWord*) {}
void lock_release(volatile LockWord*) {}
void panic(const char*, int, const char*, ...) {
    abort();
}
void irlap_watchdog_restart() {}
void irlap_watchdog_stop() {}
extern "C" void word_range_fault(uptr) {
    abort();
}
// No timer or semaphore exists: the threads that would own them never run here.
Semaphore* sem_create() {
    return reinterpret_cast<Semaphore*>(uptr(0x80800000u));
}
void sem_destroy(Semaphore*) {}
void sem_signal(Semaphore*) {}
u32 sem_wait(Semaphore*) {
    return ERR_INTERRUPTED;
}
KernelTimer* timer_create(Semaphore*) {
    return reinterpret_cast<KernelTimer*>(uptr(0x80800000u));
}
void timer_start(KernelTimer*, u64) {}
void timer_disarm(KernelTimer*) {}
void timer_destroy(KernelTimer*) {}
bool timer_has_fired(const KernelTimer*) {
    return false;
}
