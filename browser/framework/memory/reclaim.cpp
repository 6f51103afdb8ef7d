// The reclaimer ring: a circular list with a rotating head and one sentinel that frees nothing.
// Callbacks run under the ring's recursive lock, never under the heap lock.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/heap_region.h"
#include "browser/framework/memory/mid_internal.h"

using namespace nqheap;

struct NqReclaimer {
    NqReclaimProc callback;
    void* user;
    NqReclaimer* next;
    NqReclaimer* prev;
};

namespace {

NqMutex gRingLock;
NqReclaimer* gHead;

int32_t sentinel_proc(int32_t, int32_t, void*) {
    return 0;
}

NqReclaimer* new_node() {
    return static_cast<NqReclaimer*>(NqHeap::AllocRecord(int32_t(sizeof(NqReclaimer))));
}

} // namespace

void nq_reclaim_start() {
    NqReclaimer* s = new_node();
    NQ_ASSERT(s != nullptr);
    if (!s) return;
    *s = {sentinel_proc, nullptr, s, s};
    gHead = s;
}

void nq_reclaim_stop() {
    gRingLock.lock();
    if (gHead) {
        NqReclaimer* n = gHead->next;
        while (n != gHead) {
            NqReclaimer* nx = n->next;
            NqHeap::Free(n);
            n = nx;
        }
        NqHeap::Free(gHead);
        gHead = nullptr;
    }
    gRingLock.unlock();
}

NqReclaimer* NqMemAddReclaimer(NqReclaimProc callback, void* user) {
    if (!gHead) return nullptr; // no memory manager running: nothing to allocate the node from
    NqReclaimer* n = new_node();
    if (!n) return nullptr;
    gRingLock.lock();
    if (!gHead) {
        gRingLock.unlock();
        NqHeap::Free(n);
        return nullptr;
    }
    *n = {callback, user, gHead->next, gHead};
    gHead->next->prev = n;
    gHead->next = n;
    gRingLock.unlock();
    return n;
}

void NqMemRemoveReclaimer(NqReclaimer* node) {
    if (!node) return;
    gRingLock.lock();
    if (gHead == node) gHead = node->next;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    gRingLock.unlock();
    NqHeap::Free(node);
}

bool NqMemRemoveReclaimerByCallback(NqReclaimProc callback, void* user) {
    gRingLock.lock();
    NqReclaimer* found = nullptr;
    if (gHead) {
        NqReclaimer* n = gHead;
        do {
            if (n->callback == callback && n->user == user && n->callback != sentinel_proc) {
                found = n;
                break;
            }
            n = n->next;
        } while (n != gHead);
    }
    if (found) NqMemRemoveReclaimer(found); // the lock is recursive
    gRingLock.unlock();
    return found != nullptr;
}

bool NqMemReclaim(int32_t bytes, int32_t severity) {
    if (severity < 1) return false;
    NqAutoMutex guard(&gRingLock);
    gRingLock.lock();
    bool done = false;
    if (gHead) {
        int64_t sum = 0;
        for (int32_t level = 1; level <= severity && !done; level++) {
            NqReclaimer* n = gHead;
            do {
                NqReclaimer* nx = n->next;
                sum += n->callback(bytes, level, n->user);
                if (sum >= bytes) {
                    gHead = nx;
                    done = true;
                    break;
                }
                n = nx;
            } while (n != gHead);
        }
    }
    gRingLock.unlock();
    return done;
}

int32_t NqMemReclaimAll() {
    NqHeap::FlushCache();
    NqHeapStats stats;
    NqHeap::GetStats(&stats);
    NqMemReclaim(int32_t(stats.totalBytes), 3);
    int32_t total = NqMidReclaimAllRegions();
    total += int32_t(NqHeap::ReleaseEmptyRegions());
    return total;
}

// Takes the ring lock and drops it (the "reclaimers" diagnostic).
void nq_reclaim_touch() {
    gRingLock.lock();
    gRingLock.unlock();
}
