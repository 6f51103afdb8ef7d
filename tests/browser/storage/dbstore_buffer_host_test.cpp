// The block store's buffer: batches of changes made without a sync and then committed, cut at
// every write that reaches the file; the reopened store holds the records as they were between
// two whole operations of the batch, never a mix, and the batch reaches the file in far fewer
// writes than it has operations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "tests/browser/event_fixture.h"

namespace {

const char kPath[] = "/sys/buffer.db";

std::string text(int32_t n, int32_t seed) {
    std::string s;
    for (int32_t i = 0; i < n; i++)
        s += char('a' + (seed * 7 + i) % 26);
    return s;
}

uint16_t put(NqDBStore* s, const std::string& t, bool sync) {
    NqDBPiece p{t.data(), int32_t(t.size())};
    return s->appendRecord(&p, 1, sync);
}

std::vector<std::string> records(NqDBStore* s) {
    s->countRecords(); // bounded: a damaged list throws here
    std::vector<std::string> out;
    for (uint16_t r = s->firstRecord(); r; r = s->nextRecord(r)) {
        int32_t n = 0;
        uint8_t* d = s->readRecordAlloc(r, &n);
        out.emplace_back(reinterpret_cast<char*>(d), size_t(n));
        NqFree(d);
    }
    return out;
}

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

// A batch: its operations on a store opened from the base records (their numbers given), each
// one answering the records after it.
struct Batch {
    const char* name;
    int32_t blockSize;
    std::vector<std::string> base;
    std::vector<std::function<void(NqDBStore*, std::vector<uint16_t>&)>> ops;
    bool wholeOrNothing; // no state between its operations may be left
};

using Op = std::function<void(NqDBStore*, std::vector<uint16_t>&)>;

Op append_op(const std::string& t) {
    return [t](NqDBStore* s, std::vector<uint16_t>& n) { n.push_back(put(s, t, false)); };
}
Op replace_op(size_t i, const std::string& t) {
    return [i, t](NqDBStore* s, std::vector<uint16_t>& n) {
        NqDBPiece p{t.data(), int32_t(t.size())};
        n[i] = s->replaceRecord(n[i], &p, 1, false);
    };
}
Op delete_op(size_t i) {
    return [i](NqDBStore* s, std::vector<uint16_t>& n) {
        s->deleteRecord(n[i], false);
        n[i] = 0;
    };
}
Op modify_op(size_t i, int32_t offset, const std::string& t) {
    return [i, offset, t](NqDBStore* s, std::vector<uint16_t>& n) {
        n[i] = s->modifyRecord(n[i], t.data(), offset, int32_t(t.size()), false);
    };
}
// Records made unlinked and spliced in with two deletions, without a sync.
Op splice_op(size_t d1, size_t d2) {
    std::string big = text(150, 9);
    return [d1, d2, big](NqDBStore* s, std::vector<uint16_t>& n) {
        uint16_t c = s->insertUnlinked(0, big.data(), int32_t(big.size()));
        c = s->insertUnlinked(c, "spliced", 7);
        uint16_t deletes[] = {n[d1], n[d2], 0};
        s->spliceChanges(deletes, c, false);
        n[d1] = n[d2] = 0;
    };
}

std::vector<Batch> batches() {
    std::vector<Batch> out;
    Batch appends{"forty appends", 64, {"r1", text(70, 1), "r3"}, {}, true};
    for (int32_t i = 0; i < 40; i++)
        appends.ops.push_back(append_op(text(5 + i * 9 % 200, i)));
    out.push_back(appends);
    out.push_back({"appends, replaces, deletes and changes",
                   64,
                   {"r1", text(200, 2), "r3", text(90, 3), "r5"},
                   {append_op(text(120, 4)), replace_op(1, text(30, 5)), delete_op(2),
                    modify_op(3, 2, "in place"), modify_op(3, 40, text(40, 6)), append_op("six"),
                    delete_op(5), replace_op(0, text(300, 7)), append_op(text(61, 8))},
                   false});
    out.push_back({"a splice without a sync",
                   32,
                   {"r1", text(70, 1), "r3", "r4", text(40, 2)},
                   {append_op(text(100, 3)), splice_op(1, 2), append_op("last")},
                   false});
    // More than the buffer holds: it is written out on the way.
    Batch large{"two hundred appends of a kilobyte", 128, {"r1"}, {}, false};
    for (int32_t i = 0; i < 200; i++)
        large.ops.push_back(append_op(text(1000 + i, i)));
    out.push_back(large);
    return out;
}

class DBStoreBuffer : public EventSuite {
  protected:
    void TearDown() override {
        NqFsHostFailAfterWrites(-1);
        NqFsHostFailAfterChanges(-1);
        NqDBStore_Stop();
        NqFsDelete(kPath);
        EventSuite::TearDown();
    }
    NqDBStore* base(const Batch& b, std::vector<uint16_t>* numbers) {
        NqFsDelete(kPath);
        NqDBStore* s = NqDBStore::Create(kPath, b.blockSize);
        numbers->clear();
        for (const std::string& t : b.base)
            numbers->push_back(put(s, t, true));
        NqDBStore::Close(s);
        return NqDBStore::Open(kPath);
    }
};

TEST_F(DBStoreBuffer, ABatchCutAtEveryWriteReopensBetweenWholeOperations) {
    for (const Batch& b : batches()) {
        SCOPED_TRACE(b.name);
        // The states between the operations, from an uncut run, and the writes it makes.
        std::vector<std::vector<std::string>> states;
        std::vector<uint16_t> n;
        NqDBStore* s = base(b, &n);
        states.push_back(records(s));
        NqFsHostFailAfterChanges(1 << 30);
        for (const Op& op : b.ops) {
            op(s, n);
            states.push_back(records(s));
        }
        s->commit();
        int32_t writes = NqFsHostChanges();
        NqFsHostFailAfterChanges(-1);
        NqDBStore::Close(s);
        if (b.ops.size() >= 40) {
            EXPECT_LT(writes, int32_t(b.ops.size())) << "operations written out together";
        }
        // A splice cut while it unlinks leaves the records it deletes appended again.
        std::vector<std::string> reappended;
        if (b.name == std::string("a splice without a sync")) {
            reappended = {"r1", "r4", text(40, 2), text(100, 3), text(70, 1), "r3"};
        }
        int32_t cuts = 0;
        bool whole = false;
        for (int32_t k = 0; !whole && k < 2000; k++) {
            s = base(b, &n);
            NqFsHostFailAfterWrites(k);
            volatile bool cut = false;
            NQ_TRY(frame) {
                for (const Op& op : b.ops)
                    op(s, n);
                s->commit();
            }
            NQ_CATCH(frame) {
                cut = true;
            }
            NQ_END_TRY
            whole = !cut && !NqFsHostCut();
            NqDBStore::Close(s);
            if (NqFsHostCut()) whole = false;
            NqFsHostFailAfterWrites(-1);
            s = NqDBStore::Open(kPath);
            ASSERT_NE(s, nullptr) << "cut after write " << k;
            std::vector<std::string> got = records(s);
            size_t at = 0;
            while (at < states.size() && states[at] != got)
                at++;
            bool allowed = at < states.size() || got == reappended;
            if (b.wholeOrNothing) allowed = got == states.front() || got == states.back();
            EXPECT_TRUE(allowed) << "cut after write " << k << ": " << got.size() << " records";
            EXPECT_EQ(backward(s), forward(s)) << "cut after write " << k;
            if (whole) {
                EXPECT_EQ(got, states.back());
            }
            NqDBStore::Close(s);
            // The store reopened after a clean close holds the same.
            s = NqDBStore::Open(kPath);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(records(s), got);
            NqDBStore::Close(s);
            if (HasFailure()) return;
            cuts += !whole;
        }
        EXPECT_TRUE(whole) << "the batch ends within the cuts tried";
        EXPECT_GT(cuts, 1);
    }
}

} // namespace
