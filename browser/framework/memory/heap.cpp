// The suite heap's region ring, per-size cache, growth and inspection. Every public operation
// holds the heap lock for its whole length; the Locked helpers expect it held.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/heap_region.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/types.h"

namespace nqheap {

namespace {

constexpr uint32_t kGrowthSlack = 32; // header, alignment and the campagna's least remainder
constexpr uint32_t kFrontLimit = 16384;

alignas(8) uint8_t gStaticArea[STATIC_AREA];
Region gStatic;
uint32_t gAllowance = 1;
uint32_t gFirstSize = 307200;
Block* gCache[CACHE_ENTRIES];
uint32_t gCalls, gHits;
NqCriticalSection gHeapLock;

uint32_t cache_index(uint32_t size) {
    return size / 4 < CACHE_ENTRIES ? size / 4 : 0;
}

Region* first_device() {
    return gStatic.next == &gStatic ? nullptr : gStatic.next;
}

void link_after(Region* where, Region* r) {
    r->next = where->next;
    r->prev = where;
    where->next->prev = r;
    where->next = r;
}

void unlink_region(Region* r) {
    r->prev->next = r->next;
    r->next->prev = r->prev;
    r->next = r->prev = r;
}

Region* region_of_locked(const void* p) {
    if (!gStatic.next) return nullptr; // not started
    if (gStatic.Contains(p)) return &gStatic;
    for (Region* r = gStatic.next; r != &gStatic; r = r->next)
        if (r->Contains(p)) return r;
    return nullptr;
}

// Bookkeeping records: the static region first, then the device regions, never growing.
void* record_locked(int32_t size) {
    Region* r = &gStatic;
    do {
        void* p = r->Alloc(size, 0);
        if (!p) {
            r->Coalesce();
            p = r->Alloc(size, 0);
        }
        if (p) return p;
        r = r->next;
    } while (r != &gStatic);
    return nullptr;
}

Region* add_device_region_locked(uint32_t size) {
    if (gAllowance == 0) return nullptr;
    void* memory = DevMemAllocBlock(size);
    if (!memory) return nullptr;
    void* rec = record_locked(int32_t(sizeof(Region)));
    if (!rec) {
        DevMemFreeBlock(memory, size);
        return nullptr;
    }
    Region* r = static_cast<Region*>(rec);
    r->Init(memory, size);
    gAllowance--;
    return r;
}

void release_region_locked(Region* r) {
    unlink_region(r);
    DevMemFreeBlock(word_ptr(r->base), r->size);
    Region* home = region_of_locked(r);
    if (home) home->Free(r);
    gAllowance++;
}

void flush_cache_locked() {
    for (Block*& b : gCache) {
        if (!b) continue;
        Region* r = region_of_locked(b);
        if (r) r->Free(b->data());
        b = nullptr;
    }
}

void* alloc_locked(int32_t size, uint32_t flags) {
    if (size < 0) return nullptr;
    if (size < MIN_ALLOC_SIZE) size = MIN_ALLOC_SIZE;
    gCalls++;
    uint32_t b = block_size(uint32_t(size));
    uint32_t ci = cache_index(b);
    if (gCache[ci] && gCache[ci]->size() == b) {
        Block* hit = gCache[ci];
        gCache[ci] = nullptr;
        gHits++;
        return hit->data();
    }
    Region* start = (flags & FLAG_STATIC) ? &gStatic : first_device();
    if (start) {
        Region* r = start;
        do {
            void* p = r->Alloc(size, flags);
            if (!p) {
                r->Coalesce();
                p = r->Alloc(size, flags);
            }
            if (p) return p;
            r = r->next;
        } while (r != &gStatic);
    }
    Region* grown = nullptr;
    for (uint32_t extra = uint32_t(size); extra >= 1 && !grown; extra /= 2) {
        uint64_t want = uint64_t(uint32_t(size)) + extra + kGrowthSlack;
        if (want > 0x7FFFFFFFu) continue;
        grown = add_device_region_locked(uint32_t(want));
    }
    if (!grown) return nullptr;
    if (uint32_t(size) <= kFrontLimit)
        link_after(&gStatic, grown);
    else
        link_after(gStatic.prev, grown);
    return grown->Alloc(size, flags);
}

} // namespace

void NqHeap::Lock() {
    gHeapLock.enter();
}
void NqHeap::Unlock() {
    gHeapLock.leave();
}

void NqHeap::Configure(uint32_t totalKiB, uint32_t firstKiB) {
    if (totalKiB) gAllowance = (totalKiB * 1024 + 131071) / 131072;
    if (firstKiB) gFirstSize = firstKiB * 1024;
}

void NqHeap::Init() {
    Lock();
    gStatic.Init(gStaticArea, STATIC_AREA);
    memset(gCache, 0, sizeof gCache);
    gCalls = gHits = 0;
    Region* first = add_device_region_locked(gFirstSize);
    NQ_ASSERT(first != nullptr);
    if (first) link_after(&gStatic, first);
    Unlock();
}

void NqHeap::Term() {
    Lock();
    memset(gCache, 0, sizeof gCache);
    while (gStatic.next != &gStatic)
        release_region_locked(gStatic.next);
    memset(static_cast<void*>(&gStatic), 0, sizeof gStatic);
    Unlock();
}

void* NqHeap::Alloc(int32_t size, uint32_t flags) {
    if (!gStatic.next) return nullptr; // not started: nothing to carve from
    Lock();
    void* p = alloc_locked(size, flags);
    Unlock();
    return p;
}

namespace {

// Frees a block of region r (lock held).
void free_locked(Region* r, void* data) {
    if (r == &gStatic) {
        r->Free(data);
        return;
    }
    Block* b = Block::of(data);
    if (!NQ_CHECK_MSG(b->allocated(), "does not look like allocated memory")) return;
    uint32_t ci = cache_index(b->size());
    if (!NQ_CHECK_MSG(gCache[ci] != b, "block freed twice")) return;
    Block* old = gCache[ci];
    gCache[ci] = b;
    if (old) {
        // Blocks of one size mostly come from one region: try the freed block's own first.
        Region* o = r->Contains(old) ? r : region_of_locked(old);
        if (o) o->Free(old->data());
    }
}

} // namespace

void NqHeap::Free(void* data) {
    Lock();
    Region* r = region_of_locked(data);
    if (NQ_CHECK_MSG(r != nullptr, "'ptr' is not on my heap")) free_locked(r, data);
    Unlock();
}

bool NqHeap::FreeIfOwned(void* data) {
    Lock();
    Region* r = region_of_locked(data);
    if (r) free_locked(r, data);
    Unlock();
    return r != nullptr;
}

void* NqHeap::Realloc(void* data, int32_t size) {
    if (size < 0) return nullptr;
    if (size < MIN_ALLOC_SIZE) size = MIN_ALLOC_SIZE;
    Lock();
    Region* r = region_of_locked(data);
    if (!NQ_CHECK_MSG(r != nullptr, "'ptr' is not on my heap")) {
        Unlock();
        return nullptr;
    }
    Block* b = Block::of(data);
    if (!NQ_CHECK_MSG(b->allocated(), "does not look like allocated memory")) {
        Unlock();
        return nullptr;
    }
    void* p = r->Realloc(data, size);
    if (!p) {
        p = alloc_locked(size, 0);
        if (p) {
            memcpy(p, data, b->size() - OVERHEAD);
            r->Free(data);
        }
    }
    Unlock();
    return p;
}

void NqHeap::FlushCache() {
    Lock();
    flush_cache_locked();
    Unlock();
}

void NqHeap::Coalesce() {
    Lock();
    for (Region* r = gStatic.next; r != &gStatic; r = r->next)
        r->Coalesce();
    Unlock();
}

uint32_t NqHeap::ReleaseEmptyRegions() {
    Lock();
    uint32_t total = 0;
    for (Region* r = gStatic.next; r != &gStatic;) {
        Region* nx = r->next;
        if (r->Empty()) {
            total += r->size;
            release_region_locked(r);
        }
        r = nx;
    }
    Unlock();
    return total;
}

Region* NqHeap::AddDeviceRegion(uint32_t size) {
    Lock();
    Region* r = add_device_region_locked(size);
    Unlock();
    return r;
}

void NqHeap::ReleaseRegion(Region* r) {
    Lock();
    release_region_locked(r);
    Unlock();
}

void* NqHeap::AllocRecord(int32_t size) {
    Lock();
    void* p = record_locked(size);
    Unlock();
    return p;
}

Region* NqHeap::RegionOf(const void* p) {
    Lock();
    Region* r = region_of_locked(p);
    Unlock();
    return r;
}

bool NqHeap::Contains(const void* p) {
    return RegionOf(p) != nullptr;
}

bool NqHeap::Check() {
    Lock();
    bool ok = true;
    for (Region* r = gStatic.next; ok && r != &gStatic; r = r->next)
        ok = r->Check();
    Unlock();
    return ok;
}

void NqHeap::GetStats(NqHeapStats* s) {
    memset(s, 0, sizeof *s);
    Lock();
    for (Region* r = gStatic.next; r != &gStatic; r = r->next) {
        s->totalBytes += r->end - r->beginning;
        for (uint32_t p = r->beginning; p < r->end;) {
            Block* b = word_ptr<Block>(p);
            uint32_t size = b->size();
            if (size < MIN_BLOCK_SIZE) break;
            uint32_t payload = size - OVERHEAD;
            if (b->allocated()) {
                s->usedPayload += payload;
                s->usedBlocks++;
                s->overhead += OVERHEAD;
                if (size <= 16) s->smallBlocks++;
            } else {
                s->freePayload += payload;
                s->freeBlocks++;
                if (p != r->campagna) s->freeListPayload += payload;
                if (payload > s->largestFree) s->largestFree = payload;
            }
            p += size;
        }
    }
    Unlock();
}

uint32_t NqHeap::Calls() {
    return gCalls;
}
uint32_t NqHeap::CacheHits() {
    return gHits;
}

} // namespace nqheap
