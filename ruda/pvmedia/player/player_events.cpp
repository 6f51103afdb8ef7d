#include "ruda/pvmedia/player/player_events.h"

#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"

namespace {

void list_init(PlayerEventRecord* head) {
    head->next = head->prev = head;
}

void append(PlayerEventRecord* head, PlayerEventRecord* r) {
    r->prev = head->prev;
    r->next = head;
    head->prev->next = r;
    head->prev = r;
}

// The first record, unlinked; null when the list is empty.
PlayerEventRecord* take_first(PlayerEventRecord* head) {
    PlayerEventRecord* r = head->next;
    if (r == head) return nullptr;
    head->next = r->next;
    r->next->prev = head;
    r->next = r->prev = nullptr;
    return r;
}

} // namespace

bool player_events_init(PlayerEvents* e) {
    *e = {};
    list_init(&e->free_head);
    list_init(&e->pending_head);
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return false;
    void* pool = emallocz(PLAYER_EVENT_RECORDS * sizeof(PlayerEventRecord));
    if (!pool || is_error_ptr(pool)) {
        sem_destroy(s);
        return false;
    }
    e->semaphore = s;
    e->pool = static_cast<PlayerEventRecord*>(pool);
    for (u32 i = 0; i < PLAYER_EVENT_RECORDS; i++)
        append(&e->free_head, &e->pool[i]);
    return true;
}

void player_events_destroy(PlayerEvents* e) {
    lock_acquire(&e->pending_lock);
    Semaphore* s = e->semaphore;
    e->semaphore = nullptr;
    list_init(&e->pending_head);
    lock_release(&e->pending_lock);
    lock_acquire(&e->free_lock);
    list_init(&e->free_head);
    lock_release(&e->free_lock);
    if (s) sem_destroy(s);
    if (e->pool) efree(e->pool);
    e->pool = nullptr;
}

void player_events_queue(PlayerEvents* e, u32 code, u64 value) {
    if (!e->semaphore) return;
    lock_acquire(&e->free_lock);
    PlayerEventRecord* r = take_first(&e->free_head);
    lock_release(&e->free_lock);
    if (!r) return; // all records pending: dropped
    r->code = code;
    r->value = value;
    // The semaphore is read under the pending lock, which an interrupted reader takes to
    // forget it, so a signal never reaches a destroyed one.
    lock_acquire(&e->pending_lock);
    Semaphore* s = e->semaphore;
    if (s) {
        append(&e->pending_head, r);
        sem_signal_noyield(s);
    }
    lock_release(&e->pending_lock);
    if (s) return;
    lock_acquire(&e->free_lock);
    append(&e->free_head, r);
    lock_release(&e->free_lock);
}

PlayerEvent player_events_next(PlayerEvents* e) {
    Semaphore* s = e->semaphore;
    if (!s) return {PLAYER_EVENT_END, 0};
    if (sem_wait(s) != 0) {
        lock_acquire(&e->pending_lock);
        e->semaphore = nullptr;
        lock_release(&e->pending_lock);
        sem_destroy(s);
        return {PLAYER_EVENT_END, 0};
    }
    lock_acquire(&e->pending_lock);
    PlayerEventRecord* r = take_first(&e->pending_head);
    lock_release(&e->pending_lock);
    if (!r) return {PLAYER_EVENT_END, 0};
    PlayerEvent event = {r->code, r->value};
    lock_acquire(&e->free_lock);
    append(&e->free_head, r);
    lock_release(&e->free_lock);
    return event;
}
