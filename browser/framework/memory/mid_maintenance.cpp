// Start and stop of the handle module, its reclaimer, idle work, full reclaim, private regions
// and the integrity check.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/heap_region.h"
#include "browser/framework/memory/mid_internal.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/klvn/devlayer/devlayer.h"

using namespace nqmid;

namespace {

constexpr int kMaxListed = 64;

// The regions of the ring that satisfy a test, listed first (the ring changes while they go).
template <typename F> int list_regions(NqMidRegion** out, F test) {
    int n = 0;
    NqMidRegion* r = gCurrent;
    do {
        if (n < kMaxListed && test(r)) out[n++] = r;
        r = r->next;
    } while (r != gCurrent);
    return n;
}

bool in_ring(NqMidRegion* x) {
    NqMidRegion* r = gCurrent;
    do {
        if (r == x) return true;
        r = r->next;
    } while (r != gCurrent);
    return false;
}

// Moves everything of a borrowed region elsewhere and gives it back; true when it went.
bool evacuate_borrowed(NqMidRegion* region, uint32_t* total, bool purging) {
    for (int i = 0; i < 4; i++) {
        if (purging && i > 0) {
            NqMidRegion* r = region;
            do {
                r->Purge(r->size, uint32_t(i));
                r = r->next;
            } while (r != region);
        }
        for (NqMidRegion* o = region->prev; o != region; o = o->prev) {
            region->Migrate(o);
            if (NqMidRegionReleaseIfEmpty(region, total)) return true;
        }
        if (!purging) break;
    }
    NqMidRegion* fresh = NqMidNewDeviceRegion(region->UsedBytes() + 16);
    if (fresh) {
        region->Migrate(fresh);
        if (NqMidRegionReleaseIfEmpty(region, total)) return true;
    }
    return false;
}

} // namespace

int32_t NqMidReclaimer(int32_t, int32_t level, void*) {
    Lock();
    if (gMidAllocFailed || !gCurrent) {
        Unlock();
        return 0;
    }
    uint32_t total = 0;
    NqMidRegion* list[kMaxListed];
    if (level == 1) {
        int n = list_regions(list, [](NqMidRegion* r) { return r->borrowed != 0; });
        for (int i = 0; i < n; i++) {
            list[i]->Compact();
            NqMidRegionReleaseIfEmpty(list[i], &total);
        }
    } else if (level == 2) {
        NqMidRecordTable* prev = gCurrentTable;
        NqMidRecordTable* t = word_ptr<NqMidRecordTable>(gCurrentTable->next);
        while (t != gCurrentTable) {
            NqMidRecordTable* nx = word_ptr<NqMidRecordTable>(t->next);
            bool unused = true;
            for (NqMID& m : t->records)
                if (valid(&m) || pins_of(&m)) unused = false;
            if (unused) {
                prev->next = t->next;
                NqFree(t);
                total += sizeof(NqMidRecordTable);
            } else {
                prev = t;
            }
            t = nx;
        }
    } else if (level >= 3) {
        int n =
            list_regions(list, [](NqMidRegion* r) { return r->borrowed && !r->HasLockedBlock(); });
        for (int i = 0; i < n; i++)
            if (in_ring(list[i])) evacuate_borrowed(list[i], &total, true);
    }
    Unlock();
    return int32_t(total);
}

bool NqMidIdleStep() {
    Lock();
    bool did = false;
    if (gCurrent && gCurrent->next != gCurrent) {
        NqMidRegion* r = gCurrent->next;
        uint32_t total = 0;
        if (r->borrowed && !r->HasLockedBlock()) {
            r->Migrate(gCurrent);
            did = NqMidRegionReleaseIfEmpty(r, &total) || evacuate_borrowed(r, &total, false);
        }
        if (!did && in_ring(r)) {
            if (r->compact) {
                did = r->Compact();
            } else if (r->Empty() && r != gInitialMidRegion) {
                did = NqMidRegionReleaseIfEmpty(r, &total);
            }
        }
    }
    Unlock();
    return did;
}

int32_t NqMidReclaimAllRegions() {
    Lock();
    if (!gCurrent) {
        Unlock();
        return 0;
    }
    uint32_t total = 0;
    NqMidRegion* r = gCurrent;
    do {
        r->Purge(r->size, 3);
        r = r->next;
    } while (r != gCurrent);
    for (;;) {
        NqMidRegion* victim = gCurrent;
        for (NqMidRegion* x = gCurrent->next; x != gCurrent; x = x->next)
            if (victim->borrowed || (!x->borrowed && x->beg > victim->beg)) victim = x;
        if (victim == gInitialMidRegion || victim->borrowed || victim->HasLockedBlock()) break;
        bool gone = false;
        for (NqMidRegion* o = victim->prev; o != victim && !gone; o = o->prev) {
            o->Compact();
            victim->Migrate(o);
            gone = NqMidRegionReleaseIfEmpty(victim, &total);
        }
        if (!gone) break;
    }
    Unlock();
    return int32_t(total);
}

void NqMidCompactAll() {
    Lock();
    if (gCurrent) {
        NqMidRegion* r = gCurrent;
        do {
            r->Compact();
            r = r->next;
        } while (r != gCurrent);
    }
    Unlock();
}

NqMidRegion* NqMidCreateDetachedRegion(uint32_t* size) {
    uint32_t asked = *size;
    if (asked < 64 || asked > 0x7FFFFFF0u) return nullptr; // room for at least the top marker
    void* memory = DevMemAllocBlock(asked);
    if (!memory) {
        NqMemReclaimAll();
        memory = DevMemAllocBlock(asked);
    }
    if (!memory) return nullptr;
    Lock();
    NqMidRegion* r = NqMidNewRegionRecord();
    Unlock();
    if (!r) {
        DevMemFreeBlock(memory, asked);
        return nullptr;
    }
    r->Init(memory, asked, false);
    *size = asked;
    return r;
}

int32_t NqMidAdoptRegion(NqMidRegion* region) {
    if (!region) return 0;
    Lock();
    insert_after(gCurrent->prev, region);
    int32_t room = int32_t(region->size - region->UsedBytes());
    Unlock();
    return room;
}

NqMID* NqMidAllocInRegion(NqMidRegion* region, int32_t size) {
    if (!region || size < 0) return nullptr;
    Lock();
    NqMID* m = NqMidAllocRecord(kNqMemSeverityFatal);
    MID_BLOCK* b = region->AllocTop(m, size);
    if (!b) b = region->AllocHole(m, size);
    uint32_t need = need_of(size);
    // After a compaction that left no room for this size, compacting again is worth it only
    // once blocks of at least that size were freed (then they may give the room); an
    // allocation refused here is made outside the region.
    bool hopeless = region->compactMiss && need >= region->compactMiss && region->freedSince < need;
    if (!b && !hopeless) {
        region->Compact();
        b = region->AllocTop(m, size);
        if (!b) b = region->AllocHole(m, size);
        if (!b) {
            region->compactMiss = need;
            region->freedSince = 0;
        }
    }
    if (b) {
        m->size = size;
        m->data = ptr_word(b->data());
        // Zeroed while the lock holds the block in place: a caller would lock it to do so.
        if (size > 0) memset(b->data(), 0, size_t(size));
    } else {
        free_record(m);
        m = nullptr;
    }
    Unlock();
    return m;
}

bool NqMidMoveToRegion(NqMidRegion* region, NqMID* mid) {
    if (!region || !NQ_CHECK_MSG(valid(mid), "Valid( mid )") || !mid->data) return false;
    Lock();
    uint32_t bit = own_pin_bit();
    if (bit && (info_of(mid) & bit)) DevAtomicAdd(&mid->info, -int32_t(bit));
    // A block already in the region stays where it is: a move inside it would only copy it.
    bool ok = region->Holds(MID_BLOCK::of(mid)) || region->MoveBlock(MID_BLOCK::of(mid), 0);
    Unlock();
    return ok;
}

bool NqMidMoveToAnyRegion(NqMID* mid) {
    if (!NQ_CHECK_MSG(valid(mid), "Valid( mid )") || !mid->data) return false;
    Lock();
    uint32_t bit = own_pin_bit();
    if (bit && (info_of(mid) & bit)) DevAtomicAdd(&mid->info, -int32_t(bit));
    bool ok = false;
    NqMidRegion* r = gInitialMidRegion;
    do {
        ok = r->MoveBlock(MID_BLOCK::of(mid), 0);
        r = r->next;
    } while (!ok && r != gInitialMidRegion);
    Unlock();
    return ok;
}

// The block's owner (unlocked and unpinned) gets a new block wherever the strategies find one.
bool NqMidRehomeBlock(nqmid::MID_BLOCK* block) {
    Lock();
    NqMID* o = block ? block->owner() : nullptr;
    bool ok = o && valid(o) && movable(o);
    if (ok) {
        MID_BLOCK* b = NqMidAllocateBlock(o, o->size, 3);
        ok = b != nullptr && o->data == ptr_word(block->data());
        if (b && !ok) { // the old block moved meanwhile: give the new one back
            b->mid = 0;
            if (NqMidRegion* r = region_of(b)) r->HoleFreed(b->size);
        }
        if (ok) {
            memcpy(b->data(), block->data(), uint32_t(o->size));
            free_block_of(o);
            o->data = ptr_word(b->data());
        }
    }
    Unlock();
    return ok;
}

bool NqMidIntegrityCheck() {
    Lock();
    bool ok = gCurrent != nullptr;
    if (ok) {
        NqMidRegion* r = gCurrent;
        do {
            ok = r->Check();
            r = r->next;
        } while (ok && r != gCurrent);
    }
    if (ok)
        NqMidLegacyForEach([&](NqMID* m) {
            if (!ok || !valid(m)) return;
            if (m->data)
                ok = NQ_CHECK_MSG(MID_BLOCK::of(m)->owner() == m, "mid == block->mid");
            else
                ok = NQ_CHECK_MSG(pins_of(m) == 0, "mid->data != NULL || ! IsLegacy( mid )");
        });
    Unlock();
    return ok;
}

void NqMidInit() {
    void* t = NqMallocEx(int32_t(sizeof(NqMidRecordTable)), kNqMemSeverityFatal);
    memset(t, 0, sizeof(NqMidRecordTable));
    NqMidRecordTable* table = static_cast<NqMidRecordTable*>(t);
    table->next = ptr_word(table);
    Lock();
    gCurrentTable = table;
    gMidAllocFailed = 0;
    Unlock();
    legacy_start();
    void* memory = DevMemAllocBlock(kInitialRegionSize);
    if (!memory) DevFatalError("no memory for the first handle region");
    Lock();
    NqMidRegion* r = NqMidNewRegionRecord();
    if (!r) DevFatalError("no record for the first handle region");
    r->Init(memory, kInitialRegionSize, false);
    gCurrent = gInitialMidRegion = r;
    Unlock();
    NqMemAddReclaimer(NqMidReclaimer, nullptr);
}

void NqMidTerminate() {
    NqMemRemoveReclaimerByCallback(NqMidReclaimer, nullptr);
    Lock();
    if (gCurrent) {
        NqMidRegion* r = gCurrent;
        do {
            NqMidRegion* nx = r->next;
            r->Release();
            nqheap::NqHeap::Free(r);
            r = nx;
        } while (r != gCurrent);
    }
    gCurrent = gInitialMidRegion = nullptr;
    NqMidRecordTable* t = gCurrentTable;
    if (t) {
        NqMidRecordTable* first = t;
        do {
            NqMidRecordTable* nx = word_ptr<NqMidRecordTable>(t->next);
            NqFree(t);
            t = nx;
        } while (t != first);
    }
    gCurrentTable = nullptr;
    Unlock();
    legacy_stop();
}
