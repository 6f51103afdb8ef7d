// The stack's threads: the framer in both roles, IrLAP's poll and discovery threads for the
// primary, its watchdog in both; opened and closed as a whole.
#include "ruda/arm/sched/thread.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/omap/3.2/irda-730/irda.h"

namespace {

constexpr s32 kStackPriority = 22;
constexpr u32 kThreads = 4;
KernelThread* g_threads[kThreads]; // framer, poll, discovery, watchdog

KernelThread* start(ThreadEntry entry) {
    KernelThread* t = thr_create(word_ptr<ThreadGroup>(irda_thread_group()), entry, 0);
    if (is_error_ptr(t)) return nullptr;
    thr_joinable(t);
    thr_set_priority(t, kStackPriority);
    return t;
}

void free_list(u32* head, LockWord* lock) {
    lock_acquire(lock);
    while (*head) {
        IrFrame* f = word_ptr<IrFrame>(*head);
        *head = f->next;
        irda_buf_free(f);
    }
    lock_release(lock);
}

} // namespace

void irda_stack_open() {
    irda_stack_mark_closing(false);
    irda_fatal_code = 0;
    irda_buf_init();
    g_irlap.retransmit = 0;
    g_irlap.queue_read = g_irlap.queue_write = g_irlap.queue_count = 0;
    irlap_reset();
    g_threads[0] = start(irda_framer_thread);
    if (g_irlap.role == IRLAP_PRIMARY) {
        g_threads[1] = start(irlap_poll_thread);
        g_threads[2] = start(irlap_discovery_thread);
    }
    g_threads[3] = start(irlap_watchdog_thread);
}

void irda_stack_close() {
    irda_stack_mark_closing(true);
    irlap_queue_drop();
    free_list(&g_irlap.retransmit, &g_irlap.retransmit_lock);
    for (KernelThread*& t : g_threads) {
        if (!t) continue;
        thr_interrupt(t);
        thr_join(t);
        t = nullptr;
    }
}
