// The IrDA ports' serial calls: the receive ring, writes in frames of the connection, line
// signals, flow control and serial events.
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/irda/ircomm.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lmp.h"
#include "ruda/irda/ttp.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

// The two records: a port's handle stays a valid record after the port is withdrawn.
IrPort g_records[2];

u32 ring_used(const IrPort* p) {
    return u32(p->rx_write + IRPORT_RING - p->rx_read) % IRPORT_RING;
}

u32 ring_room(const IrPort* p) {
    return IRPORT_RING - 1 - ring_used(p);
}

// The most user bytes one received frame may carry.
u32 frame_payload() {
    return g_irlap.max_frame > 6 ? g_irlap.max_frame - 6u : 0;
}

u32 data_offset(const IrPort* p) {
    return p->lsap == IRCOMM_LSAP ? 6 : 5; // IrCOMM's control length byte first
}

u32 frame_room(const IrPort*) {
    return g_irlap.max_frame > 8 ? g_irlap.max_frame - 8u : 0;
}

} // namespace

IrPort* irport_create(const char* name, u8 lsap) {
    IrPort* p = &g_records[lsap == IRCOMM_LSAP ? 1 : 0];
    memset(p, 0, sizeof *p);
    strncpy(p->name, name, sizeof p->name - 1);
    p->baud = 115200;
    p->lsap = lsap;
    p->remote = 0xFF;
    Semaphore* w = sem_create();
    Semaphore* r = sem_create();
    if (is_error_ptr(w) || is_error_ptr(r)) {
        if (!is_error_ptr(w)) sem_destroy(w);
        if (!is_error_ptr(r)) sem_destroy(r);
        return nullptr;
    }
    p->write_sem = ptr_word(w);
    p->read_sem = ptr_word(r);
    p->in_use = true;
    return p;
}

void irport_release(IrPort** slot) {
    lock_acquire(&g_irdrv.ports_lock);
    IrPort* p = *slot;
    if (p) {
        *slot = nullptr;
        p->signals = 0;
        p->event_mask = serial_events_close(p->event_mask, &p->events, ~0u);
        lock_acquire(&g_irdrv.tx_lock);
        irda_buf_free(word_ptr<IrFrame>(p->pending));
        p->pending = 0;
        p->fill = 0;
        lock_release(&g_irdrv.tx_lock);
        u32 w = p->write_sem, r = p->read_sem;
        p->write_sem = p->read_sem = 0;
        if (w) {
            sem_set_count(word_ptr<Semaphore>(w), 1); // a writer waiting for the hold wakes
            sem_destroy(word_ptr<Semaphore>(w));
        }
        if (r) sem_destroy(word_ptr<Semaphore>(r));
        p->in_use = false;
    }
    lock_release(&g_irdrv.ports_lock);
}

void irdrv_queue_event(IrPort* p, u32 type, u32 state) {
    if (!p) return;
    serial_event_post(p->event_mask, &p->events, type, state == 0, state != 0);
}

void irport_receive(IrPort* p, const u8* bytes, u32 n) {
    bool was_empty = ring_used(p) == 0;
    for (u32 i = 0; i < n; i++) {
        lock_acquire(&p->ring_lock);
        bool room = ring_room(p) > 0;
        if (room) {
            p->ring[p->rx_write] = bytes[i];
            p->rx_write = u16((p->rx_write + 1) % IRPORT_RING);
            p->rx_bytes++;
        }
        lock_release(&p->ring_lock);
        if (!room) break;
    }
    if (was_empty && ring_used(p)) irdrv_queue_event(p, SERIAL_DATA_AVAILABLE, 1);
    // TinyTP keeps further frames, and the peer's credit, until the reader makes room.
    if (ring_room(p) < frame_payload()) g_lsap[p->lsap].busy = true;
}

u32 irport_read(IrPort* p, void* buffer, u32 n) {
    if (!p) return IRPORT_E_INTERRUPTED;
    u8* out = static_cast<u8*>(buffer);
    u32 got = 0;
    while (got < n) {
        lock_acquire(&p->ring_lock);
        bool any = ring_used(p) > 0;
        if (any) {
            out[got++] = p->ring[p->rx_read];
            p->rx_read = u16((p->rx_read + 1) % IRPORT_RING);
        }
        lock_release(&p->ring_lock);
        if (!any) break;
    }
    LsapEntry& e = g_lsap[p->lsap];
    if (e.busy && ring_room(p) >= frame_payload()) {
        e.busy = false;
        ttp_process(p->lsap);
    }
    return got;
}

u32 irport_rx_count(IrPort* p) {
    return ring_used(p);
}

bool irport_send_pending(IrPort* p) {
    IrFrame* f = word_ptr<IrFrame>(p->pending);
    if (!f) return true;
    u32 fill = p->fill;
    p->pending = 0;
    p->fill = 0;
    u32 r = p->lsap == IRCOMM_LSAP ? ircomm_data_req(IRCOMM_LSAP, f, fill)
                                   : ttp_data_request(p->lsap, f, fill);
    if (r) {
        irda_buf_free(f);
        return false;
    }
    p->tx_bytes += fill;
    return true;
}

u32 irport_write(IrPort* p, const void* data, u32 n) {
    if (!p || !p->in_use) return IRPORT_E_INTERRUPTED;
    if (p->tx_hold && p->write_sem) sem_wait(word_ptr<Semaphore>(p->write_sem));
    const u8* in = static_cast<const u8*>(data);
    lock_acquire(&g_irdrv.tx_lock);
    if (p->send_failed) {
        p->send_failed = false;
        lock_release(&g_irdrv.tx_lock);
        return IRPORT_E_SEND;
    }
    u32 handed = 0; // bytes of this write in frames the connection took
    u32 in_pending = 0;
    bool failed = false;
    for (u32 at = 0; at < n && !failed;) {
        if (!p->pending) {
            IrFrame* f = irda_buf_alloc();
            if (!f) break;
            p->pending = ptr_word(f);
            p->fill = 0;
            in_pending = 0;
            if (p->lsap == IRCOMM_LSAP) f->data[IRCOMM_CLEN] = 0;
            if (g_irdrv.flush_timer)
                timer_start(word_ptr<KernelTimer>(g_irdrv.flush_timer), ticks_from_ms(5));
        }
        IrFrame* f = word_ptr<IrFrame>(p->pending);
        u32 room = frame_room(p) - p->fill;
        u32 take = n - at < room ? n - at : room;
        memcpy(f->data + data_offset(p) + p->fill, in + at, take);
        p->fill += take;
        in_pending += take;
        at += take;
        if (p->fill == frame_room(p)) {
            if (g_irdrv.flush_timer) timer_disarm(word_ptr<KernelTimer>(g_irdrv.flush_timer));
            if (irport_send_pending(p))
                handed += in_pending;
            else
                failed = true;
            in_pending = 0;
        }
    }
    // Bytes left in the pending frame go with the flush; a refusal then fails the next write.
    handed += in_pending;
    lock_release(&g_irdrv.tx_lock);
    if (failed && handed == 0) return IRPORT_E_SEND;
    return handed;
}

const char* irport_checkbaud(IrPort*, u32 rate) {
    if (rate <= 115200 || rate == 4000000) return nullptr;
    return "Unsupported baudrate setting";
}

u32 irport_take_tx_count(IrPort* p) {
    u32 n = p->tx_bytes;
    p->tx_bytes = 0;
    return n;
}

u32 irport_take_rx_count(IrPort* p) {
    u32 n = p->rx_bytes;
    p->rx_bytes = 0;
    return n;
}

u32 irport_getbaud(IrPort* p) {
    return p->baud;
}
u32 irport_getdatabits(IrPort* p) {
    return p->data_bits;
}
u32 irport_getstopbits(IrPort* p) {
    return p->stop_bits;
}
u32 irport_getparity(IrPort* p) {
    return p->parity;
}
void irport_settimeout(IrPort* p, s32 ms) {
    p->rx_timeout = ms;
}
s32 irport_gettimeout(IrPort* p) {
    return p->rx_timeout;
}

u32 irport_getsignals(IrPort* p, u32 mask) {
    return p->signals & mask;
}

// Only the signals under mask change: the peer's DTR and RTS and our other lines stay.
void irport_setcontrol(IrPort* p, u32 mask, u32 value) {
    p->signals = (p->signals & ~mask) | (value & mask);
    ircomm_set_control(mask, value);
}

void irport_sendbreak(IrPort*, u32 ms) {
    ircomm_send_break(ms);
}

void irport_setflow(IrPort* p, u32 mode) {
    if (mode != 0 && mode != 3) return;
    if (mode == 3) ircomm_send_param(IRCOMM_FLOW_CONTROL, 1, 0x0C);
    p->flow_mode = mode;
    irport_setcontrol(p, 0x1000, 0x1000);
}

u32 irport_getflow(IrPort* p) {
    return p->flow_mode;
}

u32 irport_get_event(IrPort* p, SerialEvent* out) {
    return serial_event_take(p->event_mask, &p->events, out);
}

void irport_events_enable(IrPort* p, u32 bits) {
    p->event_mask = serial_events_open(p->event_mask, &p->events, bits);
    if ((bits & (1u << SERIAL_DATA_AVAILABLE)) && ring_used(p))
        irdrv_queue_event(p, SERIAL_DATA_AVAILABLE, 1);
}

void irport_events_disable(IrPort* p, u32 bits) {
    p->event_mask = serial_events_close(p->event_mask, &p->events, bits);
}
