// IrLAP's secondary: the discovery responder, connection acceptance with the negotiation, the
// numbered transfer with window 1 and the disconnection.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/irda/lmp.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/time/ticks_convert.h"

namespace {

constexpr u8 kRr = 0x01, kPf = 0x10, kSnrm = 0x93, kDisc = 0x53, kXidCmd = 0x3F, kXidRsp = 0xBF;
const u8 kDiscoveryInfo[IRLAP_DISCOVERY_INFO] = {0x92, 0x24, 0x00, 'V', 'e', 'l',
                                                 't',  'r',  'a',  ' ', 'O', 'S'};

// A U- or S-frame of n bytes, built by fill and sent.
template <typename Fill> void send_control(u32 n, Fill fill) {
    IrFrame* f = irda_buf_alloc();
    if (!f) irda_fatal(5, "ruda/irda/lap_s", __LINE__);
    fill(f->data);
    f->state = IRFRAME_CONTROL;
    irda_finish(f, n);
    irda_send(f);
}

void put32(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

void send_rr() {
    send_control(2, [](u8* d) {
        d[0] = g_link.conn_addr;
        d[1] = u8(g_link.vr << 5 | kPf | kRr);
    });
}

void send_u(u8 control) {
    send_control(2, [control](u8* d) {
        d[0] = g_link.conn_addr;
        d[1] = control;
    });
}

// The UA answering DISC: the connection address, UA, own and peer address.
void send_disc_ua() {
    send_control(10, [](u8* d) {
        d[0] = g_link.conn_addr;
        d[1] = IRLAP_UA_FINAL;
        put32(d + 2, g_link.own_addr);
        for (u32 i = 0; i < 4; i++)
            d[6 + i] = g_link.peer_addr[i];
    });
}

void acknowledge(u8 nr) {
    g_link.nr = nr;
    lock_acquire(&g_irlap.retransmit_lock);
    while (g_irlap.retransmit) {
        IrFrame* f = word_ptr<IrFrame>(g_irlap.retransmit);
        if (((f->ns + 1) & 7) != nr) break;
        g_irlap.retransmit = f->next;
        f->state = 0;
        irda_buf_free(f);
    }
    lock_release(&g_irlap.retransmit_lock);
}

void xid_response(const u8* cmd) {
    send_control(14 + IRLAP_DISCOVERY_INFO, [cmd](u8* d) {
        d[0] = 0xFE;
        d[1] = kXidRsp;
        d[2] = 0x01;
        put32(d + 3, g_link.own_addr);
        for (u32 i = 0; i < 4; i++)
            d[7 + i] = cmd[3 + i];
        d[11] = cmd[11];
        d[12] = cmd[12];
        d[13] = 0x00;
        for (u32 i = 0; i < IRLAP_DISCOVERY_INFO; i++)
            d[14 + i] = kDiscoveryInfo[i];
    });
}

void accept_snrm(IrFrame* f) {
    IrlapParams chosen;
    u32 n = u32(f->length);
    if (n < 11 || !irlap_negotiate_secondary(f->data + 11, n - 11, &chosen)) {
        g_link.dropped++;
        return;
    }
    g_irlap.state = IRLAP_CONN;
    g_link.conn_addr = u8(f->data[10] & 0xFE);
    for (u32 i = 0; i < 4; i++)
        g_link.peer_addr[i] = f->data[2 + i];
    g_irlap.ua_sent = false;
    send_control(10 + chosen.length, [&chosen](u8* d) {
        d[0] = g_link.conn_addr;
        d[1] = IRLAP_UA_FINAL;
        put32(d + 2, g_link.own_addr);
        for (u32 i = 0; i < 4; i++)
            d[6 + i] = g_link.peer_addr[i];
        for (u32 i = 0; i < chosen.length; i++)
            d[10 + i] = chosen.bytes[i];
    });
    for (u32 i = 0; i < 10 && !g_irlap.ua_sent; i++)
        sleep_ticks(ticks_from_ms(10));
    irda_set_rate(chosen.rate);
    g_irlap.max_frame = u16(chosen.data_size + 4 > 516 ? 516 : chosen.data_size + 4);
    g_link.threshold_s = chosen.threshold_s;
    g_link.vs = g_link.vr = 0;
    g_link.nr = g_link.ns = 127;
    g_link.remote_busy = false;
    g_irlap.state = IRLAP_NRMS;
    irlap_watchdog_restart();
    lmp_link_up();
}

void close_link(u8 reason) {
    irlap_link_closed(reason);
}

} // namespace

void irlap_xid_responder(IrFrame* f) {
    const u8* d = f->data;
    if (g_irlap.state == IRLAP_NDM && f->length >= 14 && d[1] == kXidCmd && d[2] == 0x01) {
        u8 slot = d[12];
        static const u8 kSlots[4] = {1, 6, 8, 16};
        if (slot == 0xFF) {
            g_link.last_slot = 127;
        } else {
            if (g_link.last_slot == 127 || slot <= g_link.last_slot) {
                g_link.reply_slot = u8(irlap_ms() % kSlots[d[11] & 3]);
                g_link.replied = false;
            }
            g_link.last_slot = slot;
            if (slot >= g_link.reply_slot && !g_link.replied) {
                if (d[11] & 0x04) g_link.own_addr = irlap_new_address();
                xid_response(d);
                g_link.replied = true;
            }
        }
    } else if (f->length < 14) {
        g_link.dropped++;
    }
    irda_buf_free(f);
}

// The secondary's answer to a poll: the next I-frame, a retransmission, or RR.
void irlap_send_next() {
    lock_acquire(&g_irlap.retransmit_lock);
    IrFrame* old = word_ptr<IrFrame>(g_irlap.retransmit);
    lock_release(&g_irlap.retransmit_lock);
    if (old && ((old->ns + 1) & 7) != g_link.nr) {
        old->data[0] = g_link.conn_addr;
        old->data[1] = u8(g_link.vr << 5 | kPf | old->ns << 1);
        irda_finish(old, u32(old->length - 2));
        g_link.retransmitted++;
        irda_send(old);
        return;
    }
    IrFrame* next = nullptr;
    lock_acquire(&g_irlap.queue_lock);
    if (!old && g_irlap.queue_count) {
        next = word_ptr<IrFrame>(g_irlap.queue[g_irlap.queue_read]);
        g_irlap.queue_read = (g_irlap.queue_read + 1) % IRLAP_QUEUE;
        g_irlap.queue_count--;
    }
    lock_release(&g_irlap.queue_lock);
    if (!next) {
        send_rr();
        return;
    }
    next->data[0] = g_link.conn_addr;
    next->data[1] = u8(g_link.vr << 5 | kPf | g_link.vs << 1);
    next->ns = g_link.vs;
    g_link.vs = u8((g_link.vs + 1) & 7);
    next->state = IRFRAME_KEEP;
    irda_finish(next, u32(next->length));
    irda_send(next);
}

u32 irlap_data_request(IrFrame* f) {
    u8 s = g_irlap.state;
    if (s != IRLAP_NRMS && s != IRLAP_NRMP && s != IRLAP_XMIT) return 1;
    lock_acquire(&g_irlap.queue_lock);
    bool full = g_irlap.queue_count == IRLAP_QUEUE;
    if (!full) {
        g_irlap.queue[g_irlap.queue_write] = ptr_word(f);
        g_irlap.queue_write = (g_irlap.queue_write + 1) % IRLAP_QUEUE;
        g_irlap.queue_count++;
    }
    lock_release(&g_irlap.queue_lock);
    return full ? 1 : 0;
}

void irlap_input(IrFrame* f) {
    u32 n = u32(f->length);
    if (n < 2) {
        irda_buf_free(f);
        return;
    }
    u8 control = f->data[1];
    u8 state = g_irlap.state;
    if (state == IRLAP_NDM && control == kSnrm) {
        accept_snrm(f);
    } else if ((state == IRLAP_NRMS || state == IRLAP_SCLOSE) &&
               (f->data[0] & 0xFE) != g_link.conn_addr) {
        // another link's frame
    } else if (state == IRLAP_SCLOSE && control != kDisc) {
        if (control & kPf) send_u(kDisc); // RD again
        irlap_watchdog_restart();
    } else if ((state == IRLAP_NRMS || state == IRLAP_SCLOSE) && control == kDisc) {
        send_disc_ua();
        sleep_ticks(ticks_from_ms(50));
        close_link(1);
    } else if (state == IRLAP_NRMS && (control & 1) == 0) {
        irlap_watchdog_restart();
        u8 ns = (control >> 1) & 7;
        acknowledge(u8(control >> 5));
        if (ns == g_link.vr) {
            g_link.vr = u8((g_link.vr + 1) & 7);
            irlap_send_next();
            lmp_input(f); // the receiver owns it now
            return;
        }
        send_rr();
    } else if (state == IRLAP_NRMS && (control & 3) == 1) {
        irlap_watchdog_restart();
        acknowledge(u8(control >> 5));
        u8 code = control & 0x0F;
        if (code == 0x01) g_link.remote_busy = false;
        if (code == 0x05) g_link.remote_busy = true;
        irlap_send_next();
    } else if (state == IRLAP_NRMS && control == kSnrm) {
        send_u(kDisc);
        irlap_watchdog_restart();
        g_irlap.state = IRLAP_SCLOSE;
    } else if (state == IRLAP_NRMS && (control & kPf)) {
        send_rr();
    }
    irda_buf_free(f);
}
