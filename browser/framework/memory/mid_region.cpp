// One handle region: blocks from beg to the top marker, free top space up to end, a roving
// hole pointer for first fit, moves, migration, purging and compaction.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/mid_fit_index.h"
#include "browser/framework/memory/mid_internal.h"

using namespace nqmid;

namespace {
uint32_t wd(const void* p) {
    return ptr_word(p);
}
void write_marker(uint32_t at) {
    MID_BLOCK* m = MID_BLOCK::at(at);
    m->size = 0;
    m->mid = 0;
}
} // namespace

void NqMidRegion::Init(void* memory, uint32_t bytes, bool fromHeap) {
    next = prev = this;
    base = wd(memory);
    size = bytes;
    borrowed = fromHeap ? 1 : 0;
    compact = 0;
    holeMiss = compactMiss = freedSince = 0;
    beg = (base + 7) & ~7u;
    uint32_t skipped = beg - base;
    uint32_t usable = bytes > skipped ? (bytes - skipped) & ~7u : 0;
    if (usable < MID_BLOCK_OVERHEAD) usable = MID_BLOCK_OVERHEAD; // callers give far more
    end = beg + usable - MID_BLOCK_OVERHEAD;
    top = hole = beg;
    write_marker(top);
}

MID_BLOCK* NqMidRegion::AllocTop(NqMID* mid, int32_t n) {
    uint32_t need = need_of(n);
    if (end - top < need) return nullptr;
    MID_BLOCK* b = MID_BLOCK::at(top);
    b->size = need;
    b->mid = wd(mid);
    top += need;
    write_marker(top);
    return b;
}

MID_BLOCK* NqMidRegion::AllocHole(NqMID* mid, int32_t n) {
    if (top == beg) return nullptr;
    uint32_t need = need_of(n);
    if (holeMiss && need >= holeMiss) return nullptr; // nothing was freed since that walk
    uint32_t start = hole >= top || hole < beg ? beg : hole;
    uint32_t p = start;
    do {
        MID_BLOCK* b = MID_BLOCK::at(p);
        hole = p;
        if (b->mid == 0 && b->size >= need) {
            if (b->size > need) {
                MID_BLOCK* rest = MID_BLOCK::at(p + need);
                rest->size = b->size - need;
                rest->mid = 0;
                b->size = need;
                hole = p + need;
            }
            b->mid = wd(mid);
            return b;
        }
        p += b->size;
        if (p >= top) p = beg;
    } while (p != start);
    holeMiss = need;
    return nullptr;
}

void NqMidRegion::FreeBlock(MID_BLOCK* b) {
    uint32_t p = wd(b);
    if (p < beg || p >= top) return;
    HoleFreed(b->size);
    for (;;) {
        uint32_t nx = p + b->size;
        if (nx == top) {
            if (hole == top) hole = beg;
            top = p;
            write_marker(top);
            if (hole > top) hole = beg;
            return;
        }
        MID_BLOCK* n = MID_BLOCK::at(nx);
        if (n->mid != 0) return;
        if (hole == nx) hole = p;
        b->size += n->size;
    }
}

void NqMidRegion::MergeNext(MID_BLOCK* b) {
    uint32_t nx = wd(b) + b->size;
    if (hole == nx) hole = wd(b);
    b->size += MID_BLOCK::at(nx)->size;
}

bool NqMidRegion::MoveBlock(MID_BLOCK* b, int kind) {
    NqMID* o = b->owner();
    if (!o || !movable(o)) return false;
    MID_BLOCK* d = nullptr;
    if (kind == 0) {
        d = AllocTop(o, o->size);
        if (!d) d = AllocHole(o, o->size);
    } else if (kind == 1) {
        d = AllocHole(o, o->size);
        if (!d) d = AllocTop(o, o->size);
    } else {
        d = AllocTop(o, o->size);
    }
    if (!d) return false;
    memcpy(d->data(), b->data(), uint32_t(o->size));
    o->data = wd(d->data());
    b->mid = 0;
    if (NqMidRegion* from = region_of(b)) from->HoleFreed(b->size);
    return true;
}

void NqMidRegion::Migrate(NqMidRegion* to) {
    uint32_t limit = size;
    for (uint32_t p = beg; p < top;) {
        MID_BLOCK* b = MID_BLOCK::at(p);
        uint32_t nx = p + b->size;
        NqMID* o = b->owner();
        if (o && movable(o) && uint32_t(o->size) < limit) {
            if (!to->MoveBlock(b, 0)) {
                to->Compact();
                if (!to->MoveBlock(b, 0)) limit = uint32_t(o->size);
            }
        }
        p = nx;
    }
    Compact();
}

bool NqMidRegion::HasLockedBlock() {
    for (uint32_t p = beg; p < top; p += MID_BLOCK::at(p)->size) {
        NqMID* o = MID_BLOCK::at(p)->owner();
        if (o && locks_of(o) != 0) return true;
    }
    return false;
}

uint32_t NqMidRegion::UsedBytes() {
    uint32_t n = 0;
    for (uint32_t p = beg; p < top; p += MID_BLOCK::at(p)->size)
        if (MID_BLOCK::at(p)->mid) n += MID_BLOCK::at(p)->size;
    return n;
}

uint32_t NqMidRegion::Purge(uint32_t wanted, uint32_t level) {
    uint32_t count = 0;
    for (uint32_t p = beg; p < top; p += MID_BLOCK::at(p)->size) {
        MID_BLOCK* b = MID_BLOCK::at(p);
        NqMID* o = b->owner();
        if (!o) continue;
        uint32_t pl = purge_of(o);
        if (pl < 1 || pl > level || locks_of(o) != 0) continue;
        if (!NQ_CHECK_MSG(pins_of(o) == 0, "Legacy MID marked purgable")) continue;
        o->data = 0;
        b->mid = 0;
        HoleFreed(b->size);
        count += b->size;
        if (count > wanted) break;
    }
    return count;
}

bool NqMidRegion::MakeRoom(uint32_t need) {
    holeMiss = compactMiss = 0; // blocks move out: what was known no longer holds
    uint32_t limit = top;
    uint32_t run = beg, sum = 0;
    for (uint32_t p = beg; p < limit;) {
        MID_BLOCK* b = MID_BLOCK::at(p);
        uint32_t s = b->size;
        if (b->mid == 0 || MoveBlock(b, 2)) {
            sum += s;
        } else {
            run = p + s;
            sum = 0;
        }
        p += s;
        if (sum >= need || (p == top && sum + TopSpace() >= need)) {
            if (p == top) {
                top = run;
                write_marker(top);
            } else {
                MID_BLOCK* r = MID_BLOCK::at(run);
                r->size = sum;
                r->mid = 0;
            }
            if (hole > run && hole < run + sum) hole = run;
            if (hole > top) hole = beg;
            holeMiss = compactMiss = 0;
            return true;
        }
    }
    return false;
}

bool NqMidRegion::Compact() {
    compact = 0;
    holeMiss = 0; // runs merge into larger holes
    hole = beg;
    bool holeSet = false;
    MidFitIndex fits(this); // the first movable block behind a run that fits it
    uint32_t p = beg;
    while (p < top) {
        MID_BLOCK* b = MID_BLOCK::at(p);
        if (b->mid) {
            uint32_t need = need_of(b->owner()->size);
            if (b->size <= need) {
                p += b->size;
                continue;
            }
            MID_BLOCK* rest = MID_BLOCK::at(p + need);
            rest->size = b->size - need;
            rest->mid = 0;
            b->size = need;
            p += need;
            b = rest;
        }
        // A free run: absorb what follows; at the top it becomes the top space.
        while (p + b->size != top && MID_BLOCK::at(p + b->size)->mid == 0)
            b->size += MID_BLOCK::at(p + b->size)->size;
        if (p + b->size == top) {
            top = p;
            write_marker(top);
            if (hole > top) hole = beg;
            return true;
        }
        uint32_t runSize = b->size;
        if (MID_BLOCK* fit = fits.Find(p + runSize, runSize)) {
            NqMID* o = fit->owner();
            memcpy(b->data(), fit->data(), uint32_t(o->size));
            b->mid = wd(o);
            o->data = wd(b->data());
            fit->mid = 0;
            continue; // step 1 trims the run's block
        }
        MID_BLOCK* after = MID_BLOCK::at(p + runSize);
        NqMID* o = after->owner();
        if (o && movable(o)) {
            uint32_t s = after->size;
            memmove(b, after, s);
            o->data = wd(b->data());
            MID_BLOCK* freed = MID_BLOCK::at(p + s);
            freed->size = runSize;
            freed->mid = 0;
            p += s;
            continue;
        }
        if (!holeSet) {
            hole = p;
            holeSet = true;
        }
        p += runSize;
    }
    return false;
}

bool NqMidRegion::Check() {
    if (!NQ_CHECK(top <= end) || !NQ_CHECK(beg <= top)) return false;
    MID_BLOCK* t = MID_BLOCK::at(top);
    if (!NQ_CHECK_MSG(t->size == 0, "top->size == 0") ||
        !NQ_CHECK_MSG(t->mid == 0, "top->mid == 0"))
        return false;
    bool holeFound = hole == top;
    for (uint32_t p = beg; p < top;) {
        MID_BLOCK* b = MID_BLOCK::at(p);
        if (p == hole) holeFound = true;
        if (!NQ_CHECK_MSG(b->size >= MID_BLOCK_OVERHEAD && (b->size & 7) == 0,
                          "block->size >= MID_BLOCK_OVERHEAD"))
            return false;
        uint32_t nx = p + b->size;
        if (!NQ_CHECK_MSG(nx <= top && nx > p, "next <= top")) return false;
        NqMID* o = b->owner();
        if (o) {
            if (!NQ_CHECK_MSG(valid(o) && o->data == wd(b->data()),
                              "( block->mid == NULL ) || ( block->mid->data == block + 1 )"))
                return false;
            if (!NQ_CHECK_MSG(o->size >= 0 && uint32_t(o->size) <= b->size - MID_BLOCK_OVERHEAD,
                              "block->mid->size <= ( block->size - MID_BLOCK_OVERHEAD )"))
                return false;
        }
        p = nx;
    }
    if (!NQ_CHECK_MSG(hole >= beg && hole <= end, "Corrupt hole pointer")) return false;
    if (!NQ_CHECK_MSG(holeFound, "Hole pointer does not point to a valid block")) return false;
    return true;
}
