// IrLMP: the access points, their LM-PDUs and requests, and the delivery of received frames.
#include "ruda/irda/lmp.h"

#include "ruda/irda/ias.h"
#include "ruda/irda/ircomm.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/ttp.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

LsapEntry g_lsap[LMP_LSAPS];
LmpState g_lmp;

namespace {

IrdaPortHandlers g_port;
constexpr u32 kConnectWaitMs = 3000;

void free_data(u32) {
    // the plain IrLMP sink: its data is dropped
    LsapEntry& e = g_lsap[2];
    irda_buf_free(word_ptr<IrFrame>(e.frame));
    e.frame = 0;
}

void accept_plain(u32 lsap) {
    IrFrame* f = irda_buf_alloc();
    if (f) {
        f->length = 6;
        if (lmp_connect_response(lsap, g_lsap[lsap].remote, f)) irda_buf_free(f);
    }
}

void setup(u32 lsap, u8 kind) {
    LsapEntry& e = g_lsap[lsap];
    e.kind = kind;
    if (kind & LSAP_TTP) {
        e.ttp = &g_ttp;
        e.data_ind = ttp_data_indication;
        e.disconnect_ind = ttp_disconnect_indication;
        e.connect_conf = ttp_connect_confirm;
        e.user_disconnect_ind = g_port.user_disconnect;
    }
}

// Closes the whole link for a frame that breaks the protocol.
void close_link() {
    g_lmp.state = LMP_IDLE;
    irlap_disconnect_request();
}

void put_header(IrFrame* f, u32 lsap, u8 remote, bool control) {
    f->data[IRF_DLSAP] = u8((control ? 0x80 : 0) | (remote & 0x7F));
    f->data[IRF_SLSAP] = u8(lsap & 0x7F);
}

// Delivery of a PDU for an entry in the connected state.
void deliver_connected(LsapEntry& e, u32 lsap, IrFrame* f, bool control, u8 op) {
    bool primary = g_irlap.role == IRLAP_PRIMARY;
    if (control) {
        if (op == LM_CONNECT && primary) {
            e.state = LSAP_FREE_DOWN;
            irda_buf_free(f);
            close_link();
            return;
        }
        if (op == LM_DISCONNECT) {
            e.frame = ptr_word(f);
            if (e.disconnect_ind) e.disconnect_ind(lsap);
            if (!(e.kind & LSAP_TTP)) e.remote = 0xFF;
            e.state = LSAP_FREE_UP;
            if (e.kind & LSAP_TTP) ttp_process(lsap);
            irda_buf_free(f);
            e.frame = 0;
            return;
        }
        irda_buf_free(f);
        return;
    }
    if ((f->data[IRF_SLSAP] & 0x7F) != e.remote) {
        irda_buf_free(f);
        return;
    }
    e.header = ptr_word(f->data + IRF_DLSAP);
    e.frame = ptr_word(f);
    if (e.kind == LSAP_PLAIN && !e.data_ind) {
        // the IAS client polls its reply queue; a reply it did not ask for is dropped
        lock_acquire(&g_lmp.ias_lock);
        bool room = g_lmp.ias_count < 5;
        if (room) {
            g_lmp.ias_reply[g_lmp.ias_write] = ptr_word(f);
            g_lmp.ias_write = (g_lmp.ias_write + 1) % 5;
            g_lmp.ias_count++;
        }
        lock_release(&g_lmp.ias_lock);
        if (!room) {
            g_lmp.dropped++;
            irda_buf_free(f);
        }
        e.frame = 0;
        return;
    }
    if (e.data_ind)
        e.data_ind(lsap);
    else
        irda_buf_free(f);
}

} // namespace

void lmp_set_port_handlers(const IrdaPortHandlers* h) {
    g_port = h ? *h : IrdaPortHandlers{};
    static const u32 kTtpLsaps[] = {5, 7, 9};
    for (u32 lsap : kTtpLsaps)
        g_lsap[lsap].user_disconnect_ind = g_port.user_disconnect;
    g_lsap[7].connect_ind = g_port.obex_connect_ind;
    g_lsap[7].connect_conf =
        g_port.obex_connect_conf ? g_port.obex_connect_conf : ttp_connect_confirm;
    g_lsap[7].user_data_ind = g_port.obex_data;
    g_lsap[9].user_data_ind = g_port.ircomm_data;
}

void lmp_register_services() {
    for (u32 i = 0; i < LMP_LSAPS; i++) {
        LsapEntry& e = g_lsap[i];
        e.kind = LSAP_IAS;
        e.data_ind = e.connect_ind = e.connect_conf = e.disconnect_ind = nullptr;
        e.user_data_ind = nullptr;
        e.user_disconnect_ind = nullptr;
        e.ttp = nullptr;
        e.ircomm = 0;
    }
    g_lsap[0].data_ind = ias_server_data;
    g_lsap[0].connect_ind = ias_server_connect;
    setup(1, LSAP_PLAIN);
    setup(2, LSAP_PLAIN);
    g_lsap[2].connect_ind = accept_plain;
    g_lsap[2].data_ind = free_data;
    setup(5, LSAP_TTP);
    g_lsap[5].connect_ind = ttp_test_connect;
    setup(7, LSAP_TTP);
    setup(9, LSAP_TTP | LSAP_IRCOMM);
    g_lsap[9].connect_ind = ircomm_connect_indication;
    g_lsap[9].connect_conf = ircomm_connect_confirm;
    g_lsap[9].ircomm = ptr_word(&g_ircomm);
    lmp_set_port_handlers(&g_port);
}

void lmp_init() {
    for (LsapEntry& e : g_lsap) {
        e.state = LSAP_FREE_DOWN;
        e.reason = 0;
        e.remote = 0xFF;
        e.frame = e.header = 0;
        e.busy = false;
    }
    g_lmp.state = LMP_IDLE;
    lock_acquire(&g_lmp.ias_lock);
    while (g_lmp.ias_count) {
        irda_buf_free(word_ptr<IrFrame>(g_lmp.ias_reply[g_lmp.ias_read]));
        g_lmp.ias_read = (g_lmp.ias_read + 1) % 5;
        g_lmp.ias_count--;
    }
    g_lmp.ias_read = g_lmp.ias_write = 0;
    lock_release(&g_lmp.ias_lock);
    lmp_register_services();
}

bool lmp_link_ready() {
    if (g_irlap.link_state != IRLAP_LINK_UP) return false;
    for (LsapEntry& e : g_lsap)
        e.state = LSAP_FREE_UP;
    return true;
}

u32 lmp_connect_request(u32 lsap, u32 remote, IrFrame* f) {
    if (lsap >= LMP_LSAPS) return 3;
    LsapEntry& e = g_lsap[lsap];
    if (e.state == LSAP_CONNECTED) return 5;
    if (e.state == LSAP_FREE_DOWN) return 2;
    if (e.state != LSAP_FREE_UP) return 3;
    put_header(f, lsap, u8(remote), true);
    f->data[IRF_OPCODE] = LM_CONNECT;
    f->data[IRF_PARAM] = 0;
    if (f->length < 6) f->length = 6;
    e.remote = 0xFF;
    e.state = LSAP_CONNECT_REQUESTED;
    if (irlap_data_request(f)) {
        irda_buf_free(f);
        e.state = LSAP_FREE_UP;
        return 1 | 0x10;
    }
    for (u32 waited = 0; waited < kConnectWaitMs; waited += 10) {
        if (e.remote == remote && e.state == LSAP_CONNECTED) return 0;
        if (e.state != LSAP_CONNECT_REQUESTED) break;
        if (sleep_ticks(ticks_from_ms(10))) {
            e.state = LSAP_FREE_UP;
            return LMP_INTERRUPTED;
        }
    }
    if (e.remote == remote && e.state == LSAP_CONNECTED) return 0;
    e.state = LSAP_FREE_UP;
    return LMP_TIMEOUT;
}

u32 lmp_connect_response(u32 lsap, u32 remote, IrFrame* f) {
    if (lsap >= LMP_LSAPS || g_lsap[lsap].state != LSAP_CONNECT_INDICATED) return 3;
    put_header(f, lsap, u8(remote), true);
    f->data[IRF_OPCODE] = LM_CONNECT_CONFIRM;
    f->data[IRF_PARAM] = 0;
    if (f->length < 6) f->length = 6;
    g_lsap[lsap].state = LSAP_CONNECTED;
    if (irlap_data_request(f)) {
        irda_buf_free(f);
        return 1 | 0x10;
    }
    return 0;
}

u32 lmp_disconnect_request(u32 lsap, u8 reason, IrFrame* f) {
    if (lsap >= LMP_LSAPS) return 3;
    LsapEntry& e = g_lsap[lsap];
    if (e.state == LSAP_FREE_DOWN || e.state == LSAP_FREE_UP) return 2;
    if (e.state != LSAP_CONNECTED) {
        irda_buf_free(f);
        return 3;
    }
    put_header(f, lsap, e.remote, true);
    f->data[IRF_OPCODE] = LM_DISCONNECT;
    f->data[IRF_PARAM] = reason;
    f->length = 6;
    e.state = LSAP_FREE_UP;
    if (irlap_data_request(f)) {
        irda_buf_free(f);
        return 1 | 0x10;
    }
    return 0;
}

u32 lmp_data_request(u32 lsap, IrFrame* f) {
    if (lsap >= LMP_LSAPS) {
        irda_buf_free(f);
        return 3;
    }
    LsapEntry& e = g_lsap[lsap];
    if (e.state != LSAP_CONNECTED) {
        irda_buf_free(f);
        return (e.state == LSAP_FREE_DOWN || e.state == LSAP_FREE_UP) ? 2 : 3;
    }
    put_header(f, lsap, e.remote, false);
    u32 r = irlap_data_request(f);
    if (r) {
        irda_buf_free(f);
        return r | 0x10;
    }
    return 0;
}

bool lmp_frame_check(IrFrame* f) {
    u32 n = f->length > 0 ? u32(f->length) : 0;
    if (g_lmp.state != LMP_CONNECTED || n < 4) {
        if (n < 4) g_lmp.dropped++;
        return false;
    }
    bool control = f->data[IRF_DLSAP] & 0x80;
    u8 dst = f->data[IRF_DLSAP] & 0x7F;
    if (control) {
        if (n < 5) {
            g_lmp.dropped++;
            return false;
        }
        u8 op = f->data[IRF_OPCODE];
        bool access = g_irlap.role == IRLAP_PRIMARY ? (op & 0x83) == 0x83 : op == LM_ACCESS;
        if (access) {
            close_link();
            return false;
        }
        if (dst >= LMP_LSAPS) {
            g_lmp.dropped++;
            return false;
        }
        return true;
    }
    if (dst >= LMP_LSAPS) {
        close_link();
        return false;
    }
    return true;
}

void lmp_input(IrFrame* f) {
    bool control = f->data[IRF_DLSAP] & 0x80;
    u32 lsap = f->data[IRF_DLSAP] & 0x7F;
    u8 op = control ? f->data[IRF_OPCODE] : 0;
    if (lsap >= LMP_LSAPS) {
        irda_buf_free(f);
        return;
    }
    LsapEntry& e = g_lsap[lsap];
    bool primary = g_irlap.role == IRLAP_PRIMARY;
    switch (e.state) {
    case LSAP_FREE_UP:
        if (!control || (primary && op == LM_CONNECT_CONFIRM)) {
            e.state = LSAP_FREE_DOWN;
            irda_buf_free(f);
            close_link();
            return;
        }
        if (!primary && op == LM_CONNECT) {
            e.remote = f->data[IRF_SLSAP] & 0x7F;
            if (!e.connect_ind) {
                e.remote = 0xFF;
                break;
            }
            e.state = LSAP_CONNECT_INDICATED;
            e.frame = ptr_word(f);
            e.connect_ind(u32(lsap));
            e.frame = 0;
        }
        break;
    case LSAP_CONNECT_REQUESTED:
        if (op == LM_CONNECT_CONFIRM) {
            e.remote = f->data[IRF_SLSAP] & 0x7F;
            e.state = LSAP_CONNECTED;
            e.frame = ptr_word(f);
            if (e.connect_conf) e.connect_conf(u32(lsap));
            e.frame = 0;
        } else if (op == LM_CONNECT || op == LM_DISCONNECT) {
            e.state = LSAP_FREE_UP;
        }
        break;
    case LSAP_CONNECTED:
        deliver_connected(e, lsap, f, control, op);
        return;
    default:
        break;
    }
    irda_buf_free(f);
}

bool lmp_link_accept() {
    for (LsapEntry& e : g_lsap)
        e.state = LSAP_FREE_UP;
    if (g_lmp.state != LMP_IDLE) return false;
    g_lmp.state = LMP_CONNECTED;
    return true;
}

void lmp_link_up() {
    g_lmp.state = LMP_CONNECTED;
    lmp_link_ready();
}

namespace {
void role_changed() {
    lmp_init();
    ias_server_reset();
    ias_client_reset();
    ttp_reset();
    ircomm_reset();
}
const IrlapUser kLmpUser = {lmp_frame_check, lmp_input,          lmp_link_accept,
                            lmp_link_up,     lmp_turn,           lmp_link_closing,
                            lmp_link_closed, lmp_discovery_done, role_changed};
} // namespace

const IrlapUser* g_irlap_user = &kLmpUser;

void lmp_turn() {
    ttp_process_all();
}

void lmp_link_closing(u8 reason) {
    (void)reason;
    ttp_link_closed();
}

void lmp_link_closed(u8) {
    role_changed();
}
