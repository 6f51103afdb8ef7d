// NqString sharing and copy-on-write, its changes and searches, and the number texts.
#include <cstring>
#include <vector>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/text/nq_temp_string.h"
#include "suite_fixture.h"

namespace {

using StringTest = Suite;

TEST_F(StringTest, EmptyStringsShareTheStaticRecord) {
    NqString a, b(""), c(static_cast<const char*>(nullptr)), d(nullptr, 0);
    EXPECT_TRUE(a.sharesRecordWith(b) && a.sharesRecordWith(c) && a.sharesRecordWith(d));
    EXPECT_EQ(a.refCount(), 0);
    NqString e(a);
    EXPECT_EQ(a.refCount(), 0);
    EXPECT_EQ(a.getTextOrNull(), nullptr);
    EXPECT_STREQ(a.text(), "");
    char* w = e.getWritableText(); // a private zero-length record
    EXPECT_FALSE(e.sharesRecordWith(a));
    EXPECT_EQ(w[0], 0);
    EXPECT_TRUE(e.isEmpty());
}

TEST_F(StringTest, CountSaturatesIntoAPrivateCopy) {
    NqString s("shared");
    std::vector<NqString> copies(0xFFFE, s); // count 0xFFFF
    EXPECT_EQ(s.refCount(), 0xFFFF);
    NqString last(s);
    EXPECT_FALSE(last.sharesRecordWith(s));
    EXPECT_EQ(last.refCount(), 1);
    EXPECT_TRUE(last.equalsCString("shared"));
    EXPECT_TRUE(copies[1234].equalsCString("shared"));
    copies.clear();
    EXPECT_EQ(s.refCount(), 1);
}

TEST_F(StringTest, ChangesLeaveSharersUntouched) {
    NqString a("hello"), b(a);
    b.setBytes("jelly", 5);
    EXPECT_STREQ(a.text(), "hello");
    EXPECT_STREQ(b.text(), "jelly");
    const char* before = b.text();
    b.setBytes("belly", 5); // private: written in place
    EXPECT_EQ(b.text(), before);
    EXPECT_STREQ(b.text(), "belly");
    NqString c(a);
    c.toUpper();
    EXPECT_STREQ(a.text(), "hello");
    EXPECT_STREQ(c.text(), "HELLO");
    NqString d(a);
    d.setLength(5);
    EXPECT_TRUE(d.sharesRecordWith(a));
    NqString e(a);
    e.getWritableText()[0] = 'c';
    EXPECT_STREQ(a.text(), "hello");
    EXPECT_STREQ(e.text(), "cello");
}

TEST_F(StringTest, InsertRemoveSubstringTruncate) {
    NqString s("abc");
    s.insert(-5, "x", 1);
    EXPECT_STREQ(s.text(), "xabc");
    s.insert(1000, "yz", 2);
    EXPECT_STREQ(s.text(), "xabcyz");
    s.insert(2, nullptr, 3);
    s.insert(2, "q", 0);
    EXPECT_STREQ(s.text(), "xabcyz");
    NqString r("abcdef");
    r.remove(2, 100);
    EXPECT_STREQ(r.text(), "ab");
    NqString r2("abcdef");
    r2.remove(6, 1);
    r2.remove(-1, 1);
    r2.remove(1, 0);
    EXPECT_STREQ(r2.text(), "abcdef");
    EXPECT_TRUE(r2.substring(-1, -1).sharesRecordWith(r2));
    EXPECT_STREQ(r2.substring(2, 2).text(), "cd");
    EXPECT_STREQ(r2.substring(4, 100).text(), "ef");
    EXPECT_TRUE(r2.substring(100, 1).isEmpty());
    r2.truncate(3);
    EXPECT_STREQ(r2.text(), "abc");
    r2.truncate(0);
    EXPECT_TRUE(r2.isEmpty());
    NqString t(" \t\n a b \r\f");
    t.trim();
    EXPECT_STREQ(t.text(), "a b");
    NqString v("\va");
    v.trim(); // VT is not trimmed
    EXPECT_STREQ(v.text(), "\va");
    NqString sp("   ");
    sp.trim();
    EXPECT_TRUE(sp.isEmpty());
}

TEST_F(StringTest, AppendsAndCase) {
    NqString s;
    s.appendInt(-42);
    s.appendAsciiChar(' ');
    s.appendFixed(0x18000);
    s.appendUnichar(0x20AC);
    EXPECT_EQ(s.appendUTF8Char("\xC3\xA9z"), 2);
    EXPECT_STREQ(s.text(), "-42 1.5\xE2\x82\xAC\xC3\xA9");
    EXPECT_EQ(s.countChars(), 9);
    NqString u("i\xC3\xBF"); // ÿ upper-cases to U+0178
    u.toUpper();
    EXPECT_STREQ(u.text(), "I\xC5\xB8");
    uint16_t units[] = {0x41, 0x20AC};
    NqString w;
    EXPECT_TRUE(w.setFromUCS2(units, 2));
    EXPECT_STREQ(w.text(), "A\xE2\x82\xAC");
}

TEST_F(StringTest, SearchesAndComparisons) {
    NqString s("aab");
    EXPECT_EQ(s.indexOf("ab"), 1);
    EXPECT_EQ(NqString("aaab").indexOf("aab"), -1); // the single pass never backs up
    EXPECT_EQ(s.indexOf("b", 3), -1);
    EXPECT_EQ(s.indexOf(nullptr), -1);
    EXPECT_EQ(NqString().indexOf("a"), -1);
    EXPECT_EQ(NqString("x\xE2\x82\xAC").indexOfUnichar(0x20AC), 1);
    EXPECT_TRUE(NqString().equalsCString(nullptr));
    EXPECT_TRUE(NqString().equalsCString(""));
    EXPECT_FALSE(s.equalsCString("aa"));
    EXPECT_TRUE(s.equalsNoCase("AAB"));
    EXPECT_TRUE(s.equalsNoCaseN("AAx", 2));
    EXPECT_TRUE(s.isPrefixOfCString("aabc"));
    EXPECT_FALSE(s.isPrefixOfCString("aa"));
    EXPECT_TRUE(NqString().isPrefixOfCString(nullptr));
    EXPECT_TRUE(s.startsWith(nullptr));
    EXPECT_TRUE(s.startsWithNoCase("AA"));
    EXPECT_TRUE(s.endsWith("ab"));
    EXPECT_FALSE(s.endsWith("xaab"));
    EXPECT_STREQ(NqString::concat("x", s).text(), "xaab");
    EXPECT_STREQ(NqString::concat(s, static_cast<const char*>(nullptr)).text(), "aab");
    EXPECT_STREQ(NqString::concat(s, s).text(), "aabaab");
    EXPECT_TRUE(NqStrEqual(nullptr, nullptr));
    EXPECT_FALSE(NqStrEqual("a", nullptr));
    EXPECT_TRUE(NqStrHasPrefix("abc", nullptr));
    EXPECT_FALSE(NqStrHasPrefix(nullptr, "a"));
    EXPECT_EQ(NqStrTrailingSpace("ab  ", -1), 2);
    EXPECT_EQ(NqStrTrailingSpace("ab  ", 3), 1);
}

TEST_F(StringTest, LongestStringAndOneMore) {
    std::vector<char> big(0xFFFF, 'x');
    NqString s(big.data(), 0xFFFF);
    EXPECT_EQ(s.length(), 0xFFFF);
    EXPECT_EQ(s.text()[0xFFFF], 0);
    // One byte more cannot be held: reported and thrown as out of memory.
    EXPECT_EQ(thrown_by([&] { s.appendAsciiChar('y'); }), kNqErrOutOfMemory);
    EXPECT_EQ(s.length(), 0xFFFF); // the old record stays
    new_asserts();
}

TEST_F(StringTest, NumberTexts) {
    struct {
        const char* text;
        bool ok;
        int32_t value;
    } fixed[] = {{"1.5", true, 0x18000},     {"-0.25e1", true, -0x28000}, {"1e5", true, 0x7FFFFFFF},
                 {".5", true, 0x8000},       {"abc", false, 0},           {"  - 2", true, -0x20000},
                 {"1.23456", true, 0x13C08}, {"25e-1", true, 0x28000},    {"65537", true, 0x10000},
                 {"1e-9", true, 0}};
    for (auto& c : fixed) {
        int32_t v = 0;
        EXPECT_EQ(NqStringParseFixed(c.text, &v) != nullptr, c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    int32_t v = 0;
    EXPECT_NE(NqStringParsePercent("50%", &v, 300), nullptr);
    EXPECT_EQ(v, 150);
    NqStringParsePercent("100%", &v, 301);
    EXPECT_EQ(v, 301);
    NqStringParsePercent("25%", &v, 400);
    EXPECT_EQ(v, 100);
    EXPECT_EQ(NqStringParsePercent("25", &v, 400), nullptr);
    const char* s = "- 42";
    EXPECT_EQ(NqStringParseInt(s, &v), s + 4);
    EXPECT_EQ(v, -42);
    EXPECT_EQ(NqStringParseInt("+5", &v), nullptr);
    int32_t list[3] = {9, 9, 9};
    EXPECT_NE(NqStringParseIntList("1, 2 ,3", 3, list), nullptr);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[2], 3);
    int32_t list2[2] = {9, 9};
    EXPECT_EQ(NqStringParseIntList("1, x", 2, list2), nullptr);
    EXPECT_EQ(list2[0], 9);
    char buf[24];
    NqStringFormatFixed(0x18000, buf);
    EXPECT_STREQ(buf, "1.5");
    NqStringFormatFixed(0x10000, buf);
    EXPECT_STREQ(buf, "1");
    NqStringFormatFixed(-0x4000, buf);
    EXPECT_STREQ(buf, "-0.25");
    EXPECT_EQ(NqStringFormatInt(INT32_MIN, buf) - buf, 11);
    EXPECT_STREQ(buf, "-2147483648");
}

TEST_F(StringTest, AutoLowerCaseCopiesOnlyWhenNeeded) {
    const char* plain = "abc";
    const char* p = plain;
    {
        NqAutoLowerCase guard(p);
        EXPECT_EQ(p, plain);
        EXPECT_FALSE(guard.copied());
    }
    const char* mixed = "aBc\xC3\x89";
    p = mixed;
    int32_t len = 0;
    {
        NqAutoLowerCase guard(p, -1, &len);
        EXPECT_STREQ(p, "abc\xC3\x89");
        EXPECT_TRUE(guard.copied());
        EXPECT_FALSE(guard.usedHeap());
    }
    EXPECT_EQ(len, 5);
    std::string longer(40, 'Q');
    p = longer.c_str();
    NqAutoLowerCase guard(p);
    EXPECT_TRUE(guard.usedHeap());
    EXPECT_EQ(std::string(p), std::string(40, 'q'));
}

} // namespace

namespace {

using TempStringTest = Suite;

TEST_F(TempStringTest, GrowsExactlyAndFormats) {
    NqTempString t;
    EXPECT_STREQ(t.text(), "");
    EXPECT_EQ(t.capacity(), 0u);
    t.appendCString("abc");
    EXPECT_EQ(t.capacity(), 4u); // no spare room
    t.appendInt(-12);
    t.appendCString(nullptr);
    EXPECT_STREQ(t.text(), "abc-12");
    EXPECT_EQ(t.capacity(), 7u);
    EXPECT_EQ(t.indexOf("-1"), 3);
    t.setBytes(nullptr, 4);
    EXPECT_STREQ(t.text(), "");
    t.format("%s=%d", "x", 42);
    EXPECT_STREQ(t.text(), "x=42");
    EXPECT_EQ(t.length(), 4u);
    t.setLength(2);
    EXPECT_STREQ(t.text(), "x=");
    t.clear();
    EXPECT_EQ(t.capacity(), 0u);
    NqTempString sized(32u);
    EXPECT_EQ(sized.capacity(), 32u);
    NqTempString bytes("hello", 4);
    EXPECT_STREQ(bytes.text(), "hell");
}

TEST_F(TempStringTest, AThrowFreesTheBuffer) {
    std::string big(2000, 'b'); // past the temporary slots: from the heap
    EXPECT_EQ(thrown_by([] { NqThrow(kNqExceptionType, 6); }), 6); // the first throw sets up
    {
        NqTempString warm(big.c_str()); // the heap settles its blocks for this size
    }
    NqHeapStats before, after;
    NqHeapGetStats(&before);
    EXPECT_EQ(thrown_by([&] {
                  NqTempString t(big.c_str());
                  NqThrow(kNqExceptionType, 7);
              }),
              7);
    NqHeapGetStats(&after);
    EXPECT_EQ(after.usedBlocks, before.usedBlocks);
    EXPECT_EQ(after.usedPayload, before.usedPayload);
}

TEST_F(StringTest, FormatSizesTheStringToTheResult) {
    NqString s("old");
    NqString shared = s;
    s.format("%d-%s-%c", 42, "x", 'z');
    EXPECT_STREQ(s.text(), "42-x-z");
    EXPECT_EQ(s.length(), 6);
    EXPECT_STREQ(shared.text(), "old"); // a sharer keeps its text
    // Arguments may point into the string itself.
    s.format("%s|%s", s.text(), s.text());
    EXPECT_STREQ(s.text(), "42-x-z|42-x-z");
    s.format("%s", "");
    EXPECT_TRUE(s.isEmpty());
    EXPECT_STREQ(s.text(), "");
    s.set("keep");
    s.format(nullptr);
    EXPECT_STREQ(s.text(), "keep");
    EXPECT_EQ(new_asserts(), 1u);
    std::vector<char> big(0xFFFF, 'q');
    big.push_back(0);
    s.format("%s", big.data());
    EXPECT_EQ(s.length(), 0xFFFF);
    EXPECT_EQ(s.text()[0xFFFE], 'q');
    // A result one byte too long is refused and the old text stays.
    EXPECT_EQ(thrown_by([&] { s.format("%s!", big.data()); }), kNqErrOutOfMemory);
    EXPECT_EQ(s.length(), 0xFFFF);
    new_asserts();
}

TEST_F(StringTest, MidLockGuardUnlocksOnEveryPath) {
    NqMID* a = NqMidNew(16);
    NqMID* b = NqMidNew(16);
    {
        NqMidLockGuard g;
        EXPECT_EQ(g.data(), nullptr);
        g.set(a, true);
        EXPECT_EQ(NqMidGetLocks(a), 1);
        EXPECT_EQ(g.data(), NqMidGetPtr(a));
        g.set(b, true); // a is let go
        EXPECT_EQ(NqMidGetLocks(a), 0);
        EXPECT_EQ(NqMidGetLocks(b), 1);
        g.set(a, false); // remembered, not locked
        EXPECT_EQ(NqMidGetLocks(b), 0);
        EXPECT_EQ(NqMidGetLocks(a), 0);
        EXPECT_EQ(g.data(), nullptr);
        g.set(a, true);
    }
    EXPECT_EQ(NqMidGetLocks(a), 0);
    EXPECT_EQ(thrown_by([&] {
                  NqMidLockGuard g(b, true);
                  EXPECT_EQ(NqMidGetLocks(b), 1);
                  NqThrow(kNqExceptionType, 9);
              }),
              9);
    EXPECT_EQ(NqMidGetLocks(b), 0);
    NqMidDelete(a);
    NqMidDelete(b);
}

} // namespace
