// IrCOMM on LSAP 9, the handset as the DCE: the control-parameter codec, the connection
// handlers, the control input and the line signals the port reports.
#include "ruda/irda/ircomm.h"

#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lmp.h"
#include "ruda/irda/ttp.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

IrcommInstance g_ircomm = {IRCOMM_IDLE};

namespace {

// A parameter's value size, 0 for one that is never encoded (0xFF).
u32 value_size(u8 pi) {
    switch (pi) {
    case IRCOMM_SERVICE_TYPE:
    case IRCOMM_PORT_TYPE:
    case IRCOMM_DATA_FORMAT:
    case IRCOMM_FLOW_CONTROL:
    case IRCOMM_LINE_STATUS:
    case IRCOMM_BREAK:
    case IRCOMM_DTE:
    case IRCOMM_DCE:
        return 1;
    case IRCOMM_XON_XOFF:
    case IRCOMM_ENQ_ACK:
        return 2;
    case IRCOMM_DATA_RATE:
        return 4;
    case IRCOMM_POLL:
        return 0;
    default:
        return 0xFF;
    }
}

// Room for control parameters in one frame.
u32 control_room() {
    return g_irlap.max_frame > 8 ? g_irlap.max_frame - 8u : 0;
}

} // namespace

u32 ircomm_put_param(u8 pi, u8* area, u32 room, IrcommParam* p) {
    u32 size = value_size(pi);
    if (size == 0xFF) return 2;
    if (p->position + 2 + size > room) return 1;
    u8* d = area + p->position;
    d[0] = pi;
    d[1] = u8(size);
    if (size == 1) d[2] = p->value;
    if (size == 2) {
        d[2] = u8(p->pair >> 8);
        d[3] = u8(p->pair);
    }
    if (size == 4)
        for (u32 i = 0; i < 4; i++)
            d[2 + i] = u8(p->rate >> (24 - 8 * i));
    p->position = u16(p->position + 2 + size);
    return 0;
}

u32 ircomm_get_param(const u8* area, u32 length, IrcommParam* p) {
    if (length == 0 || area[0] == 0) return 3;
    u32 end = 1u + area[0];
    if (end > length) end = length;
    if (p->position == 0) p->position = 1;
    if (p->position + 2u > end) return 2;
    u8 pi = area[p->position];
    u32 pl = area[p->position + 1];
    u32 size = value_size(pi);
    if (size == 0xFF || p->position + 2u + pl > end) return 2;
    const u8* v = area + p->position + 2;
    p->pi = pi;
    p->value = pl >= 1 ? v[0] : 0;
    p->pair = pl >= 2 ? u16(v[0] << 8 | v[1]) : 0;
    p->rate = 0;
    for (u32 i = 0; i < pl && i < 4; i++)
        p->rate = p->rate << 8 | v[i];
    p->position = u16(p->position + 2 + pl);
    return p->position < end ? 1 : 0;
}

u32 ircomm_ctrl_param(u32 op, IrFrame* f, IrcommParam* p) {
    u8* area = f->data + IRCOMM_CLEN;
    switch (op & 0x7F) {
    case IRCOMM_START:
        p->position = 1;
        return 0;
    case IRCOMM_ADD:
        if (p->position > control_room()) return 1;
        return ircomm_put_param(p->pi, area, control_room() + 1, p);
    case IRCOMM_FINISH:
        if (p->position > control_room() + 1) return 1;
        area[0] = u8(p->position - 1);
        f->length = s16(IRCOMM_CLEN + p->position); // through the last parameter byte
        return 0;
    case IRCOMM_RESET:
        if (op & IRCOMM_CONNECT_LAYOUT) {
            f->data[7] = 0; // after the four-byte LM control header and the TinyTP byte
        } else {
            f->length = 0;
            area[0] = 0;
        }
        return 0;
    default:
        return 2;
    }
}

u32 ircomm_data_req(u32 lsap, IrFrame* f, u32 length) {
    if (g_ircomm.state != IRCOMM_CONNECTED) return 2;
    u32 r = ttp_data_request(lsap, f, length + 1);
    return r ? r | 0x10 : 0;
}

namespace {

// One control frame of the parameters given, on LSAP 9; a refused frame goes back to the pool.
void send_params(const IrcommParam* params, u32 count) {
    IrFrame* f = irda_buf_alloc();
    if (!f) return;
    IrcommParam p{};
    ircomm_ctrl_param(IRCOMM_START, f, &p);
    for (u32 i = 0; i < count; i++) {
        u16 at = p.position;
        p = params[i];
        p.position = at;
        if (ircomm_ctrl_param(IRCOMM_ADD, f, &p)) {
            irda_buf_free(f);
            return;
        }
    }
    ircomm_ctrl_param(IRCOMM_FINISH, f, &p);
    u32 clen = f->data[IRCOMM_CLEN];
    if (ircomm_data_req(IRCOMM_LSAP, f, clen)) irda_buf_free(f);
}

} // namespace

void ircomm_send_param(u8 pi, u32 size, u32 value) {
    IrcommParam p{};
    p.pi = pi;
    if (size == 1) p.value = u8(value);
    if (size == 2) p.pair = u16(value);
    if (size == 4) p.rate = value;
    send_params(&p, 1);
}

void ircomm_send_poll_answer() {
    IrcommParam p[6] = {};
    p[0].pi = IRCOMM_DATA_RATE;
    p[0].rate = 115200;
    p[1].pi = IRCOMM_DATA_FORMAT;
    p[1].value = 0x03;
    p[2].pi = IRCOMM_FLOW_CONTROL;
    p[2].value = 0x00;
    p[3].pi = IRCOMM_XON_XOFF;
    p[3].pair = 0x1113;
    p[4].pi = IRCOMM_ENQ_ACK;
    p[4].pair = 0x1113;
    p[5].pi = IRCOMM_DCE;
    p[5].value = 0x30; // CTS and DSR on
    send_params(p, 6);
}

void ircomm_reset() {
    g_ircomm.state = IRCOMM_IDLE;
}

void ircomm_connect_indication(u32 lsap) {
    LsapEntry& e = g_lsap[lsap];
    IrFrame* in = word_ptr<IrFrame>(e.frame);
    g_ttp.local_lsap = u8(lsap);
    g_ttp.send_credit = (in && in->length >= 7) ? u8(in->data[6] & 0x7F) : 0;
    IrFrame* f = irda_buf_alloc();
    if (!f) return; // left unanswered
    IrcommParam p{};
    ircomm_ctrl_param(IRCOMM_RESET | IRCOMM_CONNECT_LAYOUT, f, &p);
    g_ircomm.state = IRCOMM_CONNECTED;
    if (ttp_connect_response(lsap, e.remote, f)) {
        g_ircomm.state = IRCOMM_IDLE;
        irda_buf_free(f);
    }
}

void ircomm_connect_confirm(u32 lsap) {
    g_ircomm.state = IRCOMM_CONNECTED;
    ttp_connect_confirm(lsap);
}

u32 ircomm_ctrl_input(const IrFrame* f, IrcommLine* line) {
    u32 n = f->length > 0 ? u32(f->length) : 0;
    if (n <= IRCOMM_CLEN) return 0;
    const u8* area = f->data + IRCOMM_CLEN;
    u32 available = n - IRCOMM_CLEN; // clen byte and what follows
    u32 clen = area[0];
    if (clen >= available) clen = available - 1; // runs past the frame: no user data
    IrcommParam p{};
    for (;;) {
        u32 r = ircomm_get_param(area, clen + 1, &p);
        if (r >= 2) break;
        if (p.pi == IRCOMM_DTE) {
            bool dtr = p.value & 0x04, rts = p.value & 0x08;
            line->signals = dtr ? (line->signals | 0x10) : (line->signals & ~0x10u);
            if (p.value & 0x01) line->carrier_changed = true;
            line->signals = rts ? (line->signals | 0x08) : (line->signals & ~0x08u);
            if (line->flow_mode == 3) line->tx_hold = rts ? 1 : 0;
            if (!line->tx_hold) line->release_writers = true;
            if (p.value & 0x02) line->rts_changed = true;
        } else if (p.pi == IRCOMM_FLOW_CONTROL && (p.value & 0x0C)) {
            line->flow_mode = 3;
        } else if (p.pi == IRCOMM_POLL) {
            line->poll = true;
        }
        if (r == 0) break;
    }
    return clen;
}

void ircomm_set_control(u32 mask, u32 value) {
    u8 dce = 0;
    if (mask & 0x800) dce |= u8(0x02 | ((value & 0x800) ? 0x20 : 0));
    if (mask & 0x1000) dce |= u8(0x01 | ((value & 0x1000) ? 0x10 : 0));
    if (mask & 0x40) dce |= u8(0x08 | ((value & 0x40) ? 0x80 : 0));
    if (mask & 0x20) dce |= u8(0x04 | ((value & 0x20) ? 0x40 : 0));
    ircomm_send_param(IRCOMM_DCE, 1, dce);
}

void ircomm_send_break(u32 ms) {
    ircomm_send_param(IRCOMM_BREAK, 1, 1);
    sleep_ticks(ticks_from_ms(ms));
    ircomm_send_param(IRCOMM_BREAK, 1, 0);
}
