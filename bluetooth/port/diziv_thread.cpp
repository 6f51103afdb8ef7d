// The stack's clock, its thread and loop, its monitors and the event wait its scheduler sleeps in.
#include "bluetooth/port/diziv_port.h"
#include "bluetooth/bt_start.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/port/board/ticks.h"

namespace {

KernelThread* g_thread;
volatile u8 g_stop;
u8 g_started;
volatile u8 g_rx_ready, g_tx_done;
Monitor g_sched_monitor;
Monitor g_stack_monitor;
u32 g_hooks[9];

struct Deferred {
    void (*function)(u32, u32);
    u32 a, b;
} g_deferred;

u32 stack_loop(u32) {
    while (!g_stop)
        btstack_step();
    return 0;
}

void run_deferred(u32, u32) {
    if (g_deferred.function) g_deferred.function(g_deferred.a, g_deferred.b);
}

} // namespace

u64 diziv_time_us() {
    return ticks_now() * 10000 / 65000;
}

u32 diziv_start_thread(u32 inline_flag) {
    g_stop = 0;
    if (inline_flag) return stack_loop(0);
    KernelThread* t = thr_create(bt_thread_group(), stack_loop, 0);
    if (is_error_ptr(t)) return 8;
    g_thread = t;
    thr_set_priority(t, 19);
    return 0;
}

u32 diziv_stop() {
    g_stop = 1;
    diziv_signal();
    return 0;
}

bool diziv_stopping() {
    return g_stop;
}

u32 diziv_start(u32 first, u32 inline_flag, void (*function)(u32, u32), u32 a, u32 b) {
    if (g_started) return 2;
    g_started = 1;
    mon_init(&g_stack_monitor);
    mon_init(&g_sched_monitor);
    if (!first) {
        btstack_start_step();
        return 0;
    }
    btstack_prepare_step();
    if (function) {
        g_deferred = {function, a, b};
        btstack_timer_start(1000000, run_deferred, 0, 0);
    }
    btstack_start_step();
    return diziv_start_thread(inline_flag);
}

void diziv_set_hooks(u32 a, u32 b) {
    g_hooks[2] = a;
    g_hooks[1] = b;
}

u32 diziv_hook(u32 slot) {
    return slot < 9 ? g_hooks[slot] : 0;
}

void diziv_enter() {
    if (g_started) mon_enter(&g_stack_monitor);
}

void diziv_exit() {
    if (g_started) mon_exit(&g_stack_monitor);
}

void diziv_wait(u64 timeout_us) {
    mon_enter(&g_sched_monitor);
    // Work signalled before the wait began must not sleep the whole time-out.
    if (!g_rx_ready && !g_tx_done && !btstack_work_pending())
        mon_wait(&g_sched_monitor, s32(timeout_us > 3600000000ull ? 3600000 : timeout_us / 1000 + 1));
    mon_exit(&g_sched_monitor);
}

void diziv_signal() {
    mon_enter(&g_sched_monitor);
    mon_notify(&g_sched_monitor, 1);
    mon_exit(&g_sched_monitor);
}

void diziv_note_rx_ready() {
    g_rx_ready = 1;
}

void diziv_note_tx_done() {
    g_tx_done = 1;
}

bool diziv_take_rx_ready() {
    bool v = g_rx_ready;
    g_rx_ready = 0;
    return v;
}

bool diziv_take_tx_done() {
    bool v = g_tx_done;
    g_tx_done = 0;
    return v;
}
