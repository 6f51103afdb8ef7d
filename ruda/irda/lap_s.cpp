// IrLAP's secondary: the discovery responder, connection acceptance with the negotiation, the
// numbered transfer with window 1 and the disconnection.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/time/ticks_convert.h"

namespace {

constexpr u8 kRr = 0x01, kPf = 0x10, kSnrm = 0x93, kDisc = 0x53, kXidCmd = 0x3F, kXidRsp = 0xBF,
             kTest = 0xF3;
// A U- or S-frame of n bytes, built by fill and sent.
template <typename Fill> void send_control(u32 n, Fill fill) {
    IrFrame* f = irda_buf_alloc();
    if (!f) irda_fatal(5, "ruda/irda/lap_s", __LINE__);
    fill(f->data);
    f->state = IRFRAME_CONTROL;
    irda_finish(f, n);
    irda_send(f);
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
        irlap_put32(d + 2, g_link.own_addr);
        for (u32 i = 0; i < 4; i++)
            d[6 + i] = g_link.peer_addr[i];
    });
}

} // namespace

// The XID response to a discovery command: own address, the querier's, our information.
void irlap_xid_reply(const u8* cmd) {
    send_control(14 + IRLAP_DISCOVERY_INFO, [cmd](u8* d) {
        d[0] = 0xFE;
        d[1] = kXidRsp;
        d[2] = 0x01;
        irlap_put32(d + 3, g_link.own_addr);
        for (u32 i = 0; i < 4; i++)
            d[7 + i] = cmd[3 + i];
        d[11] = cmd[11];
        d[12] = cmd[12];
        d[13] = 0x00;
        for (u32 i = 0; i < IRLAP_DISCOVERY_INFO; i++)
            d[14 + i] = kIrlapDiscoveryInfo[i];
    });
}

void irlap_accept_snrm(IrFrame* f) {
    IrlapParams chosen;
    u32 n = u32(f->length);
    if (n < 11 || !irlap_negotiate_secondary(f->data + 11, n - 11, &chosen)) {
        g_link.dropped++;
        return;
    }
    g_irlap.state = IRLAP_CONN;
    g_irlap.link_state = IRLAP_LINK_ACCEPTING;
    if (!g_irlap_user->link_accept()) {
        g_irlap.state = IRLAP_NDM;
        g_irlap.link_state = IRLAP_LINK_DOWN;
        return;
    }
    g_link.conn_addr = u8(f->data[10] & 0xFE);
    for (u32 i = 0; i < 4; i++)
        g_link.peer_addr[i] = f->data[2 + i];
    g_irlap.ua_sent = false;
    send_control(10 + chosen.length, [&chosen](u8* d) {
        d[0] = g_link.conn_addr;
        d[1] = IRLAP_UA_FINAL;
        irlap_put32(d + 2, g_link.own_addr);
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
    g_irlap.link_state = IRLAP_LINK_UP;
    irlap_watchdog_restart();
    g_irlap_user->link_up();
}

// The answer to a poll (secondary, with F) or the primary's use of its turn (with P): the next
// I-frame, a retransmission, or RR.
void irlap_send_next() {
    bool primary = g_irlap.role == IRLAP_PRIMARY;
    u8 address = u8(g_link.conn_addr | (primary ? 1 : 0));
    if (g_link.remote_busy) {
        irlap_send_u(address, u8(g_link.vr << 5 | kPf | kRr));
        return;
    }
    lock_acquire(&g_irlap.retransmit_lock);
    IrFrame* old = word_ptr<IrFrame>(g_irlap.retransmit);
    lock_release(&g_irlap.retransmit_lock);
    if (old && ((old->ns + 1) & 7) != g_link.nr) {
        old->data[0] = address;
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
        irlap_send_u(address, u8(g_link.vr << 5 | kPf | kRr));
        return;
    }
    next->data[0] = address;
    next->data[1] = u8(g_link.vr << 5 | kPf | g_link.vs << 1);
    next->ns = g_link.vs;
    g_link.vs = u8((g_link.vs + 1) & 7);
    next->state = IRFRAME_KEEP;
    irda_finish(next, u32(next->length));
    irda_send(next);
}

bool irlap_nr_valid(u8 nr) {
    if (nr == g_link.vs) return true;
    lock_acquire(&g_irlap.retransmit_lock);
    IrFrame* old = word_ptr<IrFrame>(g_irlap.retransmit);
    bool kept = old && old->ns == nr;
    lock_release(&g_irlap.retransmit_lock);
    return kept;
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

void irlap_secondary_input(IrFrame* f) {
    u8 control = f->data[1];
    u8 state = g_irlap.state;
    if (control == kTest && (f->data[0] & 1) && (state == IRLAP_NDM || state == IRLAP_NRMS)) {
        irlap_test_response(f);
        return;
    }
    if (state == IRLAP_NDM && control == kSnrm) {
        irlap_accept_snrm(f);
    } else if ((state == IRLAP_NRMS || state == IRLAP_SCLOSE) &&
               (f->data[0] & 0xFE) != g_link.conn_addr) {
        // another link's frame
    } else if (state == IRLAP_SCLOSE && control != kDisc) {
        if (control & kPf) send_u(kDisc); // RD again
        irlap_watchdog_restart();
    } else if ((state == IRLAP_NRMS || state == IRLAP_SCLOSE) && control == kDisc) {
        send_disc_ua();
        sleep_ticks(ticks_from_ms(50));
        irlap_link_closed(1);
    } else if (state == IRLAP_NRMS && (control & 1) == 0) {
        irlap_watchdog_restart();
        u8 ns = (control >> 1) & 7;
        u8 nr = u8(control >> 5);
        if (!irlap_nr_valid(nr) && (control & kPf)) {
            // N(R) acknowledges nothing that was sent and asks for nothing kept: RD
            send_u(kDisc);
            g_irlap.state = IRLAP_SCLOSE;
            irda_buf_free(f);
            return;
        }
        irlap_acknowledge(nr);
        if (ns == g_link.vr) {
            g_link.vr = u8((g_link.vr + 1) & 7);
            irlap_send_next();
            if (g_irlap_user->frame_check(f))
                g_irlap_user->input(f); // the receiver owns it now
            else
                irda_buf_free(f);
            return;
        }
        send_rr();
    } else if (state == IRLAP_NRMS && (control & 3) == 1) {
        irlap_watchdog_restart();
        irlap_acknowledge(u8(control >> 5));
        u8 code = control & 0x0F;
        if (code == 0x01) g_link.remote_busy = false;
        if (code == 0x05) g_link.remote_busy = true;
        if (code == 0x01 || code == 0x05 || code == 0x09 || code == 0x0D) {
            g_irlap_user->turn();
            irlap_send_next();
        } else if (control & kPf) {
            send_rr();
        }
    } else if (state == IRLAP_NRMS && control == kSnrm) {
        send_u(kDisc);
        irlap_watchdog_restart();
        g_irlap.state = IRLAP_SCLOSE;
    } else if (state == IRLAP_NRMS && (control & kPf)) {
        send_rr();
    }
    irda_buf_free(f);
}
