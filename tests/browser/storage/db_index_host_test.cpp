// Database indexes and cursors: order with equal and empty keys, queries, cursors over changes
// and transactions, and index files that are stale or damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/text/nq_string.h"
#include "tests/browser/suite_fixture.h"

namespace {

const NqDBField kFields[] = {{"key", kFieldString}, {"n", kFieldBinary}};
const char kIndexFile[] = "/sys/keys-0-0.ind";

class DBIndex : public Suite {
  protected:
    void TearDown() override {
        NqDB::CloseIdle(false);
        NqDB::Delete("keys");
        Suite::TearDown();
    }
    NqDB* open() { return NqDB::Open("keys", 2, kFields, 4, kNqDBStandardCompares, kNqDBOpenCreate); }
    uint32_t add(NqDB* db, const char* key) {
        NqDBRecord* r = db->newRecord();
        if (*key) r->setString(0, key);
        db->addRecord(r, true);
        uint32_t luid = r->getLUID();
        r->Release();
        return luid;
    }
    static std::string key(NqDBRecord* r) {
        if (!r) return "<nil>";
        NqString s;
        bool has = r->getString(0, &s);
        r->Release();
        return has && s.length() ? s.text() : "-";
    }
    // The keys in index order with their LUIDs.
    static std::vector<std::string> order(NqDB* db) {
        NqDBIndexCursor* c = db->getIndex(0, 0, true);
        std::vector<std::string> out;
        if (!c) return {"<no index>"};
        for (NqDBRecord* r = c->getRecord(); r; r = c->next()) {
            uint32_t luid = r->getLUID();
            out.push_back(key(r) + std::to_string(luid));
        }
        c->Release();
        return out;
    }
    void reopen(NqDB** db) {
        (*db)->Release();
        NqDB::CloseIdle(false);
        *db = open();
    }
};

TEST_F(DBIndex, EqualKeysKeepTheirOrderAndEmptyKeysGoLast) {
    NqDB* db = open();
    for (const char* k : {"m", "c", "", "x", "c"}) add(db, k);
    EXPECT_EQ(order(db), (std::vector<std::string>{"c2", "c5", "m1", "x4", "-3"}));
    NqDBRecord* r = db->getRecord(4);
    r->setString(0, "a");
    db->updateRecord(r, true); // moves to the front
    r->Release();
    r = db->getRecord(1);
    r->setString(0, "m");
    db->updateRecord(r, true); // an equal key stays in place
    r->Release();
    EXPECT_EQ(order(db), (std::vector<std::string>{"a4", "c2", "c5", "m1", "-3"}));
    reopen(&db);
    EXPECT_EQ(order(db), (std::vector<std::string>{"a4", "c2", "c5", "m1", "-3"})) << "from the file";
    EXPECT_EQ(db->getIndex(2, 0, false), nullptr) << "no such field";
    EXPECT_EQ(db->getIndex(0, 4, false), nullptr) << "no such compare function";
    EXPECT_EQ(new_asserts(), 2u);
    db->Release();
}

TEST_F(DBIndex, FindCountsTheRangeAndMovesTheCursor) {
    NqDB* db = open();
    for (const char* k : {"1", "3", "3", "5"}) add(db, k);
    NqDBIndexCursor* c = db->getIndex(0, 0, false);
    const struct {
        int32_t op;
        int32_t count;
        const char* first;
    } cases[] = {
        {0, 2, "3"}, {1, 1, "5"}, {2, 1, "1"}, {3, 3, "1"}, {4, 3, "3"},
    };
    for (const auto& q : cases) {
        EXPECT_EQ(c->find(q.op, "3", 1), q.count) << q.op;
        EXPECT_EQ(key(c->getRecord()), q.first) << q.op;
    }
    EXPECT_EQ(c->find(0, "4", 1), 0);
    EXPECT_EQ(c->find(1, "5", 1), 0);
    EXPECT_TRUE(c->seek(2, 0));
    EXPECT_EQ(key(c->getRecord()), "5");
    EXPECT_FALSE(c->seek(1, 1)) << "past the end";
    EXPECT_TRUE(c->seek(0, 1));
    EXPECT_EQ(c->position(), 1);
    EXPECT_EQ(c->positionOf(4), 3);
    EXPECT_EQ(c->positionOf(99), -1);
    c->Release();
    db->Release();
}

TEST_F(DBIndex, CursorsFollowInsertionsAndDeletions) {
    NqDB* db = open();
    for (const char* k : {"b", "d", "f"}) add(db, k);
    NqDBIndexCursor* c = db->getIndex(0, 0, false);
    ASSERT_EQ(c->find(0, "d", 1), 1);
    NqDBIndexCursor* copy = c->clone();
    add(db, "a"); // before the cursor
    EXPECT_EQ(key(c->getRecord()), "d");
    NqDBRecord* d = c->getRecord();
    db->deleteRecord(d, true);
    d->Release();
    EXPECT_EQ(key(c->getRecord()), "<nil>") << "the record under the cursor went";
    EXPECT_EQ(key(c->next()), "f") << "next gives the one that followed";
    EXPECT_EQ(key(copy->getRecord()), "<nil>");
    EXPECT_EQ(key(copy->prev()), "b");
    db->deleteAllRecords();
    EXPECT_EQ(key(c->getRecord()), "<nil>");
    EXPECT_EQ(c->position(), 0);
    copy->Release();
    c->Release();
    db->Release();
}

TEST_F(DBIndex, TransactionsUpdateTheIndexAndKeepCursorsOnRewrittenRecords) {
    NqDB* db = open();
    for (const char* k : {"b", "d", "f"}) add(db, k);
    NqDBIndexCursor* c = db->getIndex(0, 0, false);
    ASSERT_EQ(c->find(0, "d", 1), 1);
    NqDBTransaction* t = db->beginTransaction();
    NqDBRecord* d = db->getRecord(2);
    d->setField(1, kFieldBinary, "x", 1); // the key stays
    t->updateRecord(d);
    d->Release();
    NqDBRecord* n = db->newRecord();
    n->setString(0, "a");
    t->addRecord(n);
    n->Release();
    NqDBRecord* f = db->getRecord(3);
    t->deleteRecord(f);
    f->Release();
    EXPECT_TRUE(t->commit(nullptr, true));
    EXPECT_EQ(key(c->getRecord()), "d") << "the cursor still designates the rewritten record";
    EXPECT_EQ(order(db), (std::vector<std::string>{"a4", "b1", "d2"}));
    c->Release();
    db->Release();
}

TEST_F(DBIndex, StaleAndDamagedIndexFilesAreRebuilt) {
    NqDB* db = open();
    for (const char* k : {"q", "p"}) add(db, k);
    EXPECT_EQ(order(db), (std::vector<std::string>{"p2", "q1"}));
    reopen(&db);
    add(db, "o"); // the index is not open: its file must not be trusted afterwards
    reopen(&db);
    EXPECT_EQ(order(db), (std::vector<std::string>{"o3", "p2", "q1"}));
    reopen(&db);
    int32_t fd = NqFsOpen(kIndexFile, 0);
    ASSERT_GE(fd, 0);
    std::string good(28, '\0');
    ASSERT_EQ(NqFsRead(fd, good.data(), 28), 28);
    NqFsClose(fd);
    auto with = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"state 1", with(6, std::string("\x01", 1))},
        {"count other than the records'", with(8, std::string("\x02", 1))},
        {"unknown LUID", with(16, std::string("\x09", 1))},
        {"duplicate LUID", with(20, good.substr(16, 4))},
        {"other field", with(4, std::string("\x01", 1))},
        {"short", good.substr(0, 20)},
        {"longer than its count", good + "abcd"},
    };
    for (const auto& c : cases) {
        db->Release();
        NqDB::CloseIdle(false);
        int32_t out = NqFsOpen(kIndexFile, 770);
        NqFsWrite(out, c.file.data(), int32_t(c.file.size()));
        NqFsClose(out);
        db = open();
        EXPECT_EQ(order(db), (std::vector<std::string>{"o3", "p2", "q1"})) << c.what;
    }
    db->Release();
    NqDB::CloseIdle(false);
    fd = NqFsOpen(kIndexFile, 0);
    std::string now(28, '\0');
    EXPECT_EQ(NqFsRead(fd, now.data(), 28), 28);
    NqFsClose(fd);
    EXPECT_EQ(now, good) << "written again after the rebuild";
}

} // namespace
