// The engine's memory budget over regions of given sizes, tracking and the sticky low flag, the
// reserve mode and the room test's slack; the glue's string helpers and tokenizer as tables;
// the movable-memory text operations and xchar, with ranges beyond their handle refused.
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/wax/wax_memory.h"
#include "tests/browser/apps/apps_fixture.h"
#include "tests/browser/engine/host/engine_double.h"

namespace {

class GlueMemory : public AppsSuite {
  protected:
    void TearDown() override {
        TVDropEngineRegion();
        tv_memory_set_region_request(0);
        AppsSuite::TearDown();
    }
    static std::string text(NqMID* mid) {
        if (!mid) return "<null>";
        const char* p = static_cast<const char*>(GlueMemLock(mid));
        std::string s(p, size_t(GlueGetMIDSize(mid)));
        GlueMemUnlock(mid);
        return s;
    }
    static NqMID* str(const char* s) { return GlueMemNewFromString(s); }
};

TEST_F(GlueMemory, BudgetFromTheRegionsFreeBytes) {
    struct Row {
        uint32_t region;
        uint32_t budget, blocks;
        uint32_t asserts;
    };
    const Row rows[] = {
        {49151, 16384, 1000, 1},       // below the least heap: taken as 49152, reported
        {49152, 16384, 1000, 0},       // the least heap
        {32768 + 1000 * 80 + 80, 80080, 1001, 0}, // budget / 80 between the bounds
        {0x87000, 0x87000 - 32768, 3500, 0},      // the engine's own region: capped
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.region);
        TVDropEngineRegion();
        tv_memory_set_region_request(r.region);
        TVCreateEngineRegion();
        ASSERT_EQ(TVGetFreeMemory(), r.region);
        uint32_t before = DevAssertCount();
        UIMemInit();
        EXPECT_EQ(DevAssertCount() - before, r.asserts);
        EXPECT_EQ(UIMemGetRecord()->budget, r.budget);
        EXPECT_EQ(UIMemGetRecord()->blockLimit, r.blocks);
    }
}

TEST_F(GlueMemory, TrackingCountsOnceAndTheLowFlagSticks) {
    tv_memory_set_region_request(49152); // budget 16384, 1000 blocks
    TVCreateEngineRegion();
    UIMemInit();
    NqMID* a = UIMemAlloc(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(UIMemGetRecord()->usedBytes, 120u);
    EXPECT_EQ(UIMemGetRecord()->usedBlocks, 1u);
    // A second reference: tracking again and releasing it change no count.
    GlueMemRetain(a);
    UIMemTrack(a);
    UIMemRelease(a);
    EXPECT_EQ(UIMemGetRecord()->usedBytes, 120u);
    EXPECT_EQ(UIMemGetRecord()->usedBlocks, 1u);
    UIMemResize(a, 200);
    EXPECT_EQ(UIMemGetRecord()->usedBytes, 220u);
    // UIMemFree uncounts whatever the references.
    GlueMemRetain(a);
    UIMemFree(a);
    EXPECT_EQ(UIMemGetRecord()->usedBytes, 0u);
    EXPECT_EQ(UIMemGetRecord()->usedBlocks, 0u);
    // Over budget by the extra usage: low, and low it stays until cleared.
    EXPECT_EQ(UIMemIsLow(), 0);
    UIMemSetExtraUsage(16385);
    EXPECT_EQ(UIMemIsLow(), 1);
    UIMemSetExtraUsage(0);
    EXPECT_EQ(UIMemIsLow(), 1);
    UIMemClearLow();
    EXPECT_EQ(UIMemIsLow(), 0);
    UIMemSetExtraUsage(16385);
    UIMemIsLow();
    UIMemSetExtraUsage(0);
    EXPECT_EQ(UIMemResetReserve(7), 7);
    EXPECT_EQ(UIMemIsLow(), 0);
    // Over the budget, UIMemAlloc gives nothing.
    EXPECT_EQ(UIMemAlloc(16385), nullptr);
}

TEST_F(GlueMemory, ReserveModeWantsFiftyBlocksAndTheRoomTestItsSlack) {
    tv_memory_set_region_request(32768 + 80000); // budget 80000, 1000 blocks
    TVCreateEngineRegion();
    UIMemInit();
    ASSERT_EQ(UIMemGetRecord()->blockLimit, 1000u);
    std::vector<NqMID*> held;
    for (int i = 0; i < 951; i++)
        held.push_back(UIMemTrack(GlueMemAlloc(0, 0)));
    ASSERT_EQ(UIMemGetRecord()->usedBlocks, 951u);
    EXPECT_EQ(UIMemIsLow(), 0);
    UIMemSetReserveMode(1);
    EXPECT_EQ(UIMemIsLow(), 1); // 951 + 50 > 1000
    UIMemSetReserveMode(0);
    UIMemClearLow();
    EXPECT_EQ(UIMemIsLow(), 0);
    // Room: 80 blocks of slack in either mode.
    EXPECT_EQ(UIMemCheckSpace(0, 0), 1); // 951 + 80 > 1000
    for (int i = 0; i < 31; i++) {
        UIMemRelease(held.back());
        held.pop_back();
    }
    EXPECT_EQ(UIMemCheckSpace(0, 0), 0);  // 920 + 80
    EXPECT_EQ(UIMemCheckSpace(0, 1), 1);
    // 3000 bytes of slack, whatever the mode.
    for (NqMID* m : held)
        UIMemRelease(m);
    held.clear();
    EXPECT_EQ(UIMemGetRecord()->usedBytes, 0u);
    EXPECT_EQ(UIMemCheckSpace(80000 - 3000, 0), 0);
    EXPECT_EQ(UIMemCheckSpace(80000 - 3000 + 1, 0), 1);
    UIMemSetReserveMode(1);
    EXPECT_EQ(UIMemCheckSpace(80000 - 3000, 0), 0);
    UIMemSetReserveMode(0);
}

TEST_F(GlueMemory, StringHelpers) {
    NqMID* abc = str("abc");
    NqMID* abc2 = str("abc");
    NqMID* ABC = str("ABC");
    EXPECT_EQ(text(abc), std::string("abc\0", 4));
    EXPECT_EQ(GlueMemStrcmp(abc, abc2), 0);
    EXPECT_LT(GlueMemStrcmp(ABC, abc), 0);
    EXPECT_TRUE(GlueMemEquals(abc, abc2));
    EXPECT_TRUE(GlueMemEquals(nullptr, nullptr));
    EXPECT_FALSE(GlueMemEquals(abc, nullptr));
    EXPECT_FALSE(GlueMemEqualsString(nullptr, "abc"));
    EXPECT_TRUE(GlueMemEqualsStringNoCase(ABC, "abc"));
    EXPECT_FALSE(GlueMemEqualsString(ABC, "abc"));
    EXPECT_TRUE(GlueMemStartsWith(abc, "ab"));
    EXPECT_FALSE(GlueMemStartsWith(abc, "abcd"));
    EXPECT_TRUE(GlueMemSameBytes(abc, abc2));
    EXPECT_FALSE(GlueMemSameBytes(abc, ABC));
    NqMID* n = GlueMemNewFromInt(-2147483647 - 1);
    EXPECT_EQ(text(n), std::string("-2147483648\0", 12));
    NqMID* u = GlueMemNewFromUnsigned(4294967295u);
    EXPECT_EQ(text(u), std::string("4294967295\0", 11));
    NqMID* limited = GlueMemNewStringN("abcdef", 3);
    EXPECT_EQ(text(limited), std::string("abc\0", 4));
    // A block without NUL: copying the string stops at its size and adds one.
    NqMID* raw = GlueMemNewFromBytes("xyz", 3);
    NqMID* copy = GlueMemCopyString(raw);
    EXPECT_EQ(text(copy), std::string("xyz\0", 4));
    EXPECT_TRUE(GlueMemEqualsString(raw, "xyz"));
    // Release drops one reference of two.
    GlueMemRetain(abc);
    GlueMemRelease(abc);
    EXPECT_EQ(GlueMemGetUseCount(abc), 1);
    for (NqMID* m : {abc, abc2, ABC, n, u, limited, raw, copy})
        GlueMemRelease(m);
}

TEST_F(GlueMemory, FitTrimAndCutAsATable) {
    struct Row {
        const char* what;
        std::string in;
        void (*op)(NqMID*);
        std::string out;
    };
    const Row rows[] = {
        {"fit shrinks to the text", std::string("ab\0zz", 5), GlueMemFitString,
         std::string("ab\0", 3)},
        {"fit grows a text without NUL", "abc", GlueMemFitString, std::string("abc\0", 4)},
        {"trim both ends", std::string("  a b  \0", 8), GlueMemTrimSpace, std::string("a b\0", 4)},
        {"trim only spaces", std::string("   \0", 4), GlueMemTrimSpace, std::string("\0", 1)},
        {"trim a three-byte space whole", std::string("\xe2\x80\x83x\xe2\x80\x83\0", 8),
         GlueMemTrimSpace, std::string("x\0", 2)},
        {"trim keeps a two-byte character", std::string("\xc3\xa9  \0", 5), GlueMemTrimSpace,
         std::string("\xc3\xa9\0", 3)},
        {"trim with no NUL", " x ", GlueMemTrimSpace, std::string("x\0", 2)},
        {"cut at a broken byte", std::string("ok\xff" "after\0", 9), GlueMemCutInvalidUtf8,
         std::string("ok\0", 3)},
        {"cut at a truncated character", std::string("a\xe2\x82\0", 4), GlueMemCutInvalidUtf8,
         std::string("a\0", 2)},
        {"cut keeps valid text", std::string("a\xe2\x82\xac\0", 5), GlueMemCutInvalidUtf8,
         std::string("a\xe2\x82\xac\0", 5)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        NqMID* m = GlueMemNewFromBytes(r.in.data(), int32_t(r.in.size()));
        r.op(m);
        EXPECT_EQ(text(m), r.out);
        GlueMemRelease(m);
    }
}

TEST_F(GlueMemory, TokenizerTakesTheFirstDelimiterOfTheSetThatOccurs) {
    struct Row {
        const char* source;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    const Row rows[] = {
        {"a,b;c", ";,", {"a,b", "c"}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"", ",", {""}},
        {"a,", ",", {"a", ""}},
        {",,", ",", {"", "", ""}},
        {"abc", "", {"abc"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.source) + " / " + r.delimiters);
        GlueTokenizer t;
        GlueTokenizerInit(&t, r.source, r.delimiters);
        std::vector<std::string> got;
        for (int i = 0; i < 10; i++) {
            const char* token = GlueTokenizerNext(&t);
            if (!token) break;
            got.push_back(token);
        }
        EXPECT_EQ(got, r.tokens);
        EXPECT_EQ(GlueTokenizerNext(&t), nullptr);
        // Skip rewinds: the n-th token, none for 0 or past the end.
        EXPECT_EQ(GlueTokenizerSkip(&t, 0), nullptr);
        const char* last = GlueTokenizerSkip(&t, int32_t(r.tokens.size()));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(std::string(last), r.tokens.back());
        EXPECT_EQ(GlueTokenizerSkip(&t, int32_t(r.tokens.size()) + 1), nullptr);
        GlueTokenizerFree(&t);
    }
}

TEST_F(GlueMemory, WaxRangesStayInsideTheirHandle) {
    NqMID* m = GlueMemNewFromBytes("0123456789", 10);
    uint32_t before = DevAssertCount();
    EXPECT_EQ(WaxMemDelete(m, 8, 3), nullptr); // beyond the size: refused, reported
    WaxMemShrink(m, 11);
    EXPECT_EQ(DevAssertCount() - before, 2u);
    EXPECT_EQ(text(m), "0123456789");
    char* at = static_cast<char*>(WaxMemDelete(m, 2, 3));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(*at, '5');
    EXPECT_EQ(text(m), "0156789");
    WaxMemShrink(m, 7);
    EXPECT_EQ(GlueGetMIDSize(m), 0);
    GlueMemRelease(m);
    // Appending strings: a source of only a NUL leaves the target as it was.
    NqMID* t = str("ab");
    NqMID* empty = str("");
    WaxMemAppendString(t, empty);
    EXPECT_EQ(text(t), std::string("ab\0", 3));
    NqMID* cd = str("cd");
    WaxMemAppendString(t, cd);
    EXPECT_EQ(text(t), std::string("abcd\0", 5));
    WaxMemAppendCString(t, "ef");
    EXPECT_EQ(text(t), std::string("abcdef\0", 7));
    NqMID* tail = GlueMemNewFromBytes("XY", 2);
    WaxMemAppendHandle(t, tail); // releases the source
    EXPECT_EQ(text(t), std::string("abcdef\0XY", 9));
    const char range[] = "hello";
    NqMID* nt = WaxMemNewText(range + 1, range + 4);
    EXPECT_EQ(text(nt), std::string("ell\0", 4));
    for (NqMID* h : {t, empty, cd, nt})
        GlueMemRelease(h);
}

TEST_F(GlueMemory, XCharsPackTheirBytesLowFirst) {
    struct Row {
        const char* text;
        xchar value;
        int32_t length;
    };
    const Row rows[] = {
        {"A", 0x41, 1},
        {"\xc3\xa9", 0xA9C3, 2},
        {"\xe2\x82\xac", 0xAC82E2, 3},
        {"\xf0\x9f\x98\x80", 0x80989FF0u, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        xchar c = 0;
        const char* next = WaxReadXChar(r.text, &c);
        EXPECT_EQ(c, r.value);
        EXPECT_EQ(next, r.text + r.length);
        EXPECT_EQ(WaxXCharLength(c), r.length);
        char buffer[5] = {1, 1, 1, 1, 1};
        EXPECT_EQ(WaxWriteXChar(buffer, c), buffer + r.length);
        EXPECT_EQ(std::string(buffer, size_t(r.length)), r.text);
    }
    xchar c = 7;
    const char* end = "";
    EXPECT_EQ(WaxReadXChar(end, &c), end + 1);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(WaxXCharLength(0), 1);
    char buffer[2] = {9, 9};
    EXPECT_EQ(WaxWriteXChar(buffer, 0), buffer + 1);
    EXPECT_EQ(buffer[0], 0);
}

} // namespace
