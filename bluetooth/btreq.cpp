// The request records.
#include "bluetooth/btreq.h"

#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

namespace {

u32 g_first;
u32 g_count;

Semaphore* sem_of(u32 w) {
    return word_ptr<Semaphore>(w);
}

} // namespace

BtRequest* btreq_create(s32 queue, u32 kind, u32 endpoint) {
    auto* r = static_cast<BtRequest*>(emallocz(sizeof(BtRequest)));
    if (!r || is_error_ptr(r)) return nullptr;
    Semaphore* s[3];
    for (int i = 0; i < 3; i++) {
        s[i] = sem_create();
        if (is_error_ptr(s[i])) {
            while (i--)
                sem_destroy(s[i]);
            efree(r);
            return nullptr;
        }
    }
    r->connect_sem = ptr_word(s[0]);
    r->receive_sem = ptr_word(s[1]);
    r->send_sem = ptr_word(s[2]);
    r->endpoint = endpoint;
    r->queue = queue;
    r->minus_one = -1;
    r->kind = kind;
    r->next = g_first;
    g_first = ptr_word(r);
    g_count++;
    return r;
}

void btreq_remove(BtRequest* r) {
    for (u32* link = &g_first; *link; link = &word_ptr<BtRequest>(*link)->next) {
        if (*link != ptr_word(r)) continue;
        *link = r->next;
        g_count--;
        if (r->remote) efree(word_ptr<void>(r->remote));
        l2cap_drop_all(r);
        sem_destroy(sem_of(r->connect_sem));
        sem_destroy(sem_of(r->receive_sem));
        sem_destroy(sem_of(r->send_sem));
        efree(r);
        return;
    }
}

BtRequest* btreq_find(s32 queue, u32 endpoint) {
    for (BtRequest* r = word_ptr<BtRequest>(g_first); r; r = word_ptr<BtRequest>(r->next))
        if (r->queue == queue && r->endpoint == endpoint) return r;
    return nullptr;
}

BtRequest* btreq_first_inquiry() {
    for (BtRequest* r = word_ptr<BtRequest>(g_first); r; r = word_ptr<BtRequest>(r->next))
        if (r->kind == BTREQ_INQUIRY) return r;
    return nullptr;
}

BtRequest* btreq_find_inquiry(u16 handle) {
    for (BtRequest* r = word_ptr<BtRequest>(g_first); r; r = word_ptr<BtRequest>(r->next))
        if (r->kind == BTREQ_INQUIRY && r->handle == handle) return r;
    return nullptr;
}

u32 btreq_count() {
    return g_count;
}

BtRequest* btreq_first() {
    return word_ptr<BtRequest>(g_first);
}
