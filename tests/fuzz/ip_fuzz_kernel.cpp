// The kernel services the IP stack calls, for running its input paths on the host in one
// thread: zones over the host heap, semaphores, monitors and timers that only count (and never
// fire), a clock that moves on each look, and no threads.
#include <cstdlib>
#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/dev/chardev.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/zone.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/board/rtc.h"

ThreadGroup group_init_record;
u32 group_current_word = ptr_word(&group_init_record);
CharDevice con_device;

namespace {
u64 g_ticks;
Semaphore g_sems[64];
u32 g_next_sem;
KernelTimer g_timers[8];
u32 g_next_timer;
} // namespace

Zone* zone_create(u32 size, const char* name) {
    auto* z = static_cast<Zone*>(emallocz(sizeof(Zone)));
    z->element_size = size;
    z->name = name;
    return z;
}
u32 zone_set_max(Zone* z, u32 n) {
    z->max = n;
    return 0;
}
u32 zone_reserve(Zone* z, u32 n) {
    while (z->total < n) {
        void* e = emalloc(z->element_size);
        *static_cast<void**>(e) = z->free_list;
        z->free_list = e;
        z->total++, z->free++;
    }
    return 0;
}
void* zone_alloc_raw(Zone* z) {
    if (!z->free_list) return word_ptr<void>(0x80144000u);
    void* e = z->free_list;
    z->free_list = *static_cast<void**>(e);
    z->free--;
    return e;
}
void zone_free(Zone* z, void* e) {
    *static_cast<void**>(e) = z->free_list;
    z->free_list = e;
    z->free++;
}

Semaphore* sem_create() {
    Semaphore* s = &g_sems[g_next_sem++ % 64];
    s->count = 0;
    return s;
}
void sem_destroy(Semaphore*) {}
void sem_signal(Semaphore* s) {
    s->count++;
}
void sem_signal_noyield(Semaphore* s) {
    s->count++;
}
s32 sem_set_count(Semaphore* s, s32 n) {
    s->count = n;
    return 0;
}
// Nothing may block in a single-threaded run: a wait is a fault of the path under test.
u32 sem_wait(Semaphore*) {
    abort();
}
void sem_wait_prepare(Semaphore*) {
    abort();
}
u32 sem_wait_complete() {
    abort();
}

u32 mon_enter(volatile Monitor*) {
    return 0;
}
u32 mon_exit(volatile Monitor*) {
    return 0;
}

KernelTimer* timer_create(Semaphore*) {
    return &g_timers[g_next_timer++ % 8];
}
void timer_start(KernelTimer*, u64) {}
void timer_start_at(KernelTimer*, u64) {}
void timer_disarm(KernelTimer*) {}
void timer_destroy(KernelTimer*) {}
KernelTimer* timer_create_periodic(Semaphore*, u64) {
    return &g_timers[g_next_timer++ % 8];
}
// Timers never fire here: the engine's timer pass sees only its own deadlines.
bool timer_has_fired(const KernelTimer*) {
    return false;
}
bool timer_is_disarmed(const KernelTimer*) {
    return true;
}
u32 sleep_ticks(u64 t) {
    g_ticks += t;
    return 0;
}
u64 ticks_now() {
    return g_ticks += 13;
}

u64 time_raw_ms() {
    return ticks_now() / 6500;
}
KernelThread* thr_create(ThreadGroup*, ThreadEntry, u32) {
    return nullptr;
}
void thr_set_priority(KernelThread*, s32) {}
void thr_interrupt(KernelThread*) {}
u32 thr_current_word;
// The clock the time client would correct.
s32 rtc_drift_seconds;
u32 rtc_get_seconds() {
    return 1700000000u;
}
void time_set_rtc_drift(s32 seconds) {
    rtc_drift_seconds = seconds;
}
u32 thr_joinable(KernelThread*) {
    return 0;
}
u32 thr_join(KernelThread*) {
    return 0;
}
[[noreturn]] void panic(const char*, int, const char*, ...) {
    abort();
}
// The secret of the initial sequence numbers.
u32 rng_read() {
    return 0x5EED1234u;
}
ThreadGroup* group_create(ThreadGroup*) {
    return nullptr;
}
void group_set_end_callback(ThreadGroup*, GroupEndCallback, u32) {}
void group_set_std_device(ThreadGroup*, int, u32) {}
void osEventPost(const char*, const char*, int) {}

extern "C" void word_range_fault(uptr) {
    abort();
}
