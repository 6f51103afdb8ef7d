// TinyTP: the connection's queues in both directions, moved by one processing routine that
// runs after each received frame, on each IrLAP turn and after each write; credits flow back as
// the user takes frames.
#include "ruda/irda/ttp.h"

#include "ruda/arm/sync/sem.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lmp.h"

TtpState g_ttp;

namespace {

constexpr u32 kTtpLsaps[] = {5, 7, 9};
LockWord g_ttp_lock;
volatile bool g_delivering; // a user's data handler runs
TtpCounters g_counters;

u32 ring_count(const FrameRing& r) {
    return r.write - r.read;
}

bool ring_push(FrameRing& r, IrFrame* f) {
    lock_acquire(&r.lock);
    bool room = ring_count(r) < LMP_RING;
    if (room) r.frame[r.write++ % LMP_RING] = ptr_word(f);
    lock_release(&r.lock);
    return room;
}

IrFrame* ring_head(FrameRing& r) {
    return ring_count(r) ? word_ptr<IrFrame>(r.frame[r.read % LMP_RING]) : nullptr;
}

IrFrame* ring_pop(FrameRing& r) {
    lock_acquire(&r.lock);
    IrFrame* f = nullptr;
    if (ring_count(r)) f = word_ptr<IrFrame>(r.frame[r.read++ % LMP_RING]);
    lock_release(&r.lock);
    return f;
}

void ring_drop(FrameRing& r) {
    while (IrFrame* f = ring_pop(r))
        irda_buf_free(f);
    r.read = r.write = 0;
}

bool is_disconnect(const IrFrame* f) {
    return (f->data[IRF_DLSAP] & 0x80) && f->data[IRF_OPCODE] == LM_DISCONNECT;
}

u8 take_credit() {
    u8 credit = g_ttp.credits_to_give > TTP_MAX_CREDIT ? TTP_MAX_CREDIT : g_ttp.credits_to_give;
    g_ttp.credits_to_give = u8(g_ttp.credits_to_give - credit);
    u32 remote = u32(g_ttp.remote_credit) + credit;
    g_ttp.remote_credit = u8(remote > 255 ? 255 : remote);
    return credit;
}

void add_send_credit(u8 credit) {
    u32 s = u32(g_ttp.send_credit) + (credit & 0x7F);
    g_ttp.send_credit = u8(s > 255 ? 255 : s);
}

void wake_writer(LsapEntry& e) {
    if (e.writer_sem) sem_signal(word_ptr<Semaphore>(e.writer_sem));
}

s32 process_locked(u32 lsap) {
    LsapEntry& e = g_lsap[lsap];
    while (!e.busy && ring_count(e.rx)) {
        IrFrame* head = ring_head(e.rx);
        if (is_disconnect(head)) {
            e.reason = 1;
            if (e.user_disconnect_ind) e.user_disconnect_ind(lsap);
            ring_drop(e.rx);
            ring_drop(e.tx);
            wake_writer(e);
            return 0;
        }
        IrFrame* f = ring_pop(e.rx);
        g_delivering = true;
        if (e.user_data_ind)
            e.user_data_ind(lsap, f);
        else
            irda_buf_free(f);
        if (g_ttp.credits_to_give < 255) g_ttp.credits_to_give++;
        g_delivering = false;
    }
    if (IrFrame* head = ring_head(e.tx)) {
        if (is_disconnect(head)) {
            g_ttp.connected = 0;
            IrFrame* f = ring_pop(e.tx);
            e.state = LSAP_FREE_UP;
            e.remote = 0xFF;
            if (irlap_data_request(f)) {
                // the link went while the disconnect waited: nothing is left to tell
                g_counters.refused++;
                irda_buf_free(f);
            }
            ring_drop(e.rx);
            ring_drop(e.tx);
            wake_writer(e);
            return 0;
        }
        // One data frame a pass, and only while the peer's credit lasts.
        if (g_irlap.queue_count < 10 && g_ttp.send_credit) {
            IrFrame* f = ring_pop(e.tx);
            f->data[IRF_OPCODE] = take_credit();
            g_ttp.send_credit--;
            if (lmp_data_request(lsap, f)) g_counters.refused++;
            wake_writer(e);
        }
    }
    if (ring_count(e.tx) && g_ttp.send_credit) return 0;
    if (g_ttp.remote_credit <= 1 && g_ttp.credits_to_give && g_ttp.connected && !e.busy &&
        e.state == LSAP_CONNECTED) {
        IrFrame* f = irda_buf_alloc();
        if (!f) return -1;
        f->data[IRF_OPCODE] = take_credit();
        f->length = 5;
        if (lmp_data_request(lsap, f)) g_counters.refused++;
    }
    return 0;
}

bool is_ttp(u32 lsap) {
    return lsap < LMP_LSAPS && (g_lsap[lsap].kind & LSAP_TTP);
}

} // namespace

u32 ttp_max_sdu() {
    return g_irlap.max_frame > 7 ? g_irlap.max_frame - 7u : 0;
}

u32 ttp_connect_request(u32 lsap, u32 remote, IrFrame* f) {
    g_ttp.credits_to_give = 0;
    g_ttp.connected = 0;
    g_lsap[lsap].busy = false;
    g_ttp.remote_credit = 1;
    g_ttp.send_credit = 0;
    f->data[6] = 0x01;
    f->length = 7;
    g_ttp.local_lsap = u8(lsap);
    return lmp_connect_request(lsap, remote, f);
}

u32 ttp_connect_response(u32 lsap, u32 remote, IrFrame* f) {
    g_ttp.credits_to_give = 0;
    g_ttp.remote_credit = 1;
    f->data[6] = 0x01;
    f->length = 7;
    u32 r = lmp_connect_response(lsap, remote, f);
    if (r == 0) g_ttp.connected = 1;
    return r;
}

void ttp_connect_confirm(u32 lsap) {
    IrFrame* f = word_ptr<IrFrame>(g_lsap[lsap].frame);
    g_ttp.send_credit = (f && f->length >= 7) ? u8(f->data[6] & 0x7F) : 0;
    g_ttp.local_lsap = u8(lsap);
    g_ttp.connected = 1;
}

void ttp_data_indication(u32 lsap) {
    LsapEntry& e = g_lsap[lsap];
    IrFrame* f = word_ptr<IrFrame>(e.frame);
    e.frame = 0;
    u32 n = u32(f->length);
    if (n < 5) {
        g_counters.dropped_short++;
        irda_buf_free(f);
        return;
    }
    add_send_credit(f->data[IRF_OPCODE]);
    if (n <= 6) {
        irda_buf_free(f); // a dataless PDU: credit only
    } else {
        if (g_ttp.remote_credit) g_ttp.remote_credit--;
        if (!ring_push(e.rx, f)) {
            // the peer sent beyond its credit
            g_counters.dropped_ring_full++;
            irda_buf_free(f);
        }
    }
    ttp_process(lsap);
}

void ttp_disconnect_indication(u32 lsap) {
    IrFrame* f = irda_buf_alloc();
    if (!f) return;
    f->data[IRF_DLSAP] = 0x80;
    f->data[IRF_OPCODE] = LM_DISCONNECT;
    f->length = 3;
    if (!ring_push(g_lsap[lsap].rx, f)) {
        g_counters.dropped_ring_full++;
        irda_buf_free(f);
    }
}

u32 ttp_data_request(u32 lsap, IrFrame* f, u32 length) {
    if (!is_ttp(lsap)) return 1;
    LsapEntry& e = g_lsap[lsap];
    if (!g_ttp.connected || g_ttp.local_lsap != lsap || e.state != LSAP_CONNECTED) return 1;
    if (length == 0) return 2;
    if (length > ttp_max_sdu()) return 3;
    f->length = s16(5 + length);
    while (ring_count(e.tx) >= LMP_RING) {
        if (g_delivering || e.writer_sem) return 1; // no wait inside a handler, one writer waits
        Semaphore* s = sem_create();
        if (is_error_ptr(s)) return 1;
        e.writer_sem = ptr_word(s);
        u32 r = sem_wait(s);
        e.writer_sem = 0;
        sem_destroy(s);
        if (r) return 1;
        if (!g_ttp.connected || e.state != LSAP_CONNECTED) return 1;
    }
    ring_push(e.tx, f);
    if (!g_delivering) ttp_process(lsap);
    return 0;
}

u32 ttp_disconnect_request(u32 lsap, IrFrame* f) {
    if (!is_ttp(lsap)) return 1;
    LsapEntry& e = g_lsap[lsap];
    f->data[IRF_DLSAP] = u8(0x80 | (e.remote & 0x7F));
    f->data[IRF_SLSAP] = u8(lsap);
    f->data[IRF_OPCODE] = LM_DISCONNECT;
    f->data[IRF_PARAM] = 0x01; // user request
    f->length = 6;
    if (!ring_push(e.tx, f)) return 1;
    return u32(ttp_process(lsap));
}

s32 ttp_process(u32 lsap) {
    if (!is_ttp(lsap)) return 0;
    lock_acquire(&g_ttp_lock);
    s32 r = process_locked(lsap);
    lock_release(&g_ttp_lock);
    return r;
}

void ttp_process_all() {
    for (u32 lsap : kTtpLsaps)
        if (g_lsap[lsap].state == LSAP_CONNECTED) ttp_process(lsap);
}

void ttp_link_closed() {
    for (u32 lsap : kTtpLsaps) {
        LsapEntry& e = g_lsap[lsap];
        if (e.state < LSAP_CONNECT_REQUESTED) continue;
        ttp_process(lsap);
        if (!e.user_disconnect_ind) continue;
        g_ttp.connected = 0;
        e.reason = g_irlap.link_reason;
        e.user_disconnect_ind(lsap);
        ring_drop(e.rx);
        ring_drop(e.tx);
        wake_writer(e);
    }
}

void ttp_reset() {
    for (u32 lsap : kTtpLsaps) {
        ring_drop(g_lsap[lsap].rx);
        ring_drop(g_lsap[lsap].tx);
        wake_writer(g_lsap[lsap]);
    }
    g_ttp.connected = 0;
}

void ttp_test_connect(u32 lsap) {
    LsapEntry& e = g_lsap[lsap];
    IrFrame* in = word_ptr<IrFrame>(e.frame);
    g_ttp.local_lsap = u8(lsap);
    g_ttp.send_credit = (in && in->length >= 7) ? u8(in->data[6] & 0x7F) : 0;
    IrFrame* f = irda_buf_alloc();
    if (!f) return; // unanswered; the peer's request times out
    if (ttp_connect_response(lsap, e.remote, f)) g_counters.refused++;
}

TtpCounters ttp_counters() {
    return g_counters;
}
