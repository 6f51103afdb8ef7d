// The "mark:" store over the bookmark store: the key table, counts, titles that add bookmarks
// and folders, locks, commands that delete only when written or deleted, the statuses of the
// manager's functions, bookmarks kept across a stop, and transactions that write all their
// records or none and tell their changes only when they commit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/prov/config/mark/nq_config_mark.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/tmp/nq_config_tmp.h"
#include "browser/framework/prov/config/txn/nq_config_journal.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/config/config_fixture.h"

namespace {

using Events = std::vector<std::vector<std::string>>;

std::string text(const char* key) {
    NqString s;
    return NqConfigGetNqString(key, &s) ? std::string(s.text()) : std::string("<none>");
}

int32_t count(const char* key) {
    int32_t v = -1;
    return NqConfigGetInt(key, &v) ? v : -1;
}

int32_t write(const char* key, const char* value) {
    return markStore.writeNode(kNqConfigTxnIdNone, key, kNqConfigString, 0, value,
                               int32_t(strlen(value)) + 1, &markStore);
}

class MarkStore : public ConfigSuite {
  protected:
    void SetUp() override {
        ConfigSuite::SetUp();
        ASSERT_TRUE(NqConfigAddListener("mark:", sink->getSinkID()));
    }
    // Two folders and three bookmarks in the root, two bookmarks in folder 1.
    void Fill() {
        ASSERT_TRUE(NqConfigSetString("mark:folders..1.title", "News"));
        ASSERT_TRUE(NqConfigSetString("mark:folders..2.title", "Work"));
        const char* root[] = {"A", "B", "C"};
        for (int i = 0; i < 3; i++) {
            std::string key = "mark:bookmark..0.." + std::to_string(i + 1) + ".title";
            ASSERT_TRUE(NqConfigSetString(key.c_str(), root[i]));
        }
        ASSERT_TRUE(NqConfigSetString("mark:bookmark..1..1.title", "N1"));
        ASSERT_TRUE(NqConfigSetString("mark:bookmark..1..2.title", "N2"));
        ASSERT_TRUE(NqConfigSetString("mark:bookmark..0..1.href", "http://a.example/"));
        events();
    }
};

TEST(MarkKeys, ParseTable) {
    struct Case {
        const char* key;
        int32_t status, code, folder, bookmark;
    } cases[] = {
        {"deleteall", 0, kMarkDeleteAll, 0, 0},
        {"totalBookmarks", 0, kMarkTotalBookmarks, 0, 0},
        {"totalFolders", 0, kMarkTotalFolders, 0, 0},
        {"bookmark..2..5.title", 0, kMarkBookmarkTitle, 2, 5},
        {"bookmark..0..1.delete", 0, kMarkBookmarkDelete, 0, 1},
        {"bookmark..0..1.href", 0, kMarkBookmarkHref, 0, 1},
        {"bookmark..3..12.lock", 0, kMarkBookmarkLock, 3, 12},
        {"folders..4.delete", 0, kMarkFolderDelete, 4, 0},
        {"folders..4.title", 0, kMarkFolderTitle, 4, 0},
        {"folders..4.lock", 0, kMarkFolderLock, 4, 0},
        {"folders..4.href", 6, -1, 4, 0},      // folders have no URL
        {"bookmark..0..0.title", 6, -1, 0, 0}, // bookmarks count from 1
        {"bookmark..0.title", 6, -1, 0, 0},    // no bookmark number
        {"bookmarks..0..1.title", 6, -1, 0, 0},
        {"folder..1.title", 6, -1, 0, 0},
        {"Deleteall", 6, -1, 0, 0},
        {"folders...title", 6, -1, 0, 0},            // an empty number
        {"folders..1234567890.title", 4, -1, 0, 0},  // ten digits: refused, not wrapped
        {"bookmark..0..4294967297.title", 4, -1, 0, 0},
        {"bookmark..+1..1.title", 4, -1, 0, 0},      // signs are not digits
        {"folders..-1.title", 4, -1, 0, 0},
        {"folders..999999999.title", 0, kMarkFolderTitle, 999999999, 0},
    };
    for (const Case& c : cases) {
        NqConfigMarkKey k;
        EXPECT_EQ(NqConfigMarkParseKey(c.key, &k), c.status) << c.key;
        if (c.status != 0) continue;
        EXPECT_EQ(k.code, c.code) << c.key;
        EXPECT_EQ(k.folder, c.folder) << c.key;
        EXPECT_EQ(k.bookmark, c.bookmark) << c.key;
    }
}

TEST_F(MarkStore, TotalsCountFoldersAndTheBookmarksOfRootAndFolders) {
    Fill();
    EXPECT_EQ(count("mark:totalBookmarks"), 5);
    EXPECT_EQ(count("mark:totalFolders"), 2);
    EXPECT_EQ(text("mark:folders..2.title"), "Work");
    EXPECT_EQ(text("mark:bookmark..0..3.title"), "C");
    EXPECT_EQ(text("mark:bookmark..1..2.title"), "N2");
    EXPECT_EQ(text("mark:bookmark..0..1.href"), "http://a.example/");
    EXPECT_EQ(text("mark:bookmark..2..1.title"), "<none>"); // folder 2 holds none
    EXPECT_EQ(text("mark:bookmark..3..1.title"), "<none>"); // no folder 3
    EXPECT_FALSE(NqConfigSetInt("mark:totalFolders", 9));   // counts are read only
    EXPECT_EQ(count("mark:totalFolders"), 2);
}

TEST_F(MarkStore, ATitleNextToTheLastAddsABookmarkAndAGapIsRefused) {
    Fill();
    ASSERT_TRUE(NqConfigSetString("mark:bookmark..0..4.title", "D"));
    EXPECT_EQ(events(), (Events{{"changed mark:bookmark..0..4.title"}}));
    EXPECT_EQ(text("mark:bookmark..0..4.title"), "D");
    EXPECT_EQ(text("mark:bookmark..0..4.href"), ""); // a new bookmark has an empty URL
    EXPECT_EQ(count("mark:totalBookmarks"), 6);
    EXPECT_EQ(write("bookmark..0..6.title", "F"), kNqConfigStatusError);
    EXPECT_EQ(write("folders..4.title", "far"), kNqConfigStatusError);
    EXPECT_EQ(write("bookmark..0..9.href", "http://x/"), kNqConfigStatusError);
    EXPECT_EQ(count("mark:totalBookmarks"), 6);
    EXPECT_EQ(count("mark:totalFolders"), 2);
    EXPECT_TRUE(events().empty());
    // A folder added after the bookmarks of the root goes before them: bookmark numbers stay.
    ASSERT_TRUE(NqConfigSetString("mark:folders..3.title", "Late"));
    EXPECT_EQ(text("mark:bookmark..0..1.title"), "A");
    EXPECT_EQ(text("mark:folders..3.title"), "Late");
}

TEST_F(MarkStore, LocksTakeOneOrZeroAndLeaveTheValueOnARefusal) {
    Fill();
    EXPECT_EQ(write("bookmark..0..2.lock", "1"), kNqConfigOK);
    EXPECT_EQ(text("mark:bookmark..0..2.lock"), "1");
    events();
    struct Case {
        const char* value;
        int32_t length;
    } bad[] = {{"2", 2}, {"10", 3}, {"1", 1}, {"", 1}, {"x", 2}};
    for (const Case& c : bad) {
        EXPECT_EQ(markStore.writeNode(0, "bookmark..0..2.lock", kNqConfigString, 0, c.value,
                                      c.length, &markStore),
                  kNqConfigInvalidFormat)
            << c.value;
        if (size_t(c.length) == strlen(c.value) + 1) { // as a string write sends it
            EXPECT_FALSE(NqConfigSetString("mark:bookmark..0..2.lock", c.value)) << c.value;
        }
        EXPECT_EQ(text("mark:bookmark..0..2.lock"), "1") << c.value; // kept, not cleared
    }
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(write("folders..1.lock", "1"), kNqConfigOK);
    EXPECT_EQ(text("mark:folders..1.lock"), "1");
    EXPECT_TRUE(NqConfigDelete("mark:folders..1.lock")); // a delete clears it
    EXPECT_EQ(text("mark:folders..1.lock"), "0");
    events();
    // A lock of a folder that does not exist: 6, and nothing told.
    EXPECT_EQ(write("folders..7.lock", "1"), kNqConfigStatusError);
    EXPECT_EQ(write("bookmark..0..9.lock", "1"), kNqConfigStatusError);
    EXPECT_TRUE(events().empty());
}

TEST_F(MarkStore, CommandsDeleteOnlyWhenWrittenOrDeleted) {
    Fill();
    int32_t length = 0;
    char buffer[8];
    for (const char* key : {"deleteall", "bookmark..0..1.delete", "folders..1.delete"}) {
        length = sizeof buffer;
        EXPECT_NE(markStore.readNode(0, key, 0, buffer, &length, &markStore), kNqConfigOK) << key;
        EXPECT_EQ(NqConfigGetType((std::string("mark:") + key).c_str()), kNqConfigUndefined);
        EXPECT_EQ(text((std::string("mark:") + key).c_str()), "<none>");
    }
    EXPECT_EQ(count("mark:totalBookmarks"), 5); // reads deleted nothing
    EXPECT_TRUE(events().empty());

    ASSERT_TRUE(NqConfigSetString("mark:bookmark..0..1.delete", "x"));
    EXPECT_EQ(events(), (Events{{"deleted mark:bookmark..0..1.delete"}}));
    EXPECT_EQ(text("mark:bookmark..0..1.title"), "B"); // the next moved up
    ASSERT_TRUE(NqConfigDelete("mark:folders..1.delete")); // the folder and its bookmarks
    EXPECT_EQ(count("mark:totalFolders"), 1);
    EXPECT_EQ(count("mark:totalBookmarks"), 2);
    EXPECT_EQ(text("mark:folders..1.title"), "Work");
    EXPECT_FALSE(NqConfigDelete("mark:folders..5.delete")); // nothing to delete
    ASSERT_TRUE(NqConfigDelete("mark:deleteall"));
    EXPECT_EQ(count("mark:totalFolders"), 0);
    EXPECT_EQ(count("mark:totalBookmarks"), 0);
}

TEST_F(MarkStore, TheManagersFunctionsAnswerTheirStatuses) {
    Fill();
    const NqConfigMgr* m = &markStore;
    EXPECT_EQ(m->getNodeType(0, "bookmark..0..9.title", m), kNqConfigUndefined);
    EXPECT_EQ(m->getNodeType(0, "deleteall", m), kNqConfigUndefined);
    EXPECT_EQ(m->getNodeType(0, "totalFolders", m), kNqConfigInt);
    EXPECT_EQ(m->getNodeType(0, "bookmark..0..1.title", m), kNqConfigString);
    EXPECT_EQ(m->getNodeType(0, "nothing", m), kNqConfigUndefined);
    EXPECT_EQ(m->writeHeader(0, "bookmark..0..1.title", "content-type", "a", 2, m),
              kNqConfigStatusError);
    int32_t length = 8;
    char buffer[8];
    EXPECT_EQ(m->readHeader(0, "bookmark..0..1.title", "content-type", buffer, &length, m),
              kNqConfigStatusUndefined);
    EXPECT_EQ(m->readNode(0, "bookmark..0..1.title", 1, buffer, &length, m),
              kNqConfigInvalidOffset);
    length = 0; // the size: the text and its NUL
    EXPECT_EQ(m->readNode(0, "bookmark..0..1.title", 0, buffer, &length, m), kNqConfigOK);
    EXPECT_EQ(length, 2);
    length = 1;
    EXPECT_EQ(m->readNode(0, "bookmark..0..1.lock", 0, buffer, &length, m), kNqConfigStatusError);
    length = 3;
    EXPECT_EQ(m->readNode(0, "totalFolders", 0, buffer, &length, m), kNqConfigStatusError);
    EXPECT_EQ(m->writeNode(0, "bookmark..0..1.title", kNqConfigString, 0, nullptr, 0, m),
              kNqConfigInvalidFormat);
    EXPECT_EQ(m->writeNode(0, "bookmark..0..1.title", kNqConfigString, 3, "x", 2, m),
              kNqConfigInvalidOffset);
    EXPECT_EQ(write("nothing", "x"), kNqConfigStatusError);
    EXPECT_EQ(write("folders..12345678901.title", "x"), kNqConfigInvalidFormat);
    EXPECT_EQ(m->deleteNode(0, "bookmark..0..9.title", m), kNqConfigOK); // nothing happens
    EXPECT_EQ(m->deleteNode(0, "totalBookmarks", m), kNqConfigStatusError);
    EXPECT_EQ(count("mark:totalBookmarks"), 5);
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_EQ(m->getNodeType(0, "totalFolders", &tmpStore), kNqConfigUndefined);
    EXPECT_EQ(new_asserts(), 1u); // "mgr == &markStore"
}

TEST_F(MarkStore, BookmarksOutliveAStop) {
    Fill();
    NqConfigAdminStop();
    NqConfigAdminStart();
    EXPECT_EQ(count("mark:totalBookmarks"), 5);
    EXPECT_EQ(text("mark:bookmark..1..2.title"), "N2");
    EXPECT_EQ(text("mark:bookmark..0..1.href"), "http://a.example/");
    ASSERT_TRUE(NqConfigAddListener("mark:", sink->getSinkID()));
}

TEST_F(MarkStore, ATransactionWritesAllOrNoneAndTellsOnlyWhenItCommits) {
    Fill();
    NqConfigTransaction* t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:bookmark..0..4.title", "D"));
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:bookmark..0..1.title", "A2"));
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:deleteall", "x"));
    NqConfigTxnRollback(t);
    EXPECT_EQ(count("mark:totalBookmarks"), 5);
    EXPECT_EQ(text("mark:bookmark..0..1.title"), "A");
    EXPECT_TRUE(events().empty());

    t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:bookmark..0..4.title", "D"));
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:bookmark..0..1.title", "A2"));
    EXPECT_EQ(text("mark:bookmark..0..1.title"), "A"); // not before the commit
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(NqConfigTxnCommit(t));
    EXPECT_EQ(events(), (Events{{"changed mark:bookmark..0..4.title",
                                 "changed mark:bookmark..0..1.title"}}));
    EXPECT_EQ(text("mark:bookmark..0..1.title"), "A2");
    EXPECT_EQ(count("mark:totalBookmarks"), 6);

    // The third record cannot be done: the first two are not kept either, and nothing is told.
    t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:bookmark..0..5.title", "E"));
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:folders..1.title", "Renamed"));
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:bookmark..0..9.title", "gap"));
    EXPECT_FALSE(NqConfigTxnCommit(t));
    EXPECT_EQ(count("mark:totalBookmarks"), 6);
    EXPECT_EQ(text("mark:folders..1.title"), "News");
    EXPECT_TRUE(events().empty());
}

// The journal's check pass: keys that do not parse get 6 (a bad number 4), header writes 3;
// parsed keys pass, and the pass changes nothing.
TEST_F(MarkStore, TheCheckPassTellsKeysThatDoNotParse) {
    Fill();
    uint32_t txn = markStore.openTransaction(&markStore);
    ASSERT_NE(txn, 0u);
    auto* j = word_ptr<NqConfigJournal>(txn);
    EXPECT_EQ(j->ApplyWrite(true, "nothing", kNqConfigString, 0, "x", 2), kNqConfigStatusError);
    EXPECT_EQ(j->ApplyWrite(true, "folders..0x1.title", kNqConfigString, 0, "x", 2),
              kNqConfigInvalidFormat);
    EXPECT_EQ(j->ApplyDelete(true, "bookmark..0..0.title"), kNqConfigStatusError);
    EXPECT_EQ(j->ApplyWriteHeader(true, "bookmark..0..1.title", "content-type", "a", 2),
              kNqConfigAccessDenied);
    EXPECT_EQ(j->ApplyWrite(true, "bookmark..0..1.title", kNqConfigString, 0, "x", 2), kNqConfigOK);
    EXPECT_EQ(j->ApplyDelete(true, "deleteall"), kNqConfigOK);
    markStore.rollback(txn, &markStore);
    EXPECT_EQ(count("mark:totalBookmarks"), 5);
    EXPECT_EQ(text("mark:bookmark..0..1.title"), "A");
    EXPECT_TRUE(events().empty());
}

// The staged form of a commit: "MKJ1", the marker, the count, then each record.
std::string staged(uint32_t marker, const std::vector<std::pair<std::string, std::string>>& writes) {
    std::string b = "MKJ1";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) b += char(v >> (8 * i));
    };
    put32(marker);
    put32(uint32_t(writes.size()));
    for (const auto& w : writes) {
        put32(0); // a write
        put32(kNqConfigString);
        put32(0);
        b += char(w.first.size());
        b += char(w.first.size() >> 8);
        b += w.first;
        put32(uint32_t(w.second.size() + 1));
        b += w.second;
        b += '\0';
    }
    return b;
}

void restart() {
    NqConfigAdminStop();
    NqConfigAdminStart();
}

// A commit staged in the default store and not yet in the bookmarks is written at the next start,
// once: the bookmarks then keep its number, and a staged form they already have is dropped. A
// staged form that is not one is dropped without touching the bookmarks.
TEST_F(MarkStore, TheStartFinishesAStagedCommitOnce) {
    Fill();
    std::string b = staged(5, {{"folders..1.title", "Staged"}, {"bookmark..0..4.title", "S4"}});
    ASSERT_TRUE(NqConfigSetBinary(kNqConfigMarkPendingKey, b.data(), int32_t(b.size())));
    restart();
    EXPECT_EQ(NqConfigGetType(kNqConfigMarkPendingKey), kNqConfigUndefined);
    EXPECT_EQ(text("mark:folders..1.title"), "Staged");
    EXPECT_EQ(text("mark:bookmark..0..4.title"), "S4");
    ASSERT_TRUE(NqConfigSetString("mark:folders..1.title", "Later"));
    ASSERT_TRUE(NqConfigSetBinary(kNqConfigMarkPendingKey, b.data(), int32_t(b.size())));
    restart(); // number 5 is there already
    EXPECT_EQ(NqConfigGetType(kNqConfigMarkPendingKey), kNqConfigUndefined);
    EXPECT_EQ(text("mark:folders..1.title"), "Later");
    EXPECT_EQ(count("mark:totalBookmarks"), 6);

    std::string bad[] = {
        "MKJ1",                                            // no marker, no count
        b.substr(0, b.size() - 3),                         // cut in the last record
        b + "x",                                           // bytes behind the records
        "MKJ2" + b.substr(4),                              // another magic
        staged(9, {{"nothing", "x"}}),                     // a key that does not parse
        staged(9, {{std::string("folders..1.ti\0le", 17), "x"}}), // a NUL inside the key
        staged(0, {{"folders..1.title", "zero"}}),         // no number
    };
    for (const std::string& d : bad) {
        ASSERT_TRUE(NqConfigSetBinary(kNqConfigMarkPendingKey, d.data(), int32_t(d.size())));
        restart();
        EXPECT_EQ(NqConfigGetType(kNqConfigMarkPendingKey), kNqConfigUndefined);
        EXPECT_EQ(text("mark:folders..1.title"), "Later");
        EXPECT_EQ(count("mark:totalBookmarks"), 6);
    }
    std::string big = staged(7, {{"folders..1.title", "Counted"}});
    big[8] = 100; // more records than there are
    ASSERT_TRUE(NqConfigSetBinary(kNqConfigMarkPendingKey, big.data(), int32_t(big.size())));
    restart();
    EXPECT_EQ(text("mark:folders..1.title"), "Later");
    ASSERT_TRUE(NqConfigAddListener("mark:", sink->getSinkID()));
}

// A transaction over both stores stages nothing that stays: the key is gone after the commit,
// and one over the bookmarks alone stages nothing at all.
TEST_F(MarkStore, ACommitOverBothStoresLeavesNothingStaged) {
    Fill();
    ASSERT_TRUE(NqConfigAddListener("browser:", sink->getSinkID()));
    NqConfigTransaction* t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(NqConfigTxnSetString(t, "mark:folders..1.title", "Both"));
    EXPECT_TRUE(NqConfigTxnSetInt(t, "browser:both", 1));
    EXPECT_TRUE(NqConfigTxnCommit(t));
    EXPECT_EQ(text("mark:folders..1.title"), "Both");
    int32_t v = 0;
    EXPECT_TRUE(NqConfigGetInt("browser:both", &v) && v == 1);
    EXPECT_EQ(NqConfigGetType(kNqConfigMarkPendingKey), kNqConfigUndefined);
    EXPECT_FALSE(events().empty());
}

} // namespace
