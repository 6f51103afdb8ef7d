// IrLAP's primary: discovery with six slots, connection set-up with the negotiation, the poll
// discipline with window 1, the final timer, and the disconnection.
#include "ruda/arm/sync/sem.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

IrlapDiscovery g_discovery;

namespace {

constexpr u8 kRr = 0x01, kPf = 0x10, kSnrm = 0x93, kDisc = 0x53, kUa = 0x73, kXidCmd = 0x3F,
             kXidRsp = 0xBF, kFrmr = 0x97, kTest = 0xF3;
constexpr u32 kSlotMs = 90, kBusyMs = 601;
KernelTimer* g_final;
KernelTimer* g_slot;

u8 command_address() {
    return u8(g_link.conn_addr | 1);
}

void send_xid(u8 slot) {
    IrFrame* f = irda_buf_alloc();
    if (!f) irda_fatal(5, "ruda/irda/lap", __LINE__);
    u8* d = f->data;
    d[0] = 0xFF;
    d[1] = kXidCmd;
    d[2] = 0x01;
    irlap_put32(d + 3, g_link.own_addr);
    irlap_put32(d + 7, 0xFFFFFFFFu);
    d[11] = u8(g_discovery.new_addresses ? 0x05 : 0x01);
    d[12] = slot;
    d[13] = 0x00;
    u32 n = 14;
    if (slot == 0xFF) {
        d[11] = 0x01;
        for (u32 i = 0; i < IRLAP_DISCOVERY_INFO; i++)
            d[n++] = kIrlapDiscoveryInfo[i];
    }
    f->state = IRFRAME_CONTROL;
    irda_finish(f, n);
    irda_send(f);
}

void send_snrm() {
    IrFrame* f = irda_buf_alloc();
    if (!f) irda_fatal(5, "ruda/irda/lap", __LINE__);
    u8* d = f->data;
    d[0] = 0xFF;
    d[1] = kSnrm;
    irlap_put32(d + 2, g_link.own_addr);
    for (u32 i = 0; i < 4; i++)
        d[6 + i] = g_link.peer_addr[i];
    d[10] = g_link.conn_addr;
    for (u32 i = 0; i < sizeof kIrlapTemplate; i++)
        d[11 + i] = kIrlapTemplate[i];
    f->state = IRFRAME_CONTROL;
    irda_finish(f, 11 + sizeof kIrlapTemplate);
    irda_send(f);
}

void start_close() {
    irlap_final_stop();
    g_irlap.state = IRLAP_PCLOSE;
    g_link.retries = 0;
    irlap_send_u(command_address(), u8(kDisc | kPf));
    irlap_final_start(g_link.final_ms);
}

// The primary holds the turn: TinyTP moves its queues, then the next frame goes with P.
void use_turn() {
    g_irlap.state = IRLAP_NRMP;
    if (g_link.disc_wanted && !g_irlap.queue_count && !g_irlap.retransmit) {
        // what was queued before the request (TinyTP's disconnect) goes first
        g_link.disc_wanted = false;
        start_close();
        return;
    }
    g_irlap_user->turn();
    if (g_irlap.state != IRLAP_NRMP) return; // the link closed meanwhile
    irlap_send_next();
    g_link.retries = 0;
    irlap_final_start(g_link.final_ms);
}

void connected(IrFrame* f) {
    IrlapChoice c{};
    u32 n = u32(f->length);
    if (n < 10 || !irlap_negotiate_primary(f->data + 10, n - 10, &c)) {
        g_link.dropped++;
        return; // the final timer ends the set-up
    }
    irlap_final_stop();
    g_irlap.state = IRLAP_NRMP;
    g_link.vs = g_link.vr = 0;
    g_link.nr = 0;
    g_link.remote_busy = false;
    irda_set_rate(c.rate);
    g_irlap.max_frame = u16(c.data_size + 4);
    g_link.threshold_s = c.threshold_s;
    g_link.n2 = u8(c.n2 > 255 ? 255 : c.n2);
    g_irlap.link_state = IRLAP_LINK_UP;
    g_irlap_user->link_up();
    irlap_send_u(command_address(), u8(kPf | kRr));
    g_link.retries = 0;
    g_link.final_ms = 475;
    irlap_final_start(g_link.final_ms);
}

void log_device(IrFrame* f) {
    u32 n = u32(f->length);
    if (n < 14) {
        g_link.dropped++;
        return;
    }
    u8 slot = f->data[12];
    if (slot >= 6) return;
    IrlapDevice& e = g_discovery.entry[slot];
    for (u32 i = 0; i < 4; i++)
        e.address[i] = f->data[3 + i];
    u32 info = n - 14 > sizeof e.info ? sizeof e.info : n - 14;
    for (u32 i = 0; i < info; i++)
        e.info[i] = f->data[14 + i];
    e.info_length = u8(info);
    e.duplicate = 0;
    g_discovery.filled |= 1u << slot;
}

void yield_primary(IrFrame* f) {
    irlap_final_stop();
    g_irlap.role = IRLAP_SECONDARY;
    g_irlap_user->role_changed();
    g_irlap.state = IRLAP_NDM;
    irlap_accept_snrm(f);
}

void nrmp_input(IrFrame* f, u8 control) {
    bool command = f->data[0] & 1;
    bool final = control & kPf;
    u8 nr = u8(control >> 5);
    if ((control & 1) == 0) {
        if (command) {
            irda_buf_free(f);
            irlap_link_closed(IRLAP_REASON_FATAL);
            return;
        }
        if (final && !irlap_nr_valid(nr)) {
            irda_buf_free(f);
            start_close();
            return;
        }
        irlap_final_stop();
        irlap_acknowledge(nr);
        u8 ns = (control >> 1) & 7;
        if (ns == g_link.vr) {
            g_link.vr = u8((g_link.vr + 1) & 7);
            if (g_irlap_user->frame_check(f))
                g_irlap_user->input(f);
            else
                irda_buf_free(f);
        } else {
            irda_buf_free(f);
        }
        if (g_irlap.state != IRLAP_NRMP) return;
        g_irlap.state = IRLAP_XMIT;
        use_turn();
        return;
    }
    if ((control & 3) == 1) {
        if (command) {
            irda_buf_free(f);
            irlap_link_closed(1);
            return;
        }
        if (!irlap_nr_valid(nr)) {
            irda_buf_free(f);
            start_close();
            return;
        }
        u8 code = control & 0x0F;
        irda_buf_free(f);
        if (!final || (code != 0x01 && code != 0x05 && code != 0x09 && code != 0x0D)) return;
        if (code == 0x01) g_link.remote_busy = false;
        if (code == 0x05) g_link.remote_busy = true;
        irlap_final_stop();
        irlap_acknowledge(nr);
        g_irlap.state = IRLAP_XMIT;
        use_turn();
        return;
    }
    u8 u = control & ~kPf;
    irda_buf_free(f);
    if (u == kDisc || u == (kFrmr & ~kPf)) start_close(); // RD or FRMR
}

u32 run_timer(KernelTimer** slot, void (*expired)()) {
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return 0;
    KernelTimer* timer = timer_create(sem);
    if (is_error_ptr(timer)) {
        sem_destroy(sem);
        return 0;
    }
    *slot = timer;
    while (!irda_stack_closing() && sem_wait(sem) == 0) {
        if (!timer_has_fired(timer)) continue;
        timer_disarm(timer);
        expired();
    }
    *slot = nullptr;
    timer_destroy(timer);
    sem_destroy(sem);
    return 0;
}

void final_expired() {
    u8 s = g_irlap.state;
    if (s == IRLAP_SETUP) {
        irlap_link_closed(3);
    } else if (s == IRLAP_NRMP || s == IRLAP_PCLOSE) {
        if (++g_link.retries >= g_link.n2) {
            irlap_link_closed(3);
            return;
        }
        u8 retries = g_link.retries;
        if (s == IRLAP_NRMP)
            irlap_send_u(command_address(), u8(g_link.vr << 5 | kPf | kRr));
        else
            irlap_send_u(command_address(), u8(kDisc | kPf));
        g_link.retries = retries;
        irlap_final_start(g_link.final_ms);
    }
}

void slot_expired() {
    if (g_irlap.state != IRLAP_QUERY) return;
    if (g_discovery.slot < 5) {
        send_xid(++g_discovery.slot);
        if (g_slot) timer_start(g_slot, ticks_from_ms(kSlotMs));
        return;
    }
    g_discovery.slot = 0xFF;
    send_xid(0xFF);
    g_discovery.new_addresses = false;
    sleep_ticks(200);
    g_irlap.state = IRLAP_NDM;
    g_discovery.done = true;
    g_irlap_user->discovery_done();
}

} // namespace

void irlap_final_start(u32 ms) {
    if (g_final) timer_start(g_final, ticks_from_ms(ms));
}

void irlap_final_stop() {
    if (g_final) timer_disarm(g_final);
}

u32 irlap_poll_thread(u32) {
    return run_timer(&g_final, final_expired);
}

u32 irlap_discovery_thread(u32) {
    return run_timer(&g_slot, slot_expired);
}

u32 irlap_discovery_request() {
    if (g_irlap.media_busy_watch) {
        if (u16(irlap_ms() - g_irlap.last_frame_ms) < kBusyMs) return 1;
        g_irlap.media_busy_watch = false;
    }
    if (g_irlap.state != IRLAP_NDM) return 1;
    if (g_discovery.new_addresses) g_link.own_addr = irlap_new_address();
    g_discovery.slot = 0;
    g_discovery.filled = 0;
    g_discovery.done = false;
    for (IrlapDevice& e : g_discovery.entry)
        e = IrlapDevice{};
    g_irlap.query_start_ms = irlap_ms();
    g_irlap.state = IRLAP_QUERY;
    send_xid(0);
    if (g_slot) timer_start(g_slot, ticks_from_ms(kSlotMs));
    return 0;
}

u32 irlap_connect_request(const u8* address) {
    if (g_irlap.media_busy_watch) {
        irlap_link_closed(1);
        return 1;
    }
    if (g_irlap.state != IRLAP_NDM) return 1;
    u8 ca = u8(irlap_ms() & 0xFE);
    if (ca == 0 || ca == 0xFE) ca = 0x02;
    g_link.conn_addr = ca;
    for (u32 i = 0; i < 4; i++)
        g_link.peer_addr[i] = address[i];
    g_link.final_ms = 950;
    g_link.retries = 0;
    g_irlap.state = IRLAP_SETUP;
    send_snrm();
    irlap_final_start(g_link.final_ms);
    return 0;
}

void irlap_primary_input(IrFrame* f) {
    u8 control = f->data[1];
    u8 s = g_irlap.state;
    if (control == kTest && (f->data[0] & 1) && s == IRLAP_NDM) {
        irlap_test_response(f);
        return;
    }
    if (control == kSnrm && (s == IRLAP_NDM || s == IRLAP_QUERY || s == IRLAP_SETUP)) {
        yield_primary(f);
        irda_buf_free(f);
        return;
    }
    if (s == IRLAP_QUERY && control == kXidRsp) {
        log_device(f);
    } else if (s == IRLAP_SETUP && control == kUa && (f->data[0] & 0xFE) == g_link.conn_addr) {
        connected(f);
    } else if (s == IRLAP_NRMP && (f->data[0] & 0xFE) == g_link.conn_addr) {
        nrmp_input(f, control);
        return;
    } else if (s == IRLAP_PCLOSE && (f->data[0] & 0xFE) == g_link.conn_addr) {
        if (control == kUa) {
            irda_buf_free(f);
            irlap_link_closed(1);
            return;
        }
        if ((control & 3) == 1) irlap_send_u(command_address(), u8(kDisc | kPf));
    }
    irda_buf_free(f);
}
