// Record databases: shared instances, deletion, LUID batches, the master index file and its
// damaged forms, transactions and their view, and the data-version check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_master_index.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "tests/browser/suite_fixture.h"

namespace {

const NqDBField kFields[] = {{"title", kFieldString}, {"body", kFieldBinary}};

std::string slurp(const char* path) {
    int32_t fd = NqFsOpen(path, 0);
    if (fd < 0) return "<none>";
    std::string out;
    char chunk[256];
    int32_t n;
    while ((n = NqFsRead(fd, chunk, sizeof chunk)) > 0) out.append(chunk, size_t(n));
    NqFsClose(fd);
    return out;
}

void spit(const char* path, const std::string& bytes) {
    int32_t fd = NqFsOpen(path, 770);
    ASSERT_GE(fd, 0);
    if (!bytes.empty()) NqFsWrite(fd, bytes.data(), int32_t(bytes.size()));
    NqFsClose(fd);
}

class DB : public Suite {
  protected:
    void TearDown() override {
        NqDB::CloseIdle(false);
        for (const char* name : {"notes", "other", "empty", "big"}) {
            NqDB::Delete(name);
            std::string m = std::string("/sys/") + name + "-master.ind";
            NqFsDelete(m.c_str());
        }
        NqFsDelete("/sys/dbdataversion");
        Suite::TearDown();
    }
    NqDB* open(const char* name = "notes", uint32_t flags = kNqDBOpenCreate) {
        return NqDB::Open(name, 2, kFields, 0, nullptr, flags);
    }
    uint32_t add(NqDB* db, const char* title) {
        NqDBRecord* r = db->newRecord();
        r->setString(0, title);
        r->setField(1, kFieldBinary, "b", 1);
        bool ok = db->addRecord(r, true);
        uint32_t luid = ok ? r->getLUID() : 0;
        r->Release();
        return luid;
    }
    static std::string title(NqDBRecord* r) {
        if (!r) return "<nil>";
        NqString s;
        r->getString(0, &s);
        r->Release();
        return s.text();
    }
    static std::vector<std::string> titles(NqDB* db) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < db->getRecordCount(); i++) out.push_back(title(db->getRecordAt(i)));
        return out;
    }
    static uint32_t stored_max_luid(const char* name) {
        std::string path = std::string("/sys/") + name + ".db";
        NqDBStore* s = NqDBStore::Open(path.c_str());
        uint8_t g[8] = {};
        if (s) s->readGlobalData(g, 0, 8);
        NqDBStore::Close(s);
        return uint32_t(g[4]) | uint32_t(g[5]) << 8 | uint32_t(g[6]) << 16 | uint32_t(g[7]) << 24;
    }
};

TEST_F(DB, OneSharedInstancePerNameThatStaysIdle) {
    NqDB* a = open();
    ASSERT_NE(a, nullptr);
    NqDB* b = open();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    add(a, "x");
    b->Release();
    a->Release();
    EXPECT_TRUE(a->isIdle());
    EXPECT_EQ(NqDB::FindOpen("notes"), a) << "still registered";
    EXPECT_EQ(open(), a) << "reopened without reading its files";
    EXPECT_FALSE(a->isIdle());
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(titles(a), (std::vector<std::string>{"x"}));

    const NqDBField other[] = {{"title", kFieldBinary}, {"body", kFieldBinary}};
    EXPECT_EQ(NqDB::Open("notes", 2, other, 0, nullptr, kNqDBOpenCreate), nullptr)
        << "another schema for a shared instance";
    EXPECT_EQ(NqDB::Open("notes", 2, kFields, 1, kNqDBStandardCompares, kNqDBOpenCreate), nullptr)
        << "another compare table";
    EXPECT_FALSE(NqDB::Delete("notes")) << "in use";
    EXPECT_NE(NqFsStat("/sys/notes.db", nullptr), kNqFsErrNoFile);
    a->Release();
    EXPECT_TRUE(NqDB::Delete("notes"));
    EXPECT_EQ(NqFsStat("/sys/notes.db", nullptr), kNqFsErrNoFile);
    EXPECT_EQ(NqFsStat("/sys/notes-master.ind", nullptr), kNqFsErrNoFile);
    EXPECT_EQ(NqDB::FindOpen("notes"), nullptr);
    EXPECT_EQ(NqDB::SizeOnDisk("notes"), 0);
}

TEST_F(DB, NamesUpTo241Characters) {
    std::string fits(239, 'n'), named(241, 'n'), tooLong(242, 'n');
    EXPECT_EQ(NqDB::Open(tooLong.c_str(), 2, kFields, 0, nullptr, kNqDBOpenCreate), nullptr);
    EXPECT_EQ(NqDB::Open(nullptr, 2, kFields, 0, nullptr, kNqDBOpenCreate), nullptr);
    // 241 characters pass the name check, but "/sys/" and "-master.ind" then reach the file
    // layer's limit of 255 characters; 239 is the longest name whose files all fit.
    EXPECT_EQ(NqDB::Open(named.c_str(), 2, kFields, 0, nullptr, kNqDBOpenCreate), nullptr);
    NqDB* longest = NqDB::Open(fits.c_str(), 2, kFields, 0, nullptr, kNqDBOpenCreate);
    ASSERT_NE(longest, nullptr);
    longest->Release();
    NqDB::CloseIdle(false);
    EXPECT_TRUE(NqDB::Delete(fits.c_str()));
    EXPECT_EQ(NqDB::Open("notes", 2, kFields, 0, nullptr, 0), nullptr) << "no file, no flag 4";
}

TEST_F(DB, LUIDsComeInBatchesOfTenAndTheRestGoesBack) {
    NqDB* db = open();
    ASSERT_NE(db, nullptr);
    for (int i = 1; i <= 10; i++) EXPECT_EQ(add(db, "r"), uint32_t(i));
    EXPECT_EQ(db->maxPreAllocLUID(), 10u);
    EXPECT_EQ(stored_max_luid("notes"), 10u);
    EXPECT_EQ(add(db, "eleventh"), 11u);
    EXPECT_EQ(db->maxPreAllocLUID(), 20u);
    EXPECT_EQ(stored_max_luid("notes"), 20u) << "written at once";
    db->Release();
    NqDB::CloseIdle(false);
    EXPECT_EQ(stored_max_luid("notes"), 11u) << "the unused rest given back at close";
    db = open();
    EXPECT_EQ(add(db, "next"), 12u);
    EXPECT_EQ(db->getRecordCount(), 12);
    EXPECT_GT(NqDB::SizeOnDisk("notes"), 0);
    db->Release();
}

TEST_F(DB, MasterIndexFilesEmptyAndInChunks) {
    NqDB* db = open("empty");
    db->Release();
    NqDB::CloseIdle(false);
    EXPECT_EQ(slurp("/sys/empty-master.ind"), std::string("NqDB.MI\0\0\0\0\0\0\0\0\0", 16));

    db = open("big");
    for (int i = 0; i < 26; i++) add(db, "r");
    db->Release();
    NqDB::CloseIdle(true); // without temporary memory: a chunk of 25 and one of 1
    std::string chunked = slurp("/sys/big-master.ind");
    db = open("big");
    EXPECT_FALSE(db->isIndexDirty()) << "read from its file";
    add(db, "r");
    NqDBRecord* last = db->getRecordAt(26);
    db->deleteRecord(last, true);
    last->Release();
    db->Release();
    NqDB::CloseIdle(false); // with one temporary buffer
    std::string whole = slurp("/sys/big-master.ind");
    ASSERT_EQ(chunked.size(), 16u + 8u * 26u);
    EXPECT_EQ(chunked.substr(0, 16), whole.substr(0, 16));
    for (size_t i = 0; i < 26; i++) // the two bytes after each record number are not written
        EXPECT_EQ(chunked.substr(16 + 8 * i, 6), whole.substr(16 + 8 * i, 6)) << i;
}

// The master index narrows its search by how far a LUID lies from the first and the last: with
// gaps, below the first, past the last and at the ends, each answer and place is the sorted
// array's own, whatever order the entries went in.
TEST_F(DB, TheMasterIndexFindsEachLUIDOrItsPlace) {
    const std::vector<std::vector<uint32_t>> sets = {
        {7},
        {3, 4, 5, 6, 7, 8},
        {2, 3, 9, 10, 11, 40, 41, 42, 43, 90},
        {1, 1000, 1001, 0xFFFFFFF0u, 0xFFFFFFFFu},
    };
    for (const auto& set : sets) {
        NqDBMasterIndex m;
        std::vector<uint32_t> order; // the odd places rising, then the even ones falling
        for (size_t i = 1; i < set.size(); i += 2)
            order.push_back(set[i]);
        for (size_t i = (set.size() - 1) & ~size_t(1);; i -= 2) {
            order.push_back(set[i]);
            if (i < 2) break;
        }
        ASSERT_EQ(order.size(), set.size());
        for (size_t i = 0; i < order.size(); i++)
            ASSERT_TRUE(m.insert(order[i], uint16_t(i + 1), nullptr));
        ASSERT_EQ(m.count(), int32_t(set.size()));
        std::set<uint32_t> probes = {0, 1, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x7FFFFFFFu};
        for (uint32_t v : set)
            for (uint32_t d : {0u, 1u, 2u, 5u})
                probes.insert(v + d), probes.insert(v - d);
        for (uint32_t luid : probes) {
            int32_t expected =
                int32_t(std::lower_bound(set.begin(), set.end(), luid) - set.begin());
            bool present = std::binary_search(set.begin(), set.end(), luid);
            int32_t pos = -1;
            EXPECT_EQ(m.find(luid, &pos), present && luid != 0) << luid;
            EXPECT_EQ(pos, expected) << luid;
        }
        for (int32_t i = 0; i < m.count(); i++)
            EXPECT_EQ(m.at(i).luid, set[size_t(i)]);
    }
}

TEST_F(DB, DamagedMasterIndexFilesAreRebuilt) {
    NqDB* db = open();
    for (const char* t : {"a", "b", "c"}) add(db, t);
    db->Release();
    NqDB::CloseIdle(false);
    const std::string good = slurp("/sys/notes-master.ind");
    ASSERT_EQ(good.size(), 40u);
    auto with = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"state 1", with(12, std::string("\x01", 1))},
        {"foreign magic", with(0, "NqDB.MX")},
        {"short", good.substr(0, 30)},
        {"count beyond the file", with(14, std::string("\x09", 1))},
        {"LUIDs out of order", with(16, std::string("\x03", 1))},
        {"duplicate LUID", with(24, std::string("\x01", 1))},
        {"record outside the store", with(20, std::string("\xFF\x7F", 2))},
        {"record 0", with(20, std::string("\x00\x00", 2))},
        {"more than the count", good + std::string(8, '\x05')},
        {"missing", ""},
    };
    for (const auto& c : cases) {
        if (c.file.empty())
            NqFsDelete("/sys/notes-master.ind");
        else
            spit("/sys/notes-master.ind", c.file);
        db = open();
        ASSERT_NE(db, nullptr) << c.what;
        EXPECT_TRUE(db->isIndexDirty()) << c.what << ": rebuilt from the store";
        EXPECT_EQ(titles(db), (std::vector<std::string>{"a", "b", "c"})) << c.what;
        db->Release();
        NqDB::CloseIdle(false);
        EXPECT_EQ(slurp("/sys/notes-master.ind"), good) << c.what << ": written again at close";
    }
}

TEST_F(DB, ForeignDataFilesAreReplacedByAnEmptyDatabase) {
    NqDB* db = open();
    add(db, "a");
    db->Release();
    NqDB::CloseIdle(false);
    NqDBStore* s = NqDBStore::Open("/sys/notes.db");
    uint8_t version = 6;
    s->writeGlobalData(&version, 0, 1, true);
    NqDBStore::Close(s);
    db = open();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getRecordCount(), 0);
    db->Release();
    NqDB::CloseIdle(false);
    spit("/sys/notes.db", "not a store at all, not even close");
    db = open();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getRecordCount(), 0);
    db->Release();
}

TEST_F(DB, ALeftoverCompactionCopyGoesAndTheDataFileIsTrusted) {
    NqDB* db = open();
    add(db, "kept");
    db->Release();
    NqDB::CloseIdle(false);
    spit("/sys/notes.db_", "half a copy");
    db = open();
    EXPECT_EQ(titles(db), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(NqFsStat("/sys/notes.db_", nullptr), kNqFsErrNoFile);
    db->Release();
    EXPECT_FALSE(NqDB::Compact("notes")) << "open";
    NqDB::CloseIdle(false);
    EXPECT_TRUE(NqDB::Compact("notes"));
    EXPECT_EQ(NqFsStat("/sys/notes.db_", nullptr), kNqFsErrNoFile);
    db = open();
    EXPECT_EQ(titles(db), (std::vector<std::string>{"kept"}));
    db->Release();
}

TEST_F(DB, TransactionsOfferTheirViewAndApplyAtCommit) {
    NqDB* db = open();
    uint32_t a = add(db, "a"), b = add(db, "b");
    add(db, "c");
    NqDBTransaction* t = db->beginTransaction();
    NqDBRecord* first = db->getRecord(a);
    EXPECT_TRUE(t->deleteRecord(first));
    EXPECT_FALSE(t->deleteRecord(first)) << "already deleted here";
    EXPECT_FALSE(t->updateRecord(first)) << "deleted here";
    first->Release();
    EXPECT_EQ(title(t->getRecordAt(0)), "b") << "the first database record is deleted";
    EXPECT_EQ(title(t->getRecord(a)), "<nil>");

    NqDBRecord* r = db->getRecord(b);
    r->setString(0, "b1");
    EXPECT_TRUE(t->updateRecord(r));
    r->setString(0, "b2");
    EXPECT_TRUE(t->updateRecord(r)) << "a second change takes the pending copy";
    r->Release();
    NqDBRecord* n = db->newRecord();
    n->setString(0, "new");
    EXPECT_TRUE(t->addRecord(n));
    uint32_t added = n->getLUID();
    NqDBRecord* gone = db->newRecord();
    gone->setString(0, "gone");
    EXPECT_TRUE(t->addRecord(gone));
    EXPECT_TRUE(t->deleteRecord(gone)) << "an addition cancelled";
    gone->Release();
    EXPECT_EQ(t->getRecordCount(), 3);
    EXPECT_EQ(title(t->getRecordAt(0)), "b2");
    EXPECT_EQ(title(t->getRecordAt(2)), "new");
    EXPECT_EQ(title(t->getRecordAt(3)), "<nil>");
    uint32_t touched[8];
    int32_t k = t->getTouchedLUIDs(touched, 8);
    EXPECT_EQ(std::vector<uint32_t>(touched, touched + (k > 0 ? k : 0)),
              (std::vector<uint32_t>{a, b, added}));
    EXPECT_EQ(titles(db), (std::vector<std::string>{"a", "b", "c"})) << "nothing before commit";

    NqEvent* e = new NqEvent(kFile_NqEvent, 0); // any event: it carries the change type
    int32_t posted = -1;
    NqDB::SetNotifyType(e, 9);
    EXPECT_TRUE(NqDB::FindNotifyType(e, &posted));
    EXPECT_EQ(posted, 9);
    delete e;
    EXPECT_TRUE(t->commit(nullptr, true));
    n->Release();
    EXPECT_EQ(titles(db), (std::vector<std::string>{"b2", "c", "new"}));
    db->Release();
    NqDB::CloseIdle(false);
    db = open();
    EXPECT_EQ(titles(db), (std::vector<std::string>{"b2", "c", "new"})) << "and after a reopen";

    t = db->beginTransaction();
    NqDBRecord* x = db->newRecord();
    x->setString(0, "x");
    t->addRecord(x);
    t->deleteRecord(x);
    x->Release();
    EXPECT_TRUE(t->commit(nullptr, true)) << "add then delete: nothing changes";
    EXPECT_EQ(titles(db), (std::vector<std::string>{"b2", "c", "new"}));
    NqDBTransaction::destroy(db->beginTransaction()); // dropped without commit
    NqDBTransaction::destroy(nullptr);
    db->Release();
}

// A long transaction against a model of its view: additions, changes, deletions of records
// of the database and of the transaction's own, additions cancelled, changes deleted, refused
// second deletions and changes of deleted records, all mixed over hundreds of LUIDs; the view,
// the count, the touched LUIDs, a commit and a reopen all agree with the model, and a
// transaction dropped after the same kind of work changes nothing.
TEST_F(DB, ALongTransactionKeepsItsViewOfEveryLUID) {
    NqDB* db = open();
    std::map<uint32_t, std::string> stored;
    for (int i = 0; i < 150; i++) {
        std::string t = "s" + std::to_string(i);
        stored[add(db, t.c_str())] = t;
    }
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto record = [&](uint32_t luid, const std::string& t) {
        NqDBRecord* r = db->newRecord();
        r->setLUID(luid);
        r->setString(0, t.c_str());
        r->setField(1, kFieldBinary, "b", 1);
        return r;
    };
    auto pick = [&](const std::map<uint32_t, std::string>& m) {
        auto it = m.begin();
        std::advance(it, next(uint32_t(m.size())));
        return it->first;
    };
    auto view_of = [&](NqDBTransaction* t) {
        std::map<uint32_t, std::string> out;
        for (int32_t i = 0;; i++) {
            NqDBRecord* r = t->getRecordAt(i);
            if (!r) break;
            uint32_t luid = r->getLUID();
            out[luid] = title(r);
        }
        return out;
    };
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "committed" : "dropped");
        NqDBTransaction* t = db->beginTransaction();
        std::map<uint32_t, std::string> view = stored;
        std::set<uint32_t> gone, touched; // deleted here; changed or deleted database records
        uint32_t highest = stored.rbegin()->first;
        for (int step = 0; step < 1500; step++) {
            uint32_t op = next(10);
            std::string t2 = "v" + std::to_string(step);
            if (op < 3 || view.empty()) { // add
                NqDBRecord* r = record(0, t2);
                ASSERT_TRUE(t->addRecord(r)) << step;
                uint32_t luid = r->getLUID();
                r->Release();
                ASSERT_GT(luid, highest) << step;
                highest = luid;
                view[luid] = t2;
            } else if (op < 6) { // change
                uint32_t luid = pick(view);
                NqDBRecord* r = record(luid, t2);
                ASSERT_TRUE(t->updateRecord(r)) << step;
                r->Release();
                view[luid] = t2;
                if (stored.count(luid)) touched.insert(luid);
            } else if (op < 9) { // delete, then again
                uint32_t luid = pick(view);
                NqDBRecord* r = record(luid, "x");
                ASSERT_TRUE(t->deleteRecord(r)) << step;
                ASSERT_FALSE(t->deleteRecord(r)) << "deleted twice, step " << step;
                ASSERT_FALSE(t->updateRecord(r)) << "changed after its deletion, step " << step;
                r->Release();
                view.erase(luid);
                gone.insert(luid);
                if (stored.count(luid)) touched.insert(luid);
            } else { // a read of any LUID seen, or never used
                uint32_t luid = next(2) ? pick(stored) : (gone.empty() ? highest + 5 : *gone.begin());
                auto it = view.find(luid);
                ASSERT_EQ(title(t->getRecord(luid)), it == view.end() ? "<nil>" : it->second) << step;
            }
            ASSERT_EQ(t->getRecordCount(), int32_t(view.size())) << step;
            if (step % 300 == 299) {
                ASSERT_EQ(view_of(t), view) << step;
            }
        }
        for (const auto& [luid, text] : view)
            if (!stored.count(luid)) touched.insert(luid);
        std::vector<uint32_t> ids(touched.size() + 1);
        EXPECT_EQ(t->getTouchedLUIDs(ids.data(), int32_t(touched.size()) - 1), -1) << "no room";
        int32_t k = t->getTouchedLUIDs(ids.data(), int32_t(ids.size()));
        ASSERT_EQ(k, int32_t(touched.size()));
        EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.begin() + k),
                  std::vector<uint32_t>(touched.begin(), touched.end()));
        if (keep) {
            ASSERT_TRUE(t->commit(nullptr, true));
            stored = view;
        } else {
            NqDBTransaction::destroy(t);
        }
        std::map<uint32_t, std::string> read;
        for (int32_t i = 0; i < db->getRecordCount(); i++) {
            NqDBRecord* r = db->getRecordAt(i);
            uint32_t luid = r->getLUID();
            read[luid] = title(r);
        }
        EXPECT_EQ(read, stored);
    }
    db->Release();
    NqDB::CloseIdle(false);
    db = open();
    std::map<uint32_t, std::string> reopened;
    for (int32_t i = 0; i < db->getRecordCount(); i++) {
        NqDBRecord* r = db->getRecordAt(i);
        uint32_t luid = r->getLUID();
        reopened[luid] = title(r);
    }
    EXPECT_EQ(reopened, stored) << "after a reopen";
    db->Release();
}

TEST_F(DB, TheDataVersionDecidesWhetherDatabasesStay) {
    const struct {
        const char* what;
        const char* version; // nil: no file
        int32_t length;
        bool deletes;
    } cases[] = {
        {"13", "\x0d\0\0\0", 4, true},
        {"14", "\x0e\0\0\0", 4, false},
        {"short", "\x0e\0", 2, true},
        {"missing", nullptr, 0, true},
    };
    for (const auto& c : cases) {
        NqFsDelete("/sys/dbdataversion");
        if (c.version) spit("/sys/dbdataversion", std::string(c.version, size_t(c.length)));
        for (const char* f : {"/sys/x.db", "/sys/x-master.ind", "/sys/x-1-0.ind", "/sys/keep.map"})
            spit(f, "x");
        NqDB_CheckDataVersion();
        for (const char* f : {"/sys/x.db", "/sys/x-master.ind", "/sys/x-1-0.ind"})
            EXPECT_EQ(NqFsStat(f, nullptr) == kNqFsErrNoFile, c.deletes) << c.what << " " << f;
        EXPECT_EQ(NqFsStat("/sys/keep.map", nullptr), kNqFsErrOk) << c.what;
        EXPECT_EQ(slurp("/sys/dbdataversion"), std::string("\x0e\0\0\0", 4)) << c.what;
        for (const char* f : {"/sys/x.db", "/sys/x-master.ind", "/sys/x-1-0.ind", "/sys/keep.map"})
            NqFsDelete(f);
    }
    // A version file that cannot be opened (the file layer has no room) touches nothing.
    NqFsDelete("/sys/dbdataversion");
    std::vector<std::string> fillers;
    for (int i = 0; i < 200; i++) {
        std::string p = "/Other/fill" + std::to_string(i);
        int32_t fd = NqFsOpen(p.c_str(), 770);
        if (fd < 0) break;
        NqFsClose(fd);
        fillers.push_back(p);
    }
    NqFsDelete(fillers.back().c_str());
    fillers.pop_back();
    spit("/sys/y.db", "y"); // the last free slot
    NqDB_CheckDataVersion();
    EXPECT_EQ(NqFsStat("/sys/y.db", nullptr), kNqFsErrOk);
    EXPECT_EQ(NqFsStat("/sys/dbdataversion", nullptr), kNqFsErrNoFile);
    NqFsDelete("/sys/y.db");
    for (const std::string& p : fillers) NqFsDelete(p.c_str());
}

} // namespace
