// The recorder handle's events: a pool of 128 records, a pending list in arrival order and a
// semaphore counting what is pending; the state changes that the engine's events make.
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/pvmedia/recorder/recorder_handle.h"

namespace {

void append(RecorderEventRecord* head, RecorderEventRecord* r) {
    r->prev = head->prev;
    r->next = head;
    head->prev->next = r;
    head->prev = r;
}

RecorderEventRecord* take_first(RecorderEventRecord* head) {
    RecorderEventRecord* r = head->next;
    if (!r || r == head) return nullptr;
    head->next = r->next;
    r->next->prev = head;
    r->next = r->prev = nullptr;
    return r;
}

} // namespace

void recorder_events_reset(VeltraRecorder* s) {
    s->free_head.next = s->free_head.prev = &s->free_head;
    s->pending_head.next = s->pending_head.prev = &s->pending_head;
    for (u32 i = 0; i < RECORDER_EVENT_RECORDS; i++)
        append(&s->free_head, &s->pool[i]);
}

void veltra_recorder_queue_event(VeltraRecorder* s, s32 code, s64 value) {
    if (!s || !s->pool || !s->events) return;
    lock_acquire(&s->free_lock);
    RecorderEventRecord* r = take_first(&s->free_head);
    lock_release(&s->free_lock);
    if (!r) return; // every record is pending: the event is lost
    r->code = code;
    r->value = value;
    lock_acquire(&s->pending_lock);
    append(&s->pending_head, r);
    lock_release(&s->pending_lock);
    sem_signal(s->events);
}

void veltra_recorder_engine_event(VeltraRecorder* s, s32 code, s64 value) {
    if (!s) return;
    switch (code) {
    case RECORDER_EVENT_END:
        s->state = RECORDER_CLOSED;
        s->public_state = RECORDER_PUBLIC_CLOSED;
        break;
    case RECORDER_EVENT_SIZE_LIMIT:
        s->state = RECORDER_LIMITED;
        break;
    case RECORDER_EVENT_ERROR:
    case RECORDER_EVENT_INFO:
        break;
    case RECORDER_EVENT_STARTED:
        s->state = RECORDER_RECORDING;
        s->public_state = RECORDER_PUBLIC_RECORDING;
        break;
    case RECORDER_EVENT_PAUSED:
        if (s->state != RECORDER_LIMITED) s->state = RECORDER_PAUSED;
        s->public_state = RECORDER_PUBLIC_PAUSED;
        break;
    default:
        return; // not told to Java
    }
    veltra_recorder_queue_event(s, code, value);
}

RecorderEvent veltra_recorder_next_event(VeltraRecorder* s) {
    if (!s || !s->events || !s->pool) return {RECORDER_EVENT_END, s64(time_now_ms())};
    if (sem_wait(s->events) != 0)
        return {s->state > RECORDER_LIMITED ? RECORDER_EVENT_END : RECORDER_EVENT_ERROR,
                s64(time_now_ms())};
    lock_acquire(&s->pending_lock);
    RecorderEventRecord* r = take_first(&s->pending_head);
    lock_release(&s->pending_lock);
    if (!r) return {RECORDER_EVENT_ERROR, s64(time_now_ms())};
    RecorderEvent e{r->code, r->value};
    lock_acquire(&s->free_lock);
    append(&s->free_head, r);
    lock_release(&s->free_lock);
    return e;
}

void veltra_recorder_end_events(VeltraRecorder* s) {
    veltra_recorder_queue_event(s, RECORDER_EVENT_END, s64(time_now_ms()));
}
