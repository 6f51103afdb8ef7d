// The secondary's watchdog: every frame handled on the link restarts it; when the negotiated
// disconnect threshold passes without one, the link is lost (reason 3).
#include "ruda/arm/sync/sem.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u8 kLinkLost = 3;
KernelTimer* g_timer;

} // namespace

void irlap_watchdog_restart() {
    if (g_timer) timer_start(g_timer, ticks_from_ms(u64(g_link.threshold_s) * 1000));
}

void irlap_watchdog_stop() {
    if (g_timer) timer_disarm(g_timer);
}

u32 irlap_watchdog_thread(u32) {
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return 0;
    KernelTimer* timer = timer_create(sem);
    if (is_error_ptr(timer)) {
        sem_destroy(sem);
        return 0;
    }
    g_timer = timer;
    while (!irda_stack_closing() && sem_wait(sem) == 0) {
        if (!timer_has_fired(timer)) continue;
        timer_disarm(timer);
        if (g_irlap.state == IRLAP_NRMS || g_irlap.state == IRLAP_SCLOSE)
            irlap_link_closed(kLinkLost);
    }
    g_timer = nullptr;
    timer_destroy(timer);
    sem_destroy(sem);
    return 0;
}
