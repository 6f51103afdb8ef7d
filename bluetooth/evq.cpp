// The event queues to Java.
#include "bluetooth/evq.h"

#include "jvm/runtime/exceptions.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

EventQueueSet bt_evq_set, obex_evq_set;

namespace {

LockWord g_lock;

Semaphore* sem_of(EventQueue* q) {
    return word_ptr<Semaphore>(q->sem);
}

u32 head_word(EventQueue* q) {
    return ptr_word(&q->head_next);
}

// The list head's links are the queue's head_next and head_prev words, laid out like an event's.
BtEvent* head(EventQueue* q) {
    return word_ptr<BtEvent>(head_word(q));
}

void list_init(EventQueue* q) {
    q->head_next = q->head_prev = head_word(q);
}

void append(EventQueue* q, BtEvent* e) {
    BtEvent* h = head(q);
    BtEvent* last = word_ptr<BtEvent>(h->prev);
    e->next = ptr_word(h);
    e->prev = ptr_word(last);
    last->next = ptr_word(e);
    h->prev = ptr_word(e);
}

BtEvent* take_first(EventQueue* q) {
    BtEvent* h = head(q);
    if (h->next == ptr_word(h)) return nullptr;
    BtEvent* e = word_ptr<BtEvent>(h->next);
    BtEvent* after = word_ptr<BtEvent>(e->next);
    h->next = ptr_word(after);
    after->prev = ptr_word(h);
    return e;
}

} // namespace

void evq_lock() {
    lock_acquire(&g_lock);
}

void evq_unlock() {
    lock_release(&g_lock);
}

EventQueue* evq_find(EventQueueSet* set, s32 id) {
    for (EventQueue* q = word_ptr<EventQueue>(set->first); q; q = word_ptr<EventQueue>(q->next))
        if (q->id == id) return q;
    return nullptr;
}

s32 evq_create(EventQueueSet* set) {
    lock_acquire(&g_lock);
    auto* q = static_cast<EventQueue*>(emalloc(sizeof(EventQueue)));
    Semaphore* s = (q && !is_error_ptr(q)) ? sem_create() : nullptr;
    if (!q || is_error_ptr(q) || !s || is_error_ptr(s)) {
        if (q && !is_error_ptr(q)) efree(q);
        vm_throwInternalError("No memory left to allocate a Diziv Queue!");
        lock_release(&g_lock);
        return -1;
    }
    q->id = set->next_id;
    set->next_id = set->next_id + 1 == EVQ_ID_LIMIT ? 0 : set->next_id + 1;
    q->next = 0;
    u32* link = &set->first;
    while (*link)
        link = &word_ptr<EventQueue>(*link)->next;
    *link = ptr_word(q);
    set->count++;
    q->owner = ptr_word(thr_current());
    q->count = 0;
    q->sem = ptr_word(s);
    list_init(q);
    s32 id = q->id;
    lock_release(&g_lock);
    return id;
}

void evq_destroy(EventQueueSet* set, s32 id) {
    if (!set->first) return;
    u32* link = &set->first;
    EventQueue* q = nullptr;
    while (*link) {
        EventQueue* at = word_ptr<EventQueue>(*link);
        if (at->id == id) {
            q = at;
            *link = at->next;
            break;
        }
        link = &at->next;
    }
    if (!q) return;
    sem_destroy(sem_of(q));
    while (BtEvent* e = take_first(q))
        efree(e);
    set->count--;
    efree(q);
}

u32 evq_post(EventQueueSet* set, s32 id, u32 t, u32 a, u32 b, u32 c, u32 d) {
    auto* e = static_cast<BtEvent*>(emalloc(sizeof(BtEvent)));
    if (!e || is_error_ptr(e)) {
        vm_throwInternalError("No memory left to allocate a Diziv Event!");
        return 0;
    }
    *e = {0, 0, t, a, b, c, d};
    lock_acquire(&g_lock);
    EventQueue* q = evq_find(set, id);
    if (!q || word_ptr<KernelThread>(q->owner)->interrupted || q->count >= EVQ_MAX_EVENTS) {
        efree(e);
        lock_release(&g_lock);
        return 0;
    }
    append(q, e);
    q->count++;
    sem_signal_noyield(sem_of(q));
    lock_release(&g_lock);
    return 1;
}

u32 evq_get(EventQueueSet* set, s32 id, BtEvent* out) {
    if (!set->first) vm_throwInternalError("Diziv Event Queue Get with no queues present");
    lock_acquire(&g_lock);
    EventQueue* q = evq_find(set, id);
    if (!q) {
        lock_release(&g_lock);
        return 0;
    }
    sem_wait_prepare(sem_of(q));
    lock_release(&g_lock);
    u32 r = sem_wait_complete();
    lock_acquire(&g_lock);
    if (r) {
        // Interrupted, or the queue was destroyed meanwhile (then it is gone already).
        if (evq_find(set, id) == q) evq_destroy(set, id);
        lock_release(&g_lock);
        return 0;
    }
    q = evq_find(set, id);
    BtEvent* e = q ? take_first(q) : nullptr;
    if (!e) {
        lock_release(&g_lock);
        return 0;
    }
    q->count--;
    *out = *e;
    efree(e);
    lock_release(&g_lock);
    return 1;
}

s32 bt_evq_create() {
    return evq_create(&bt_evq_set);
}
void bt_evq_destroy(s32 id) {
    evq_destroy(&bt_evq_set, id);
}
u32 bt_evq_post(s32 id, u32 t, u32 a, u32 b, u32 c, u32 d) {
    return evq_post(&bt_evq_set, id, t, a, b, c, d);
}
u32 bt_evq_get(s32 id, BtEvent* out) {
    return evq_get(&bt_evq_set, id, out);
}
s32 obex_evq_create() {
    return evq_create(&obex_evq_set);
}
void obex_evq_destroy(s32 id) {
    evq_destroy(&obex_evq_set, id);
}
u32 obex_evq_post(s32 id, u32 t, u32 a, u32 b, u32 c, u32 d) {
    return evq_post(&obex_evq_set, id, t, a, b, c, d);
}
u32 obex_evq_get(s32 id, BtEvent* out) {
    return evq_get(&obex_evq_set, id, out);
}
void bt_evq_reset() {
    bt_evq_set = {};
}
void obex_evq_reset() {
    obex_evq_set = {};
}
