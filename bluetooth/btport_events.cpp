// The Bluetooth serial port's serial events: a queue of at most 64 that the poster never waits
// on. An event produced while 64 wait is dropped and counted; a data-available event that waits
// unread stands for the later ones, so a reader always learns that data wait.
#include <string.h>

#include "bluetooth/btport.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/mem/heap.h"

namespace {

void release_event(void* item) {
    efree(item);
}

} // namespace

void btport_event(BluetoothPort* p, u32 type, u32 on) {
    if (!p || type > 14) return;
    lock_acquire(&p->lock);
    bool wanted = (p->event_mask & BTPORT_EVENT_QUEUE) && (p->event_mask & (1u << type));
    if (!wanted || (type == 1 && p->data_event_queued)) {
        lock_release(&p->lock);
        return;
    }
    if (p->queued >= BTPORT_EVENTS_MAX) {
        p->dropped++;
        lock_release(&p->lock);
        return;
    }
    auto* e = static_cast<SerialEvent*>(emalloc(sizeof(SerialEvent)));
    if (!e || is_error_ptr(e)) {
        lock_release(&p->lock);
        return; // no memory: dropped
    }
    e->type = type;
    e->old_value = on ? 0 : 1;
    e->new_value = on ? 1 : 0;
    // Room is certain: at most 64 are queued, and the queue holds 64.
    if (msgq_put(&p->events, e) != 0) {
        efree(e);
    } else {
        p->queued++;
        if (type == 1) p->data_event_queued = true;
    }
    lock_release(&p->lock);
}

u32 btport_get_event(BluetoothPort* p, SerialEvent* out) {
    if (!p) return 0;
    lock_acquire(&p->lock);
    bool on = p->event_mask & BTPORT_EVENT_QUEUE;
    lock_release(&p->lock);
    if (!on) return 0;
    auto* e = static_cast<SerialEvent*>(msgq_get(&p->events));
    if (!e) return 0; // closed, or the thread was interrupted
    lock_acquire(&p->lock);
    if (p->queued) p->queued--;
    if (e->type == 1) p->data_event_queued = false;
    lock_release(&p->lock);
    memcpy(out, e, sizeof *out);
    efree(e);
    return 1;
}

void btport_events_enable(BluetoothPort* p, u32 bits) {
    if (!p) return;
    lock_acquire(&p->lock);
    if ((bits & BTPORT_EVENT_QUEUE) && !(p->event_mask & BTPORT_EVENT_QUEUE)) {
        if (msgq_init(&p->events, BTPORT_EVENTS_MAX) != 0) bits &= ~BTPORT_EVENT_QUEUE;
        p->queued = 0;
        p->data_event_queued = false;
    }
    p->event_mask |= bits;
    lock_release(&p->lock);
    if ((bits & 2) && btport_available(p) > 0) btport_event(p, 1, 1);
}

void btport_events_disable(BluetoothPort* p, u32 bits) {
    if (!p) return;
    lock_acquire(&p->lock);
    if ((bits & BTPORT_EVENT_QUEUE) && (p->event_mask & BTPORT_EVENT_QUEUE)) {
        p->event_mask &= ~BTPORT_EVENT_QUEUE;
        msgq_close(&p->events, release_event);
        p->queued = 0;
        p->data_event_queued = false;
    }
    p->event_mask &= ~bits;
    lock_release(&p->lock);
}
