// Handle life, counts, locking and resizing.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/mid_internal.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/klvn/devlayer/devlayer.h"

using namespace nqmid;

namespace {

uint32_t add(NqMID* m, int32_t delta) {
    return uint32_t(DevAtomicAdd(&m->info, delta));
}

bool check_valid(const NqMID* m) {
    return NQ_CHECK_MSG(valid(m), "Valid( mid )");
}

// Gives the handle a block of size bytes (lock held); false when none is found.
bool give_block(NqMID* mid, int32_t size, int32_t severity) {
    MID_BLOCK* b = NqMidAllocateBlock(mid, size, severity);
    if (!b) {
        gMidAllocFailed = 1;
        return false;
    }
    mid->size = size;
    mid->data = ptr_word(b->data());
    gMidAllocFailed = 0;
    return true;
}

// Two attempts with one reclaim pass between them (outside the lock).
bool give_block_reclaiming(NqMID* mid, int32_t size, int32_t severity) {
    for (int attempt = 0; attempt < 2; attempt++) {
        Lock();
        bool ok = give_block(mid, size, severity);
        Unlock();
        if (ok) return true;
        if (attempt == 0 && !NqMemReclaim(size, severity)) break;
    }
    return false;
}

bool NqMidWorthGrowingInPlace(NqMID* mid, uint32_t need) {
    MID_BLOCK* b = MID_BLOCK::of(mid);
    if (b->size >= need) return true;
    NqMidRegion* r = region_of(b);
    if (!r) return false;
    uint32_t missing = need - b->size;
    uint32_t used = 0;
    bool passedUsed = false;
    for (uint32_t p = ptr_word(b) + b->size;;) {
        if (p == r->top) {
            if (r != gCurrent) return true;
            if (passedUsed) return false;
            return r->TopSpace() >= missing;
        }
        MID_BLOCK* n = MID_BLOCK::at(p);
        if (n->mid) {
            NqMID* o = n->owner();
            if (locks_of(o)) return false;
            used += uint32_t(o->size);
            if (used > uint32_t(mid->size)) return false;
            passedUsed = true;
        }
        if (n->size >= missing) return true;
        missing -= n->size;
        p += n->size;
    }
}

bool NqMidGrowInPlace(NqMID* mid, uint32_t need) {
    MID_BLOCK* b = MID_BLOCK::of(mid);
    if (b->size >= need) return true;
    NqMidRegion* r = region_of(b);
    if (!r) return false;
    while (b->size < need) {
        uint32_t nx = ptr_word(b) + b->size;
        if (nx == r->top) {
            uint32_t missing = need - b->size;
            if (r != gCurrent || missing <= MID_BLOCK_OVERHEAD || r->TopSpace() < missing)
                return false;
            MID_BLOCK* piece = MID_BLOCK::at(r->top);
            piece->size = missing;
            piece->mid = 0;
            r->top += missing;
            MID_BLOCK* m = MID_BLOCK::at(r->top);
            m->size = 0;
            m->mid = 0;
            r->MergeNext(b);
            return true;
        }
        MID_BLOCK* n = MID_BLOCK::at(nx);
        if (n->mid) {
            if (!movable(n->owner()) || !gCurrent->MoveBlock(n, 0)) return false;
        }
        r->MergeNext(b);
    }
    return true;
}

// A resize that needs a bigger block (lock held): in place when allowed, else a new block.
bool grow(NqMID* mid, int32_t size, int32_t severity, bool lockedCall) {
    uint32_t need = need_of(size);
    bool tryInPlace = lockedCall ? NqMidWorthGrowingInPlace(mid, need)
                                 : (locks_of(mid) != 0 || NqMidWorthGrowingInPlace(mid, need));
    if (tryInPlace && NqMidGrowInPlace(mid, need)) {
        mid->size = size;
        return true;
    }
    MID_BLOCK* old;
    // Keep the old block owned while searching, so that no strategy moves or reuses it.
    MID_BLOCK* b = NqMidAllocateBlock(mid, size, severity);
    if (!b) {
        gMidAllocFailed = 1;
        return false;
    }
    gMidAllocFailed = 0;
    // A strategy may have moved the old block (the handle was unlocked) or purged it.
    if (mid->data) {
        old = MID_BLOCK::of(mid);
        memcpy(b->data(), old->data(), uint32_t(mid->size));
        free_block_of(mid);
    }
    mid->data = ptr_word(b->data());
    mid->size = size;
    return true;
}

bool resize(NqMID* mid, int32_t size, int32_t severity, bool lockedCall) {
    if (!check_valid(mid)) return false;
    if (size < 0) {
        NqMemOutOfMemory(size, severity);
        return false;
    }
    if (!mid->data) {
        if (give_block_reclaiming(mid, size, severity)) return true;
        NqMemOutOfMemory(size, severity);
        return false;
    }
    if (size <= mid->size) {
        mid->size = size; // the block is trimmed by a later compaction
        return true;
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        Lock();
        bool ok = grow(mid, size, severity, lockedCall);
        Unlock();
        if (ok) return true;
        if (attempt == 0 && !NqMemReclaim(size, severity)) break;
    }
    NqMemOutOfMemory(size, severity);
    return false;
}

} // namespace

NqMID* NqMidAlloc(int32_t size, int32_t severity) {
    if (size >= 0) {
        for (int attempt = 0; attempt < 2; attempt++) {
            Lock();
            NqMID* m = NqMidAllocRecord(severity);
            if (!m) {
                Unlock();
                return static_cast<NqMID*>(NqMemOutOfMemory(size, severity));
            }
            m->size = size;
            bool ok = give_block(m, size, severity);
            if (!ok) free_record(m);
            Unlock();
            if (ok) return m;
            if (attempt == 0 && !NqMemReclaim(size, severity)) break;
        }
    }
    return static_cast<NqMID*>(NqMemOutOfMemory(size, severity));
}

int32_t NqMidRef(NqMID* mid) {
    if (!mid) return 0;
    if (!check_valid(mid)) return 0;
    if (!NQ_CHECK_MSG(refs_of(mid) < uint32_t(kNqMidMaxRefs), "GetRefs( mid ) != 0xFFF"))
        return kNqMidMaxRefs;
    uint32_t v = add(mid, int32_t(REF_ONE));
    if (((v >> 8) & 0xFFF) == 0) { // another thread raced it over the limit: undo
        add(mid, -int32_t(REF_ONE));
        NqAssertFailed("GetRefs( mid ) != 0xFFF", __FILE__, __LINE__);
        return kNqMidMaxRefs;
    }
    return int32_t((v >> 8) & 0xFFF);
}

int32_t NqMidUnref(NqMID* mid) {
    if (!mid) return 0;
    if (!check_valid(mid)) return 0;
    if (!NQ_CHECK_MSG(refs_of(mid) != 0, "GetRefs( mid ) != 0")) return 0;
    uint32_t v = add(mid, -int32_t(REF_ONE));
    uint32_t refs = (v >> 8) & 0xFFF;
    if (refs == 0) {
        NQ_ASSERT_MSG((v & 0xFF) == 0, "MEMORY STILL LOCKED");
        NqMidDelete(mid);
    }
    return int32_t(refs);
}

int32_t NqMidUnrefWithDestructor(NqMID* mid, void (*destructor)(void*)) {
    if (!mid) return 0;
    if (!check_valid(mid)) return 0;
    if (refs_of(mid) == 1 && destructor) {
        void* data = NqMidLock(mid);
        destructor(data);
        NqMidUnlock(mid);
    }
    return NqMidUnref(mid);
}

void NqMidDelete(NqMID* mid) {
    if (!mid) return;
    if (!check_valid(mid)) return;
    Lock();
    add(mid, -int32_t(TAG));
    free_block_of(mid);
    Unlock();
}

int32_t NqMidGetSize(const NqMID* mid) {
    return mid ? mid->size : 0;
}
int32_t NqMidGetRefs(const NqMID* mid) {
    return mid ? int32_t(refs_of(mid)) : 0;
}
int32_t NqMidGetLocks(const NqMID* mid) {
    return mid ? int32_t(locks_of(mid)) : 0;
}
int32_t NqMidGetPurgable(const NqMID* mid) {
    return mid ? int32_t(purge_of(mid)) : 0;
}
bool NqMidIsValid(const NqMID* mid) {
    return valid(mid);
}
void* NqMidGetPtr(const NqMID* mid) {
    return mid && mid->data ? word_ptr(mid->data) : nullptr;
}

int32_t NqMidSetPurgeLevel(NqMID* mid, int32_t level) {
    if (!check_valid(mid)) return 0;
    if (!NQ_CHECK_MSG(level >= 0 && level <= 3, "invalid severity level"))
        return int32_t(purge_of(mid));
    Lock();
    uint32_t old = purge_of(mid);
    add(mid, int32_t((uint32_t(level) - old) << 30));
    Unlock();
    return int32_t(old);
}

void* NqMidLock(NqMID* mid) {
    if (!mid) return nullptr;
    if (!check_valid(mid)) return nullptr;
    Lock();
    if (!NQ_CHECK_MSG(locks_of(mid) != uint32_t(kNqMidMaxLocks), "GetLocks( mid ) != 0xFF")) {
        Unlock();
        return nullptr;
    }
    add(mid, 1);
    void* p = nullptr;
    if (mid->data) {
        NQ_ASSERT_MSG(MID_BLOCK::of(mid)->owner() == mid, "block->mid == mid");
        p = word_ptr(mid->data);
    }
    Unlock();
    return p;
}

void NqMidUnlock(NqMID* mid) {
    if (!mid) return;
    if (!check_valid(mid)) return;
    if (!NQ_CHECK_MSG(locks_of(mid) != 0, "GetLocks( mid ) != 0")) return;
    uint32_t v = add(mid, -1);
    if ((v & 0xFF) == 0 && (v & PIN_MASK)) {
        uint32_t bit = own_pin_bit();
        if (bit && (info_of(mid) & bit)) add(mid, -int32_t(bit));
    }
}

int32_t NqMidRead(NqMID* mid, int32_t offset, int32_t size, void* destination) {
    if (!mid || !check_valid(mid) || offset < 0 || size <= 0) return 0;
    Lock();
    int32_t n = 0;
    if (mid->data && offset < mid->size) {
        n = size < mid->size - offset ? size : mid->size - offset;
        memcpy(destination, word_ptr<uint8_t>(mid->data) + offset, size_t(n));
    }
    Unlock();
    return n;
}

bool NqMidResizeEx(NqMID* mid, int32_t size, int32_t severity) {
    return resize(mid, size, severity, false);
}

void* NqMidResizeLockedEx(NqMID* mid, int32_t size, int32_t severity) {
    if (!check_valid(mid)) return nullptr;
    if (!NQ_CHECK_MSG(locks_of(mid) != 0, "Attempt to reallocate unlocked MID")) return nullptr;
    if (!resize(mid, size, severity, true)) return nullptr;
    return NqMidGetPtr(mid);
}
