// Movable memory handles: sizes, purging, resizing in place and by moving, compaction,
// counts at their limits and misuse.
#include <algorithm>
#include <cstring>

#include "browser/framework/memory/mid_internal.h"
#include "suite_fixture.h"

using namespace nqmid;

namespace {

using MidTest = Suite;

void fill(NqMID* m, uint8_t seed) {
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(m));
    for (int32_t i = 0; i < NqMidGetSize(m); i++)
        p[i] = uint8_t(seed + i);
    NqMidUnlock(m);
}

bool holds(NqMID* m, uint8_t seed) {
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(m));
    bool ok = p != nullptr;
    for (int32_t i = 0; ok && i < NqMidGetSize(m); i++)
        ok = p[i] == uint8_t(seed + i);
    NqMidUnlock(m);
    return ok;
}

uint32_t block_size_of(NqMID* m) {
    return MID_BLOCK::of(m)->size;
}

TEST_F(MidTest, NewHandlesAndEmptyOnes) {
    NqMID* z = NqMidNew(0);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(NqMidGetSize(z), 0);
    EXPECT_EQ(block_size_of(z), 8u);
    EXPECT_EQ(uint32_t(z->info), 0x24000100u);
    EXPECT_NE(NqMidLock(z), nullptr);
    NqMidUnlock(z);
    NqMID* m = NqMidNew(13);
    EXPECT_EQ(block_size_of(m), 24u); // (13 + 15) rounded down to 8
    EXPECT_EQ(NqMidGetRefs(m), 1);
    EXPECT_EQ(NqMidRef(m), 2);
    EXPECT_EQ(NqMidUnref(m), 1);
    EXPECT_EQ(NqMidUnref(m), 0); // deleted
    EXPECT_FALSE(NqMidIsValid(m));
    EXPECT_EQ(NqMidGetSize(nullptr), 0);
    EXPECT_EQ(NqMidRef(nullptr), 0);
    EXPECT_EQ(NqMidLock(nullptr), nullptr);
    NqMidDelete(z);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MidTest, PurgedHandleKeepsItsSizeAndGetsAFreshBlock) {
    NqMID* m = NqMidNew(100);
    fill(m, 1);
    EXPECT_EQ(NqMidSetPurgeLevel(m, 1), 0);
    EXPECT_EQ(NqMidGetPurgable(m), 1);
    NqMID* locked = NqMidNew(100);
    NqMidSetPurgeLevel(locked, 1);
    NqMidLock(locked); // locked handles are never purged
    Lock();
    uint32_t purged = gCurrent->Purge(1000, 1);
    Unlock();
    EXPECT_EQ(purged, 112u); // m alone
    EXPECT_EQ(NqMidGetSize(m), 100);
    EXPECT_EQ(NqMidLock(m), nullptr);
    NqMidUnlock(m);
    EXPECT_TRUE(NqMidResizeEx(m, 100, 3));
    EXPECT_NE(NqMidGetPtr(m), nullptr);
    EXPECT_TRUE(NqMidIntegrityCheck());
    NqMidUnlock(locked);
    NqMidDelete(locked);
    NqMidDelete(m);
    EXPECT_EQ(NqMidSetPurgeLevel(nullptr, 2), 0);
    new_asserts();
    NqMID* k = NqMidNew(4);
    EXPECT_EQ(NqMidSetPurgeLevel(k, 4), 0); // refused, reported
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "invalid severity level");
    NqMidDelete(k);
}

TEST_F(MidTest, ShrinkingChangesOnlyTheSizeUntilCompaction) {
    NqMID* m = NqMidNew(200);
    fill(m, 3);
    NqMID* after = NqMidNew(16);
    EXPECT_TRUE(NqMidResize(m, 40));
    EXPECT_EQ(NqMidGetSize(m), 40);
    EXPECT_EQ(block_size_of(m), 208u);
    NqMidCompactAll();
    EXPECT_EQ(block_size_of(m), 48u);
    EXPECT_TRUE(holds(m, 3));
    EXPECT_TRUE(NqMidIntegrityCheck());
    NqMidDelete(m);
    NqMidDelete(after);
}

// A read copies what the handle holds, clipped to its size, also after its block moved; it
// leaves the handle unlocked, and answers 0 without copying for what it cannot read.
TEST_F(MidTest, ReadsCopyTheDataWhereverTheBlockIs) {
    NqMID* gap = NqMidNew(64);
    NqMID* m = NqMidNew(40);
    fill(m, 7);
    void* before = NqMidGetPtr(m);
    NqMidDelete(gap);
    NqMidCompactAll();
    ASSERT_NE(NqMidGetPtr(m), before) << "the block moved down into the gap";
    struct Case {
        int32_t offset, size, copied;
    } cases[] = {{0, 40, 40}, {10, 8, 8}, {32, 20, 8}, {39, 1, 1},
                 {40, 4, 0},  {-1, 4, 0}, {0, 0, 0},   {0, -3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.size);
        uint8_t out[64];
        memset(out, 0xEE, sizeof out);
        EXPECT_EQ(NqMidRead(m, c.offset, c.size, out), c.copied);
        for (int32_t i = 0; i < c.copied; i++)
            EXPECT_EQ(out[i], uint8_t(7 + c.offset + i)) << i;
        EXPECT_EQ(out[c.copied], 0xEE) << "nothing past the copied bytes";
        EXPECT_EQ(NqMidGetLocks(m), 0);
    }
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_EQ(NqMidRead(nullptr, 0, 4, out), 0);
    NqMidSetPurgeLevel(m, 1);
    Lock();
    gCurrent->Purge(1000, 1);
    Unlock();
    EXPECT_EQ(NqMidRead(m, 0, 4, out), 0) << "a purged handle has no block";
    EXPECT_EQ(out[0], 1);
    EXPECT_TRUE(NqMidIntegrityCheck());
    NqMidDelete(m);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(MidTest, GrowingALockedHandleInPlaceOrByMoving) {
    NqMID* a = NqMidNew(32);
    NqMID* gap = NqMidNew(64);
    NqMID* wall = NqMidNew(16);
    fill(a, 9);
    NqMidDelete(gap); // a free block right behind a
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(a));
    uint8_t* q = static_cast<uint8_t*>(NqMidResizeLocked(a, 80));
    EXPECT_EQ(p, q); // the free neighbour was absorbed
    EXPECT_EQ(NqMidGetSize(a), 80);
    // Now the neighbour is a locked handle: the data must move.
    NqMidLock(wall);
    uint8_t* r = static_cast<uint8_t*>(NqMidResizeLocked(a, 400));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, q);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(r[i], uint8_t(9 + i));
    NqMidUnlock(wall);
    NqMidUnlock(a);
    EXPECT_TRUE(NqMidIntegrityCheck());
    // The unlocked resize path: the handle may move, contents follow.
    EXPECT_TRUE(NqMidResize(a, 3000));
    EXPECT_EQ(static_cast<uint8_t*>(NqMidGetPtr(a))[31], uint8_t(9 + 31));
    EXPECT_EQ(NqMidResizeLocked(a, 10), nullptr); // not locked: refused
    EXPECT_STREQ(DevAssertLast().expression, "Attempt to reallocate unlocked MID");
    NqMidDelete(a);
    NqMidDelete(wall);
}

TEST_F(MidTest, CountsAtTheirLimitsAndMisuse) {
    NqMID* m = NqMidNew(8);
    new_asserts();
    for (int i = 0; i < 255; i++)
        ASSERT_NE(NqMidLock(m), nullptr);
    EXPECT_EQ(NqMidGetLocks(m), 255);
    EXPECT_EQ(NqMidLock(m), nullptr); // a 256th lock is refused
    EXPECT_EQ(NqMidGetLocks(m), 255);
    EXPECT_EQ(NqMidGetRefs(m), 1); // nothing carried into the references
    EXPECT_EQ(new_asserts(), 1u);
    for (int i = 0; i < 255; i++)
        NqMidUnlock(m);
    NqMidUnlock(m); // unlock of an unlocked handle
    EXPECT_EQ(NqMidGetLocks(m), 0);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "GetLocks( mid ) != 0");
    for (int i = 1; i < kNqMidMaxRefs; i++)
        NqMidRef(m);
    EXPECT_EQ(NqMidGetRefs(m), 4095);
    EXPECT_EQ(NqMidRef(m), 4095); // saturates
    EXPECT_EQ(NqMidGetRefs(m), 4095);
    EXPECT_EQ(uint32_t(m->info) & PIN_MASK, 0u);
    EXPECT_TRUE(NqMidIsValid(m));
    EXPECT_EQ(new_asserts(), 1u);
    NqMidDelete(m);
    // A dead record: every operation reports and does nothing.
    EXPECT_EQ(NqMidLock(m), nullptr);
    EXPECT_EQ(NqMidUnref(m), 0);
    NqMidDelete(m);
    EXPECT_EQ(new_asserts(), 3u);
    // Negative and huge sizes: null below the fatal severity, the exception at it.
    EXPECT_EQ(NqMidAlloc(-1, 3), nullptr);
    EXPECT_EQ(NqMidAlloc(0x7FFFFFF0, 2), nullptr);
    EXPECT_EQ(NqMidAlloc(0x7FFFFFF0, 3), nullptr); // borrowing from the heap cannot overflow
    uint32_t tiny = 4;
    EXPECT_EQ(NqMidCreateDetachedRegion(&tiny), nullptr);
    EXPECT_EQ(thrown_by([] { NqMidAlloc(-1, 4); }), kNqErrOutOfMemory);
    EXPECT_EQ(thrown_by([] { NqMidNew(64 << 20); }), kNqErrOutOfMemory);
    NqMID* s = NqMidNew(8);
    EXPECT_FALSE(NqMidResizeEx(s, -4, 3));
    EXPECT_EQ(thrown_by([&] { NqMidResizeEx(s, 64 << 20, 4); }), kNqErrOutOfMemory);
    EXPECT_EQ(NqMidGetSize(s), 8);
    NqMidDelete(s);
}

TEST_F(MidTest, ReclaimerIdlesAfterAFailedAllocation) {
    NqMID* big = NqMidAlloc(8 << 20, 3);
    EXPECT_EQ(big, nullptr);
    EXPECT_EQ(gMidAllocFailed, 1);
    EXPECT_EQ(NqMidReclaimer(1000, 1, nullptr), 0);
    NqMID* small = NqMidNew(10);
    EXPECT_EQ(gMidAllocFailed, 0);
    NqMidDelete(small);
}

TEST_F(MidTest, LegacyPinsListAHandleOnceAndBlockMoves) {
    NqMID* m = NqMidNew(64);
    fill(m, 4);
    void* p = NqMidLegacyGetData(m);
    EXPECT_EQ(NqMidLegacyGetData(m), p);
    EXPECT_NE(uint32_t(m->info) & PIN_MASK, 0u);
    Lock();
    bool moved = gCurrent->MoveBlock(MID_BLOCK::of(m), 0);
    Unlock();
    EXPECT_FALSE(moved);
    NqMidLegacyReleaseAll();
    EXPECT_EQ(uint32_t(m->info) & PIN_MASK, 0u);
    EXPECT_TRUE(NqMidLegacyReleaseThread());
    EXPECT_FALSE(NqMidLegacyReleaseThread());
    EXPECT_TRUE(holds(m, 4));
    NqMidDelete(m);
}

TEST_F(MidTest, LockPoliciesBringBlocksHome) {
    // Fill the initial region so that the next handle lands in a new device region.
    NqMID* filler = NqMidNew(0x20000 - 64);
    NqMID* far = NqMidNew(4000);
    fill(far, 5);
    EXPECT_FALSE(gInitialMidRegion->Holds(MID_BLOCK::of(far)));
    NqMidDelete(filler);
    void* p = NqMidLockWithPolicy(far, 2);
    EXPECT_TRUE(gInitialMidRegion->Holds(p));
    NqMidUnlock(far);
    EXPECT_TRUE(holds(far, 5));
    // Policies 1 and 3 on a block outside the initial region.
    NqMID* filler2 = NqMidNew(0x20000 - 4200);
    NqMID* out1 = NqMidNew(2000);
    NqMID* out3 = NqMidNew(3000);
    fill(out1, 1);
    fill(out3, 3);
    NqMidDelete(filler2);
    EXPECT_TRUE(gInitialMidRegion->Holds(NqMidLockWithPolicy(out1, 1)));
    NqMidUnlock(out1);
    EXPECT_TRUE(gInitialMidRegion->Holds(NqMidLockWithPolicy(out3, 3)));
    NqMidUnlock(out3);
    EXPECT_TRUE(holds(out1, 1));
    EXPECT_TRUE(holds(out3, 3));
    NqMID* bare = NqMidNew(10);
    NqMidSetPurgeLevel(bare, 1);
    Lock();
    gCurrent->Purge(1000, 1);
    Unlock();
    EXPECT_EQ(NqMidLockWithPolicy(bare, 2), nullptr); // no block: not locked
    EXPECT_EQ(NqMidGetLocks(bare), 0);
    NqMidDelete(bare);
    NqMidDelete(out1);
    NqMidDelete(out3);
    while (NqMidIdleStep()) {
    }
    EXPECT_TRUE(NqMidIntegrityCheck());
    NqMidDelete(far);
    EXPECT_GE(NqMidReclaimAllRegions(), 0);
}

TEST_F(MidTest, PrivateRegionsTakeHandlesAndJoinTheRing) {
    uint32_t size = 0x8000;
    NqMidRegion* r = NqMidCreateDetachedRegion(&size);
    ASSERT_NE(r, nullptr);
    NqMID* m = NqMidAllocInRegion(r, 100);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(r->Holds(NqMidGetPtr(m)));
    fill(m, 6);
    NqMidDelete(m);
    EXPECT_EQ(NqMidAdoptRegion(r), int32_t(size) - int32_t(r->UsedBytes()));
    NqMID* n = NqMidNew(50);
    EXPECT_TRUE(NqMidMoveToRegion(r, n));
    EXPECT_TRUE(r->Holds(NqMidGetPtr(n)));
    EXPECT_TRUE(NqMidMoveToAnyRegion(n));
    EXPECT_TRUE(NqMidIntegrityCheck());
    fill(n, 8);
    MID_BLOCK* before = MID_BLOCK::of(n);
    EXPECT_TRUE(NqMidRehomeBlock(before));
    EXPECT_NE(MID_BLOCK::of(n), before);
    EXPECT_TRUE(holds(n, 8));
    NqMidLock(n);
    EXPECT_FALSE(NqMidRehomeBlock(MID_BLOCK::of(n))); // locked: stays
    NqMidUnlock(n);
    NqMidDelete(n);
    NqMidCompactAll();
    EXPECT_GT(NqMidReclaimAllRegions(), 0);
}

// A full region refuses at once what it had no room for, and takes it again as soon as a block
// of it is freed: by a delete, by a move out of it, or by a purge.
TEST_F(MidTest, AFullRegionRefusesUntilABlockOfItIsFreed) {
    uint32_t size = 0x4000;
    NqMidRegion* r = NqMidCreateDetachedRegion(&size);
    ASSERT_NE(r, nullptr);
    ASSERT_GT(NqMidAdoptRegion(r), 0);
    std::vector<NqMID*> held;
    while (NqMID* m = NqMidAllocInRegion(r, 200))
        held.push_back(m);
    ASSERT_GT(held.size(), 10u);
    EXPECT_EQ(NqMidAllocInRegion(r, 200), nullptr); // remembered: refused at once
    NqMID* outside = NqMidNew(200);
    EXPECT_FALSE(NqMidMoveToRegion(r, outside));

    fill(held[3], 5);
    void* hole = NqMidGetPtr(held[3]);
    NqMidDelete(held[3]); // a hole in the middle
    NqMID* again = NqMidAllocInRegion(r, 200);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(r->Holds(NqMidGetPtr(again)));
    // The block made in the hole starts zeroed, not with the bytes of the block before it.
    ASSERT_EQ(NqMidGetPtr(again), hole);
    const auto* zp = static_cast<const uint8_t*>(NqMidGetPtr(again));
    EXPECT_EQ(std::count(zp, zp + 200, 0), 200);
    held[3] = again;
    EXPECT_EQ(NqMidAllocInRegion(r, 200), nullptr);

    uint32_t other_size = 0x4000;
    NqMidRegion* other = NqMidCreateDetachedRegion(&other_size);
    ASSERT_NE(other, nullptr);
    ASSERT_GT(NqMidAdoptRegion(other), 0);
    ASSERT_TRUE(NqMidMoveToRegion(other, held[5]));
    EXPECT_TRUE(NqMidMoveToRegion(r, outside)); // the block moved out left its hole
    EXPECT_TRUE(r->Holds(NqMidGetPtr(outside)));
    EXPECT_EQ(NqMidAllocInRegion(r, 200), nullptr);
    // A block the full region already holds is in it: it stays where it is, bytes and all.
    fill(held[8], 3);
    void* where = NqMidGetPtr(held[8]);
    EXPECT_TRUE(NqMidMoveToRegion(r, held[8]));
    EXPECT_EQ(NqMidGetPtr(held[8]), where);
    EXPECT_TRUE(holds(held[8], 3));

    NqMidSetPurgeLevel(held[7], 1);
    EXPECT_GT(r->Purge(1000, 1), 0u);
    NqMID* after_purge = NqMidAllocInRegion(r, 200);
    EXPECT_NE(after_purge, nullptr);
    EXPECT_TRUE(NqMidIntegrityCheck());
    for (NqMID* m : held)
        NqMidDelete(m);
    NqMidDelete(outside);
    NqMidDelete(after_purge);
    NqMidCompactAll();
    EXPECT_GT(NqMidReclaimAllRegions(), 0);
}

TEST_F(MidTest, IntegrityCheckFindsABrokenOwner) {
    NqMID* m = NqMidNew(24);
    MID_BLOCK* b = MID_BLOCK::of(m);
    uint32_t saved = b->mid;
    b->mid = 0;
    EXPECT_FALSE(NqMidIntegrityCheck());
    EXPECT_STREQ(DevAssertLast().expression, "mid == block->mid");
    b->mid = saved;
    m->size = 100; // larger than its block
    EXPECT_FALSE(NqMidIntegrityCheck());
    m->size = 24;
    EXPECT_TRUE(NqMidIntegrityCheck());
    new_asserts();
    NqMidDelete(m);
}

uint32_t record_tables() {
    uint32_t n = 0;
    NqMidRecordTable* t = gCurrentTable;
    do {
        n++;
        t = word_ptr<NqMidRecordTable>(t->next);
    } while (t != gCurrentTable);
    return n;
}

// A record freed anywhere is taken again before a new table is made: in an older table, and in
// the current table below its cursor (searched last, after every other table).
TEST_F(MidTest, FreedRecordsAreTakenBeforeANewTable) {
    std::vector<NqMID*> held;
    const uint32_t tables = record_tables();
    // Take handles until a new table is made: every older table is then full.
    for (uint32_t i = 0; record_tables() == tables && i <= tables * kRecordsPerTable; i++)
        held.push_back(NqMidNew(0));
    ASSERT_EQ(record_tables(), tables + 1);
    NqMidRecordTable* current = gCurrentTable;
    ASSERT_EQ(held.back(), &current->records[0]);
    // Fill the new table to its end: its cursor is past its last record.
    for (int i = 1; i < kRecordsPerTable; i++)
        held.push_back(NqMidNew(0));
    ASSERT_EQ(gCurrentTable, current);
    ASSERT_EQ(current->cursor, uint32_t(kRecordsPerTable));

    struct Case {
        const char* name;
        std::vector<size_t> freed; // indexes into held
    };
    const size_t last = held.size() - 1, first_of_current = held.size() - kRecordsPerTable;
    const Case cases[] = {
        {"the current table's, with its cursor past its end", {first_of_current + 100}},
        {"below the current table's cursor", {first_of_current + 10}},
        {"one in an older table, one below the cursor", {0, first_of_current + 5}},
        {"the current table's first record", {first_of_current}},
        {"above the current table's cursor", {last}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NqMID*> freed;
        for (size_t i : c.freed) {
            freed.push_back(held[i]);
            NqMidDelete(held[i]);
        }
        std::vector<NqMID*> taken;
        for (size_t k = 0; k < c.freed.size(); k++)
            taken.push_back(NqMidNew(4));
        EXPECT_EQ(record_tables(), tables + 1);
        std::sort(freed.begin(), freed.end());
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(taken, freed);
        for (size_t k = 0; k < c.freed.size(); k++) {
            EXPECT_EQ(NqMidGetSize(taken[k]), 4);
            EXPECT_EQ(NqMidGetRefs(taken[k]), 1);
        }
        for (size_t k = 0; k < c.freed.size(); k++)
            held[c.freed[k]] = taken[k];
    }
    // Every record full again: the next handle takes a new table.
    NqMID* extra = NqMidNew(0);
    EXPECT_EQ(record_tables(), tables + 2);
    EXPECT_EQ(extra, &gCurrentTable->records[0]);
    EXPECT_TRUE(NqMidIntegrityCheck());
    NqMidDelete(extra);
    for (NqMID* m : held)
        NqMidDelete(m);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
