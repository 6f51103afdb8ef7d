// The persistent records and the persistent variable store on the host file layer: the record
// tables' limits and numbering, the store's entries, commits and restarts, and a commit cut at
// every change of the file tree (a file made, a write, a delete) followed by a fresh start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/engine/glue/tv_persist.h"
#include "browser/engine/store/store.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/browser/suite_fixture.h"

namespace {

void put_file(const std::string& path, const std::string& bytes) {
    int32_t fd = NqFsOpen(path.c_str(), kNqFsReadWrite | kNqFsCreate | 0x200);
    ASSERT_GE(fd, 0);
    if (!bytes.empty()) {
        EXPECT_EQ(NqFsWrite(fd, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    }
    NqFsClose(fd);
}

std::string file_bytes(const std::string& path) {
    int32_t fd = NqFsOpen(path.c_str(), kNqFsReadOnly);
    if (fd < 0) return "<none>";
    std::string s;
    char buf[512];
    int32_t n;
    while ((n = NqFsRead(fd, buf, sizeof buf)) > 0)
        s.append(buf, size_t(n));
    NqFsClose(fd);
    return s;
}

bool file_exists(const std::string& path) {
    NqFsStatus st{};
    return NqFsStat(path.c_str(), &st) == kNqFsErrOk;
}

std::string name(int32_t table, int32_t number) {
    char buf[64];
    snprintf(buf, sizeof buf, "/sys/wappersist/data_%d_%05d", table, number);
    return buf;
}

class Records : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqFsHostDropAll();
        TVPersistLoad();
    }
    void TearDown() override {
        StoreShutdown();
        TVPersistFlushAll();
        NqFsHostFailAfterChanges(-1);
        NqFsHostDropAll();
        Suite::TearDown();
    }
    // A record of n bytes of c in table 0, closed.
    int32_t record_of(int32_t n, char c) {
        int32_t r = TVPersistCreate(0);
        std::string bytes(size_t(n), c);
        EXPECT_EQ(TVPersistOpen(0, r, kTVPersistWrite), 0);
        EXPECT_EQ(TVPersistWrite(0, r, 0, bytes.data(), n), 0);
        EXPECT_EQ(TVPersistClose(0, r), 0);
        return r;
    }
};

TEST_F(Records, NumbersStartAtTwoAndTheLowestFreeIsTakenAgain) {
    EXPECT_EQ(TVPersistCreate(0), 2);
    EXPECT_EQ(TVPersistCreate(0), 3);
    EXPECT_EQ(TVPersistCreate(1), 2); // each table numbers its own
    EXPECT_EQ(TVPersistDelete(0, 2), 0);
    EXPECT_FALSE(file_exists(name(0, 2)));
    EXPECT_EQ(TVPersistCreate(0), 2);
    EXPECT_TRUE(file_exists(name(0, 2)));
    EXPECT_EQ(TVPersistIndexId(0), 1);
}

TEST_F(Records, OneOpenRecordPerTableAndTheModesGuardEachCall) {
    int32_t a = record_of(100, 'a');
    int32_t b = record_of(10, 'b');
    char buf[16] = {};
    ASSERT_EQ(TVPersistOpen(0, a, kTVPersistRead), 0);
    EXPECT_EQ(TVPersistOpen(0, b, kTVPersistRead), -1);
    EXPECT_EQ(TVPersistOpen(1, 5, kTVPersistWrite), 0); // another table is free
    EXPECT_EQ(TVPersistRead(0, a, 95, buf, 10), -1);    // past the end
    EXPECT_EQ(TVPersistRead(0, a, 90, buf, 10), 0);
    EXPECT_EQ(std::string(buf, 10), std::string(10, 'a'));
    EXPECT_EQ(TVPersistUpdate(0, a, 0, "x", 1), -1); // opened for reading
    EXPECT_EQ(TVPersistDelete(0, a), -1);            // the open one
    EXPECT_EQ(TVPersistClose(0, a), 0);
    EXPECT_EQ(TVPersistOpen(0, b, kTVPersistUpdate), 0);
    EXPECT_EQ(TVPersistUpdate(0, b, 8, "xyz", 3), -1); // update never grows
    EXPECT_EQ(TVPersistUpdate(0, b, 7, "xyz", 3), 0);
    EXPECT_EQ(TVPersistClose(0, b), 0);
    EXPECT_EQ(file_bytes(name(0, b)), "bbbbbbbxyz");
    EXPECT_EQ(TVPersistOpen(0, 77, kTVPersistRead), -1); // a missing record only in mode 2
    EXPECT_EQ(TVPersistClose(1, 5), 0);
    EXPECT_TRUE(file_exists(name(1, 5)));
}

TEST_F(Records, TheLimitCoversAllTablesAndDeletesGiveTheirBytesBack) {
    int32_t free0 = TVPersistFreeSpace();
    EXPECT_EQ(free0, 0x40000);
    int32_t a = record_of(100, 'a');
    EXPECT_EQ(TVPersistFreeSpace(), free0 - 100);
    int32_t big = TVPersistCreate(1);
    std::string bytes(size_t(0x40000 - 100), 'z');
    ASSERT_EQ(TVPersistOpen(1, big, kTVPersistWrite), 0);
    EXPECT_EQ(TVPersistWrite(1, big, 0, bytes.data(), int32_t(bytes.size())), 0);
    EXPECT_EQ(TVPersistFreeSpace(), 0);
    EXPECT_EQ(TVPersistWrite(1, big, int32_t(bytes.size()), "!", 1), -1); // 262145 bytes
    EXPECT_EQ(TVPersistSize(1, big), 0x40000 - 100);
    EXPECT_EQ(TVPersistClose(1, big), 0);
    EXPECT_EQ(TVPersistDelete(0, a), 0);
    EXPECT_EQ(TVPersistFreeSpace(), 100);
}

TEST_F(Records, TheLoadTakesRecordFilesOnlyAndNeverDeletesOrReusesAnUnreadOne) {
    put_file(name(0, 2), std::string(0x40001, 'x')); // more than all records may hold: listed first
    put_file(name(2, 7), "seven");
    put_file("/sys/wappersist/data_9_00001", "nine");
    put_file("/sys/wappersist/notes", "other");
    put_file(name(0, 1), "index");
    put_file(name(0, 4), "four");
    TVPersistLoad();
    EXPECT_EQ(TVPersistExists(2, 7), 1);
    EXPECT_EQ(TVPersistSize(2, 7), 5);
    EXPECT_EQ(TVPersistExists(0, 2), 0);
    EXPECT_EQ(TVPersistUnreadable(), 1);
    // The enumeration leaves the index out and answers what exists.
    EXPECT_EQ(TVPersistFirstId(0), 4);
    EXPECT_EQ(TVPersistNextId(0, 4), 0);
    EXPECT_EQ(TVPersistNextId(0, 9), 0);
    EXPECT_EQ(TVPersistFirstId(2), 7);
    // Number 2 is the unread file's: not handed out, its file kept.
    EXPECT_EQ(TVPersistCreate(0), 3);
    EXPECT_EQ(TVPersistOpen(0, 2, kTVPersistWrite), -1);
    EXPECT_EQ(TVPersistDelete(0, 2), -1);
    EXPECT_EQ(file_bytes(name(0, 2)).size(), size_t(0x40001));
    EXPECT_EQ(file_bytes("/sys/wappersist/data_9_00001"), "nine");
}

TEST_F(Records, AFailedWriteBackKeepsTheRecordChangedForTheNextFlush) {
    int32_t a = record_of(4, 'a');
    ASSERT_EQ(TVPersistOpen(0, a, kTVPersistUpdate), 0);
    EXPECT_EQ(TVPersistUpdate(0, a, 0, "bb", 2), 0);
    NqFsHostFailAfterChanges(0);
    EXPECT_EQ(TVPersistClose(0, a), -1);
    EXPECT_EQ(file_bytes(name(0, a)), "aaaa");
    NqFsHostFailAfterChanges(-1);
    EXPECT_EQ(TVPersistFlushTable(0), 0);
    EXPECT_EQ(file_bytes(name(0, a)), "bbaa");
}

// --- the store ------------------------------------------------------------------------------

std::string data_of(StoreIndex e, int32_t segment) {
    char buf[256];
    int32_t n = StoreGetData(e, segment, buf, sizeof buf);
    return std::string(buf, size_t(n < int32_t(sizeof buf) ? n : int32_t(sizeof buf)));
}

std::string value_of(const char* key) {
    StoreIndex e = StoreFindByName(key, 1);
    return e == kStoreNone ? "<none>" : data_of(e, 0);
}

void set_value(const char* key, const std::string& value) {
    StoreIndex e = StoreFindOrCreateByName(key, 1);
    ASSERT_NE(e, kStoreNone);
    StoreSetData(e, 0, value.data(), int32_t(value.size()));
}

// What a handset that stops now finds at its next start: the files only.
void restart() {
    NqFsHostFailAfterChanges(-1);
    StoreShutdown();
    TVPersistLoad(); // the tables' memory goes unwritten
    StoreInit();
}

std::vector<StoreIndex> all_entries() {
    std::vector<StoreIndex> v;
    for (StoreIndex e = StoreFirst(0); e != kStoreNone; e = StoreNext(0, e))
        v.push_back(e);
    return v;
}

bool commit_all() {
    std::vector<StoreIndex> v = all_entries();
    return StoreCommitMany(v.data(), int32_t(v.size())) == 1;
}

class Store : public Records {
  protected:
    void SetUp() override {
        Records::SetUp();
        StoreInit();
    }
};

TEST_F(Store, TheHashFollowsItsRule) {
    EXPECT_EQ(StoreHash("", 0), uint16_t(0 - 275));
    // "a", kind 1: h = 1 - 275 = 65262; r = 65262 % 11 = 10; h += 97 + (97 << 10).
    EXPECT_EQ(StoreHash("a", 1), uint16_t(65262 + 97 + (97 << 10)));
}

TEST_F(Store, AStartWithoutAnIndexWritesTheEmptyOne) {
    EXPECT_EQ(file_bytes(name(0, 1)), std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12));
}

TEST_F(Store, ACommittedEntryComesBackAfterAStartAndLoadsLazily) {
    set_value("home", "http://example.org/");
    StoreIndex e = StoreFindByName("home", 1);
    StoreSetData(e, 3, "third", 5);
    EXPECT_EQ(StoreEntryState(e), 1); // dirty, data in memory
    EXPECT_EQ(StoreCommit(e), 1);
    EXPECT_EQ(StoreIsClean(e), 1);
    EXPECT_EQ(StorePersistedSize(e), 32 + 5 + 19 + 5);
    restart();
    e = StoreFindByName("home", 1);
    ASSERT_NE(e, kStoreNone);
    EXPECT_EQ(StoreFindByName("home", 2), kStoreNone); // another subsystem
    EXPECT_EQ(StoreEntryState(e), 2);                  // clean, nothing in memory
    EXPECT_EQ(StoreDataState(e, 3), 2);
    EXPECT_EQ(data_of(e, 3), "third");
    EXPECT_EQ(StoreDataState(e, 3), 3);
    EXPECT_EQ(value_of("home"), "http://example.org/");
    EXPECT_EQ(StoreHasData(e, 1), 0);
    // A buffer larger than the segment is zero-filled behind it.
    char buf[8];
    memset(buf, 'Q', sizeof buf);
    EXPECT_EQ(StoreGetData(e, 3, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 8), std::string("third\0\0\0", 8));
    // A purge of a clean entry drops the memory copy only; of a dirty one nothing.
    StorePurgeEntry(e);
    EXPECT_EQ(StoreMemorySize(e), 0);
    EXPECT_EQ(value_of("home"), "http://example.org/");
    StoreSetData(e, 0, "new", 3);
    StorePurgeEntry(e);
    EXPECT_EQ(value_of("home"), "new");
}

TEST_F(Store, ManyEntriesGrowTheIndexAndDeletesKeepTheRestFindable) {
    std::vector<std::string> names;
    for (int i = 0; i < 70; i++) {
        names.push_back("key" + std::to_string(i));
        set_value(names.back().c_str(), std::to_string(i));
    }
    for (int i = 0; i < 70; i += 3)
        StoreDelete(StoreFindByName(names[size_t(i)].c_str(), 1));
    for (int i = 0; i < 70; i++)
        EXPECT_EQ(value_of(names[size_t(i)].c_str()), i % 3 ? std::to_string(i) : "<none>") << i;
    EXPECT_TRUE(commit_all());
    restart();
    for (int i = 0; i < 70; i++)
        EXPECT_EQ(value_of(names[size_t(i)].c_str()), i % 3 ? std::to_string(i) : "<none>") << i;
}

TEST_F(Store, AForeignIndexWipesToTheEmptyIndex) {
    set_value("a", "1");
    ASSERT_TRUE(commit_all());
    std::string index = file_bytes(name(0, 1));
    index[0] = 2; // version 2
    index += std::string(20, '\x07');
    put_file(name(0, 1), index);
    restart();
    EXPECT_EQ(value_of("a"), "<none>");
    EXPECT_EQ(file_bytes(name(0, 1)), std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(TVPersistFirstId(0), 0);
}

// An index left open by a cut commit: state 0 undoes it, state 1 completes it.
TEST_F(Store, AStartAfterACutCommitDeletesTheNewOrTheOldRecords) {
    for (uint32_t state : {0u, 1u}) {
        NqFsHostDropAll();
        restart();
        set_value("a", "old");
        ASSERT_TRUE(commit_all());
        int32_t old = TVPersistFirstId(0);
        set_value("a", "new");
        ASSERT_TRUE(commit_all());
        int32_t fresh = TVPersistFirstId(0);
        ASSERT_NE(old, fresh);
        // Put the old record back as a cut commit leaves it, and an index naming both.
        std::string rec = file_bytes(name(0, fresh));
        std::string oldrec = rec;
        oldrec.replace(32 + 2, 3, "old");
        put_file(name(0, old), oldrec);
        std::string index("\x01\x00\x01\x00", 4);
        index += std::string(1, char(state)) + std::string(3, 0);
        index += std::string("\x01\x00\x00\x00", 4);
        index += std::string(1, char(old)) + std::string(1, 0) + std::string(1, char(fresh)) +
                 std::string(1, 0);
        put_file(name(0, 1), index);
        restart();
        EXPECT_EQ(value_of("a"), state ? "new" : "old") << state;
        EXPECT_EQ(file_exists(name(0, old)), state == 0) << state;
        EXPECT_EQ(file_exists(name(0, fresh)), state == 1) << state;
        EXPECT_EQ(file_bytes(name(0, 1)).substr(8, 2), std::string(2, 0)) << state; // closed again
    }
}

TEST_F(Store, AnEntryTooLargeFailsTheWholeCommitAndTheOthersStayAsTheyWere) {
    set_value("a", "one");
    ASSERT_TRUE(commit_all());
    StoreIndex a = StoreFindByName("a", 1);
    int32_t oldRecord = TVPersistFirstId(0);
    set_value("a", "two");
    set_value("big", "");
    StoreIndex big = StoreFindByName("big", 1);
    std::string block(size_t(20000), 'b');
    for (int s = 0; s < 4; s++)
        StoreSetData(big, s, block.data(), int32_t(block.size())); // 80000 bytes
    StoreIndex list[] = {a, big};
    EXPECT_EQ(StoreCommitMany(list, 2), 0);
    // No new record remains, and "a" is still dirty with its new value: a purge keeps it.
    EXPECT_EQ(TVPersistFirstId(0), oldRecord);
    EXPECT_EQ(TVPersistNextId(0, oldRecord), 0);
    EXPECT_EQ(StoreIsClean(a), 0);
    StorePurgeEntry(a);
    EXPECT_EQ(value_of("a"), "two");
    restart();
    EXPECT_EQ(value_of("a"), "one");
}

TEST_F(Store, AFailedCommitLeavesTheEntriesReadingTheirOldRecords) {
    set_value("a", "first");
    set_value("b", "bee");
    ASSERT_TRUE(commit_all());
    StoreIndex a = StoreFindByName("a", 1);
    StoreSetData(a, 1, "extra", 5); // another segment: "a"'s name and value stay persisted
    StoreIndex b = StoreFindByName("b", 1);
    StoreSetData(b, 0, "wasp", 4);
    NqFsHostFailAfterChanges(4); // the new records, the index and "a" written, "b" refused
    StoreIndex list[] = {a, b};
    EXPECT_EQ(StoreCommitMany(list, 2), 0);
    NqFsHostFailAfterChanges(-1);
    EXPECT_EQ(StoreIsClean(a), 0);
    EXPECT_EQ(StoreDataState(a, 0), 3); // persisted in its old record, still
    StorePurgeEntry(a); // a dirty entry is left alone
    EXPECT_EQ(value_of("a"), "first");
    EXPECT_EQ(data_of(a, 1), "extra");
    EXPECT_EQ(StoreCommitMany(list, 2), 1);
    restart();
    EXPECT_EQ(value_of("a"), "first");
    EXPECT_EQ(data_of(StoreFindByName("a", 1), 1), "extra");
    EXPECT_EQ(value_of("b"), "wasp");
}

// The index cannot grow when the records are full: the commit fails and the index stays, so the
// next start still finds every entry (deleting the index would wipe the store).
TEST_F(Store, AnIndexThatCannotGrowFailsTheCommitAndKeepsTheStore) {
    set_value("a", "1");
    ASSERT_TRUE(commit_all());
    int32_t filler = TVPersistCreate(1);
    std::string bytes(size_t(TVPersistFreeSpace() - 2), 'f');
    ASSERT_EQ(TVPersistOpen(1, filler, kTVPersistWrite), 0);
    ASSERT_EQ(TVPersistWrite(1, filler, 0, bytes.data(), int32_t(bytes.size())), 0);
    ASSERT_EQ(TVPersistClose(1, filler), 0);
    set_value("b", "");
    set_value("c", "");
    StoreIndex list[] = {StoreFindByName("b", 1), StoreFindByName("c", 1)};
    EXPECT_EQ(StoreCommitMany(list, 2), 0); // 8 more bytes of index, 2 free
    EXPECT_EQ(TVPersistExists(0, 1), 1);
    restart();
    EXPECT_EQ(value_of("a"), "1");
    EXPECT_EQ(value_of("b"), "<none>");
}

TEST_F(Store, SavedPagesAreCountedByKindAndName) {
    const std::string longName = "snap:" + std::string(2000, 'x'); // past the 1025-byte buffer
    const struct {
        const char* name;
        uint8_t kind;
    } entries[] = {{"snap://1/?http://a/", 2}, {"snap://2/?http://b/", 4}, {"snap://3/", 1},
                   {"snap", 2}, {"page", 4}, {longName.c_str(), 2}};
    std::vector<StoreIndex> list;
    for (const auto& e : entries)
        list.push_back(StoreFindOrCreateByName(e.name, e.kind));
    StoreSetData(list[0], 0, "abc", 3);
    ASSERT_EQ(StoreCommitMany(list.data(), int32_t(list.size())), 1);
    StoreSnapshotInfo found[8] = {};
    ASSERT_EQ(StoreCountSnapshots(found), 3); // kinds 2 and 4 whose names begin with "snap:"
    EXPECT_EQ(StoreCountSnapshots(nullptr), 3);
    std::vector<uint32_t> sizes;
    for (int i = 0; i < 3; i++)
        sizes.push_back(found[i].size);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<uint32_t>{32 + 20, 32 + 20 + 3, 32 + 2006}));
}

TEST_F(Store, ARecordWhoseLengthsDoNotAddUpReadsAsNoEntry) {
    set_value("a", "apple");
    set_value("b", "banana");
    ASSERT_TRUE(commit_all());
    int32_t first = TVPersistFirstId(0);
    std::string rec = file_bytes(name(0, first));
    put_file(name(0, first), rec.substr(0, rec.size() - 1)); // one byte short
    restart();
    EXPECT_EQ(StoreRefusedRecords(), 1);
    EXPECT_EQ(all_entries().size(), 1u);
    EXPECT_EQ(value_of("a") == "<none>" ? value_of("b") : value_of("a"),
              value_of("a") == "<none>" ? "banana" : "apple");
    EXPECT_FALSE(file_exists(name(0, first)));
    // A record longer than an entry may be, its lengths adding up, is refused as well; and one
    // whose lengths pass the file's end.
    std::string big(32, '\0');
    big[0] = 1;
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            big[at + size_t(i)] = char(v >> (8 * i));
    };
    put32(4, 2);          // "z" and its NUL
    put32(8, 70000 - 34); // the value
    big += std::string("z\0", 2) + std::string(70000 - 34, 'v');
    put_file(name(0, 40), big);
    std::string past = big.substr(0, 40);
    put_file(name(0, 41), past);
    restart();
    EXPECT_EQ(StoreRefusedRecords(), 2);
    EXPECT_EQ(all_entries().size(), 1u);
}

// A commit of three entries (two updated, one new) cut at every change of the file tree; a fresh
// start then finds every entry as before the commit or every entry as after it.
TEST_F(Store, ACommitCutAtEveryChangeIsWholeOrUndoneAtTheNextStart) {
    auto prepare = [] {
        NqFsHostDropAll();
        restart();
        set_value("x", "x-old");
        set_value("y", "y-old");
        ASSERT_TRUE(commit_all());
        set_value("x", "x-new");
        set_value("y", "y-new");
        set_value("z", "z-new");
    };
    prepare();
    NqFsHostFailAfterChanges(-1);
    ASSERT_TRUE(commit_all());
    int32_t changes = NqFsHostChanges();
    ASSERT_GE(changes, 3 + 1 + 3 + 1 + 2 + 1); // creates, index, entries, state, deletes, close
    int32_t before = 0, after = 0;
    for (int32_t k = 0; k <= changes; k++) {
        prepare();
        NqFsHostFailAfterChanges(k);
        bool ok = commit_all();
        if (k == changes) {
            EXPECT_TRUE(ok);
        }
        restart();
        std::string got = value_of("x") + " " + value_of("y") + " " + value_of("z");
        if (ok) { // a commit that answered 1 holds
            EXPECT_EQ(got, "x-new y-new z-new") << k;
        }
        if (got == "x-old y-old <none>")
            before++;
        else if (got == "x-new y-new z-new")
            after++;
        else
            ADD_FAILURE() << "cut after " << k << " changes: " << got;
        EXPECT_EQ(all_entries().size(), got.compare(0, 5, "x-old") == 0 ? 2u : 3u) << k;
        // Nothing is left behind: one record per entry besides the index.
        int32_t records = 0;
        for (int32_t r = TVPersistFirstId(0); r; r = TVPersistNextId(0, r))
            records++;
        EXPECT_EQ(records, int32_t(all_entries().size())) << k;
    }
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
}

} // namespace
