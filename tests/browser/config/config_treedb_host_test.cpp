// The default store over the tree database: changes told once, inner nodes made on the way,
// values that cannot go where they are asked, headers, listings with index children, the node
// cache, transactions told only when they commit, and keys that outlive a stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "browser/framework/prov/config/treedb/nq_config_treedb_store.h"
#include "tests/browser/config/config_fixture.h"

namespace {

using Events = std::vector<std::vector<std::string>>;

std::vector<std::string> listing(const char* key) {
    std::vector<std::string> out;
    NqConfigCursor* c = NqConfigOpenCursor(key);
    if (!c) return {"<none>"};
    char name[64];
    while (NqConfigCursorNext(c, name, sizeof name) > 0) out.push_back(name);
    NqConfigCloseCursor(c);
    return out;
}

NqConfigTreeDBStore* default_store() {
    return static_cast<NqConfigTreeDBStore*>(NqConfigFindStore("browser:x", false));
}

class TreeStore : public ConfigSuite {
  protected:
    void SetUp() override {
        ConfigSuite::SetUp();
        ASSERT_TRUE(NqConfigAddListener("browser:", sink->getSinkID()));
    }
};

TEST_F(TreeStore, TheSameValueTwiceIsOneAddedChange) {
    ASSERT_TRUE(NqConfigSetInt("browser:count", 7));
    ASSERT_TRUE(NqConfigSetInt("browser:count", 7));
    EXPECT_EQ(events(), (Events{{"added browser:count"}}));
    ASSERT_TRUE(NqConfigSetInt("browser:count", 8));
    EXPECT_EQ(events(), (Events{{"changed browser:count"}}));
}

TEST_F(TreeStore, ADeepKeyMakesInnerNodesAndTellsOnlyItself) {
    ASSERT_TRUE(NqConfigSetString("browser:a.b.c", "deep"));
    EXPECT_EQ(events(), (Events{{"added browser:a.b.c"}}));
    EXPECT_EQ(NqConfigGetType("browser:a"), kNqConfigInternal);
    EXPECT_EQ(NqConfigGetType("browser:a.b"), kNqConfigInternal);
    NqString s;
    EXPECT_FALSE(NqConfigGetNqString("browser:a.b", &s)); // an inner node has no string
    EXPECT_EQ(listing("browser:a"), (std::vector<std::string>{".b"}));
    EXPECT_FALSE(NqConfigSetInt("browser:a.b", 1));       // nor takes a value
    EXPECT_FALSE(NqConfigSetInt("browser:a.b.c.d", 1));   // nothing goes below a value
    EXPECT_TRUE(NqConfigGetNqString("browser:a.b.c", &s));
    EXPECT_STREQ(s.text(), "deep");
    EXPECT_TRUE(events().empty());
}

TEST_F(TreeStore, OnlyTheTwoHeadersAreKept) {
    ASSERT_TRUE(NqConfigSetString("browser:page", "x"));
    EXPECT_TRUE(NqConfigSetHeader("browser:page", "content-type", "text/plain"));
    EXPECT_TRUE(NqConfigSetHeader("browser:page", "content-length", "1"));
    EXPECT_FALSE(NqConfigSetHeader("browser:page", "x-other", "no"));
    NqString h;
    EXPECT_TRUE(NqConfigGetHeaderNqString("browser:page", "content-type", &h));
    EXPECT_STREQ(h.text(), "text/plain");
    EXPECT_FALSE(NqConfigGetHeaderNqString("browser:page", "x-other", &h));
}

TEST_F(TreeStore, DeletingTellsEveryKeyGoneAndAnAbsentKeyNothing) {
    EXPECT_TRUE(NqConfigDelete("browser:none"));
    ASSERT_TRUE(NqConfigSetInt("browser:list..0.a", 1));
    ASSERT_TRUE(NqConfigSetInt("browser:list..1", 2));
    events();
    EXPECT_EQ(listing("browser:list"), (std::vector<std::string>{"..0", "..1"}));
    EXPECT_TRUE(NqConfigDelete("browser:list"));
    EXPECT_EQ(events(), (Events{{"deleted browser:list..0.a", "deleted browser:list..0",
                                 "deleted browser:list..1", "deleted browser:list"}}));
    EXPECT_EQ(NqConfigGetType("browser:list..1"), kNqConfigUndefined);
}

TEST_F(TreeStore, ASecondReadOfAKeyComesFromTheCache) {
    ASSERT_TRUE(NqConfigSetInt("browser:x", 5));
    int32_t v = 0;
    ASSERT_TRUE(NqConfigGetInt("browser:x", &v));
    uint32_t walks = default_store()->Walks();
    ASSERT_TRUE(NqConfigGetInt("browser:x", &v));
    EXPECT_EQ(v, 5);
    EXPECT_EQ(default_store()->Walks(), walks);
    // A listing fills the cache ahead of the read that follows.
    ASSERT_TRUE(NqConfigSetInt("browser:y.z", 6));
    listing("browser:y");
    EXPECT_TRUE(default_store()->IsCached("browser:y.z"));
    ASSERT_TRUE(NqConfigDelete("browser:y"));
    EXPECT_FALSE(default_store()->IsCached("browser:y.z"));
}

// A child named with digits only is an index ("..12" below the key); a buffer that cuts a name
// ends it with a NUL, and a cut name is not put into the cache (its key is not whole).
TEST_F(TreeStore, ListingsNameIndexChildrenAndCacheOnlyWholeNames) {
    ASSERT_TRUE(NqConfigSetInt("browser:list..12", 1));
    ASSERT_TRUE(NqConfigSetInt("browser:list.averyveryverylongname", 2));
    default_store()->DropCache("browser:list");
    NqConfigCursor* c = NqConfigOpenCursor("browser:list");
    ASSERT_NE(c, nullptr);
    char name[7];
    memset(name, 'x', sizeof name);
    EXPECT_EQ(NqConfigCursorNext(c, name, sizeof name), 4);
    EXPECT_STREQ(name, "..12");
    EXPECT_TRUE(default_store()->IsCached("browser:list..12"));
    memset(name, 'x', sizeof name);
    EXPECT_EQ(NqConfigCursorNext(c, name, sizeof name), 22);
    EXPECT_EQ(std::string(name), ".avery"); // cut, NUL-ended in the last byte granted
    EXPECT_FALSE(default_store()->IsCached("browser:list.averyveryverylongname"));
    EXPECT_EQ(NqConfigCursorNext(c, name, sizeof name), 0);
    NqConfigCloseCursor(c);
    EXPECT_EQ(listing("browser:list"),
              (std::vector<std::string>{"..12", ".averyveryverylongname"}));
    EXPECT_TRUE(default_store()->IsCached("browser:list.averyveryverylongname"));
}

TEST_F(TreeStore, ATransactionIsToldWhenItCommitsAndARollbackNever) {
    NqConfigTransaction* t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(NqConfigTxnSetInt(t, "browser:t.a", 1));
    ASSERT_TRUE(NqConfigTxnDelete(t, "browser:t.a"));
    ASSERT_TRUE(NqConfigTxnSetInt(t, "browser:t.b", 2));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(NqConfigGetType("browser:t.b"), kNqConfigUndefined); // not there outside yet
    NqConfigTxnRollback(t);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(NqConfigGetType("browser:t.b"), kNqConfigUndefined);

    t = NqConfigTxnOpen();
    ASSERT_TRUE(NqConfigTxnSetInt(t, "browser:t.b", 2));
    EXPECT_TRUE(events().empty());
    ASSERT_TRUE(NqConfigTxnCommit(t));
    EXPECT_EQ(events(), (Events{{"added browser:t.b"}}));
    int32_t v = 0;
    EXPECT_TRUE(NqConfigGetInt("browser:t.b", &v));
    EXPECT_EQ(v, 2);
}

// A key written more than once in a transaction is told once, with its net change.
TEST_F(TreeStore, AKeyWrittenTwiceInATransactionIsToldOnce) {
    ASSERT_TRUE(NqConfigSetInt("browser:t.old", 1));
    ASSERT_TRUE(NqConfigSetInt("browser:t.gone", 1));
    events();
    NqConfigTransaction* t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(NqConfigTxnSetInt(t, "browser:t.new", 1));
    ASSERT_TRUE(NqConfigTxnSetInt(t, "browser:t.new", 2));
    ASSERT_TRUE(NqConfigTxnSetInt(t, "browser:t.old", 2));
    ASSERT_TRUE(NqConfigTxnSetInt(t, "browser:t.old", 3));
    ASSERT_TRUE(NqConfigTxnSetInt(t, "browser:t.gone", 2));
    ASSERT_TRUE(NqConfigTxnDelete(t, "browser:t.gone"));
    ASSERT_TRUE(NqConfigTxnCommit(t));
    EXPECT_EQ(events(), (Events{{"added browser:t.new", "changed browser:t.old",
                                 "deleted browser:t.gone"}}));
}

TEST_F(TreeStore, KeysOutliveAStop) {
    ASSERT_TRUE(NqConfigSetString("ui:theme", "dark"));
    ASSERT_TRUE(NqConfigSetInt("tmp:gone", 1));
    NqConfigAdminStop();
    NqConfigAdminStart();
    NqString s;
    EXPECT_TRUE(NqConfigGetNqString("ui:theme", &s));
    EXPECT_STREQ(s.text(), "dark");
    EXPECT_EQ(NqConfigGetType("tmp:gone"), kNqConfigUndefined); // "tmp:" stays in memory
}

} // namespace

// A write the file layer refuses fails the call (no exception leaves the store), tells no
// change, and leaves the keys written before it; the store works on once writes go through.
TEST_F(TreeStore, ARefusedWriteFailsTheCallAndKeepsWhatWasThere) {
    ASSERT_TRUE(NqConfigSetString("browser:kept", "old"));
    events();
    struct Case {
        const char* what;
        bool (*call)();
    };
    const Case kCases[] = {
        {"new key", [] { return NqConfigSetInt("browser:fresh.deep", 1); }},
        {"changed value", [] { return NqConfigSetString("browser:kept", "new"); }},
        {"header", [] { return NqConfigSetHeader("browser:kept", "content-type", "a/b"); }},
        {"transaction", [] {
             NqConfigTransaction* t = NqConfigTxnOpen();
             if (!t) return false;
             if (NqConfigTxnSetInt(t, "browser:t.one", 1) &&
                 NqConfigTxnSetInt(t, "browser:t.two", 2))
                 return NqConfigTxnCommit(t);
             NqConfigTxnRollback(t);
             return false;
         }},
    };
    for (const Case& c : kCases) {
        for (int32_t writes = 0; writes < 3; writes++) {
            NqFsHostFailAfterWrites(writes);
            bool ok = c.call();
            bool cut = NqFsHostCut();
            NqFsHostFailAfterWrites(-1);
            if (!cut) continue; // this many writes were enough
            EXPECT_FALSE(ok) << c.what << " cut after " << writes;
        }
        NqString s;
        EXPECT_TRUE(NqConfigGetNqString("browser:kept", &s)) << c.what;
    }
    drain();
    NqConfigAdminStop(); // a refused write may leave the files marked unfinished
    NqConfigAdminStart();
    ASSERT_TRUE(NqConfigSetInt("browser:after", 3)) << "the store works on";
    int32_t v = 0;
    EXPECT_TRUE(NqConfigGetInt("browser:after", &v));
    EXPECT_EQ(v, 3);
}
