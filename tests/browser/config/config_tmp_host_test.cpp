// The "tmp:" store: its tree made on the way, offsets and formats, placeholders, deletes
// reported children first, listings, headers, and transactions through its journal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/prov/config/tmp/nq_config_tmp.h"
#include "browser/framework/prov/config/txn/nq_config_journal.h"
#include "ruda/arm/cpu.h"
#include "browser/framework/text/nq_string.h"
#include "tests/browser/config/config_fixture.h"

namespace {

using Tmp = ConfigSuite;

std::string text_of(const char* key) {
    NqString s;
    return NqConfigGetNqString(key, &s) ? s.text() : "<none>";
}

std::string txn_text(NqConfigTransaction* t, const char* key) {
    NqString s("stale");
    return NqConfigTxnGetNqString(t, key, &s) ? s.text() : "<none:" + std::string(s.text()) + ">";
}

std::vector<std::string> listed(uint32_t txn, const char* key) {
    std::vector<std::string> names;
    tmpStore.enumerate(
        txn, key,
        [](const char* c, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(c); },
        &names, &tmpStore);
    return names;
}

TEST_F(Tmp, WritesMakeTheWayAndReportTheKey) {
    ASSERT_TRUE(NqConfigAddListener("tmp:", sink->getSinkID()));
    ASSERT_TRUE(NqConfigSetString("tmp:ui.looped", "x"));
    EXPECT_EQ(NqConfigGetType("tmp:ui"), kNqConfigInternal);
    EXPECT_EQ(text_of("tmp:ui.looped"), "x");
    ASSERT_TRUE(NqConfigSetString("tmp:ui.looped", "y")); // replaced: deleted, then made
    EXPECT_EQ(events(),
              (std::vector<std::vector<std::string>>{
                  {"added tmp:ui.looped"}, {"deleted tmp:ui.looped"}, {"added tmp:ui.looped"}}));
    // A one-byte data value reads back as exactly one byte.
    ASSERT_TRUE(NqConfigSetBinary("tmp:one", "\x5A", 1));
    uint8_t b[4] = {};
    int32_t n = sizeof b;
    EXPECT_TRUE(NqConfigGetBinaryBuf("tmp:one", b, &n));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(b[0], 0x5A);
    // A value node on the way: nothing is made below it.
    EXPECT_FALSE(NqConfigSetInt("tmp:one.below", 1));
    EXPECT_EQ(NqConfigCountChildren("tmp:one"), 0);
}

TEST_F(Tmp, OffsetsFormatsAndPlaceholders) {
    const NqConfigMgr* m = &tmpStore;
    uint8_t four[4] = {1, 2, 3, 4};
    EXPECT_EQ(m->writeNode(0, "n", kNqConfigInt, 2, four, 4, m), kNqConfigInvalidFormat);
    EXPECT_EQ(m->writeNode(0, "n2", kNqConfigInt, 5, four, 0, m), kNqConfigInvalidOffset);
    EXPECT_EQ(m->writeNode(0, "n3", 9, 0, four, 1, m), kNqConfigStatusError);
    // The failed writes left placeholders: listed, undefined by type, and unreadable.
    EXPECT_EQ(listed(0, ""), (std::vector<std::string>{"n", "n2", "n3"}));
    EXPECT_EQ(m->getNodeType(0, "n", m), 4);
    int32_t length = 4;
    EXPECT_EQ(m->readNode(0, "n", 0, four, &length, m), kNqConfigStatusError);
    // Within the 4 bytes of an integer, writes at offsets.
    EXPECT_EQ(m->writeNode(0, "n", kNqConfigInt, 0, four, 4, m), kNqConfigOK);
    uint8_t two[2] = {9, 9};
    EXPECT_EQ(m->writeNode(0, "n", kNqConfigInt, 2, two, 2, m), kNqConfigOK);
    uint8_t got[4] = {};
    length = 4;
    EXPECT_EQ(m->readNode(0, "n", 0, got, &length, m), kNqConfigOK);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), (std::vector<uint8_t>{1, 2, 9, 9}));
    length = 2;
    EXPECT_EQ(m->readNode(0, "n", 3, got, &length, m), kNqConfigOK);
    EXPECT_EQ(length, 1);
    length = 2;
    EXPECT_EQ(m->readNode(0, "n", 4, got, &length, m), kNqConfigInvalidOffset);
    EXPECT_EQ(length, 0);
    // Data grows to what is written; an inner node is no value.
    EXPECT_EQ(m->writeNode(0, "d", kNqConfigData, 3, "xy", 2, m), kNqConfigOK);
    length = 0;
    EXPECT_EQ(m->readNode(0, "d", 0, nullptr, &length, m), kNqConfigOK);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(m->writeNode(0, "i.c", kNqConfigInt, 0, four, 4, m), kNqConfigOK);
    EXPECT_EQ(m->readNode(0, "i", 0, got, &length, m), kNqConfigAccessDenied);
    EXPECT_EQ(m->writeNode(0, "i", kNqConfigInt, 0, four, 4, m), kNqConfigAccessDenied);
    // A placeholder on the way becomes an inner node.
    EXPECT_EQ(m->writeNode(0, "n2.c", kNqConfigInt, 0, four, 4, m), kNqConfigOK);
    EXPECT_EQ(m->getNodeType(0, "n2", m), kNqConfigInternal);
}

TEST_F(Tmp, DeletesReportEveryKeyBelowFirst) {
    for (const char* key : {"tmp:ui.a", "tmp:ui.b.x", "tmp:ui.b.y", "tmp:ui.list..0", "tmp:other"})
        ASSERT_TRUE(NqConfigSetInt(key, 1));
    ASSERT_TRUE(NqConfigAddListener("tmp:", sink->getSinkID()));
    ASSERT_TRUE(NqConfigDelete("tmp:ui"));
    EXPECT_EQ(events(), (std::vector<std::vector<std::string>>{{"deleted tmp:ui.list..0"},
                                                               {"deleted tmp:ui.list"},
                                                               {"deleted tmp:ui.b.y"},
                                                               {"deleted tmp:ui.b.x"},
                                                               {"deleted tmp:ui.b"},
                                                               {"deleted tmp:ui.a"},
                                                               {"deleted tmp:ui"}}));
    EXPECT_EQ(NqConfigGetType("tmp:ui"), kNqConfigUndefined);
    EXPECT_FALSE(NqConfigDelete("tmp:ui"));
    EXPECT_EQ(listed(0, ""), (std::vector<std::string>{"other"}));
    EXPECT_TRUE(listed(0, "missing").empty());
    EXPECT_TRUE(listed(0, "other").empty()); // a value has no children
}

TEST_F(Tmp, HeadersBesideTheValue) {
    ASSERT_TRUE(NqConfigSetString("tmp:page", "body"));
    ASSERT_TRUE(NqConfigSetHeader("tmp:page", "content-type", "text/html"));
    ASSERT_TRUE(NqConfigSetHeader("tmp:page", "Content-Type", "text/plain")); // replaces
    NqString h;
    EXPECT_TRUE(NqConfigGetHeaderNqString("tmp:page", "content-type", &h));
    EXPECT_STREQ(h.text(), "text/plain");
    char buf[4];
    int32_t n = sizeof buf;
    EXPECT_TRUE(NqConfigGetHeaderBuf("tmp:page", "content-type", buf, &n));
    EXPECT_EQ(n, 11);
    n = sizeof buf;
    EXPECT_FALSE(NqConfigGetHeaderBuf("tmp:page", "content-length", buf, &n)); // none set
    EXPECT_FALSE(NqConfigSetHeader("tmp:page", "x-not-a-header", "1"));
    EXPECT_FALSE(NqConfigSetHeader("tmp:none", "content-type", "a"));
    EXPECT_FALSE(NqConfigSetHeader("tmp:page", "content-type", "two\r\nlines"));
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Tmp, TransactionsSeeTheirWritesUntilRollback) {
    ASSERT_TRUE(NqConfigSetString("tmp:kept", "old"));
    ASSERT_TRUE(NqConfigAddListener("tmp:", sink->getSinkID()));
    NqConfigTransaction* t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(NqConfigTxnSetString(t, "tmp:fresh.value", "inside"));
    ASSERT_TRUE(NqConfigTxnSetString(t, "tmp:kept", "new"));
    EXPECT_EQ(txn_text(t, "tmp:fresh.value"), "inside");
    EXPECT_EQ(txn_text(t, "tmp:kept"), "new");
    EXPECT_EQ(text_of("tmp:kept"), "old"); // outside: the committed value
    EXPECT_EQ(text_of("tmp:fresh.value"), "<none>");
    EXPECT_EQ(NqConfigTxnCountChildren(t, "tmp"), 2);
    NqConfigTxnRollback(t);
    EXPECT_EQ(NqConfigGetType("tmp:fresh.value"), kNqConfigUndefined);
    EXPECT_EQ(text_of("tmp:kept"), "old");
    EXPECT_TRUE(events().empty());
}

// A key that exists only in the transaction is replaced whole, and deleted without a trace.
TEST_F(Tmp, JournalOnlyKeysAreReplacedWhole) {
    NqConfigTransaction* t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(NqConfigTxnSetString(t, "tmp:k", "a longer value"));
    ASSERT_TRUE(NqConfigTxnSetString(t, "tmp:k", "ab"));
    EXPECT_EQ(txn_text(t, "tmp:k"), "ab");
    ASSERT_TRUE(NqConfigTxnSetString(t, "tmp:gone.x", "1"));
    ASSERT_TRUE(NqConfigTxnDelete(t, "tmp:gone"));
    EXPECT_EQ(NqConfigTxnGetType(t, "tmp:gone"), kNqConfigUndefined);
    EXPECT_FALSE(NqConfigTxnDelete(t, "tmp:gone"));
    EXPECT_EQ(txn_text(t, "tmp:gone.x"), "<none:>"); // and the caller's string is emptied
    ASSERT_TRUE(NqConfigAddListener("tmp:", sink->getSinkID()));
    EXPECT_TRUE(NqConfigTxnCommit(t));
    EXPECT_EQ(text_of("tmp:k"), "ab");
    EXPECT_EQ(NqConfigGetType("tmp:gone"), kNqConfigUndefined);
    EXPECT_EQ(events(), (std::vector<std::vector<std::string>>{{"added tmp:k"}}));
}

// Inside a transaction a write below a value written there, or a header on a key that is not
// there, is refused when made; what the check pass lets through the commit can apply.
TEST_F(Tmp, TransactionWritesAreCheckedAgainstTheirOwnView) {
    ASSERT_TRUE(NqConfigSetInt("tmp:v", 1));
    NqConfigTransaction* t = NqConfigTxnOpen();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(NqConfigTxnSetInt(t, "tmp:n", 2));
    EXPECT_FALSE(NqConfigTxnSetInt(t, "tmp:n.below", 3));
    EXPECT_FALSE(NqConfigTxnSetInt(t, "tmp:v.below", 3));
    ASSERT_TRUE(NqConfigTxnDelete(t, "tmp:v"));
    ASSERT_TRUE(NqConfigTxnSetInt(t, "tmp:v.below", 4)); // v went first
    EXPECT_FALSE(NqConfigTxnSetHeader(t, "tmp:none", "content-type", "a"));
    ASSERT_TRUE(NqConfigTxnSetHeader(t, "tmp:n", "content-type", "a")); // n exists here
    EXPECT_TRUE(NqConfigTxnCommit(t));
    int32_t v = 0;
    EXPECT_TRUE(NqConfigGetInt("tmp:v.below", &v) && v == 4);
    EXPECT_TRUE(NqConfigGetInt("tmp:n", &v) && v == 2);
    NqString h;
    EXPECT_TRUE(NqConfigGetHeaderNqString("tmp:n", "content-type", &h));
    EXPECT_STREQ(h.text(), "a");
}

// The check pass alone, record by record: a write whose way runs through a value, a header or a
// delete of a key that is not there, are refused (1) before anything is applied; a write whose
// way is missing, and every operation on a key that is there, pass (0). Nothing changes.
TEST_F(Tmp, TheCheckPassRefusesWhatTheApplyCouldNotDo) {
    ASSERT_TRUE(NqConfigSetString("tmp:s.t", "value"));
    ASSERT_TRUE(NqConfigSetInt("tmp:n", 3));
    uint32_t txn = tmpStore.openTransaction(&tmpStore);
    ASSERT_NE(txn, 0u);
    auto* j = word_ptr<NqConfigJournal>(txn);
    struct Case {
        int kind; // 0 write, 1 header write, 2 delete
        const char* key;
        int32_t status;
    } cases[] = {
        {0, "s.t.u", kNqConfigStatusUndefined}, // the first two name a string
        {0, "n.a.b", kNqConfigStatusUndefined},
        {0, "x.y.z", kNqConfigOK},              // nothing of it yet: made on the way
        {0, "s.w", kNqConfigOK},
        {0, "s.t", kNqConfigOK},                // there: replaced
        {2, "none", kNqConfigStatusUndefined},
        {2, "s.none", kNqConfigStatusUndefined},
        {2, "s.t.u", kNqConfigStatusUndefined},
        {2, "s.t", kNqConfigOK},
        {2, "s", kNqConfigOK},
        {1, "none", kNqConfigStatusUndefined},
        {1, "s.t", kNqConfigOK},
    };
    for (const Case& c : cases) {
        int32_t got = c.kind == 0   ? j->ApplyWrite(true, c.key, kNqConfigInt, 0, "\1\0\0\0", 4)
                      : c.kind == 1 ? j->ApplyWriteHeader(true, c.key, "content-type", "a", 2)
                                    : j->ApplyDelete(true, c.key);
        EXPECT_EQ(got, c.status) << c.kind << " " << c.key;
    }
    tmpStore.rollback(txn, &tmpStore);
    EXPECT_EQ(text_of("tmp:s.t"), "value");
    EXPECT_EQ(NqConfigGetType("tmp:x"), kNqConfigUndefined);
    EXPECT_EQ(NqConfigGetType("tmp:s.w"), kNqConfigUndefined);
}

} // namespace
