// The network buffer pool (the "netbufs" zone, capped at NETBUF_POOL buffers reserved at start)
// and the bounded packet queue that carries buffers between threads.
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/netif.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/zone.h"
#include "ruda/port/time/timer.h"

namespace {

Zone* g_pool;
constexpr u64 kAllocRetryTicks = 32500; // 5 ms
constexpr s32 kFreedLength = s32(0xDEADBEEF);

Netbuf* take(u32 headroom) {
    if (!g_pool) return nullptr;
    void* e = zone_alloc_raw(g_pool);
    if (!e || is_error_ptr(e)) return nullptr;
    auto* b = static_cast<Netbuf*>(e);
    b->link = 0;
    b->interface = 0;
    b->length = 0;
    b->counted = 0;
    b->data = ptr_word(b->payload + headroom);
    return b;
}

Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

} // namespace

void netbufs() {
    if (g_pool) return;
    Zone* z = zone_create(NETBUF_SIZE, "netbufs");
    if (is_error_ptr(z) || !z) return;
    zone_set_max(z, NETBUF_POOL);
    zone_reserve(z, NETBUF_POOL);
    g_pool = z;
}

Netbuf* netbuf_alloc() {
    return take(NETBUF_HEADROOM);
}

Netbuf* netbuf_alloc_wait() {
    for (;;) {
        if (Netbuf* b = take(0)) return b;
        sleep_ticks(kAllocRetryTicks);
    }
}

Netbuf* netbuf_dup(Netbuf* b) {
    Netbuf* c = take(0);
    if (!c) return nullptr;
    memcpy(c, b, sizeof *c);
    c->data = ptr_word(c->payload) + (b->data - ptr_word(b->payload));
    return c;
}

void netbuf_free(Netbuf* b) {
    if (!b || !g_pool) return;
    b->length = kFreedLength;
    zone_free(g_pool, b);
}

u32 netbuf_free_count() {
    if (!g_pool) return 0;
    return g_pool->max - (g_pool->total - g_pool->free);
}

void pktq_init(PacketQueue* q, u32 capacity) {
    void* slots = capacity ? emallocz(capacity * 4) : nullptr;
    q->slots = !slots || is_error_ptr(slots) ? 0 : ptr_word(slots);
    q->capacity = q->slots ? capacity : 0;
    q->nonempty = 0;
    q->put = q->get = 0;
}

namespace {

// Under the queue's lock.
bool full_locked(const PacketQueue* q) {
    return !q->capacity || (q->put + 1) % q->capacity == q->get;
}

} // namespace

bool pktq_full(PacketQueue* q) {
    lock_acquire(&q->lock);
    bool full = full_locked(q);
    lock_release(&q->lock);
    return full;
}

u32 pktq_put(PacketQueue* q, Netbuf* b) {
    lock_acquire(&q->lock);
    if (full_locked(q)) {
        lock_release(&q->lock);
        return 0;
    }
    word_ptr<u32>(q->slots)[q->put] = ptr_word(b);
    q->put = (q->put + 1) % q->capacity;
    q->nonempty = 1;
    NetworkIf* ifc = netbuf_if(b);
    if (b->counted && ifc && (ifc->flags & NETIF_FLAG_COUNT_QUEUED)) ifc->queued++;
    u32 sem = q->semaphore;
    lock_release(&q->lock);
    // Wake every sleeper; the count is not a number of packets.
    if (sem) sem_set_count(S(sem), 0);
    return 1;
}

Netbuf* pktq_get(PacketQueue* q, u32 wait) {
    for (;;) {
        lock_acquire(&q->lock);
        if (q->capacity && q->put != q->get) {
            Netbuf* b = word_ptr<Netbuf>(word_ptr<u32>(q->slots)[q->get]);
            q->get = (q->get + 1) % q->capacity;
            if (q->put == q->get) q->nonempty = 0;
            lock_release(&q->lock);
            return b;
        }
        u32 sem = q->semaphore;
        if (!wait || !sem) {
            lock_release(&q->lock);
            return nullptr;
        }
        // Queued before the lock goes, so a put in between is not lost.
        sem_wait_prepare(S(sem));
        lock_release(&q->lock);
        if (sem_wait_complete() != 0) return word_ptr<Netbuf>(NET_E_INTERRUPTED);
    }
}

void pktq_flush(PacketQueue* q) {
    for (;;) {
        Netbuf* b = pktq_get(q, 0);
        if (!b || is_error_ptr(b)) break;
        netbuf_free(b);
    }
    lock_acquire(&q->lock);
    u32 slots = q->slots;
    q->slots = q->capacity = q->put = q->get = q->nonempty = 0;
    lock_release(&q->lock);
    if (slots) efree(word_ptr<void>(slots));
}
