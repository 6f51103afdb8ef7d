// Message queues: list changes under the lock word, blocking only after it is released.
#include "ruda/port/queue/msgq.h"

namespace {

struct Link {
    u32 next, prev;
};

Link* L(u32 w) {
    return word_ptr<Link>(w);
}
u32 head_word(MsgQueue* q) {
    return ptr_word(q);
}
bool closed(MsgQueue* q) {
    return q->items == 0 || q->space == 0;
}
Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

void link_after(u32 at, void* item) {
    Link* n = static_cast<Link*>(item);
    Link* a = L(at);
    n->next = a->next;
    n->prev = at;
    L(a->next)->prev = ptr_word(item);
    a->next = ptr_word(item);
}

void unlink(u32 w) {
    Link* n = L(w);
    L(n->prev)->next = n->next;
    L(n->next)->prev = n->prev;
    n->next = n->prev = 0;
}

u32 put(MsgQueue* q, void* item, bool at_head) {
    lock_acquire(&q->lock);
    if (closed(q)) {
        lock_release(&q->lock);
        return ERR_QUEUE_CLOSED;
    }
    sem_wait_prepare(S(q->space));
    lock_release(&q->lock);
    u32 r = sem_wait_complete();
    lock_acquire(&q->lock);
    if (closed(q)) {
        // Closed while this put waited: the item was not queued.
        lock_release(&q->lock);
        return ERR_QUEUE_CLOSED;
    }
    if (r) {
        lock_release(&q->lock);
        return r;
    }
    link_after(at_head ? head_word(q) : q->last, item);
    sem_signal_noyield(S(q->items));
    lock_release(&q->lock);
    return 0;
}

void* take(MsgQueue* q, bool tail) {
    lock_acquire(&q->lock);
    if (closed(q)) {
        lock_release(&q->lock);
        return nullptr;
    }
    u32 w = tail ? q->last : q->first;
    void* item = nullptr;
    if (w != head_word(q)) {
        unlink(w);
        item = word_ptr(w);
    }
    sem_signal_noyield(S(q->space));
    lock_release(&q->lock);
    return item;
}

void* get(MsgQueue* q, bool tail) {
    if (!msgq_prepare_get(q)) return nullptr;
    return tail ? msgq_complete_get_tail(q) : msgq_complete_get(q);
}

} // namespace

u32 msgq_init(MsgQueue* q, u32 capacity) {
    Semaphore* items = sem_create();
    if (is_error_ptr(items)) return ptr_word(items);
    Semaphore* space = sem_create();
    if (is_error_ptr(space)) {
        sem_destroy(items);
        return ptr_word(space);
    }
    sem_set_count(space, s32(capacity));
    q->lock = 0;
    q->first = q->last = head_word(q);
    q->items = ptr_word(items);
    q->space = ptr_word(space);
    return 0;
}

u32 msgq_put(MsgQueue* q, void* item) {
    return put(q, item, false);
}
u32 msgq_put_head(MsgQueue* q, void* item) {
    return put(q, item, true);
}
void* msgq_get(MsgQueue* q) {
    return get(q, false);
}
void* msgq_get_tail(MsgQueue* q) {
    return get(q, true);
}

u32 msgq_prepare_get(MsgQueue* q) {
    lock_acquire(&q->lock);
    if (closed(q)) {
        lock_release(&q->lock);
        return 0;
    }
    sem_wait_prepare(S(q->items));
    lock_release(&q->lock);
    return 1;
}

void* msgq_complete_get(MsgQueue* q) {
    if (sem_wait_complete()) return nullptr;
    return take(q, false);
}

void* msgq_complete_get_tail(MsgQueue* q) {
    if (sem_wait_complete()) return nullptr;
    return take(q, true);
}

bool msgq_is_empty(MsgQueue* q) {
    lock_acquire(&q->lock);
    bool empty = q->first == head_word(q);
    lock_release(&q->lock);
    return empty;
}

void msgq_close(MsgQueue* q, MsgRelease release) {
    lock_acquire(&q->lock);
    Semaphore* items = S(q->items);
    Semaphore* space = S(q->space);
    q->items = q->space = 0;
    if (items) sem_destroy(items);
    if (space) sem_destroy(space);
    u32 list = 0;
    if (q->first != head_word(q)) {
        // Detach the items, head to tail, as a chain through their next links.
        list = q->first;
        L(q->last)->next = 0;
        q->first = q->last = head_word(q);
    }
    lock_release(&q->lock);
    while (list) {
        u32 next = L(list)->next;
        L(list)->next = L(list)->prev = 0;
        if (release) release(word_ptr(list));
        list = next;
    }
}
