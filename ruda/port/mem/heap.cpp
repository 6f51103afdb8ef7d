// The kernel heap. Chunks carry {previous size when that one is free, size | flags}; free chunks
// link {next, previous} in 128 bins (exact sizes below 512 bytes, sorted ranges above, where the
// first chunk of each size also links {next size, previous size} so that a walk skips equal
// sizes). The top chunk borders the region's break, which goes back only once the top holds
// far more than it keeps; requests of 1 MB and more get their own mapping, and those the collector
// frees stay mapped for a few collections to serve the next large request. A freed chunk of up to
// kCacheMax bytes first goes to a short list of its size, still in use to its neighbours, and is
// handed out again from there without splitting or coalescing; the lists go back into the bins
// when an allocation finds no room, on release of pages and before a dump.
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/heap_batch.h"

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/mem/mmgr.h"
#include "ruda/port/print/print.h"

void (*heap_gc_hook)(bool full);
u32 vm_region_init(AddressSpace* region, u32 size);

namespace {

constexpr u32 kMaxRequest = 0x8000000u;
constexpr u32 kMinChunk = 16;
constexpr u32 kPrevInUse = 1, kLarge = 2, kReleased = 4, kFlags = 7;
constexpr u32 kLargeThreshold = 1u << 20;
constexpr u32 kRegionSize = 1u << 30;
constexpr u32 kLargeRange = 256u << 20;
// Freeing into the top gives pages back once it holds kTrimThreshold, down to kTopPad: a block
// freed and taken again does not map its pages anew each time (each page's first touch after a
// mapping costs a fault).
constexpr u32 kTrimThreshold = 1u << 20;
constexpr u32 kTopPad = 256u << 10;
// What heap_release_pages leaves in the top.
constexpr u32 kReleaseKeep = 0x10000;
// heap_release_idle_pages keeps mapped what the heap needed within the last kIdleRounds rounds:
// the highest top reached, and free chunks freed again since. With fewer than kIdleFloorPages
// free physical pages it gives back as heap_release_pages does.
constexpr u32 kIdleRounds = 4;
constexpr u32 kIdleFloorPages = 384;
// A free chunk of kStampMin bytes or more notes at kStampAt the round in which it was filed.
constexpr u32 kStampMin = 4112, kStampAt = 24;
constexpr u32 kSortedMin = 512;
// The per-size lists of freed small chunks: sizes kMinChunk..kCacheMax, kCacheDepth each. A
// listed chunk holds {next listed, kCacheKey ^ heap} where a free chunk holds {fd, bk}.
constexpr u32 kCacheMax = 1032;
constexpr u32 kCacheBins = (kCacheMax - kMinChunk) / 8 + 1;
constexpr u32 kCacheDepth = 7;
constexpr u32 kCacheKey = 0x5CA7C4E5u;
// Large blocks the collector frees stay mapped for the next large request (a picture decoded
// again maps no page anew): up to kKeptMax blocks and kKeptBytes in all, never more than the
// free pages hold besides kIdleFloorPages, each for kIdleRounds rounds unless taken again.
constexpr u32 kKeptMax = 8, kKeptBytes = 32u << 20;
// A kept block larger than the request by this much gives back its tail when taken.
constexpr u32 kKeptSlack = 64u << 10;

struct KeptBlock {
    u32 at, map, round;
};

struct HeapRecord {
    u32 binmap[4]; // one bit per bin that holds chunks
    u32 bins[128][2];
    u32 next;
    LockWord lock;
    AddressSpace region;
    AddressSpace large;
    u32 large_bytes, large_count;
    u32 first_chunk;
    u32 cache[kCacheBins];
    u8 cache_count[kCacheBins];
    // The rounds of heap_release_idle_pages: the highest top of this one and the last ones.
    u32 round;
    u32 top_peak;
    u32 round_peaks[kIdleRounds];
    KeptBlock kept[kKeptMax];
    u32 kept_count;
    // The part of the top that may hold pages given back (free chunks with released pages that
    // merged into it); empty when gap_lo >= gap_hi.
    u32 gap_lo, gap_hi;
};

HeapRecord* heap;

inline u32& W(u32 a) {
    return *word_ptr<u32>(a);
}
inline u32 csize(u32 c) {
    return W(c + 4) & ~kFlags;
}
inline u32 cflags(u32 c) {
    return W(c + 4) & kFlags;
}
inline u32& fd(u32 c) {
    return W(c + 8);
}
inline u32& bk(u32 c) {
    return W(c + 12);
}
// In a sorted bin: the ring of the first chunks of each size (0 in the others of a size).
inline u32& fd_size(u32 c) {
    return W(c + 16);
}
inline u32& bk_size(u32 c) {
    return W(c + 20);
}
inline u32 bin_at(u32 i) {
    return ptr_word(&heap->bins[i][0]) - 8;
}
inline u32& top() {
    return heap->bins[0][0];
}
constexpr u32 kLastRemainder = 1;

inline bool inuse(u32 c) {
    return W(c + csize(c) + 4) & kPrevInUse;
}
inline void set_head(u32 c, u32 size, u32 flags) {
    W(c + 4) = size | flags;
}
inline void set_foot(u32 c, u32 size) {
    W(c + size) = size;
}

u32 bin_index(u32 s) {
    if (s < 512) return s / 8;
    if (s < 2560) return 56 + s / 64;
    if (s < 10752) return 91 + s / 512;
    if (s < 43520) return 110 + s / 4096;
    if (s < 174592) return 119 + s / 32768;
    if (s < 698880) return 124 + s / 262144;
    return 126;
}

u32 chunk_size_for(u32 n) {
    u32 s = (n + 11) & ~7u;
    return s < kMinChunk ? kMinChunk : s;
}

inline void mark_bin(u32 i) {
    heap->binmap[i / 32] |= 1u << (i % 32);
}

// The first marked bin at or after i, or 128.
u32 next_marked(u32 i) {
    while (i < 128) {
        u32 w = heap->binmap[i / 32] >> (i % 32);
        if (w) return i + u32(__builtin_ctz(w));
        i = (i / 32 + 1) * 32;
    }
    return 128;
}

void unlink_size(u32 c, u32 f);

inline void unlink(u32 c) {
    u32 f = fd(c), b = bk(c);
    bk(f) = b;
    fd(b) = f;
    if (f == b) { // the bin is empty now: f is its head
        u32 i = (f - bin_at(0)) / 8;
        heap->binmap[i / 32] &= ~(1u << (i % 32));
    }
    if (csize(c) >= kSortedMin && fd_size(c)) unlink_size(c, f);
}

// The first chunk of its size leaves the size ring: the next of the same size, if any, takes
// its place.
__attribute__((noinline)) void unlink_size(u32 c, u32 f) {
    u32 nf = fd_size(c), nb = bk_size(c);
    if (f >= bin_at(0) && f <= bin_at(127)) f = 0; // the bin's end
    if (f && csize(f) == csize(c)) {
        if (nf == c) {
            fd_size(f) = bk_size(f) = f;
        } else {
            fd_size(f) = nf;
            bk_size(f) = nb;
            bk_size(nf) = f;
            fd_size(nb) = f;
        }
    } else if (nf != c) {
        bk_size(nf) = nb;
        fd_size(nb) = nf;
    }
    fd_size(c) = bk_size(c) = 0;
}

void insert_front(u32 bin, u32 c) {
    u32 f = fd(bin);
    fd(c) = f;
    bk(c) = bin;
    bk(f) = c;
    fd(bin) = c;
    if (csize(c) >= kSortedMin) fd_size(c) = bk_size(c) = 0;
}

void insert_before(u32 f, u32 c) {
    u32 b = bk(f);
    fd(c) = f;
    bk(c) = b;
    fd(b) = c;
    bk(f) = c;
}

// File a free chunk into its bin (larger bins sorted by size, largest first). A sorted bin is
// walked one size at a time; a chunk of a size the bin holds goes behind the first of them.
void file(u32 c) {
    u32 s = csize(c), i = bin_index(s), bin = bin_at(i);
    mark_bin(i);
    if (s >= kStampMin && !(cflags(c) & kReleased)) W(c + kStampAt) = heap->round;
    if (s < kSortedMin) {
        insert_front(bin, c);
        return;
    }
    u32 first = fd(bin);
    if (first == bin) {
        insert_before(bin, c);
        fd_size(c) = bk_size(c) = c;
        return;
    }
    // The smallest size first: a freed chunk is as often the smallest as the largest.
    u32 n = bk_size(first);
    if (csize(n) > s) {
        insert_before(bin, c); // smaller than all: at the end, a size of its own
        fd_size(c) = first;
        bk_size(c) = n;
        fd_size(n) = c;
        bk_size(first) = c;
        return;
    }
    n = first;
    while (csize(n) > s)
        n = fd_size(n);
    if (csize(n) == s) {
        insert_before(fd(n), c);
        fd_size(c) = bk_size(c) = 0;
        return;
    }
    // A new size, before n (the first smaller one).
    insert_before(n, c);
    u32 nb = bk_size(n);
    fd_size(c) = n;
    bk_size(c) = nb;
    fd_size(nb) = c;
    bk_size(n) = c;
}

inline u32 cache_key() {
    return kCacheKey ^ ptr_word(heap);
}

// Whether chunk c (in use to its neighbours) is on its size's list.
bool cached(u32 c) {
    u32 s = csize(c);
    if (s > kCacheMax || W(c + 12) != cache_key()) return false;
    u32 i = (s - kMinChunk) / 8;
    for (u32 n = heap->cache[i]; n; n = W(n + 8))
        if (n == c) return true;
    return false;
}

void free_chunk(u32 c, bool trim = true);

// Every listed chunk back into the bins.
void cache_flush(bool trim = true) {
    for (u32 i = 0; i < kCacheBins; i++) {
        while (u32 c = heap->cache[i]) {
            heap->cache[i] = W(c + 8);
            W(c + 12) = 0;
            free_chunk(c, trim);
        }
        heap->cache_count[i] = 0;
    }
}

void set_last_remainder(u32 c) {
    u32 bin = bin_at(kLastRemainder);
    while (fd(bin) != bin) {
        u32 old = fd(bin);
        unlink(old);
        file(old);
    }
    insert_front(bin, c);
}

// Use chunk c (already unlinked) for s bytes: split off the rest when it is 16 bytes or more.
u32 use_chunk(u32 c, u32 s, bool rest_to_remainder) {
    u32 size = csize(c), keep = cflags(c) & kPrevInUse, rel = cflags(c) & kReleased;
    if (size - s >= kMinChunk) {
        // The rest may still hold pages given back: it keeps the mark.
        u32 rest = c + s;
        set_head(c, s, keep);
        set_head(rest, size - s, kPrevInUse | rel);
        set_foot(rest, size - s);
        if (rest_to_remainder)
            set_last_remainder(rest);
        else
            file(rest);
    } else {
        set_head(c, size, keep);
        W(c + size + 4) |= kPrevInUse;
    }
    return c;
}

bool released(u32 c) {
    return cflags(c) & kReleased;
}

// Pages given back are mapped again before a chunk holding them is handed out or has a header
// written into them: when no page is left that is an allocation failure, not a fault on first
// touch (the fault handler can map nothing then either).
u32 commit(u32 lo, u32 hi) {
    lo &= ~0xFFFu;
    return lo < hi ? vmem_region_commit(&heap->region, lo, hi - lo) : 0;
}

// A released chunk c about to be used for s bytes: its pages up to the rest's links and stamp.
u32 commit_chunk(u32 c, u32 s) {
    if (!released(c)) return 0;
    u32 size = csize(c), end = size - s >= kMinChunk ? c + s + kStampAt + 4 : c + size;
    return commit(c, end < c + size ? end : c + size);
}

bool top_gap_in(u32 t, u32 end) {
    return heap->gap_lo < heap->gap_hi && heap->gap_lo < end && heap->gap_hi > t;
}

// The top about to be carved up to end (its new header included).
u32 commit_top(u32 t, u32 end) {
    if (!top_gap_in(t, end)) return 0;
    u32 err = commit(t > heap->gap_lo ? t : heap->gap_lo, end < heap->gap_hi ? end : heap->gap_hi);
    if (err) return err;
    if (end > heap->gap_lo) heap->gap_lo = end;
    return 0;
}

// After the break went down: what lies above it is no longer part of the top's gap.
void break_lowered() {
    if (heap->gap_hi > heap->region.first_page) heap->gap_hi = heap->region.first_page;
}

u32 alloc_large(u32 s) {
    u32 map = (s + 4099) & ~4095u;
    u32 a = vmem_alloc(0, map, &heap->large, 0xF);
    if (is_error(a)) return a;
    W(a) = ptr_word(heap);
    W(a + 4) = map | kLarge;
    heap->large_bytes += map;
    heap->large_count++;
    vm_stats.large_bytes += map;
    vm_stats.large_count++;
    return a;
}

void unmap_large(u32 c, u32 map) {
    heap->large_bytes -= map;
    heap->large_count--;
    vm_stats.large_bytes -= map;
    vm_stats.large_count--;
    W(c) = 0;
    vmem_free(c, &heap->large);
}

void drop_kept(u32 i) {
    KeptBlock k = heap->kept[i];
    heap->kept[i] = heap->kept[--heap->kept_count];
    unmap_large(k.at, k.map);
}

// Kept blocks go back to the system: all of them, or those idle for kIdleRounds rounds.
void give_back_kept(bool all, u32 round) {
    for (u32 i = heap->kept_count; i-- > 0;)
        if (all || round - heap->kept[i].round >= kIdleRounds) drop_kept(i);
}

u32 kept_bytes() {
    u32 n = 0;
    for (u32 i = 0; i < heap->kept_count; i++)
        n += heap->kept[i].map;
    return n;
}

// A large block the collector freed: kept mapped while the bounds allow, else unmapped.
void keep_or_unmap(u32 c, u32 map) {
    u64 kept = u64(kept_bytes()) + map, free_pages = vm_stats.free_pages;
    if (heap->kept_count == kKeptMax || kept > kKeptBytes ||
        free_pages < kIdleFloorPages + map / PAGESIZE || kept > free_pages * PAGESIZE) {
        unmap_large(c, map);
        return;
    }
    W(c) = 0; // no longer a live block
    heap->kept[heap->kept_count++] = {c, map, heap->round};
}

// The smallest kept block that holds chunk size s, its tail beyond kKeptSlack given back; or 0.
u32 take_kept(u32 s) {
    u32 want = (s + 4099) & ~4095u, best = kKeptMax;
    for (u32 i = 0; i < heap->kept_count; i++)
        if (heap->kept[i].map >= want &&
            (best == kKeptMax || heap->kept[i].map < heap->kept[best].map))
            best = i;
    if (best == kKeptMax) return 0;
    KeptBlock k = heap->kept[best];
    heap->kept[best] = heap->kept[--heap->kept_count];
    if (k.map - want >= kKeptSlack) {
        u32 got = want;
        if (!is_error(vmem_resize(k.at, &got, want, &heap->large)) && got >= want &&
            got < k.map) {
            heap->large_bytes -= k.map - got;
            vm_stats.large_bytes -= k.map - got;
            k.map = got;
        }
    }
    W(k.at) = ptr_word(heap);
    W(k.at + 4) = k.map | kLarge;
    return k.at;
}

u32 grow_top(u32 s) {
    u32 t = top();
    u32 brk_before = heap->region.first_page;
    u32 brk = vmem_region_break(&heap->region, s32(s));
    if (is_error(brk)) return brk;
    set_head(t, csize(t) + (brk - brk_before), kPrevInUse);
    return 0;
}

// How far the chunk allocator may go. Growing and using pages given back (released chunks and the
// top's gap) take new physical pages and need the memory manager's permission: without it the
// best fit being such a chunk ends the search (the caller asks again with permission, so a hole
// is reused before the top), or, when permission was refused, such chunks are passed over.
enum Reach { kMapped, kMappedOnly, kGrow };

// The chunk allocator for chunk size s.
u32 chunk_alloc(u32 s, Reach reach) {
    bool expand = reach == kGrow;
    auto take = [&](u32 c) -> bool { return !released(c) || expand; };
    // A chunk that is not taken: the search goes on only when the caller holds no permission.
    auto stop = [&]() -> bool { return reach == kMapped; };
    if (s < 504) {
        for (u32 i = s / 8; i <= s / 8 + 1; i++) {
            u32 bin = bin_at(i), c = bk(bin);
            if (c == bin) continue;
            if (!take(c)) {
                if (stop()) return HEAP_E_MISC;
                continue;
            }
            if (u32 err = commit_chunk(c, csize(c))) return err;
            unlink(c);
            W(c + 4) &= ~kReleased;
            return use_chunk(c, csize(c), false);
        }
    } else if (s < kSortedMin) {
        u32 bin = bin_at(s / 8), c = bk(bin);
        if (c != bin && !take(c) && stop()) return HEAP_E_MISC;
        if (c != bin && take(c)) {
            if (u32 err = commit_chunk(c, csize(c))) return err;
            unlink(c);
            W(c + 4) &= ~kReleased;
            return use_chunk(c, csize(c), false);
        }
    } else {
        u32 bin = bin_at(bin_index(s));
        // Sorted largest first: when the first chunk is too small, none fits; else the smallest
        // size that fits, walked one size at a time from the smallest.
        u32 largest = fd(bin);
        if (largest != bin && csize(largest) >= s) {
            u32 n = bk_size(largest);
            while (csize(n) < s)
                n = bk_size(n);
            // One behind the first of its size, when there is one, leaves the size ring alone.
            u32 c = fd(n) != bin && csize(fd(n)) == csize(n) ? fd(n) : n;
            if (!take(c) && stop()) return HEAP_E_MISC;
            if (take(c)) {
                if (u32 err = commit_chunk(c, s)) return err;
                unlink(c);
                u32 r = use_chunk(c, s, true);
                W(r + 4) &= ~kReleased;
                return r;
            }
        }
    }
    // The last remainder.
    u32 lrbin = bin_at(kLastRemainder);
    if (fd(lrbin) != lrbin) {
        u32 c = fd(lrbin);
        if (csize(c) >= s && !take(c) && stop()) return HEAP_E_MISC;
        if (csize(c) >= s && take(c)) {
            if (u32 err = commit_chunk(c, s)) return err;
            unlink(c);
            u32 r = use_chunk(c, s, true);
            W(r + 4) &= ~kReleased;
            return r;
        }
        unlink(c);
        file(c);
    }
    // Larger bins: the bin map names those that hold chunks; the smallest chunk of the first
    // one fits.
    u32 start = (s < 512 ? s / 8 + 2 : bin_index(s) + 1);
    for (u32 i = next_marked(start); i < 127; i = next_marked(i + 1)) {
        u32 bin = bin_at(i), c = bk(bin);
        if (c == bin || csize(c) < s) continue;
        if (!take(c)) {
            if (stop()) return HEAP_E_MISC;
            continue;
        }
        if (u32 err = commit_chunk(c, s)) return err;
        unlink(c);
        u32 r = use_chunk(c, s, true);
        W(r + 4) &= ~kReleased;
        return r;
    }
    // The top chunk.
    u32 t = top();
    if (csize(t) >= s + kMinChunk && !expand && top_gap_in(t, t + s + 8) && stop())
        return HEAP_E_MISC;
    if (csize(t) >= s + kMinChunk && (expand || !top_gap_in(t, t + s + 8))) {
        if (u32 err = commit_top(t, t + s + 8)) return err;
        u32 size = csize(t);
        set_head(t, s, cflags(t) & kPrevInUse);
        top() = t + s;
        set_head(t + s, size - s, kPrevInUse);
        if (t + s > heap->top_peak) heap->top_peak = t + s;
        return t;
    }
    // A kept large block is mapped already: it needs no permission.
    if (s >= kLargeThreshold && heap->kept_count)
        if (u32 a = take_kept(s)) return a;
    if (!expand) return HEAP_E_MISC;
    if (s >= kLargeThreshold) return alloc_large(s);
    u32 err = grow_top(s + kMinChunk - (csize(t) < s + kMinChunk ? csize(t) : 0));
    if (err) return err;
    return chunk_alloc(s, kGrow);
}

// With permission; when the pages cannot be had after all, from what is mapped.
u32 chunk_alloc_grow(u32 s) {
    u32 c = chunk_alloc(s, kGrow);
    if (is_error(c)) {
        u32 m = chunk_alloc(s, kMappedOnly);
        if (!is_error(m)) return m;
    }
    return c;
}

// The chunk after a collection (or none): from expansion where the memory manager allows it,
// else from what the bins hold for a small request; the message names the failure.
u32 chunk_alloc_after_gc(u32 s, const char** failure) {
    if (!mmgr_may_expand(s) && heap->kept_count) give_back_kept(true, 0);
    if (mmgr_may_expand(s)) {
        u32 c = chunk_alloc_grow(s);
        if (is_error(c)) *failure = "could not expand";
        return c;
    }
    // What a collection freed is in the bins: it serves a request of any size.
    u32 c = chunk_alloc(s, kMappedOnly);
    if (is_error(c)) {
        *failure = s >= 4096 ? "memory manager denied" : "could not steal";
        if (s >= 4096) c = VM_E_NO_PHYS;
    }
    return c;
}

u32 chunk_alloc_trygc(u32 s) {
    u32 advice = mmgr_gc_advice(s);
    if (advice) {
        lock_release(&heap->lock);
        heap_run_gc(advice == 2);
        lock_acquire(&heap->lock);
    }
    const char* failure = nullptr;
    u32 c = chunk_alloc_after_gc(s, &failure);
    if (is_error(c) && advice != 2) {
        // The memory manager saw no reason to collect (nothing allocated since the last
        // collection), yet what was dropped since then may be garbage: a full collection before
        // the request fails.
        lock_release(&heap->lock);
        heap_run_gc(true);
        lock_acquire(&heap->lock);
        c = chunk_alloc_after_gc(s, &failure);
    }
    if (is_error(c)) kprintf("%s(%d) - %s\n", "chunk_alloc_trygc", int(s), failure);
    return c;
}

u32 chunk_bytes(u32 c) {
    return csize(c);
}

void count(u32 c, bool java, bool add) {
    u32 b = chunk_bytes(c);
    u32& n = java ? vm_stats.jalloc_count : vm_stats.kalloc_count;
    u32& bytes = java ? vm_stats.jalloc_bytes : vm_stats.kalloc_bytes;
    if (add) {
        n++;
        bytes += b;
    } else {
        n--;
        bytes -= b;
    }
}

enum Kind { KERNEL, NOGC, FROMGC };

void* allocate(u32 n, Kind kind) {
    if (n > kMaxRequest)
        return word_ptr(kind == FROMGC ? HEAP_E_FROMGC_TOO_LARGE : HEAP_E_TOO_LARGE);
    if (!heap) heap_init();
    if (!heap) return word_ptr(VM_E_NO_VIRT);
    u32 s = chunk_size_for(n);
    lock_acquire(&heap->lock);
    if (s <= kCacheMax) {
        u32 i = (s - kMinChunk) / 8;
        if (u32 c = heap->cache[i]) {
            heap->cache[i] = W(c + 8);
            heap->cache_count[i]--;
            W(c + 12) = 0;
            count(c, kind == FROMGC, true);
            lock_release(&heap->lock);
            return word_ptr(c + 8);
        }
    }
    u32 c = chunk_alloc(s, kMapped);
    if (is_error(c)) {
        cache_flush();
        c = chunk_alloc(s, kMapped);
    }
    if (is_error(c)) {
        if (kind == NOGC) {
            if (!mmgr_may_expand(s) && heap->kept_count) give_back_kept(true, 0);
            if (!mmgr_may_expand(s)) {
                c = chunk_alloc(s, kMappedOnly);
                if (!is_error(c)) {
                    count(c, false, true);
                    lock_release(&heap->lock);
                    return word_ptr(c + 8);
                }
                lock_release(&heap->lock);
                kprintf("emalloc_nogc(%d) - memory manager denied\n", int(n));
                return word_ptr(VM_E_NO_PHYS);
            }
            c = chunk_alloc_grow(s);
            if (is_error(c)) {
                lock_release(&heap->lock);
                kprintf("emalloc_nogc(%d) - could not expand heap\n", int(n));
                return word_ptr(c);
            }
        } else {
            c = chunk_alloc_trygc(s);
            if (is_error(c)) {
                lock_release(&heap->lock);
                kprintf(kind == FROMGC ? "emalloc_fromgc(%d) - failed after trygc\n"
                                       : "emalloc(%d) - failed after trygc\n",
                        int(n));
                return word_ptr(c);
            }
        }
    }
    count(c, kind == FROMGC, true);
    lock_release(&heap->lock);
    return word_ptr(c + 8);
}

// The chunk of a pointer handed out by the heap, or 0 when p is not a live block.
u32 chunk_of(const void* p) {
    if (!heap || !p || is_error_ptr(p)) return 0;
    uptr a = uptr(p);
    if (a > 0xFFFFFFFFu || (a & 7)) return 0;
    u32 c = u32(a) - 8;
    if (c >= heap->large.lo && c < heap->large.hi) {
        if ((c & 0xFFF) || W(c) != ptr_word(heap) || !(W(c + 4) & kLarge)) return 0;
        return c;
    }
    if (c < heap->first_chunk || c >= top()) return 0;
    if (cflags(c) & kLarge) return 0;
    u32 size = csize(c);
    if (size < kMinChunk || c + size > top() || !inuse(c) || cached(c)) return 0;
    return c;
}

// A chunk merged into the top gives pages back (trim) once the top has grown large.
void free_chunk(u32 c, bool trim) {
    u32 size = csize(c);
    u32 rel = cflags(c) & kReleased;
    u32 next = c + size;
    if (!(cflags(c) & kPrevInUse)) {
        u32 prev = c - W(c);
        unlink(prev);
        rel |= cflags(prev) & kReleased;
        size += csize(prev);
        c = prev;
    }
    if (next == top()) {
        if (rel) {
            if (heap->gap_lo >= heap->gap_hi) heap->gap_hi = next;
            heap->gap_lo = c;
        }
        size += csize(next);
        set_head(c, size, kPrevInUse);
        top() = c;
        if (trim && size >= kTrimThreshold) {
            u32 brk_before = heap->region.first_page;
            u32 brk = vmem_region_break(&heap->region, -s32(size - kTopPad));
            if (!is_error(brk) && brk < brk_before) {
                set_head(c, size - (brk_before - brk), kPrevInUse);
                break_lowered();
            }
        }
        return;
    }
    if (!inuse(next)) {
        unlink(next);
        rel |= cflags(next) & kReleased;
        size += csize(next);
    } else {
        W(next + 4) &= ~kPrevInUse;
    }
    set_head(c, size, kPrevInUse | rel);
    set_foot(c, size);
    file(c);
}

void release(void* p, bool java) {
    if (!p) return;
    if (!heap) return;
    lock_acquire(&heap->lock);
    u32 c = chunk_of(p);
    if (!c) {
        lock_release(&heap->lock);
        kprintf("efree(%p): not a live heap block\n", p);
        return;
    }
    count(c, java, false);
    if (cflags(c) & kLarge) {
        if (java)
            keep_or_unmap(c, csize(c));
        else
            unmap_large(c, csize(c));
    } else if (csize(c) <= kCacheMax &&
               heap->cache_count[(csize(c) - kMinChunk) / 8] < kCacheDepth) {
        u32 i = (csize(c) - kMinChunk) / 8;
        W(c + 8) = heap->cache[i];
        W(c + 12) = cache_key();
        heap->cache[i] = c;
        heap->cache_count[i]++;
    } else {
        // What the collector frees stays mapped until it asks for pages to be given back.
        free_chunk(c, !java);
    }
    lock_release(&heap->lock);
}

// A run of chunks in use that lie next to each other, freed as one chunk: its first chunk's
// head takes the run's size (the heads inside are left as they are, inside a free chunk now).
struct Run {
    u32 start = 0, end = 0;
    void flush() {
        if (!start) return;
        set_head(start, end - start, cflags(start) & kPrevInUse);
        free_chunk(start, false);
        start = 0;
    }
};

} // namespace

void efree_fromgc_blocks(void* const* blocks, u32 n) {
    if (!heap || !n) return;
    lock_acquire(&heap->lock);
    Run run;
    for (u32 i = 0; i < n; i++) {
        u32 c = chunk_of(blocks[i]);
        if (!c || (run.start && c >= run.start && c < run.end)) {
            kprintf("efree(%p): not a live heap block\n", blocks[i]);
            continue;
        }
        count(c, true, false);
        if (cflags(c) & kLarge) {
            keep_or_unmap(c, csize(c));
            continue;
        }
        u32 end = c + csize(c);
        if (run.start && c == run.end) {
            run.end = end;
        } else if (run.start && end == run.start) {
            run.start = c;
        } else {
            run.flush();
            run.start = c;
            run.end = end;
        }
    }
    run.flush();
    lock_release(&heap->lock);
}

void heap_run_gc(bool full) {
    // The collector tells the memory manager itself when it has run.
    if (heap_gc_hook) heap_gc_hook(full);
}

void heap_init() {
    if (heap) return;
    if (!vm_paging_on) panic(__FILE__, __LINE__, "heap_init: virtual memory is not on yet");
    static AddressSpace region;
    if (vm_region_init(&region, kRegionSize) || is_error(vmem_region_break(&region, 0x10000)))
        panic(__FILE__, __LINE__, "heap_init: no room for the heap region");
    heap = word_ptr<HeapRecord>(region.lo);
    memset(heap, 0, sizeof *heap);
    heap->region = region;
    heap->region.lock = 0;
    for (u32 i = 0; i < 128; i++)
        heap->bins[i][0] = heap->bins[i][1] = bin_at(i);
    heap->large.size = kLargeRange;
    heap->large.lo = 0;
    heap->large.hi = kLargeRange;
    if (vmrange_alloc(&heap->large))
        panic(__FILE__, __LINE__, "heap_init: no room for large blocks");
    vm_heap_region_set(&heap->region);
    u32 first = (ptr_word(heap) + sizeof(HeapRecord) + 7) & ~7u;
    heap->first_chunk = first;
    top() = first;
    set_head(first, heap->region.first_page - first, kPrevInUse);
}

void* emalloc(u32 n) {
    return allocate(n, KERNEL);
}
void* emalloc_nogc(u32 n) {
    return allocate(n, NOGC);
}
void* emalloc_fromgc(u32 n) {
    return allocate(n, FROMGC);
}

void* emallocz(u32 n) {
    void* p = emalloc(n);
    if (!is_error_ptr(p)) memset(p, 0, n);
    return p;
}

void* emallocz_nogc(u32 n) {
    void* p = emalloc_nogc(n);
    if (!is_error_ptr(p)) memset(p, 0, n);
    return p;
}

void efree(void* p) {
    release(p, false);
}
void efree_fromgc(void* p) {
    release(p, true);
}

u32 heap_block_size(const void* p) {
    if (!heap) return 0;
    lock_acquire(&heap->lock);
    u32 c = chunk_of(p);
    u32 r = !c ? 0 : (cflags(c) & kLarge) ? csize(c) - 8 : csize(c) - 4;
    lock_release(&heap->lock);
    return r;
}

void* erealloc(void* p, u32 n) {
    if (p && n == 0) {
        efree(p);
        return nullptr;
    }
    if (!p) return emalloc(n);
    if (n > kMaxRequest) return word_ptr(HEAP_E_REALLOC_TOO_LARGE);
    u32 s = chunk_size_for(n);
    lock_acquire(&heap->lock);
    u32 c = chunk_of(p);
    if (!c) {
        lock_release(&heap->lock);
        kprintf("erealloc(%p): not a live heap block\n", p);
        return word_ptr(VM_E_BAD_RANGE);
    }
    u32 old_usable;
    if (cflags(c) & kLarge) {
        u32 map = csize(c);
        u32 want = (s + 4099) & ~4095u;
        if (want <= map || vm_stats.free_pages >= 128 + (want - map) / PAGESIZE) {
            u32 got = want;
            u32 r = vmem_resize(c, &got, want, &heap->large);
            if (!is_error(r) && got >= want) {
                count(c, false, false);
                heap->large_bytes += got - map;
                vm_stats.large_bytes += got - map;
                W(c + 4) = got | kLarge;
                count(c, false, true);
                lock_release(&heap->lock);
                return p;
            }
        }
        if (map - 8 >= n) {
            lock_release(&heap->lock);
            return p;
        }
        old_usable = map - 8;
    } else {
        u32 size = csize(c);
        u32 next = c + size;
        if (size >= s) {
            if (size - s >= kMinChunk) {
                count(c, false, false);
                set_head(c, s, cflags(c) & kPrevInUse);
                u32 rest = c + s;
                set_head(rest, size - s, kPrevInUse);
                W(rest + (size - s) + 4) |= kPrevInUse;
                free_chunk(rest);
                count(c, false, true);
            }
            lock_release(&heap->lock);
            return p;
        }
        if (next == top() && csize(next) >= s - size + kMinChunk &&
            !commit_top(next, c + s + 8)) {
            count(c, false, false);
            u32 tsize = csize(next);
            set_head(c, s, cflags(c) & kPrevInUse);
            top() = c + s;
            set_head(c + s, tsize - (s - size), kPrevInUse);
            if (c + s > heap->top_peak) heap->top_peak = c + s;
            count(c, false, true);
            lock_release(&heap->lock);
            return p;
        }
        if (next != top() && !inuse(next) && !released(next) && size + csize(next) >= s) {
            count(c, false, false);
            unlink(next);
            u32 total = size + csize(next);
            set_head(c, total, cflags(c) & kPrevInUse);
            W(c + total + 4) |= kPrevInUse;
            if (total - s >= kMinChunk) {
                set_head(c, s, cflags(c) & kPrevInUse);
                set_head(c + s, total - s, kPrevInUse);
                free_chunk(c + s);
            }
            count(c, false, true);
            lock_release(&heap->lock);
            return p;
        }
        old_usable = size - 4;
    }
    lock_release(&heap->lock);
    void* q = emalloc(n);
    if (is_error_ptr(q)) return q;
    memcpy(q, p, old_usable < n ? old_usable : n);
    efree(p);
    return q;
}

void heap_release_pages() {
    if (!heap) return;
    lock_acquire(&heap->lock);
    cache_flush();
    give_back_kept(true, 0);
    u32 t = top();
    if (csize(t) > kReleaseKeep + kMinChunk) {
        u32 brk_before = heap->region.first_page;
        u32 brk = vmem_region_break(&heap->region, -s32(csize(t) - kReleaseKeep - kMinChunk));
        if (!is_error(brk) && brk < brk_before) {
            set_head(t, csize(t) - (brk_before - brk), kPrevInUse);
            break_lowered();
        }
    }
    for (u32 i = 126; i >= 100; i--) {
        u32 bin = bin_at(i);
        for (u32 c = fd(bin); c != bin; c = fd(c)) {
            if (csize(c) <= 4111 || released(c)) continue;
            // The chunk keeps its links (and size links) mapped.
            u32 first = (c + 24 + 0xFFF) & ~0xFFFu, end = (c + csize(c)) & ~0xFFFu;
            if (end <= first) continue;
            vmem_region_release(&heap->region, first, end - first);
            W(c + 4) |= kReleased;
        }
    }
    lock_release(&heap->lock);
}

void heap_release_idle_pages() {
    if (!heap) return;
    if (vm_stats.free_pages < kIdleFloorPages) {
        heap_release_pages();
        lock_acquire(&heap->lock);
    } else {
        lock_acquire(&heap->lock);
        cache_flush(false);
    }
    // This round's peak replaces the oldest one's.
    u32 round = heap->round++, t = top(), peak = t;
    heap->round_peaks[round % kIdleRounds] = heap->top_peak;
    heap->top_peak = t;
    for (u32 p : heap->round_peaks)
        if (p > peak) peak = p;
    give_back_kept(false, round);
    // The top: down to the highest top of the last rounds, and 64 KB above it.
    u32 keep_end = (peak + kReleaseKeep + kMinChunk + 0xFFFF) & ~0xFFFFu;
    u32 brk_before = heap->region.first_page;
    if (brk_before > keep_end) {
        u32 brk = vmem_region_break(&heap->region, -s32(brk_before - keep_end));
        if (!is_error(brk) && brk < brk_before) {
            set_head(t, csize(t) - (brk_before - brk), kPrevInUse);
            break_lowered();
        }
    }
    // Free chunks that none of the last rounds filed again.
    for (u32 i = 126; i >= 100; i--) {
        u32 bin = bin_at(i);
        for (u32 c = fd(bin); c != bin; c = fd(c)) {
            if (csize(c) < kStampMin || released(c)) continue;
            if (round - W(c + kStampAt) < kIdleRounds) continue;
            u32 first = (c + kStampAt + 4 + 0xFFF) & ~0xFFFu, end = (c + csize(c)) & ~0xFFFu;
            if (end <= first) continue;
            vmem_region_release(&heap->region, first, end - first);
            W(c + 4) |= kReleased;
        }
    }
    lock_release(&heap->lock);
}

void heap_dump() {
    if (!heap) return;
    stdio_printf("Enter malloc heap dump\n");
    u32 n = 0;
    lock_acquire(&heap->lock);
    cache_flush();
    for (u32 c = heap->first_chunk; c < top(); c += csize(c))
        n++;
    lock_release(&heap->lock);
    u32* buf = static_cast<u32*>(emalloc((n + 4096) * 4));
    if (is_error_ptr(buf)) return;
    lock_acquire(&heap->lock);
    u32 cap = n + 4096, got = 0;
    bool full = false;
    u32 bc = ptr_word(buf) - 8;
    for (u32 c = heap->first_chunk; c < top(); c += csize(c)) {
        if (got == cap) {
            full = true;
            break;
        }
        buf[got++] = c == bc ? (W(c + 4) & ~kPrevInUse) : W(c + 4);
    }
    u32 first = heap->first_chunk, tp = top(), bsz = W(bc + 4);
    lock_release(&heap->lock);
    stdio_printf("ADDR %ux %ux\n", first, tp);
    stdio_printf("BUF %ux %ux\n", bc, bsz);
    if (full) {
        stdio_printf("Incomplete dump\n");
    } else {
        for (u32 i = 0; i < got; i += 20) {
            stdio_printf("SZ");
            for (u32 j = i; j < got && j < i + 20; j++)
                stdio_printf(" %ux", buf[j]);
            stdio_printf("\n");
        }
    }
    efree(buf);
}
