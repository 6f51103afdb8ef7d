// The Bluetooth serial port's record, its byte stream over the modem service's RFCOMM link and
// the settings it only stores. Stack calls run inside the stack monitor; read and write leave it
// while they wait, so the stack thread can deliver what wakes them.
#include "bluetooth/btport.h"

#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "ruda/arm/sync/sem.h"

namespace {

Semaphore* sem(u32 w) {
    return word_ptr<Semaphore>(w);
}

u32 waiting(BluetoothPort* p) {
    u32 n = 0;
    if (p->state == 2) rfcomm_available(p->link_handle, &n);
    return n;
}

} // namespace

u32 btport_read(BluetoothPort* p, void* buffer, u32 length) {
    if (!p) return BTPORT_E_INTERRUPTED;
    if (length == 0) return 0;
    diziv_enter();
    while (waiting(p) == 0) {
        KernelTimer* t = word_ptr<KernelTimer>(p->rx_timer);
        s32 timeout = p->timeout;
        sem_wait_prepare(sem(p->rx_sem));
        if (timeout > 0) timer_start(t, ticks_from_ms(u64(timeout)));
        diziv_exit();
        u32 interrupted = sem_wait_complete();
        if (timeout > 0) timer_disarm(t);
        if (interrupted) return BTPORT_E_INTERRUPTED;
        diziv_enter();
        if (waiting(p) == 0) {
            diziv_exit();
            return 0; // a wake that brought no data: the time-out, or the link went
        }
    }
    u32 got = 0;
    u32 status = rfcomm_read(p->link_handle, static_cast<u8*>(buffer), length, &got);
    if (status) {
        diziv_exit();
        return BTPORT_E_INTERRUPTED;
    }
    if (got > length) got = length;
    p->received += got;
    diziv_exit();
    return got;
}

u32 btport_write(BluetoothPort* p, const void* buffer, u32 length) {
    if (!p) return BTPORT_E_INTERRUPTED;
    const u8* bytes = static_cast<const u8*>(buffer);
    diziv_enter();
    u32 done = 0;
    while (done < length) {
        if (p->state != 2) {
            diziv_exit();
            return BTPORT_E_INTERRUPTED;
        }
        u32 room = rfcomm_send_room(p->link_handle);
        u32 n = length - done < room ? length - done : room;
        Semaphore* s = sem(p->tx_sem);
        sem_wait_prepare(s);
        if (n == 0 || rfcomm_write(p->link_handle, bytes + done, n) != 0) {
            sem_set_count(s, 0); // ends the prepared wait at once
            sem_wait_complete();
            diziv_exit();
            return BTPORT_E_INTERRUPTED;
        }
        diziv_exit();
        u32 interrupted = sem_wait_complete();
        if (interrupted) return BTPORT_E_INTERRUPTED;
        diziv_enter();
        done += n;
    }
    p->sent += length;
    diziv_exit();
    btport_event(p, 2, 1);
    return length;
}

u32 btport_available(BluetoothPort* p) {
    diziv_enter();
    u32 n = waiting(p);
    diziv_exit();
    return n;
}

u32 btport_control(BluetoothPort* p, u32 operation, u32 value) {
    switch (operation) {
    case 3:
        btport_setparams(p, value, 8, 1, 0);
        return 0;
    case 4:
        return btport_getbaud(p);
    case 5:
        return u32(btport_gettimeout(p));
    case 6:
        btport_set_timeout(p, s32(value));
        return 0;
    default:
        return 0;
    }
}

void btport_setparams(BluetoothPort* p, u32 baud, u32 data_bits, u32 stop_bits, u32 parity) {
    lock_acquire(&p->lock);
    p->baud = baud;
    p->data_bits = data_bits;
    p->stop_bits = stop_bits;
    p->parity = parity;
    lock_release(&p->lock);
}

namespace {
u32 locked_get(BluetoothPort* p, const u32& field) {
    lock_acquire(&p->lock);
    u32 v = field;
    lock_release(&p->lock);
    return v;
}
} // namespace

u32 btport_getbaud(BluetoothPort* p) {
    return locked_get(p, p->baud);
}
u32 btport_getdatabits(BluetoothPort* p) {
    return locked_get(p, p->data_bits);
}
u32 btport_getstopbits(BluetoothPort* p) {
    return locked_get(p, p->stop_bits);
}
u32 btport_getparity(BluetoothPort* p) {
    return locked_get(p, p->parity);
}
void btport_setflow(BluetoothPort* p, u8 flow) {
    p->flow = flow;
}
u8 btport_getflow(BluetoothPort* p) {
    return p->flow;
}

void btport_set_timeout(BluetoothPort* p, s32 ms) {
    lock_acquire(&p->lock);
    p->timeout = ms;
    lock_release(&p->lock);
}

s32 btport_gettimeout(BluetoothPort* p) {
    lock_acquire(&p->lock);
    s32 v = p->timeout;
    lock_release(&p->lock);
    return v;
}

u32 btport_sent_count(BluetoothPort* p) {
    diziv_enter();
    u32 v = p->sent;
    p->sent = 0;
    diziv_exit();
    return v;
}

u32 btport_received_count(BluetoothPort* p) {
    diziv_enter();
    u32 v = p->received;
    p->received = 0;
    diziv_exit();
    return v;
}

const char* btport_name(BluetoothPort* p) {
    return p->name;
}

void btport_signal(BluetoothPort* p, u32 flag) {
    diziv_enter();
    // Data valid (bit 7) is our carrier.
    p->signals = u8(flag ? p->signals | 0x80 : p->signals & ~0x80);
    if (p->state == 2) rfcomm_modem_status(p->link_handle, p->signals);
    diziv_exit();
}

void btport_open(BluetoothPort*) {}
void btport_close(BluetoothPort*) {}
void btport_flush(BluetoothPort*) {}
void btport_purge(BluetoothPort*) {}
void btport_break(BluetoothPort*) {}
u32 btport_line_status(BluetoothPort*) {
    return 0;
}
