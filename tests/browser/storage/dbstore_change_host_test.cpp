// The block store's record content from memory handles, changes inside records that leave their
// first block (also cut at every write), and the commit's change event.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "tests/browser/event_fixture.h"

namespace {

const char kPath[] = "/sys/change.db";

std::string text(int32_t n, int32_t seed) {
    std::string s;
    for (int32_t i = 0; i < n; i++)
        s += char('A' + (seed * 5 + i) % 26);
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
    s->countRecords(); // bounded: a damaged list throws here
    std::vector<std::string> out;
    for (uint16_t r = s->firstRecord(); r; r = s->nextRecord(r))
        out.push_back(record(s, r));
    return out;
}

// The previous links read back from the tail agree with the next links from the head.
std::vector<uint16_t> forward(NqDBStore* s) {
    std::vector<uint16_t> out;
    for (uint16_t r = s->firstRecord(); r; r = s->nextRecord(r))
        out.push_back(r);
    return out;
}
std::vector<uint16_t> backward(NqDBStore* s) {
    std::vector<uint16_t> out;
    for (uint16_t r = s->lastRecord(); r; r = s->prevRecord(r))
        out.insert(out.begin(), r);
    return out;
}

NqMID* handle(const std::string& bytes) {
    NqMID* m = NqMidNew(int32_t(bytes.size()));
    void* p = NqMidLock(m);
    std::memcpy(p, bytes.data(), bytes.size());
    NqMidUnlock(m);
    return m;
}

class DBStoreChange : public EventSuite {
  protected:
    void TearDown() override {
        NqFsHostFailAfterWrites(-1);
        NqDBStore_Stop();
        NqFsDelete(kPath);
        EventSuite::TearDown();
    }
};

// Plain pieces and handle pieces mixed by the mask: a handle of length 0 gives all its bytes, a
// length inside it gives that many, one past it no more than the handle holds; no handle stays
// locked, and a mask bit beyond the count changes nothing.
TEST_F(DBStoreChange, HandlePiecesAreCopiedByTheMask) {
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    ASSERT_NE(s, nullptr);
    std::string big = text(300, 1), small = text(50, 2), third = text(10, 3);
    NqMID* h1 = handle(big);
    NqMID* h2 = handle(small);
    NqMID* h3 = handle(third);
    NqDBPiece pieces[] = {{"ab", 2}, {h1, 0}, {"cd", 2}, {h2, 20}, {h3, 99}};
    uint16_t r = s->appendRecord(pieces, 5, true, 0x2Au | 0x10u | 0x80000000u);
    ASSERT_NE(r, 0);
    std::string want = "ab" + big + "cd" + small.substr(0, 20) + third;
    EXPECT_EQ(s->getRecordSize(r), int32_t(want.size()));
    EXPECT_EQ(record(s, r), want);
    for (NqMID* m : {h1, h2, h3})
        EXPECT_EQ(NqMidGetLocks(m), 0);

    NqDBPiece again[] = {{h2, 0}, {"!", 1}};
    uint16_t r2 = s->replaceRecord(r, again, 2, true, 1u);
    NqDBStore::Close(s);
    s = NqDBStore::Open(kPath);
    EXPECT_EQ(records(s), (std::vector<std::string>{small + "!"}));
    EXPECT_EQ(s->firstRecord(), r2);
    NqDBStore::Close(s);
    for (NqMID* m : {h1, h2, h3})
        NqMidUnref(m);
    EXPECT_EQ(new_asserts(), 0u);
}

// Changes inside the middle one of three records (block size 32: 20 bytes in a first block, 28
// in each further one): a range inside one block is written in place; a range that leaves its
// block moves the blocks it touches, the record's number changing with its first block. The
// content, the list both ways, the used space and a reopen agree with the model each time.
TEST_F(DBStoreChange, AChangeLeavingItsBlockMovesTheBlocksItTouches) {
    const struct {
        int32_t offset, length;
        bool sameNumber, sameBlocks;
    } cases[] = {
        {0, 5, true, true},    // inside the first block
        {0, 20, true, true},   // the whole first block
        {25, 5, true, true},   // inside a continuation block
        {15, 10, false, false}, // first and second block
        {40, 45, true, false}, // the second, third and fourth blocks
        {47, 29, true, false}, // from the end of one continuation block into the next
        {0, 100, false, false}, // all of it
        {99, 1, true, true},   // the last byte
    };
    int32_t seed = 20;
    for (const auto& c : cases) {
        NqDBStore* s = NqDBStore::Create(kPath, 32);
        ASSERT_NE(s, nullptr);
        std::string model = text(100, 9);
        uint16_t a = append(s, "front");
        uint16_t r = append(s, model);
        uint16_t z = append(s, "back");
        int32_t used = s->usedSpace();
        std::string change = text(c.length, seed++);
        uint16_t n = s->modifyRecord(r, change.data(), c.offset, c.length, true);
        model.replace(size_t(c.offset), size_t(c.length), change);
        EXPECT_EQ(n == r, c.sameNumber) << c.offset << "+" << c.length;
        EXPECT_EQ(s->blockCount() == 2 + 1 + 4 + 1, c.sameBlocks) << c.offset << "+" << c.length;
        EXPECT_EQ(s->usedSpace(), used) << "the old blocks are free again";
        EXPECT_EQ(record(s, n), model) << c.offset << "+" << c.length;
        EXPECT_EQ(forward(s), (std::vector<uint16_t>{a, n, z}));
        EXPECT_EQ(backward(s), forward(s));
        NqDBStore::Close(s);
        s = NqDBStore::Open(kPath);
        EXPECT_EQ(records(s), (std::vector<std::string>{"front", model, "back"}));
        NqDBStore::Close(s);
    }
    // The head, the tail and the global record follow a moved first block.
    NqDBStore* s = NqDBStore::Create(kPath, 32);
    std::string only = text(60, 4), global = text(40, 5);
    uint16_t r = append(s, only);
    s->replaceGlobalRecord(global.data(), int32_t(global.size()));
    uint16_t n = s->modifyRecord(r, "XXXXXX", 17, 6, true);
    uint16_t g = s->modifyRecord(s->globalRecord(), "YYYYYY", 18, 4, true);
    EXPECT_NE(n, r);
    EXPECT_EQ(g, s->globalRecord());
    only.replace(17, 6, "XXXXXX");
    global.replace(18, 4, "YYYY");
    NqDBStore::Close(s);
    s = NqDBStore::Open(kPath);
    EXPECT_EQ(records(s), (std::vector<std::string>{only}));
    EXPECT_EQ(s->firstRecord(), n);
    EXPECT_EQ(s->lastRecord(), n);
    std::string gotGlobal(40, '\0');
    EXPECT_EQ(s->readGlobalRecord(&gotGlobal[0], 40, 0), 40);
    EXPECT_EQ(gotGlobal, global);
    // A range past the record's end is refused and changes nothing.
    EXPECT_EQ(s->modifyRecord(n, "Z", 60, 1, true), n);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(records(s), (std::vector<std::string>{only}));
    NqDBStore::Close(s);
}

// A change over four blocks of a record, cut after each of its writes: the reopened store holds
// the record before or after the change, never a mixture, and its neighbours unchanged.
TEST_F(DBStoreChange, AChangeCutAtEveryWriteEndsOldOrNew) {
    const std::string old = text(120, 6);
    const std::string change = text(70, 7);
    std::string changed = old;
    changed.replace(10, 70, change);
    int32_t cuts = 0;
    for (int32_t k = 0; k < 40; k++) {
        NqDBStore* s = NqDBStore::Create(kPath, 32);
        append(s, "front");
        uint16_t r = append(s, old);
        append(s, "back");
        NqDBStore::Close(s);
        s = NqDBStore::Open(kPath);
        NqFsHostFailAfterWrites(k);
        volatile bool cut = false;
        NQ_TRY(frame) {
            s->modifyRecord(r, change.data(), 10, 70, true);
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
        EXPECT_TRUE(got == (std::vector<std::string>{"front", old, "back"}) ||
                    got == (std::vector<std::string>{"front", changed, "back"}))
            << "cut after write " << k;
        EXPECT_EQ(backward(s), forward(s)) << k;
        NqDBStore::Close(s);
        if (whole) {
            EXPECT_EQ(got, (std::vector<std::string>{"front", changed, "back"}));
            break;
        }
        cuts++;
    }
    EXPECT_GT(cuts, 3);
}

// The database change event: a commit writes the map, then marks the event committed (0) and
// posts it; a commit whose writes fail throws and posts the event marked failed (1).
class ChangeSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        int32_t type = -1;
        types.push_back(NqDB::FindNotifyType(e, &type) ? type : -1);
        return true;
    }
    std::vector<int32_t> types;
};

TEST_F(DBStoreChange, CommitPostsItsEventMarkedWithTheOutcome) {
    ChangeSink* sink = new ChangeSink;
    NqDBStore* s = NqDBStore::Create(kPath, 64);
    append(s, "one");
    EXPECT_EQ(s->headerFreeMapBlocks(), 0) << "stale since the first allocation";
    s->commit(new NqEvent(kCustom_NqEvent, sink->getSinkID()));
    EXPECT_EQ(s->headerFreeMapBlocks(), 1);
    EXPECT_FALSE(s->freeMapDirty());
    drain();
    EXPECT_EQ(sink->types, (std::vector<int32_t>{kNqDBNotifyCommitted}));

    append(s, "two");
    NqFsHostFailAfterWrites(0);
    int32_t thrown = thrown_by([&] { s->commit(new NqEvent(kCustom_NqEvent, sink->getSinkID())); });
    NqFsHostFailAfterWrites(-1);
    EXPECT_EQ(thrown, kNqDBErrWrite);
    drain();
    EXPECT_EQ(sink->types, (std::vector<int32_t>{kNqDBNotifyCommitted, kNqDBNotifyFailed}));
    s->commit(); // no event: nothing posted
    EXPECT_EQ(drain(), 0);
    NqDBStore::Close(s);
    sink->Release();
}

} // namespace
