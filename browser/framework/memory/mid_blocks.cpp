// Finding blocks for handles: the current region's top space and first fit, then the ordered
// strategies, each allowed from its lowest severity on.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/heap_region.h"
#include "browser/framework/memory/mid_internal.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace nqmid {

NqMidRegion* gCurrent;
NqMidRegion* gInitialMidRegion;
NqMidRecordTable* gCurrentTable;
uint8_t gMidAllocFailed;

namespace {

NqCriticalSection gMidLock;

using Strategy = MID_BLOCK* (*)(NqMID* mid, int32_t size, int32_t value);

// Strategies 1-4 found the block elsewhere: that region becomes current.
MID_BLOCK* found_in(NqMidRegion* r, MID_BLOCK* b) {
    if (b && r != gCurrent) make_current(r);
    return b;
}

MID_BLOCK* NqMidStrategyNextTop(NqMID* mid, int32_t size, int32_t) {
    NqMidRegion* r = gCurrent->next;
    if (r->borrowed) r = r->next;
    if (r == gCurrent) return nullptr;
    return found_in(r, r->AllocTop(mid, size));
}

MID_BLOCK* NqMidStrategyAnyTop(NqMID* mid, int32_t size, int32_t) {
    for (NqMidRegion* r = gCurrent->next; r != gCurrent; r = r->next)
        if (MID_BLOCK* b = r->AllocTop(mid, size)) return found_in(r, b);
    return nullptr;
}

MID_BLOCK* NqMidStrategyAnyHole(NqMID* mid, int32_t size, int32_t) {
    NqMidRegion* r = gCurrent;
    do {
        if (MID_BLOCK* b = r->AllocHole(mid, size)) return found_in(r, b);
        r = r->next;
    } while (r != gCurrent);
    return nullptr;
}

MID_BLOCK* NqMidStrategyCompactTop(NqMID* mid, int32_t size, int32_t) {
    NqMidRegion* last = gCurrent;
    NqMidRegion* r = gCurrent->next;
    for (;;) {
        r->Compact();
        if (MID_BLOCK* b = r->AllocTop(mid, size)) return found_in(r, b);
        if (r == last) return nullptr;
        r = r->next;
    }
}

MID_BLOCK* NqMidStrategyNewDeviceRegion(NqMID* mid, int32_t size, int32_t) {
    uint32_t need = need_of(size) + 16;
    NqMidRegion* r = NqMidNewDeviceRegion(need > kInitialRegionSize ? need : kInitialRegionSize);
    return r ? r->AllocTop(mid, size) : nullptr;
}

MID_BLOCK* NqMidStrategyEvacuate(NqMID* mid, int32_t size, int32_t) {
    NqMidRegion* r = gCurrent->next;
    while (r != gCurrent) {
        NqMidRegion* nx = r->next;
        if (r->size >= uint32_t(size)) {
            for (NqMidRegion* o = r->prev; o != r; o = o->prev)
                r->Migrate(o);
            MID_BLOCK* b = r->AllocTop(mid, size);
            if (!b) b = r->AllocHole(mid, size);
            if (b) return b;
        }
        r = nx;
    }
    return nullptr;
}

MID_BLOCK* NqMidStrategyPurge(NqMID* mid, int32_t size, int32_t level) {
    NqMidRegion* first = gCurrent->next;
    NqMidRegion* r = first;
    do {
        make_current(r);
        r->Purge(uint32_t(size), uint32_t(level));
        r->Compact();
        MID_BLOCK* b = r->AllocTop(mid, size);
        if (!b) b = r->AllocHole(mid, size);
        if (b) return b;
        r = r->next;
    } while (r != first);
    make_current(first);
    return nullptr;
}

MID_BLOCK* NqMidStrategyBorrowHeap(NqMID* mid, int32_t size, int32_t) {
    nqheap::NqHeap::Coalesce();
    uint64_t a = uint64_t(need_of(size)) + 16;
    void* memory = nullptr;
    uint32_t got = 0;
    for (uint64_t extra = a / 2;; extra /= 2) {
        if (a + extra <= 0x7FFFFFF0u) {
            got = uint32_t(a + extra);
            memory = nqheap::NqHeap::Alloc(int32_t(got), 0);
        }
        if (memory || extra == 0) break;
    }
    if (!memory) return nullptr;
    NqMidRegion* r = NqMidNewRegionRecord();
    if (!r) {
        nqheap::NqHeap::Free(memory);
        return nullptr;
    }
    r->Init(memory, got, true);
    insert_after(gCurrent, r);
    make_current(r);
    return r->AllocTop(mid, size);
}

struct StrategyEntry {
    Strategy run;
    int32_t value;
};

const StrategyEntry NqMidBlockStrategies[] = {
    {NqMidStrategyNextTop, 0},         {NqMidStrategyAnyTop, 0},
    {NqMidStrategyAnyHole, 0},         {NqMidStrategyCompactTop, 0},
    {NqMidStrategyNewDeviceRegion, 0}, {NqMidStrategyEvacuate, 0},
    {NqMidStrategyPurge, 1},           {NqMidStrategyEvacuate, 1},
    {NqMidStrategyPurge, 2},           {NqMidStrategyEvacuate, 2},
    {NqMidStrategyPurge, 3},           {NqMidStrategyEvacuate, 3},
    {NqMidStrategyBorrowHeap, 3},      {nullptr, 0},
};

} // namespace

void Lock() {
    gMidLock.enter();
}
void Unlock() {
    gMidLock.leave();
}

NqMidRegion* region_of(const void* p) {
    NqMidRegion* r = gCurrent;
    if (!r) return nullptr;
    do {
        if (r->Holds(p)) return r;
        r = r->next;
    } while (r != gCurrent);
    return nullptr;
}

void make_current(NqMidRegion* r) {
    if (gCurrent && gCurrent != r) gCurrent->compact = 1;
    gCurrent = r;
}

void insert_after(NqMidRegion* where, NqMidRegion* r) {
    r->next = where->next;
    r->prev = where;
    where->next->prev = r;
    where->next = r;
}

// A region record that cannot be had is reported; the caller's search then fails like any
// other (null below the fatal severity), instead of throwing with the handle lock held.
NqMidRegion* NqMidNewRegionRecord() {
    void* p = nqheap::NqHeap::AllocRecord(int32_t(sizeof(NqMidRegion)));
    if (!p) {
        nqheap::NqHeap::Coalesce();
        p = nqheap::NqHeap::AllocRecord(int32_t(sizeof(NqMidRegion)));
    }
    if (!p) NqAssertFailed("!!! OUT OF SYSTEM MEMORY !!!", __FILE__, __LINE__);
    return static_cast<NqMidRegion*>(p);
}

NqMidRegion* NqMidNewDeviceRegion(uint32_t size) {
    void* memory = DevMemAllocBlock(size);
    if (!memory) return nullptr;
    NqMidRegion* r = NqMidNewRegionRecord();
    if (!r) {
        DevMemFreeBlock(memory, size);
        return nullptr;
    }
    r->Init(memory, size, false);
    insert_after(gCurrent, r);
    make_current(r);
    return r;
}

bool NqMidRegionReleaseIfEmpty(NqMidRegion* r, uint32_t* total) {
    if (r->top != r->beg || r == gInitialMidRegion) return false;
    if (r == gCurrent) gCurrent = r->prev;
    r->prev->next = r->next;
    r->next->prev = r->prev;
    if (total) *total += r->size;
    r->Release();
    nqheap::NqHeap::Free(r);
    return true;
}

MID_BLOCK* NqMidAllocateBlock(NqMID* mid, int32_t size, int32_t severity) {
    MID_BLOCK* b = gCurrent->AllocTop(mid, size);
    if (!b) b = gCurrent->AllocHole(mid, size);
    for (const StrategyEntry* s = NqMidBlockStrategies; !b && s->run; s++)
        if (severity >= s->value) b = s->run(mid, size, s->value);
    return b;
}

void free_block_of(NqMID* mid) {
    if (!mid->data) return;
    MID_BLOCK* b = MID_BLOCK::of(mid);
    mid->data = 0;
    if (!NQ_CHECK_MSG(b->owner() == mid, "block->mid == mid")) return;
    b->mid = 0;
    NqMidRegion* r = region_of(b);
    if (r) r->FreeBlock(b);
}

// A free record becomes a new handle with one reference.
static NqMID* take_record(NqMidRecordTable* t, uint32_t i) {
    NqMID* m = &t->records[i];
    m->data = 0;
    m->size = 0;
    m->info = int32_t(NEW_INFO);
    t->cursor = i + 1;
    gCurrentTable = t;
    return m;
}

// The first free record of a table from index i up to end, or end. Four records are tested
// together, so a run of live ones costs one branch per four.
static uint32_t first_free(const NqMidRecordTable* t, uint32_t i, uint32_t end) {
    auto is_free = [t](uint32_t k) {
        return uint32_t((info_of(&t->records[k]) & TAG_MASK) != TAG);
    };
    for (; i + 4 <= end; i += 4) {
        uint32_t f = is_free(i) | is_free(i + 1) << 1 | is_free(i + 2) << 2 | is_free(i + 3) << 3;
        if (f) return i + uint32_t(__builtin_ctz(f));
    }
    for (; i < end; i++)
        if (is_free(i)) return i;
    return end;
}

NqMID* NqMidAllocRecord(int32_t severity) {
    // Every record of every table is looked at once: from the current table's cursor to the end
    // of each table, then the current table's records below where its search started, so a
    // record freed there is taken before a new table is made.
    NqMidRecordTable* first = gCurrentTable;
    const uint32_t from = first->cursor;
    NqMidRecordTable* t = first;
    do {
        uint32_t i = first_free(t, t->cursor, uint32_t(kRecordsPerTable));
        if (i < uint32_t(kRecordsPerTable)) return take_record(t, i);
        t->cursor = 0;
        t = word_ptr<NqMidRecordTable>(t->next);
    } while (t != first);
    const uint32_t below = from < uint32_t(kRecordsPerTable) ? from : uint32_t(kRecordsPerTable);
    uint32_t i = first_free(first, 0, below);
    if (i < below) return take_record(first, i);
    // All full: the table comes from the suite heap, whose reclaimers take the handle lock.
    Unlock();
    void* p = NqMallocEx(int32_t(sizeof(NqMidRecordTable)), severity);
    Lock();
    if (!p) return nullptr;
    NqMidRecordTable* n = static_cast<NqMidRecordTable*>(p);
    memset(n, 0, sizeof *n);
    n->next = gCurrentTable->next;
    gCurrentTable->next = ptr_word(n);
    gCurrentTable = n;
    n->records[0].info = int32_t(NEW_INFO);
    n->cursor = 1;
    return &n->records[0];
}

void free_record(NqMID* mid) {
    mid->info = int32_t(info_of(mid) & ~TAG_MASK);
    mid->data = 0;
}

} // namespace nqmid

void NqMidRegion::Release() {
    if (borrowed)
        nqheap::NqHeap::Free(word_ptr(base));
    else
        DevMemFreeBlock(word_ptr(base), size);
}
