// The kernel heap, zones and the memory manager on the simulated processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/port/mem/heap_batch.h"
#include "ruda/port/mem/mmgr.h"
#include "ruda/port/mem/zone.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

struct Rng {
    u64 s;
    u32 next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return u32(s >> 11);
    }
};

// Sizes from 0 to 200 KB, most of them small as in a running system.
u32 random_size(Rng& r) {
    u32 k = r.next() % 1000;
    if (k < 900) return r.next() % 512;
    if (k < 990) return r.next() % 16384;
    return r.next() % (200 * 1024 + 1);
}

struct Live {
    u8* p;
    u32 n;
    u32 tag;
};
constexpr u32 kSlots = 1024;
Live g_live[kSlots];

// Every block carries its tag in its first, middle and last words.
void stamp(const Live& b) {
    if (b.n < 4) {
        for (u32 i = 0; i < b.n; i++)
            b.p[i] = u8(b.tag + i);
        return;
    }
    for (u32 o = 0; o + 4 <= b.n; o += 256)
        *reinterpret_cast<u32*>(b.p + o) = b.tag ^ o;
    *reinterpret_cast<u32*>(b.p + ((b.n - 4) & ~3u)) = b.tag ^ ((b.n - 4) & ~3u);
}

bool intact(const Live& b, u32 n) {
    if (b.n < 4) {
        for (u32 i = 0; i < n; i++)
            if (b.p[i] != u8(b.tag + i)) return false;
        return true;
    }
    // Only the words within the first n bytes were kept (after a shrinking erealloc).
    for (u32 o = 0; o + 4 <= n && o + 4 <= b.n; o += 256)
        if (*reinterpret_cast<u32*>(b.p + o) != (b.tag ^ o)) return false;
    u32 last = (b.n - 4) & ~3u;
    return last + 4 > n || *reinterpret_cast<u32*>(b.p + last) == (b.tag ^ last);
}

// No two live blocks overlap: sorted by address, each ends before the next begins.
void check_no_overlap() {
    static Live sorted[kSlots];
    u32 n = 0;
    for (const Live& b : g_live)
        if (b.p) sorted[n++] = b;
    std::sort(sorted, sorted + n, [](const Live& x, const Live& y) { return x.p < y.p; });
    for (u32 i = 0; i + 1 < n; i++)
        if (sorted[i].p + heap_block_size(sorted[i].p) > sorted[i + 1].p)
            fail("blocks %p and %p overlap", (void*)sorted[i].p, (void*)sorted[i + 1].p);
}

u32 run_trace(u64 seed, u32 ops) {
    Rng r{seed};
    u32 tag = 1;
    for (u32 i = 0; i < ops; i++) {
        if (i % 4096 == 0) check_no_overlap();
        if (i % 20000 == 19999) heap_release_pages(); // as after a collection
        if (i % 20000 == 9999) heap_release_idle_pages();
        Live& b = g_live[r.next() % kSlots];
        u32 op = r.next() % 10;
        if (b.p && op < 4) {
            if (!intact(b, b.n))
                fail("block %p of %u bytes corrupted at op %u", (void*)b.p, b.n, i);
            efree(b.p);
            b.p = nullptr;
        } else if (b.p && op < 6) {
            if (!intact(b, b.n)) fail("block %p corrupted before erealloc at op %u", (void*)b.p, i);
            u32 n = random_size(r);
            void* q = erealloc(b.p, n);
            if (n == 0) {
                KCHECK(q == nullptr);
                b.p = nullptr;
                continue;
            }
            KCHECK(!is_error_ptr(q));
            Live moved{static_cast<u8*>(q), b.n, b.tag};
            if (!intact(moved, n < b.n ? n : b.n)) fail("erealloc lost contents at op %u", i);
            b = {static_cast<u8*>(q), n, tag++};
            stamp(b);
        } else if (!b.p) {
            u32 n = random_size(r);
            void* q = emalloc(n);
            KCHECK(!is_error_ptr(q));
            KCHECK(heap_block_size(q) >= n);
            b = {static_cast<u8*>(q), n, tag++};
            stamp(b);
        }
    }
    check_no_overlap();
    u32 live = 0;
    for (Live& b : g_live) {
        if (!b.p) continue;
        live++;
        if (!intact(b, b.n)) fail("block corrupted at the end");
        efree(b.p);
        b.p = nullptr;
    }
    return live;
}

TEST(Heap, AMillionRandomOperationsKeepBlocksIntactAndGiveThePagesBack) {
    RunOptions o;
    o.timeout_s = 280;
    RunResult r = run_kernel(
        [] {
            boot_memory();
            run_trace(7, 50000);
            heap_release_pages();
            u32 base_pages = vm_stats.free_pages, base_zone = vm_stats.zone_bytes;
            u32 live = run_trace(12345, 1000000);
            KCHECK(live > 100);
            KCHECK(vm_stats.kalloc_count == 0 && vm_stats.large_count == 0);
            heap_release_pages();
            u32 tables = (vm_stats.zone_bytes - base_zone) / 4096;
            out("free pages %u -> %u (tables %u)\n", base_pages, vm_stats.free_pages, tables);
            KCHECK(vm_stats.free_pages + tables + 16 >= base_pages);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("free pages"), std::string::npos) << r.output;
}

TEST(Heap, ChunkSizesLimitsLargeBlocksAndRealloc) {
    RunResult r = run_kernel([] {
        boot_memory();
        struct Case {
            u32 request, usable;
        };
        const Case sizes[] = {{0, 12}, {1, 12}, {12, 12}, {13, 20}, {20, 20}, {21, 28}, {500, 500}};
        for (const Case& c : sizes) {
            void* p = emalloc(c.request);
            if (heap_block_size(p) != c.usable)
                fail("emalloc(%u): %u usable bytes instead of %u", c.request, heap_block_size(p),
                     c.usable);
            efree(p);
        }
        KCHECK(ptr_word(emalloc(0x8000001)) == HEAP_E_TOO_LARGE);
        KCHECK(ptr_word(emalloc_nogc(0x8000001)) == HEAP_E_TOO_LARGE);
        KCHECK(ptr_word(emalloc_fromgc(0x8000001)) == HEAP_E_FROMGC_TOO_LARGE);
        // Java-heap blocks are counted apart from the kernel's.
        u32 kernel_blocks = vm_stats.kalloc_count;
        void* j = emalloc_fromgc(100);
        KCHECK(vm_stats.jalloc_count == 1 && vm_stats.jalloc_bytes == 104);
        KCHECK(vm_stats.kalloc_count == kernel_blocks);
        efree_fromgc(j);
        KCHECK(vm_stats.jalloc_count == 0 && vm_stats.jalloc_bytes == 0);
        void* small = emalloc(8);
        KCHECK(ptr_word(erealloc(small, 0x8000001)) == HEAP_E_REALLOC_TOO_LARGE);
        // 70,000 bytes come from the heap's region; 1.5 MB get their own mapping, gone again
        // after efree. A first block may need a second-level table of the range, which stays:
        // count from the second.
        void* mid = emalloc(70000);
        KCHECK(!is_error_ptr(mid) && vm_stats.large_count == 0 && heap_block_size(mid) >= 70000);
        memset(mid, 0x5A, 70000);
        efree(mid);
        efree(emalloc(1536 << 10));
        u32 phys = vm_stats.free_pages;
        void* big = emalloc(1536 << 10);
        KCHECK(!is_error_ptr(big) && vm_stats.large_count == 1 &&
               vm_stats.large_bytes == (1536u << 10) + 4096);
        memset(big, 0xAB, 1536 << 10);
        efree(big);
        KCHECK(vm_stats.large_count == 0 && vm_stats.free_pages == phys);
        // erealloc with 0 frees; with a null pointer allocates.
        u32 count = vm_stats.kalloc_count;
        KCHECK(erealloc(small, 0) == nullptr && vm_stats.kalloc_count == count - 1);
        void* fresh = erealloc(nullptr, 40);
        KCHECK(!is_error_ptr(fresh) && heap_block_size(fresh) >= 40);
        // Freeing null, error codes and non-blocks is harmless.
        efree(nullptr);
        efree(word_ptr(0x80114000u));
        efree(static_cast<u8*>(fresh) + 8);
        efree(fresh);
        efree(fresh); // a second free is refused
        KCHECK(vm_stats.kalloc_count == count - 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(r.output.find("emalloc(134217729)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("not a live heap block"), std::string::npos) << r.output;
}

// The top gives pages back only once it holds a megabyte, and keeps a quarter of one: a block
// freed into the top and taken again maps no pages anew.
TEST(Heap, FreeingIntoTheTopShrinksTheRegionWithHysteresis) {
    RunResult r = run_kernel([] {
        boot_memory();
        s32 start = vm_stats.heap_bytes;
        void* one = emalloc(400000);
        s32 grown = vm_stats.heap_bytes;
        KCHECK(grown > start + 390000);
        efree(one);
        KCHECK(vm_stats.heap_bytes == grown);
        void* again = emalloc(400000);
        KCHECK(again == one && vm_stats.heap_bytes == grown);
        efree(again);
        void* blocks[6];
        for (void*& b : blocks)
            b = emalloc(200000);
        KCHECK(vm_stats.heap_bytes > start + 1150000);
        for (int i = 5; i >= 0; i--)
            efree(blocks[i]);
        KCHECK(vm_stats.heap_bytes <= start + (256 << 10) + 65536);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Small blocks freed last are kept aside for their size and handed out again first, each
// once; a block freed twice is refused; giving pages back still leaves only what it keeps.
TEST(Heap, FreedSmallBlocksAreReusedOnceAndGiveWayToRelease) {
    RunResult r = run_kernel([] {
        boot_memory();
        s32 start = vm_stats.heap_bytes;
        constexpr u32 kBlocks = 3000;
        static void* blocks[kBlocks];
        for (void*& b : blocks) {
            b = emalloc(200);
            KCHECK(!is_error_ptr(b));
            memset(b, 0x3C, 200);
        }
        KCHECK(vm_stats.heap_bytes > start + 500000);
        // Freed twice: refused, and the block comes back only once.
        void* a = blocks[10];
        efree(a);
        efree(a);
        void* x = emalloc(200);
        void* y = emalloc(200);
        KCHECK(x == a && y != a);
        KCHECK(heap_block_size(x) == 204 && heap_block_size(y) == 204);
        efree(x);
        efree(y);
        blocks[10] = nullptr;
        // The highest blocks, freed first, are the ones kept aside: they stand between the
        // others and the top until pages are given back.
        u32 blocks_before = vm_stats.kalloc_count;
        for (u32 i = kBlocks; i-- > 0;)
            if (blocks[i]) efree(blocks[i]);
        KCHECK(vm_stats.kalloc_count == blocks_before - (kBlocks - 1));
        heap_release_pages();
        KCHECK(vm_stats.heap_bytes <= start + 65536 + 4096);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("not a live heap block"), std::string::npos) << r.output;
}

// A sorted bin with sizes repeated and freed out of order hands out the smallest chunk that
// fits, each chunk once.
TEST(Heap, SortedBinsGiveTheBestFitAcrossRepeatedSizes) {
    RunResult r = run_kernel([] {
        boot_memory();
        // Chunk sizes of one bin (1024 to 1087 bytes); a request of size - 4 takes a chunk of
        // exactly size. Fences keep the chunks apart when freed.
        const u32 sizes[] = {1048, 1024, 1080, 1032, 1048, 1064, 1032, 1080, 1048, 1024};
        constexpr u32 kN = sizeof sizes / sizeof sizes[0];
        u8* blocks[kN];
        void* fences[kN];
        void* lead = emalloc(16);
        for (u32 i = 0; i < kN; i++) {
            blocks[i] = static_cast<u8*>(emalloc(sizes[i] - 4));
            fences[i] = emalloc(16);
            KCHECK(heap_block_size(blocks[i]) == sizes[i] - 4);
        }
        for (u32 i : {3u, 0u, 9u, 5u, 7u, 1u, 6u, 2u, 8u, 4u})
            efree(blocks[i]);
        bool taken[kN] = {};
        // Each request with the chunk size it must get.
        const u32 wants[][2] = {{1030, 1032}, {1030, 1032}, {1024, 1024}, {1040, 1048},
                                {1072, 1080}, {1060, 1064}, {1020, 1024}, {1044, 1048},
                                {1044, 1048}, {1076, 1080}};
        for (const auto& w : wants) {
            u8* p = static_cast<u8*>(emalloc(w[0] - 4));
            u32 at = kN;
            for (u32 i = 0; i < kN; i++)
                if (blocks[i] == p && !taken[i]) at = i;
            if (at == kN || sizes[at] != w[1])
                fail("emalloc(%u) gave %p, not a free chunk of %u bytes", w[0] - 4, (void*)p, w[1]);
            taken[at] = true;
        }
        for (u32 i = 0; i < kN; i++) {
            efree(blocks[i]);
            efree(fences[i]);
        }
        efree(lead);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Heap, ZoneLimitAndGrowth) {
    RunResult r = run_kernel([] {
        boot_memory();
        Zone* z = zone_create(24, "test");
        KCHECK(!is_error_ptr(z) && z->element_size == 24 && z->grow_size == 4096);
        KCHECK(zone_set_max(z, 32) == ~0u);
        void* e[33];
        for (int i = 0; i < 32; i++) {
            e[i] = zone_alloc(z);
            KCHECK(!is_error_ptr(e[i]) && *static_cast<u32*>(e[i]) == 0);
        }
        KCHECK(ptr_word(zone_alloc(z)) == ZONE_E_NODES); // full
        KCHECK(zone_set_max(z, 10) == ZONE_E_NODES);
        zone_free(z, e[3]);
        e[32] = zone_alloc(z);
        KCHECK(e[32] == e[3]);
        void* list = nullptr;
        Zone* y = zone_create(100, "chain");
        KCHECK(zone_alloc_many(y, &list, 50) == 0);
        u32 n = 0;
        for (void* p = list; p; p = word_ptr(*static_cast<u32*>(p)))
            n++;
        KCHECK(n == 50 && y->free == y->total - 50);
        zone_free_list(y, &list);
        KCHECK(list == nullptr && y->free == y->total);
        KCHECK(zone_reserve(y, 200) == 0 && y->free >= 200);
        KCHECK(is_error_ptr(zone_alloc(nullptr)));
        zone_destroy(y);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A record freed twice would later be handed to two owners: the zone stops at the second free
// when it is the record just freed or when every record of the zone is already free.
TEST(Heap, ZoneRefusesARecordFreedTwice) {
    for (bool right_after : {true, false}) {
        RunResult r = run_kernel([right_after] {
            boot_memory();
            Zone* z = zone_create(16, "twice");
            void* a = zone_alloc(z);
            void* b = zone_alloc(z);
            if (right_after) {
                zone_free(z, a);
                zone_free(z, a);
            } else {
                zone_free(z, b);
                zone_free(z, a);
                KCHECK(z->free == z->total);
                zone_free(z, b);
            }
            return 0;
        });
        EXPECT_NE(r.exit_code, 0) << r.output;
        EXPECT_NE(r.output.find("zone twice: record freed twice"), std::string::npos) << r.output;
    }
}

u32 g_events[3];
void note_event(u32 code) {
    g_events[code]++;
}

TEST(Heap, MemoryManagerStatesEventsAndAdvice) {
    RunResult r = run_kernel([] {
        boot_memory();
        mmgr_request_hook = note_event;
        VmStats saved = vm_stats;
        // Estimates: heap size - used + (free pages - 64) * 4096. Drive them through the stats.
        auto set = [&](s32 free_bytes, u32 pages) {
            vm_stats = saved;
            vm_stats.free_pages = pages;
            vm_stats.heap_bytes = 0;
            vm_stats.large_bytes = 0;
            vm_stats.kalloc_bytes = 0;
            vm_stats.jalloc_bytes = 0;
            s64 have = pages > 64 ? s64(pages - 64) * 4096 : 0;
            vm_stats.heap_bytes = s32(free_bytes - have);
        };
        mmgr_reset();
        set(3 << 20, 400);
        KCHECK(mmgr_after_gc() == MEM_LOW && g_events[1] == 1);
        KCHECK(mmgr_after_gc() == MEM_LOW && g_events[1] == 1); // no second event
        set(1 << 20, 200);
        KCHECK(mmgr_after_gc() == MEM_CRITICAL && g_events[2] == 1);
        KCHECK(mmgr_after_gc() == MEM_CRITICAL && g_events[2] == 2); // every collection
        set(5 << 20, 400);
        KCHECK(mmgr_after_gc() == MEM_NORMAL);
        // A negative estimate is critical (it must not pass as a huge unsigned amount).
        set(-(1 << 20), 10);
        KCHECK(mmgr_free_memory() < 0 && mmgr_after_gc() == MEM_CRITICAL);
        set(5 << 20, 400);
        mmgr_after_gc();
        // Advice for 2 MB with 5 MB free only when a collection is worthwhile.
        KCHECK(mmgr_gc_advice(2 << 20) == 0);
        for (int i = 0; i < 11; i++)
            mmgr_note_exception();
        KCHECK(mmgr_gc_worthwhile() == 1);
        KCHECK(mmgr_gc_advice(2 << 20) != 0);
        mmgr_after_gc();
        for (int i = 0; i < 10; i++)
            mmgr_note_exception();
        KCHECK(mmgr_gc_worthwhile() == 0);
        // Process start: refused at exactly 1 MB.
        set(1 << 20, 300);
        KCHECK(mmgr_free_memory() == (1 << 20) && mmgr_can_start_jproc() == 0);
        set(5 << 20, 400);
        KCHECK(mmgr_can_start_jproc() == 1);
        vm_stats = saved;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(
        r.output.find(
            "MemoryManager: Some non-permanent background applications will be asked to exit\r\n"),
        std::string::npos)
        << r.output;
    EXPECT_NE(
        r.output.find("mmgr_can_start_jproc() : system resources depleted - operation failing"),
        std::string::npos)
        << r.output;
}

TEST(Heap, PagesGivenBackInsideFreeChunksAreMappedAgainOnUse) {
    RunResult r = run_kernel([] {
        boot_memory();
        auto* a = static_cast<u8*>(emalloc(60000));
        void* fence = emalloc(100); // keeps a's chunk out of the top when freed
        memset(a, 0x5A, 60000);
        efree(a);
        s32 before = vm_stats.heap_bytes;
        heap_release_pages();
        KCHECK(vm_stats.heap_bytes <= before - 13 * 4096);
        auto* b = static_cast<u8*>(emalloc(60000));
        KCHECK(b == a); // the released chunk, taken with permission to map
        memset(b, 0xC3, 60000);
        for (u32 i = 0; i < 60000; i += 4096)
            KCHECK(b[i] == 0xC3);
        KCHECK(vm_stats.heap_bytes >= before - 4096);
        efree(b);
        efree(fence);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
// Every free physical page taken (and given back by give_back_pages): the fault handler can map
// nothing any more.
u32 g_eaten[1u << 15];
u32 g_eaten_count;
void eat_pages() {
    g_eaten_count = 0;
    while (g_eaten_count < (1u << 15)) {
        u32 pa = pagemap_alloc_page(0x10F);
        if (is_error(pa)) break;
        g_eaten[g_eaten_count++] = pa;
    }
}
void give_back_pages() {
    while (g_eaten_count)
        pagemap_release_page(g_eaten[--g_eaten_count]);
}

// Pages given back inside a free chunk stay given back in what is left of it when a request takes
// its front, and in the top when the chunk joins it. With no page left a request that would land
// on them fails (the heap maps them before use, it never leaves that to a fault that cannot be
// served); once pages are free again the same request is served and its bytes hold. Lowering the
// break over pages given back earlier does not count them off twice.
TEST(Heap, PagesGivenBackAreMappedBeforeUseOrTheRequestFails) {
    for (bool into_top : {false, true}) {
        SCOPED_TRACE(into_top ? "the chunk joined the top" : "the rest of a split chunk");
        RunResult r = run_kernel([into_top] {
            boot_memory();
            u32 n = into_top ? 300000 : 60000;
            auto* a = static_cast<u8*>(emalloc(n));
            void* fence = emalloc(100);
            memset(a, 0x5A, n);
            efree(a);
            heap_release_pages();
            u32 want = 40000;
            if (into_top) {
                s32 before = vm_stats.heap_bytes;
                efree(fence); // a's chunk, its pages given back, joins the top
                heap_release_pages();
                KCHECK(before - vm_stats.heap_bytes <= 20 * 4096);
                want = 50000;
            } else {
                auto* b = static_cast<u8*>(emalloc(5000)); // the front of a's chunk
                KCHECK(b == a);
                memset(b, 1, 5000);
            }
            eat_pages();
            KCHECK(g_eaten_count > 0 && vm_stats.free_pages == 0);
            void* c = emalloc_nogc(want);
            if (!is_error_ptr(c)) memset(c, 2, want);
            KCHECK(is_error_ptr(c));
            give_back_pages();
            auto* d = static_cast<u8*>(emalloc_nogc(want));
            KCHECK(!is_error_ptr(d));
            memset(d, 3, want);
            for (u32 i = 0; i < want; i += 512)
                KCHECK(d[i] == 3);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// The collector's batches: blocks next to each other, listed in either order, go back as one
// chunk that a request of their joint size takes whole; a block left out keeps its bytes; a
// pointer that is no live block (one inside a block, one listed twice) is reported and skipped.
TEST(Heap, BlocksFreedInABatchJoinAndLeaveTheRestAlone) {
    RunResult r = run_kernel([] {
        boot_memory();
        heap_release_pages();
        constexpr u32 kBlocks = 40, kChunk = 48, kKept = 20;
        auto* before = static_cast<u8*>(emalloc(100)); // fences: in use on both sides
        memset(before, 0x11, 100);
        static u8* blocks[kBlocks];
        for (u32 i = 0; i < kBlocks; i++) {
            blocks[i] = static_cast<u8*>(emalloc_fromgc(kChunk - 8));
            KCHECK(!is_error_ptr(blocks[i]) && blocks[i] == blocks[0] + i * kChunk);
            memset(blocks[i], int(0x40 + i), kChunk - 8);
        }
        auto* after = static_cast<u8*>(emalloc(100));
        memset(after, 0x22, 100);
        u32 count = vm_stats.jalloc_count, bytes = vm_stats.jalloc_bytes;
        static void* list[kBlocks + 2];
        u32 n = 0;
        for (u32 i = 0; i < kKept; i++) {
            list[n++] = blocks[i];
            if (i == 7) list[n++] = blocks[5];    // listed twice
            if (i == 12) list[n++] = blocks[3] + 8; // inside a block
        }
        for (u32 i = kBlocks - 1; i > kKept; i--)
            list[n++] = blocks[i];
        efree_fromgc_blocks(list, n);
        KCHECK(vm_stats.jalloc_count == count - (kBlocks - 1));
        KCHECK(vm_stats.jalloc_bytes == bytes - (kBlocks - 1) * kChunk);
        for (u32 i = 0; i < kChunk - 8; i++)
            KCHECK(blocks[kKept][i] == 0x40 + kKept);
        for (u32 i = 0; i < 100; i++)
            KCHECK(before[i] == 0x11 && after[i] == 0x22);
        // Each run is one free chunk now, of exactly its blocks' size.
        void* low = emalloc_fromgc(kKept * kChunk - 12);
        void* high = emalloc_fromgc((kBlocks - kKept - 1) * kChunk - 12);
        KCHECK(low == blocks[0] && high == blocks[kKept + 1]);
        efree_fromgc(low);
        efree_fromgc(high);
        efree_fromgc(blocks[kKept]);
        efree(before);
        efree(after);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    // The two pointers that are no live block, and nothing else.
    size_t reports = 0;
    for (size_t at = r.output.find("not a live heap block"); at != std::string::npos;
         at = r.output.find("not a live heap block", at + 1))
        reports++;
    EXPECT_EQ(reports, 2u) << r.output;
}

// The collector's pattern at random: blocks of the collector between kernel blocks, then a sweep
// that frees a random part of the collector's in batches listed in slot order, in address order
// or in reverse; every other block keeps its bytes and none overlaps another.
TEST(Heap, RandomBatchFreesKeepTheOtherBlocksIntact) {
    RunOptions o;
    o.timeout_s = 280;
    RunResult r = run_kernel(
        [] {
            boot_memory();
            Rng rng{4242};
            u32 tag = 1, count = vm_stats.jalloc_count, bytes = vm_stats.jalloc_bytes;
            static bool java[kSlots];
            static void* batch[kSlots];
            for (u32 round = 0; round < 300; round++) {
                for (u32 i = 0; i < kSlots; i++) {
                    Live& b = g_live[i];
                    if (b.p || rng.next() % 2) continue;
                    u32 k = rng.next() % 400;
                    u32 n = k == 0 ? (1u << 20) + rng.next() % 65536 // a mapping of its own
                            : k < 40 ? random_size(rng)
                                     : 4 + rng.next() % 120;
                    java[i] = rng.next() % 8 != 0;
                    void* q = java[i] ? emalloc_fromgc(n) : emalloc(n);
                    KCHECK(!is_error_ptr(q));
                    b = {static_cast<u8*>(q), n, tag++};
                    stamp(b);
                }
                u32 n = 0;
                for (u32 i = 0; i < kSlots; i++) {
                    Live& b = g_live[i];
                    if (!b.p || !java[i] || rng.next() % 3 == 0) continue;
                    if (!intact(b, b.n)) fail("block %p corrupted in round %u", (void*)b.p, round);
                    batch[n++] = b.p;
                    b.p = nullptr;
                }
                u32 order = rng.next() % 3;
                if (order == 1) std::sort(batch, batch + n);
                if (order == 2) std::sort(batch, batch + n, [](void* x, void* y) { return x > y; });
                for (u32 at = 0; at < n; at += 256)
                    efree_fromgc_blocks(batch + at, n - at < 256 ? n - at : 256);
                for (const Live& b : g_live)
                    if (b.p && !intact(b, b.n))
                        fail("block %p corrupted by the batch of round %u", (void*)b.p, round);
                check_no_overlap();
                if (round % 40 == 39) heap_release_idle_pages();
            }
            for (u32 i = 0; i < kSlots; i++) {
                Live& b = g_live[i];
                if (!b.p) continue;
                if (java[i])
                    efree_fromgc(b.p);
                else
                    efree(b.p);
                b.p = nullptr;
            }
            KCHECK(vm_stats.jalloc_count == count && vm_stats.jalloc_bytes == bytes);
            KCHECK(vm_stats.large_count == 0);
            out("batches done\n");
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("batches done"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not a live heap block"), std::string::npos) << r.output;
}

// After each collection the heap keeps mapped what it needed within the last four: the
// highest top of those rounds and the free chunks filed again in them. What stays unused for
// four rounds goes back, and with physical memory short everything goes back at once.
TEST(Heap, IdleReleaseKeepsWhatTheLastFourRoundsUsed) {
    RunResult r = run_kernel([] {
        boot_memory();
        heap_release_pages();
        s32 base = vm_stats.heap_bytes;
        // The collector's blocks: freed into the top without trimming it.
        constexpr u32 kBlocks = 32, kBlock = 64000; // too large for the hole below
        static void* blocks[kBlocks];
        auto fill_and_free = [] {
            for (void*& b : blocks) {
                b = emalloc_fromgc(kBlock);
                KCHECK(!is_error_ptr(b));
                memset(b, 0x6B, kBlock);
            }
            for (void*& b : blocks)
                efree_fromgc(b);
        };
        // A free chunk in a sorted bin, fenced off the top.
        auto* hole = static_cast<u8*>(emalloc_fromgc(60000));
        void* fence = emalloc(100);
        memset(hole, 0x5A, 60000);
        efree_fromgc(hole);
        fill_and_free();
        s32 peak = vm_stats.heap_bytes;
        KCHECK(peak >= base + s32(kBlocks * kBlock));
        heap_release_idle_pages();
        KCHECK(vm_stats.heap_bytes == peak);
        // The same work again maps nothing new.
        u32 free_pages = vm_stats.free_pages;
        fill_and_free();
        KCHECK(vm_stats.free_pages == free_pages && vm_stats.heap_bytes == peak);
        // Three more rounds keep it all. The next gives back the pages inside the hole, last
        // filed four rounds ago; the one after it the top, last used four rounds before.
        for (u32 round = 1; round <= 3; round++) {
            heap_release_idle_pages();
            KCHECK(vm_stats.heap_bytes == peak);
        }
        heap_release_idle_pages();
        KCHECK(vm_stats.heap_bytes <= peak - 13 * 4096 && vm_stats.heap_bytes >= peak - 15 * 4096);
        heap_release_idle_pages();
        out("heap %d -> %d -> %d\n", base, peak, vm_stats.heap_bytes);
        KCHECK(vm_stats.heap_bytes <= base + 65536 + 4096 - 13 * 4096);
        // The hole's pages are mapped again when it is used.
        auto* again = static_cast<u8*>(emalloc_fromgc(60000));
        KCHECK(again == hole);
        memset(again, 0xC3, 60000);
        for (u32 i = 0; i < 60000; i += 4096)
            KCHECK(again[i] == 0xC3);
        efree_fromgc(again);
        // Short of physical pages: all of it at once.
        fill_and_free();
        peak = vm_stats.heap_bytes;
        u32 saved = vm_stats.free_pages;
        vm_stats.free_pages = 100;
        heap_release_idle_pages();
        vm_stats.free_pages = saved + (vm_stats.free_pages - 100);
        KCHECK(vm_stats.heap_bytes <= base + 65536 + 4096);
        efree(fence);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Large blocks the collector frees stay mapped for the next large request: it maps no page.
// They go back after four rounds without use, all at once when pages run short or an expansion
// is refused, and at once when they would hold more than the free pages or the bounds allow.
TEST(Heap, LargeBlocksTheCollectorFreesServeTheNextLargeRequest) {
    RunResult r = run_kernel([] {
        boot_memory();
        constexpr u32 kBig = 1536 << 10, kMapPages = (kBig + 4096) / 4096;
        efree(emalloc(kBig)); // the range's second-level tables stay
        u32 base = vm_stats.free_pages;
        out("free pages %u\n", base);
        auto* a = static_cast<u8*>(emalloc_fromgc(kBig));
        memset(a, 0x5A, kBig);
        efree_fromgc(a);
        KCHECK(vm_stats.free_pages == base - kMapPages && vm_stats.large_count == 1 &&
               vm_stats.large_bytes == kMapPages * 4096 && vm_stats.jalloc_count == 0);
        // A kept block is no live block.
        KCHECK(heap_block_size(a) == 0);
        efree_fromgc(a);
        KCHECK(vm_stats.large_count == 1);
        // Taken by a request of either kind, smaller within 64 KB: no page mapped.
        auto* b = static_cast<u8*>(emalloc(kBig - 60000));
        KCHECK(b == a && vm_stats.free_pages == base - kMapPages);
        KCHECK(heap_block_size(b) == kMapPages * 4096 - 8);
        memset(b, 0xC3, kBig - 60000);
        for (u32 i = 0; i < kBig - 60000; i += 4096)
            KCHECK(b[i] == 0xC3);
        // The kernel's own frees unmap at once.
        efree(b);
        KCHECK(vm_stats.free_pages == base && vm_stats.large_count == 0 &&
               vm_stats.large_bytes == 0);
        // A much smaller request gives back the tail beyond its own mapping.
        efree_fromgc(emalloc_fromgc(2 * kBig));
        auto* c = static_cast<u8*>(emalloc_fromgc(kBig));
        KCHECK(vm_stats.free_pages == base - kMapPages && vm_stats.large_bytes == kMapPages * 4096);
        memset(c, 0x11, kBig);
        efree_fromgc(c);
        // Four rounds keep it, the fifth gives it back; a block taken again starts anew.
        for (u32 round = 1; round <= 4; round++) {
            if (round == 2) efree_fromgc(emalloc_fromgc(kBig));
            heap_release_idle_pages();
            KCHECK(vm_stats.large_count == 1);
        }
        heap_release_idle_pages();
        KCHECK(vm_stats.large_count == 1);
        heap_release_idle_pages();
        KCHECK(vm_stats.large_count == 0 && vm_stats.large_bytes == 0);
        // Bounds: eight blocks at most, and never more bytes than the free pages.
        static void* many[9];
        for (void*& m : many)
            m = emalloc_fromgc(1 << 20);
        for (void* m : many) {
            KCHECK(!is_error_ptr(m));
            efree_fromgc(m);
        }
        KCHECK(vm_stats.large_count == 8);
        heap_release_pages(); // gives back every kept block
        KCHECK(vm_stats.large_count == 0);
        u32 saved = vm_stats.free_pages, fake = 384 + kMapPages - 1;
        vm_stats.free_pages = fake;
        efree_fromgc(emalloc_fromgc(kBig));
        vm_stats.free_pages = saved + (vm_stats.free_pages - fake);
        KCHECK(vm_stats.large_count == 0);
        // Short of pages after a collection: all of them go back.
        efree_fromgc(emalloc_fromgc(kBig));
        saved = vm_stats.free_pages;
        vm_stats.free_pages = 100;
        heap_release_idle_pages();
        vm_stats.free_pages = saved + (vm_stats.free_pages - 100);
        KCHECK(vm_stats.large_count == 0);
        // A refused expansion: a kept block that fits still serves, one that does not goes back.
        efree_fromgc(emalloc_fromgc(kBig));
        group_current()->page_reserve = 1u << 30;
        void* e = emalloc_nogc(kBig);
        KCHECK(!is_error_ptr(e) && vm_stats.large_count == 1);
        efree_fromgc(e);
        KCHECK(ptr_word(emalloc_nogc(2 * kBig)) == VM_E_NO_PHYS);
        KCHECK(vm_stats.large_count == 0 && vm_stats.large_bytes == 0);
        group_current()->page_reserve = 0;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("not a live heap block"), std::string::npos) << r.output;
}

u32 g_collections;
void counting_collector(bool full) {
    g_collections += full ? 100 : 1;
}

TEST(Heap, PressureRunsTheCollectorAndTheManagerCanRefuse) {
    RunResult r = run_kernel([] {
        boot_memory();
        heap_gc_hook = counting_collector;
        void* keep = emalloc(1000);
        // The group may take no more pages and a collection is worthwhile.
        group_current()->page_reserve = 1u << 30;
        mmgr_note_pressure();
        // The advised partial collection, then a full one before the request fails.
        void* big = emalloc(200000);
        KCHECK(ptr_word(big) == VM_E_NO_PHYS && g_collections == 1 + 100);
        mmgr_note_pressure();
        u32 min = 4096;
        KCHECK(vm_allocmaxphys(&min, 4096) == VM_E_NO_PHYS && g_collections == 101 + 1 + 100);
        // Small requests are still served from memory the heap holds.
        void* small = emalloc(100);
        KCHECK(!is_error_ptr(small));
        group_current()->page_reserve = 0;
        KCHECK(!is_error_ptr(emalloc_nogc(200000)));
        efree(keep);
        heap_dump();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    for (const char* text :
         {"chunk_alloc_trygc(200008) - memory manager denied",
          "emalloc(200000) - failed after trygc", "vm_allocmaxphys(1,1) forcing gc(0)",
          "vm_allocmaxphys(1,1) really forcing gc(1)", "vm_allocmaxphys(1,1) failing (not fullgc)",
          "Enter malloc heap dump", "ADDR ", "BUF ", "SZ "})
        EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
}

} // namespace
