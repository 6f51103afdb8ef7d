// One region of the suite heap: exact-size and ranged free lists, the campagna at the top, and
// forward merging on free (Coalesce does the backward work).
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/heap_region.h"
#include "ruda/port/types.h"

namespace nqheap {

namespace {

Block* blk(uint32_t w) {
    return word_ptr<Block>(w);
}
uint32_t wd(const void* p) {
    return ptr_word(p);
}
bool list_empty(const Block* s) {
    return s->next == wd(s);
}

} // namespace

void Region::Init(void* memory, uint32_t bytes) {
    base = wd(memory);
    size = bytes;
    uint32_t b = (base + 3) & ~3u;
    if ((b & 7) == 0) b += 4;
    uint32_t top = base + bytes;
    uint32_t usable = top > b ? (top - b) & ~(GRAIN - 1) : 0;
    beginning = b;
    end = b + usable;
    campagna = b;
    if (usable >= MIN_BLOCK_SIZE) {
        Block* c = blk(b);
        c->info = usable;
        c->sentinel = c->next = c->prev = 0;
    } else {
        end = b; // nothing usable: an empty campagna that never serves
    }
    for (Block& s : lists) {
        s.info = 0;
        s.sentinel = s.next = s.prev = wd(&s);
    }
    next = prev = this;
}

int Region::BinIndex(uint32_t s) {
    if (s < 72) return int((s - 16) / 4);
    if (s < 128) return 14;
    int bits = 32 - __builtin_clz(s / 128); // the bits of s / 128 (at least 1 here)
    int i = 14 + bits;
    return i > 23 ? 23 : i;
}

void Region::Link(Block* b) {
    Block* s = &lists[BinIndex(b->size())];
    b->sentinel = wd(s);
    b->next = s->next;
    b->prev = wd(s);
    blk(s->next)->prev = wd(b);
    s->next = wd(b);
}

void Region::Unlink(Block* b) {
    blk(b->prev)->next = b->next;
    blk(b->next)->prev = b->prev;
    b->sentinel = b->next = b->prev = 0;
}

void Region::Split(Block* b, uint32_t n) {
    uint32_t s = b->size();
    if (s - n < MIN_BLOCK_SIZE) return; // a remainder too small for a block stays inside
    b->info = n | (b->info & FLAGS_MASK);
    Block* r = b->after();
    r->info = s - n;
    FreeBlock(r);
}

Block* Region::AllocFromLists(uint32_t n) {
    int i = BinIndex(n);
    Block* found = nullptr;
    if (i <= 13 && !list_empty(&lists[i])) {
        found = blk(lists[i].next);
        Unlink(found);
        found->info |= ALLOCATED;
        return found;
    }
    if (i + 1 < BINS && !list_empty(&lists[i + 1])) {
        found = blk(lists[i + 1].next);
    } else {
        Block* s = &lists[i];
        for (uint32_t w = s->next; w != wd(s); w = blk(w)->next)
            if (blk(w)->size() >= n) {
                found = blk(w);
                break;
            }
        for (int j = i + 2; !found && j < BINS; j++)
            if (!list_empty(&lists[j])) found = blk(lists[j].next);
    }
    if (!found) return nullptr;
    Unlink(found);
    Split(found, n);
    found->info |= ALLOCATED;
    return found;
}

Block* Region::AllocFromCampagna(uint32_t n) {
    Block* c = Campagna();
    if (end == beginning) return nullptr;
    uint32_t s = c->size();
    if (s < n || s - n < MIN_BLOCK_SIZE) return nullptr;
    Block* rest = reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(c) + n);
    rest->info = s - n;
    rest->sentinel = rest->next = rest->prev = 0;
    c->info = n | ALLOCATED;
    campagna = wd(rest);
    return c;
}

void* Region::Alloc(int32_t request, uint32_t flags) {
    NQ_ASSERT(request >= MIN_ALLOC_SIZE);
    uint32_t n = block_size(uint32_t(request < MIN_ALLOC_SIZE ? MIN_ALLOC_SIZE : request));
    Block* b;
    if (flags & FLAG_CAMPAGNA_FIRST) {
        b = AllocFromCampagna(n);
        if (!b) b = AllocFromLists(n);
    } else {
        b = AllocFromLists(n);
        if (!b) b = AllocFromCampagna(n);
    }
    return b ? b->data() : nullptr;
}

void Region::FreeBlock(Block* b) {
    b->info &= ~ALLOCATED;
    for (;;) {
        Block* nx = b->after();
        if (wd(nx) == campagna) {
            b->info = b->size() + nx->size();
            b->sentinel = b->next = b->prev = 0;
            campagna = wd(b);
            return;
        }
        if (wd(nx) >= end || nx->allocated()) break;
        Unlink(nx);
        b->info = b->size() + nx->size();
    }
    Link(b);
}

bool Region::Contains(const void* p) const {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a >= beginning && a < end;
}

void Region::Free(void* data) {
    Block* b = Block::of(data);
    if (!NQ_CHECK_MSG(b->allocated(), "does not look like allocated memory")) return;
    if (!NQ_CHECK_MSG(wd(b) >= beginning, "block falls before this region")) return;
    if (!NQ_CHECK_MSG(b->size() >= MIN_BLOCK_SIZE && wd(b) + b->size() <= end,
                      "block is beyond this region"))
        return;
    FreeBlock(b);
}

void Region::Coalesce() {
    uint32_t p = beginning;
    while (p < campagna) {
        Block* b = blk(p);
        Block* nx = b->after();
        if (!b->allocated() && (wd(nx) == campagna || (wd(nx) < end && !nx->allocated()))) {
            Unlink(b);
            FreeBlock(b);
            if (campagna == p) return;
        }
        p = wd(b->after());
    }
}

void* Region::Realloc(void* data, int32_t request) {
    Block* b = Block::of(data);
    uint32_t n = request < MIN_ALLOC_SIZE ? MIN_BLOCK_SIZE : block_size(uint32_t(request));
    uint32_t cur = b->size();
    if (n == cur) return data;
    if (n < cur) {
        Split(b, n);
        return data;
    }
    Block* nx = b->after();
    uint32_t missing = n - cur;
    if (wd(nx) == campagna) {
        uint32_t cs = nx->size();
        if (end != beginning && cs >= missing && cs - missing >= MIN_BLOCK_SIZE) {
            Block* rest = reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(b) + n);
            rest->info = cs - missing;
            rest->sentinel = rest->next = rest->prev = 0;
            campagna = wd(rest);
            b->info = n | ALLOCATED;
            return data;
        }
    } else if (wd(nx) < end && !nx->allocated() && cur + nx->size() >= n) {
        Unlink(nx);
        b->info = (cur + nx->size()) | ALLOCATED;
        Split(b, n);
        return data;
    }
    void* moved = Alloc(request, 0);
    if (!moved) return nullptr;
    memcpy(moved, data, cur - OVERHEAD);
    FreeBlock(b);
    return moved;
}

bool Region::Check() const {
    uint32_t p = beginning;
    while (p < end) {
        const Block* b = word_ptr<const Block>(p);
        uint32_t s = b->size();
        if (s < MIN_BLOCK_SIZE || (s & (GRAIN - 1))) {
            NqAssertFailed("Heap Corruption! runt block", __FILE__, __LINE__);
            return false;
        }
        if (p < beginning || p + s > end || p + s < p) {
            NqAssertFailed("Heap Corruption! block out of bounds", __FILE__, __LINE__);
            return false;
        }
        p += s;
    }
    return true;
}

} // namespace nqheap
