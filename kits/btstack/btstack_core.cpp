// The stack's scheduler, its timers and the BCSP link over the port's UART, with the receivers of
// the channels.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/btstack_internal.h"

namespace {

constexpr u32 kTimers = 16;
struct Timer {
    u64 at;
    StackTimerFn fn;
    u32 a, b;
    u32 id;
};
Timer g_timers[kTimers];
u32 g_timer_ids;

bcsp::Link g_link;
BcspReceiver g_receivers[16];
bool g_link_started;

// Bytes the UART's ring could not take yet.
constexpr u32 kOut = 16384;
u8 g_out[kOut];
u32 g_out_head, g_out_len;
u32 g_out_dropped;
volatile bool g_work; // something queued from another thread

void flush_out() {
    while (g_out_len) {
        u32 room = diziv_uart_tx_space();
        if (room <= 1) return;
        u32 run = kOut - g_out_head < g_out_len ? kOut - g_out_head : g_out_len;
        if (run > room - 1) run = room - 1;
        u32 written = 0;
        if (!diziv_uart_write(g_out + g_out_head, run, &written) || !written) return;
        g_out_head = (g_out_head + written) % kOut;
        g_out_len -= written;
    }
}

void link_write(void*, const u8* p, u32 n) {
    if (n > kOut - g_out_len) {
        g_out_dropped++; // the retransmission sends a reliable packet again
        return;
    }
    for (u32 i = 0; i < n; i++)
        g_out[(g_out_head + g_out_len + i) % kOut] = p[i];
    g_out_len += n;
    flush_out();
}

} // namespace

bool btstack_uart_room(u32 n) {
    return n <= kOut - g_out_len;
}

void btstack_uart_put(const u8* p, u32 n) {
    link_write(nullptr, p, n);
}

bool btstack_uart_idle() {
    return g_out_len == 0;
}

void btstack_note_work() {
    g_work = true;
    diziv_signal();
}

namespace {

void link_deliver(void*, u8 channel, bool, const u8* p, u32 n) {
    BcspReceiver r = g_receivers[channel & 15];
    if (!r) return;
    StackBuf* b = sb_alloc(n);
    if (n) memcpy(sb_data(b), p, n);
    r(b);
}

void link_state(void*, bcsp::LinkState s) {
    if (s == bcsp::LinkState::Garrulous) btstack_link_up();
}

void run_timers(u64 now) {
    for (Timer& t : g_timers) {
        if (!t.fn || t.at > now) continue;
        StackTimerFn fn = t.fn;
        t.fn = nullptr;
        fn(t.a, t.b);
    }
}

u64 next_timer() {
    u64 next = ~u64(0);
    for (const Timer& t : g_timers)
        if (t.fn && t.at < next) next = t.at;
    return next;
}

} // namespace

u32 btstack_timer_start(u64 delay_us, StackTimerFn fn, u32 a, u32 b) {
    for (Timer& t : g_timers) {
        if (t.fn) continue;
        if (++g_timer_ids == 0) g_timer_ids = 1;
        t = {diziv_time_us() + delay_us, fn, a, b, g_timer_ids};
        g_work = true;
        diziv_signal();
        return t.id;
    }
    return 0;
}

void btstack_timer_cancel(u32 id) {
    for (Timer& t : g_timers)
        if (t.fn && t.id == id) t.fn = nullptr;
}

void btstack_link_start() {
    g_out_head = g_out_len = 0;
    if (btstack_driver() == HciDriver::H4) {
        // No link to establish: the chip listens from the start.
        btstack_h4_start();
        btstack_link_up();
        return;
    }
    bcsp::link_init(&g_link, {link_write, link_deliver, link_state}, nullptr, true,
                    diziv_time_us());
    g_link_started = true;
}

void btstack_step() {
    diziv_enter();
    g_work = false;
    u64 now = diziv_time_us();
    diziv_take_rx_ready();
    diziv_take_tx_done();
    bool h4 = btstack_driver() == HciDriver::H4;
    if (h4) {
        h4_receive_step();
    } else {
        u8 chunk[256];
        for (;;) {
            u32 got = 0;
            if (!diziv_uart_rx_count() || !diziv_uart_read(chunk, sizeof chunk, &got) || !got)
                break;
            if (g_link_started) bcsp::link_input(&g_link, chunk, got, now);
        }
    }
    run_timers(diziv_time_us());
    btstack_acl_pump();
    if (h4) h4_tx_drain();
    now = diziv_time_us();
    u64 next = g_link_started ? bcsp::link_poll(&g_link, now) : ~u64(0);
    u64 t = next_timer();
    if (t < next) next = t;
    flush_out();
    if (g_out_len && next > now + 2000) next = now + 2000; // the ring has room again soon
    diziv_exit();
    if (diziv_stopping()) return;
    diziv_wait(next > now ? next - now : 0);
}

bool btstack_work_pending() {
    return g_work;
}

void btstack_bcsp_register(u8 channel, BcspReceiver receiver) {
    g_receivers[channel & 15] = receiver;
}

bool btstack_bcsp_send(StackBuf* buf, u8 channel, bool reliable) {
    if (!g_link_started) return false;
    u32 n = sb_chain_length(buf);
    if (n > bcsp::MAX_PAYLOAD) return false;
    u8* flat = static_cast<u8*>(pmalloc(n ? n : 1));
    sb_copy_out(buf, 0, flat, n);
    diziv_enter();
    bool taken = bcsp::link_send(&g_link, channel, reliable, flat, n, diziv_time_us());
    diziv_exit();
    pfree(flat);
    if (!taken) return false;
    sb_free(buf);
    g_work = true;
    diziv_signal();
    return true;
}

u32 btstack_bcsp_room() {
    return g_link_started ? bcsp::link_room(&g_link) : 0;
}

void btstack_bcsp_reset() {
    diziv_enter();
    if (g_link_started) bcsp::link_reset(&g_link, diziv_time_us());
    g_out_head = g_out_len = 0;
    diziv_exit();
    g_work = true;
    diziv_signal();
}

bcsp::LinkState btstack_link_state() {
    return g_link_started ? g_link.le : bcsp::LinkState::Shy;
}

const bcsp::LinkStats* btstack_link_stats() {
    return &g_link.stats;
}
