// The block store: block sizes, records at a block's edge, reuse of freed blocks, the global
// data's limit, reads inside continuation blocks, the stale free map, splices cut at every write,
// and damaged files refused cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "tests/browser/suite_fixture.h"

namespace {

const char kPath[] = "/sys/test.db";

class DBStore : public Suite {
  protected:
    void TearDown() override {
        NqFsHostFailAfterWrites(-1);
        NqDBStore_Stop();
        NqFsDelete(kPath);
        Suite::TearDown();
    }
};

std::vector<uint8_t> file_bytes() {
    std::vector<uint8_t> out;
    int32_t fd = NqFsOpen(kPath, 0);
    if (fd < 0) return out;
    uint8_t chunk[512];
    int32_t n;
    while ((n = NqFsRead(fd, chunk, sizeof chunk)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    NqFsClose(fd);
    return out;
}

void put_file(const std::vector<uint8_t>& bytes) {
    int32_t fd = NqFsOpen(kPath, 770);
    ASSERT_GE(fd, 0);
    if (!bytes.empty()) {
        ASSERT_EQ(NqFsWrite(fd, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    }
    NqFsClose(fd);
}

std::string text(int32_t n, int32_t seed) {
    std::string s;
    for (int32_t i = 0; i < n; i++)
        s += char('a' + (seed * 7 + i) % 26);
    return s;
}

uint16_t append(NqDBStore* s, const std::string& t) {
    NqDBPiece p{t.data(), int32_t(t.size())};
    return s->appendRecord(&p, 1, true);
}

std::string record(NqDBStore* s, uint16_t r) {
    int32_t n = 0;
    uint8_t* d = s->readRecordAlloc(r, &n);
    std::string out(reinterpret_cast<char*>(d), size_t(n));
    NqFree(d);
    return out;
}

std::vector<std::string> records(NqDBStore* s) {
    s->countRecords(); // the walk below takes no more steps than this bounded one
    std::vector<std::string> out;
    for (uint16_t r = s->firstRecord(); r; r = s->nextRecord(r))
        out.push_back(record(s, r));
    return out;
}

// Walks every record without anything that a failure would have to free.
void walk_all(NqDBStore* s) {
    s->countRecords();
    for (uint16_t r = s->firstRecord(); r; r = s->nextRecord(r)) {
        int32_t n = 0;
        NqFree(s->readRecordAlloc(r, &n));
    }
}

TEST_F(DBStore, BlockSizeFollowsTheRequest) {
    const struct {
        int32_t request, size;
    } cases[] = {{1000, 512}, {100, 64}, {0, 128}, {10, 32}, {512, 512}, {63, 32}, {256, 256}};
    for (const auto& c : cases) {
        NqDBStore* s = NqDBStore::Create(kPath, c.request);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->blockSize(), c.size) << c.request;
        EXPECT_EQ(s->maxGlobalDataSize(), c.size - 28);
        EXPECT_EQ(s->freeSpace(), 0) << "a fresh store has no free block";
        NqDBStore::Close(s);
        EXPECT_EQ(file_bytes().size(), size_t(2 * c.size)) << c.request;
    }
}

TEST_F(DBStore, ARecordOfBlockSizeLessTwelveTakesOneBlockOneMoreTakesTwo) {
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    uint16_t a = append(s, text(52, 1));
    uint16_t b = append(s, text(53, 2));
    uint16_t c = append(s, "c");
    EXPECT_EQ(a, 2); // the first record grows the file past the free map
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 5); // b took blocks 3 and 4
    NqDBStore::Close(s);
    s = NqDBStore::Open(kPath);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(records(s), (std::vector<std::string>{text(52, 1), text(53, 2), "c"}));
    EXPECT_EQ(s->countRecords(), 3);
    NqDBStore::Close(s);
}

TEST_F(DBStore, FreedBlocksAreReusedLowestFirst) {
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    uint16_t a = append(s, "one");
    uint16_t b = append(s, text(100, 3)); // blocks 3 and 4
    append(s, "three");
    s->deleteRecord(b, true);
    s->deleteRecord(a, true);
    EXPECT_EQ(s->freeSpace(), 3 * 64);
    EXPECT_EQ(append(s, "x"), 2);
    EXPECT_EQ(append(s, "y"), 3);
    EXPECT_EQ(append(s, "z"), 4);
    EXPECT_EQ(append(s, "w"), 6); // the file grows again
    EXPECT_EQ(records(s), (std::vector<std::string>{"three", "x", "y", "z", "w"}));
    NqDBStore::Close(s);
}

// The search for a free block starts at the map word that last had one and goes round to it;
// a map with no free bit makes the file grow until a block is freed again.
TEST_F(DBStore, TheFreeBlockSearchGoesRoundTheMapFromWhereItLastFoundOne) {
    NqDBStore* s = NqDBStore::Create(kPath, 10); // 32-byte blocks: "x" takes one
    ASSERT_EQ(s->blockSize(), 32);
    for (int32_t i = 0; i < 100; i++)
        ASSERT_EQ(append(s, "x"), 2 + i); // a full map: every record grows the file
    s->deleteRecord(70, true);
    s->deleteRecord(5, true);
    EXPECT_EQ(append(s, "a"), 5);  // from the first word
    EXPECT_EQ(append(s, "b"), 70); // the third word
    s->deleteRecord(10, true);
    s->deleteRecord(90, true);
    EXPECT_EQ(append(s, "c"), 90);  // from the third word on
    EXPECT_EQ(append(s, "d"), 10);  // round to the first
    EXPECT_EQ(append(s, "e"), 102); // none left: the file grows
    EXPECT_EQ(s->freeSpace(), 0);
    std::vector<std::string> all = records(s);
    ASSERT_EQ(all.size(), 101u);
    EXPECT_EQ(std::vector<std::string>(all.end() - 5, all.end()),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    NqDBStore::Close(s);
}

TEST_F(DBStore, GlobalDataReachesTheBlockEndAndNoFurther) {
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    std::string all = text(36, 4);
    EXPECT_TRUE(s->writeGlobalData(all.data(), 0, 36, true));
    EXPECT_TRUE(s->writeGlobalData("AB", 34, 2, true));
    EXPECT_FALSE(s->writeGlobalData("ABC", 34, 3, true));
    EXPECT_FALSE(s->writeGlobalData("A", 36, 1, true));
    NqDBStore::Close(s);
    s = NqDBStore::Open(kPath);
    char back[36];
    EXPECT_EQ(s->readGlobalData(back, 0, 36), 36);
    EXPECT_EQ(std::string(back, 36), all.substr(0, 34) + "AB");
    NqDBStore::Close(s);
}

TEST_F(DBStore, ReadsFromInsideContinuationBlocks) {
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    std::string t = text(300, 5); // 52 bytes in the first block, then 60 a block
    uint16_t r = append(s, t);
    const struct {
        int32_t offset, length, got;
    } cases[] = {{0, 300, 300}, {51, 2, 2},    {52, 60, 60}, {100, 50, 50},
                 {112, 1, 1},   {290, 50, 10}, {299, 1, 1},  {300, 5, 0}};
    for (const auto& c : cases) {
        char buf[300];
        EXPECT_EQ(s->readRecord(r, buf, c.length, c.offset), c.got) << c.offset;
        EXPECT_EQ(std::string(buf, size_t(c.got)), t.substr(size_t(c.offset), size_t(c.got)));
    }
    NqDBStore::Close(s);
}

TEST_F(DBStore, AStaleMapIsRebuiltAndStaysStaleUntilClose) {
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    append(s, "a");
    uint16_t b = append(s, text(100, 6));
    append(s, "c");
    s->deleteRecord(b, true);
    NqFsHostFailAfterWrites(0); // the handset loses power: nothing more is written
    NqDBStore::Close(s);
    NqFsHostFailAfterWrites(-1);
    s = NqDBStore::Open(kPath);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->headerFreeMapBlocks(), 0);
    EXPECT_TRUE(s->freeMapDirty());
    EXPECT_EQ(s->freeSpace(), 2 * 64);
    EXPECT_EQ(records(s), (std::vector<std::string>{"a", "c"}));
    NqDBStore::Close(s);
    std::vector<uint8_t> f = file_bytes();
    EXPECT_EQ(f[20] | f[21] << 8, 1);
    s = NqDBStore::Open(kPath);
    EXPECT_FALSE(s->freeMapDirty());
    EXPECT_EQ(s->freeSpace(), 2 * 64);
    NqDBStore::Close(s);
}

// A splice of two inserted records and two deletions, cut after each of its writes: the reopened
// store holds the records before or after it, or, when the power went while the deleted records
// were being unlinked, the records before with the deleted ones appended again at the end.
TEST_F(DBStore, ASpliceCutAtEveryWriteEndsOldOrNew) {
    const std::vector<std::string> before = {"r1", text(70, 7), "r3", "r4"};
    const std::vector<std::string> after = {"r1", "r4", "n1", text(80, 8)};
    const std::vector<std::string> reappended = {"r1", "r4", text(70, 7), "r3"};
    int32_t reappends = 0;
    int32_t cuts = 0;
    for (int32_t k = 0; k < 60; k++) {
        NqDBStore* s = NqDBStore::Create(kPath, 64);
        std::vector<uint16_t> n;
        for (const auto& t : before)
            n.push_back(append(s, t));
        NqDBStore::Close(s);
        s = NqDBStore::Open(kPath);
        NqFsHostFailAfterWrites(k);
        volatile bool cut = false;
        std::string big = text(80, 8);
        NQ_TRY(frame) {
            uint16_t c = s->insertUnlinked(0, big.data(), int32_t(big.size()));
            c = s->insertUnlinked(c, "n1", 2);
            uint16_t deletes[] = {n[1], n[2], 0};
            s->spliceChanges(deletes, c, true);
        }
        NQ_CATCH(frame) {
            cut = true;
        }
        NQ_END_TRY
        bool whole = !cut && !NqFsHostCut();
        NqDBStore::Close(s);
        if (NqFsHostCut()) whole = false;
        NqFsHostFailAfterWrites(-1);
        s = NqDBStore::Open(kPath);
        ASSERT_NE(s, nullptr) << k;
        std::vector<std::string> got = records(s);
        EXPECT_TRUE(got == before || got == after || got == reappended) << "cut after write " << k;
        reappends += got == reappended;
        EXPECT_EQ(s->countRecords(), int32_t(got.size()));
        NqDBStore::Close(s);
        if (whole) {
            EXPECT_EQ(got, after);
            break;
        }
        cuts++;
    }
    EXPECT_GT(cuts, 5);
    EXPECT_GT(reappends, 0);
}

// The same with deletions that end the list: while the last records are being unlinked the
// header still names the old last record, which the repair must not take for the list's end
// (appending the deleted records behind it linked a record to itself and lost the store).
TEST_F(DBStore, ASpliceDeletingTheLastRecordsCutAtEveryWriteEndsOldOrNew) {
    const std::vector<std::string> before = {"r1", text(70, 7), "r3", "r4"};
    const std::vector<std::string> after = {"r1", text(70, 7), "n1", text(80, 8)};
    int32_t cuts = 0;
    for (int32_t k = 0; k < 60; k++) {
        NqDBStore* s = NqDBStore::Create(kPath, 64);
        std::vector<uint16_t> n;
        for (const auto& t : before)
            n.push_back(append(s, t));
        NqDBStore::Close(s);
        s = NqDBStore::Open(kPath);
        NqFsHostFailAfterWrites(k);
        volatile bool cut = false;
        std::string big = text(80, 8);
        NQ_TRY(frame) {
            uint16_t c = s->insertUnlinked(0, big.data(), int32_t(big.size()));
            c = s->insertUnlinked(c, "n1", 2);
            uint16_t deletes[] = {n[2], n[3], 0};
            s->spliceChanges(deletes, c, true);
        }
        NQ_CATCH(frame) {
            cut = true;
        }
        NQ_END_TRY
        bool whole = !cut && !NqFsHostCut();
        NqDBStore::Close(s);
        if (NqFsHostCut()) whole = false;
        NqFsHostFailAfterWrites(-1);
        s = NqDBStore::Open(kPath);
        ASSERT_NE(s, nullptr) << k;
        std::vector<std::string> got = records(s);
        EXPECT_TRUE(got == before || got == after) << "cut after write " << k;
        EXPECT_EQ(s->countRecords(), int32_t(got.size()));
        NqDBStore::Close(s);
        if (whole) {
            EXPECT_EQ(got, after);
            break;
        }
        cuts++;
    }
    EXPECT_GT(cuts, 5);
}

// The records being deleted when the power went are appended again at the end.
TEST_F(DBStore, RecordsUnderDeletionAreReappendedAfterACrash) {
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    std::vector<uint16_t> n;
    for (const char* t : {"a", "b", "c", "d"})
        n.push_back(append(s, t));
    // The state after step 2 of a splice: pending names b, b and c are out of the list and
    // chained, the power goes before the pending field is cleared.
    std::vector<uint8_t> f = file_bytes();
    NqDBStore::Close(s);
    f = file_bytes();
    auto put16 = [&](size_t at, uint16_t v) {
        f[at] = uint8_t(v);
        f[at + 1] = uint8_t(v >> 8);
    };
    put16(22, n[1]);            // pending b
    put16(20, 0);               // the map is stale
    put16(n[0] * 64 + 4, n[3]); // a -> d
    put16(n[3] * 64 + 6, n[0]); // d <- a
    put16(n[2] * 64 + 4, 0);    // c ends the deleted chain
    put_file(f);
    s = NqDBStore::Open(kPath);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(records(s), (std::vector<std::string>{"a", "d", "b", "c"}));
    EXPECT_EQ(s->prevRecord(0), n[2]);
    NqDBStore::Close(s);
}

// Stored files are outside input: each damage gives nil or a failure the caller catches, and
// no walk runs past the file or forever.
TEST_F(DBStore, DamagedFilesFailCleanly) {
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    uint16_t a = append(s, "a");
    uint16_t b = append(s, text(130, 9)); // three blocks
    append(s, "c");
    NqDBStore::Close(s);
    const std::vector<uint8_t> good = file_bytes();
    enum { kNil = -2, kOpens = -1 };
    const struct {
        const char* what;
        size_t at; // 0xFFFF: cut the file to `value` bytes
        uint32_t value;
        int width;
        int32_t open; // kNil, the open's throw, or kOpens
        int32_t walk; // the walk's throw, -1 for none
    } cases[] = {
        {"27 bytes", 0xFFFF, 27, 0, kNil, -1},
        {"magic", 12, 'X', 1, kNqDBErrBadMagic, -1},
        {"version 2", 16, 2, 1, kNil, -1},
        {"block size 48", 18, 48, 2, kNil, -1},
        {"block size 1024", 18, 1024, 2, kNil, -1},
        {"block size 16", 18, 16, 2, kNil, -1},
        {"head past the end", 4, 999, 2, kOpens, kNqDBErrBrokenChain},
        {"list loops", size_t(a) * 64 + 4, a, 2, kOpens, kNqDBErrBrokenChain},
        {"chain loops", size_t(b) * 64, b, 2, kOpens, kNqDBErrBrokenChain},
        {"chain link past the end", size_t(b) * 64, 4000, 2, kOpens, kNqDBErrBrokenChain},
        {"size beyond its chain", size_t(b) * 64 + 8, 200, 4, kOpens, kNqDBErrBrokenChain},
        {"huge size", size_t(b) * 64 + 8, 0x7FFFFFFF, 4, kOpens, kNqDBErrBrokenChain},
        {"free-map chain loops", 64, 1, 2, kNqDBErrBrokenChain, -1},
        {"free map longer than the file", 20, 900, 2, kNqDBErrBrokenChain, -1},
        {"stale map, list loops", size_t(a) * 64 + 4, a, 2, kNqDBErrBrokenChain, -1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> f = good;
        if (c.at == 0xFFFF) {
            f.resize(c.value);
        } else {
            for (int i = 0; i < c.width; i++)
                f[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
        }
        if (std::string(c.what).rfind("stale", 0) == 0) f[20] = f[21] = 0;
        put_file(f);
        NqDBStore* volatile opened = nullptr;
        int32_t t = thrown_by([&] { opened = NqDBStore::Open(kPath); });
        if (c.open == kNil) {
            EXPECT_EQ(t, -1) << c.what;
            EXPECT_EQ(opened, nullptr) << c.what;
            continue;
        }
        if (c.open >= 0) {
            EXPECT_EQ(t, c.open) << c.what;
            EXPECT_EQ(opened, nullptr) << c.what;
            continue;
        }
        ASSERT_EQ(t, -1) << c.what;
        ASSERT_NE(opened, nullptr) << c.what;
        NqDBStore* o = opened;
        EXPECT_EQ(thrown_by([&] { walk_all(o); }), c.walk) << c.what;
        NqDBStore::Close(o);
    }
    NqFsDelete(kPath);
    EXPECT_EQ(NqDBStore::Open(kPath), nullptr) << "a missing file";
    new_asserts();
}

TEST_F(DBStore, ReplaceKeepsThePlaceAndTheGlobalRecordStaysOutOfTheList) {
    NqDBStore* s = NqDBStore::Create(kPath, 32);
    uint16_t a = append(s, "first");
    uint16_t b = append(s, "second");
    append(s, "third");
    std::string big = text(90, 10);
    NqDBPiece pieces[] = {{"re", 2}, {big.data(), 90}};
    uint16_t nb = s->replaceRecord(b, pieces, 2, true);
    EXPECT_NE(nb, b);
    s->replaceGlobalRecord("global", 6);
    uint16_t na = s->replaceRecord(a, pieces, 1, true);
    NqDBStore::Close(s);
    s = NqDBStore::Open(kPath);
    EXPECT_EQ(records(s), (std::vector<std::string>{"re", "re" + big, "third"}));
    EXPECT_EQ(s->firstRecord(), na);
    char g[6];
    EXPECT_EQ(s->readGlobalRecord(g, 6, 0), 6);
    EXPECT_EQ(std::string(g, 6), "global");
    s->deleteAllRecords();
    EXPECT_EQ(s->countRecords(), 0);
    EXPECT_EQ(s->readGlobalRecord(g, 6, 0), 6);
    NqDBStore::Close(s);
    EXPECT_EQ(NqDBStore::FirstOpen(), nullptr);
}

} // namespace
