// The suite heap: block sizes, the per-size cache, growth, severities, temporary buffers.
#include <cstring>
#include <vector>

#include "browser/framework/memory/heap_region.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "suite_fixture.h"

using namespace nqheap;

namespace {

uint32_t block_of(void* p) {
    return Block::of(p)->size();
}

using HeapTest = Suite;

TEST_F(HeapTest, BlockSizesAndTheirLimits) {
    void* z = NqMalloc(0);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(block_of(z), 16u); // 12 usable bytes
    EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 8, 0u);
    struct Case {
        int32_t request;
        uint32_t block;
    } cases[] = {{1, 16}, {12, 16}, {13, 24}, {20, 24}, {40, 48}, {252, 256}, {5000, 5008}};
    for (const Case& c : cases) {
        void* p = NqMalloc(c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(block_of(p), c.block) << c.request;
        memset(p, 0x5A, size_t(c.request));
        NqFree(p);
    }
    NqFree(z);
    EXPECT_EQ(new_asserts(), 0u);
}

// Free lists by size: 4-byte steps below 72, one list up to 127, then one per power of two
// from 128, the last from 16 KB on.
TEST_F(HeapTest, BlockSizesFindTheirFreeList) {
    const struct {
        uint32_t size;
        int bin;
    } cases[] = {{16, 0},     {19, 0},     {20, 1},     {71, 13},     {72, 14},
                 {127, 14},   {128, 15},   {255, 15},   {256, 16},    {511, 16},
                 {512, 17},   {8191, 20},  {8192, 21},  {16383, 21},  {16384, 22},
                 {32767, 22}, {32768, 23}, {1u << 20, 23}, {0xFFFFFFF0u, 23}};
    for (const auto& c : cases)
        EXPECT_EQ(Region::BinIndex(c.size), c.bin) << c.size;
}

TEST_F(HeapTest, FreedBlockOfASizeComesBackFromTheCache) {
    void* a = NqMalloc(40);
    void* keep = NqMalloc(40); // a neighbour, so that a does not merge into the top
    uint32_t hits = NqHeap::CacheHits();
    NqFree(a);
    void* b = NqMalloc(40);
    EXPECT_EQ(a, b);
    EXPECT_EQ(NqHeap::CacheHits(), hits + 1);
    // A second free of the same size pushes the first cached block back into its region.
    void* c = NqMalloc(40);
    void* spacer = NqMalloc(40);
    NqFree(b);
    NqFree(c); // b leaves the cache for the free list
    EXPECT_FALSE(Block::of(b)->allocated());
    EXPECT_TRUE(Block::of(c)->allocated()); // parked in the cache
    NqHeapStats s;
    NqHeapGetStats(&s);
    EXPECT_GE(s.freeListPayload, 44u);
    NqFree(keep);
    NqFree(spacer);
}

// The cache holds one block a size; the block it gives up goes back to the region that holds
// it, which need not be the region of the block that took its place.
TEST_F(HeapTest, ABlockPushedOutOfTheCacheGoesBackToItsOwnRegion) {
    suite_stop();
    NqHeapConfigure(1024, 64); // 8 regions, the first 64 KiB
    suite_start();
    void* fill = NqMallocEx(60000, 3);
    ASSERT_NE(fill, nullptr);
    void* first = NqMalloc(40);
    ASSERT_NE(first, nullptr);
    std::vector<void*> same;
    void* other = nullptr; // a block of the same size from a grown region
    for (int i = 0; i < 1000 && !other; i++) {
        void* p = NqMalloc(40);
        ASSERT_NE(p, nullptr);
        uintptr_t d = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(first);
        if (d > 65536 && -d > 65536)
            other = p;
        else
            same.push_back(p);
    }
    ASSERT_NE(other, nullptr);
    void* keep = NqMalloc(40); // so that other does not merge into its region's top
    NqFree(other);             // into the cache
    NqFree(first);             // other leaves the cache for its own region's free list
    EXPECT_FALSE(Block::of(other)->allocated());
    EXPECT_TRUE(Block::of(first)->allocated()); // parked in the cache
    EXPECT_TRUE(NqHeapCheck());
    for (void* p : same)
        NqFree(p);
    NqFree(keep);
    NqFree(fill);
    NqHeap::FlushCache();
    EXPECT_GT(NqHeap::ReleaseEmptyRegions(), 0u); // the grown region is whole again
    EXPECT_EQ(new_asserts(), 0u);
    suite_stop();
    NqHeapConfigure(128, 300); // back to one region of 300 KiB
    suite_start();
}

TEST_F(HeapTest, SplitRemaindersBelowABlockStayInside) {
    // A free block of 48 bytes between two used ones; a 32-byte block request would leave 16
    // (a block), a 40-byte one 8 (no block: the whole 48 is handed out).
    void* a = NqMalloc(40);
    void* hole = NqMalloc(44);
    void* b = NqMalloc(40);
    ASSERT_EQ(block_of(hole), 48u);
    NqFree(hole);
    NqHeap::FlushCache();
    void* p = NqMallocEx(36, 3); // 40-byte block
    EXPECT_EQ(p, hole);
    EXPECT_EQ(block_of(p), 48u);
    NqFree(p);
    NqHeap::FlushCache();
    void* q = NqMallocEx(28, 3); // 32-byte block: 16 left, split off
    EXPECT_EQ(q, hole);
    EXPECT_EQ(block_of(q), 32u);
    EXPECT_TRUE(NqHeapCheck());
    NqFree(q);
    NqFree(a);
    NqFree(b);
}

int32_t g_reclaim_calls;
int32_t count_reclaimer(int32_t, int32_t, void*) {
    g_reclaim_calls++;
    return 0;
}

TEST_F(HeapTest, NoRegionLeftRunsTheReclaimersThenTheSeverityDecides) {
    NqReclaimer* node = NqMemAddReclaimer(count_reclaimer, nullptr);
    ASSERT_NE(node, nullptr);
    g_reclaim_calls = 0;
    // The first region is 300 KiB and the allowance is used up by it.
    EXPECT_EQ(NqMallocEx(400000, 0), nullptr);
    EXPECT_EQ(g_reclaim_calls, 0); // severity 0 reclaims nothing
    EXPECT_EQ(NqMallocEx(400000, 3), nullptr);
    EXPECT_EQ(g_reclaim_calls, 3); // one pass of levels 1-3, then the reclaimers gave nothing
    EXPECT_EQ(thrown_by([] { NqMallocEx(400000, kNqMemSeverityFatal); }), kNqErrOutOfMemory);
    // Negative and huge sizes: null or the exception, never a block.
    EXPECT_EQ(NqMallocEx(-1, 3), nullptr);
    EXPECT_EQ(thrown_by([] { NqMallocEx(-5, kNqMemSeverityFatal); }), kNqErrOutOfMemory);
    EXPECT_EQ(NqMallocEx(0x7FFFFFFF, 2), nullptr);
    EXPECT_EQ(NqReallocSev(nullptr, -3, 3), nullptr);
    EXPECT_TRUE(NqMemRemoveReclaimerByCallback(count_reclaimer, nullptr));
    EXPECT_FALSE(NqMemRemoveReclaimerByCallback(count_reclaimer, nullptr));
}

TEST_F(HeapTest, ConfiguredAllowanceGrowsANewRegionOfUpToTwiceTheRequest) {
    suite_stop();
    NqHeapConfigure(1024, 64); // 8 regions, the first 64 KiB
    suite_start();
    uint32_t before = DevMemTotal;
    void* big = NqMallocEx(100000, 3);
    ASSERT_NE(big, nullptr);
    uint32_t grown = DevMemTotal - before;
    EXPECT_GE(grown, 100004u);
    EXPECT_LE(grown, 200000u + 64);
    memset(big, 1, 100000);
    NqFree(big);
    NqHeap::FlushCache();
    EXPECT_EQ(NqHeap::ReleaseEmptyRegions() >= grown, true);
    suite_stop();
    NqHeapConfigure(128, 300); // back to one region of 300 KiB
    suite_start();
}

TEST_F(HeapTest, ReallocKeepsThePayloadAcrossMoves) {
    uint8_t* p = static_cast<uint8_t*>(NqMalloc(20));
    for (int i = 0; i < 20; i++)
        p[i] = uint8_t(i);
    void* wall = NqMalloc(20);
    uint8_t* q = static_cast<uint8_t*>(NqRealloc(p, 2000)); // neighbour used: moves
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(q[i], i);
    uint8_t* r = static_cast<uint8_t*>(NqRealloc(q, 16)); // shrink in place
    EXPECT_EQ(r, q);
    EXPECT_EQ(NqRealloc(r, 0), nullptr); // size 0 frees
    NqFree(wall);
}

TEST_F(HeapTest, MisuseIsReportedAndChangesNothing) {
    void* p = NqMalloc(24);
    NqFree(p);
    NqFree(p); // the block sits in the cache: a second free is refused
    EXPECT_EQ(new_asserts(), 1u);
    int on_stack = 0;
    NqFree(&on_stack);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "'ptr' is not on my heap");
    NqFree(nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_TRUE(NqHeapCheck());
}

// The free of the delete operator: a heap block is freed (and comes back from the cache), a
// second free is refused as before, memory off the heap is left alone without a report.
TEST_F(HeapTest, FreeIfOwnedFreesOnlyHeapBlocks) {
    void* p = NqMalloc(24);
    EXPECT_TRUE(NqHeap::FreeIfOwned(p));
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_TRUE(NqHeap::FreeIfOwned(p));
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "block freed twice");
    EXPECT_EQ(NqMalloc(24), p);
    int on_stack = 0;
    EXPECT_FALSE(NqHeap::FreeIfOwned(&on_stack));
    EXPECT_EQ(on_stack, 0);
    EXPECT_EQ(new_asserts(), 0u);
    NqFree(p);
    EXPECT_TRUE(NqHeapCheck());
}

TEST_F(HeapTest, CheckFindsARuntBlock) {
    void* a = NqMalloc(40);
    void* b = NqMalloc(40);
    uint32_t saved = Block::of(b)->info;
    Block::of(b)->info = 8 | ALLOCATED; // corrupt
    EXPECT_FALSE(NqHeapCheck());
    EXPECT_STREQ(DevAssertLast().expression, "Heap Corruption! runt block");
    Block::of(b)->info = 0x00100000 | ALLOCATED; // runs past the region's end
    EXPECT_FALSE(NqHeapCheck());
    EXPECT_STREQ(DevAssertLast().expression, "Heap Corruption! block out of bounds");
    Block::of(b)->info = saved;
    EXPECT_TRUE(NqHeapCheck());
    new_asserts();
    NqFree(a);
    NqFree(b);
}

struct Counted : NqHeapObject {
    int value[4];
};

TEST_F(HeapTest, ObjectsMadeBeforeTheHeapGoBackToTheKernel) {
    suite_stop();
    Counted* early = new Counted;
    EXPECT_FALSE(NqHeap::Contains(early));
    suite_start();
    Counted* late = new Counted;
    EXPECT_TRUE(NqHeap::Contains(late));
    delete early; // to the kernel heap
    delete late;
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(HeapTest, TemporaryBuffersBySizeAndSeverity) {
    void* slots[4];
    for (void*& s : slots) {
        s = NqTempAlloc(100, 4);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(NqHeap::Contains(s)); // static slots
    }
    void* heap = NqTempAlloc(100, 4); // all slots busy
    EXPECT_TRUE(NqHeap::Contains(heap));
    void* handle = NqTempAlloc(5000, 4);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(NqHeap::Contains(handle));
    memset(handle, 7, 5000);
    EXPECT_EQ(thrown_by([] { NqTempAlloc(16 << 20, 4); }), kNqErrOutOfMemory);
    EXPECT_EQ(NqTempAlloc(16 << 20, 3), nullptr);
    for (void* s : slots)
        NqTempFree(s);
    NqTempFree(heap);
    NqTempFree(handle);
    NqTempFree(nullptr);
    void* again = NqTempAlloc(10, 3);
    EXPECT_EQ(again, slots[0]); // the first slot is free again
    NqTempFree(again);
    EXPECT_TRUE(NqMidIntegrityCheck());
}

int32_t g_order[8];
int g_orders;
int32_t ordered_a(int32_t, int32_t level, void*) {
    g_order[g_orders++] = 10 + level;
    return 0;
}
int32_t ordered_b(int32_t, int32_t level, void*) {
    g_order[g_orders++] = 20 + level;
    return level == 2 ? 100 : 0;
}

TEST_F(HeapTest, ReclaimWalksLevelsAndMovesTheHead) {
    NqMidTerminate(); // only this test's reclaimers in the ring
    NqReclaimer* a = NqMemAddReclaimer(ordered_a, nullptr);
    NqReclaimer* b = NqMemAddReclaimer(ordered_b, nullptr); // after the head: before a
    g_orders = 0;
    EXPECT_FALSE(NqMemReclaim(50, 0));
    EXPECT_TRUE(NqMemReclaim(50, 3));
    // Level 1: b, a; level 2: b reports enough.
    ASSERT_EQ(g_orders, 3);
    EXPECT_EQ(g_order[0], 21);
    EXPECT_EQ(g_order[1], 11);
    EXPECT_EQ(g_order[2], 22);
    g_orders = 0;
    EXPECT_TRUE(NqMemReclaim(50, 2)); // the head moved past b
    EXPECT_EQ(g_order[0], 11);
    NqMemRemoveReclaimer(a);
    NqMemRemoveReclaimer(b);
    NqMemRemoveReclaimer(nullptr);
    NqMidInit();
}

} // namespace
