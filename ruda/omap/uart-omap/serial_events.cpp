// The event queue that every serial port keeps alike (see uart.h).
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/mem/heap.h"

namespace {

void release_event(void* item) {
    efree(item);
}

} // namespace

void serial_event_post(u32 mask, MsgQueue* events, u32 type, u32 old_value, u32 new_value) {
    if (!(mask & (1u << type)) || !(mask & SERIAL_EVENT_QUEUE)) return;
    // The poster (an interrupt thread) never blocks on a full queue: the event is dropped.
    auto* space = word_ptr<Semaphore>(events->space);
    if (!space || space->count <= 0) return;
    auto* e = static_cast<SerialEvent*>(emalloc(sizeof(SerialEvent)));
    if (is_error_ptr(e) || !e) return;
    e->type = type;
    e->old_value = old_value;
    e->new_value = new_value;
    if (msgq_put(events, e) != 0) efree(e);
}

u32 serial_events_open(u32 mask, MsgQueue* events, u32 more) {
    if ((more & SERIAL_EVENT_QUEUE) && !(mask & SERIAL_EVENT_QUEUE)) {
        if (msgq_init(events, SERIAL_EVENT_QUEUE_LENGTH) != 0) more &= ~SERIAL_EVENT_QUEUE;
    }
    return mask | more;
}

u32 serial_events_close(u32 mask, MsgQueue* events, u32 fewer) {
    if ((fewer & SERIAL_EVENT_QUEUE) && (mask & SERIAL_EVENT_QUEUE))
        msgq_close(events, release_event);
    return mask & ~fewer;
}

u32 serial_event_take(u32 mask, MsgQueue* events, SerialEvent* out) {
    if (!(mask & SERIAL_EVENT_QUEUE)) return 0;
    auto* e = static_cast<SerialEvent*>(msgq_get(events));
    if (!e) return 0;
    memcpy(out, e, sizeof *out);
    efree(e);
    return 1;
}
