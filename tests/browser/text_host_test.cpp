// UTF-8 and UTF-16 coding, classes, case, decomposition and folding; the tables are checked
// against Python's unicodedata at their Unicode version.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_text.h"
#include "suite_fixture.h"

namespace {

using TextTest = Suite;

std::string hexes(const char* utf8) {
    std::string out;
    char buf[16];
    for (const char* p = utf8; *p;) {
        std::snprintf(buf, sizeof buf, "%s%X", out.empty() ? "" : ",", NqUTF8ToUnichar(&p));
        out += buf;
    }
    return out;
}

std::string utf8(NqUnichar cp) {
    char buf[8] = {};
    buf[NqUnicharToUTF8(cp, buf)] = 0;
    return buf;
}

TEST_F(TextTest, EncodedLengthsAtEveryBoundary) {
    struct {
        NqUnichar cp;
        int32_t len;
        const char* bytes;
    } cases[] = {{0x7F, 1, "\x7F"},
                 {0x80, 2, "\xC2\x80"},
                 {0x7FF, 2, "\xDF\xBF"},
                 {0x800, 3, "\xE0\xA0\x80"},
                 {0xFFFF, 3, "\xEF\xBF\xBF"},
                 {0x10000, 4, "\xF0\x90\x80\x80"},
                 {0x10FFFF, 4, "\xF4\x8F\xBF\xBF"}};
    for (auto& c : cases) {
        EXPECT_EQ(NqUnicharUTF8Length(c.cp), c.len);
        EXPECT_EQ(utf8(c.cp), c.bytes);
        const char* p = c.bytes;
        EXPECT_EQ(NqUTF8ToUnichar(&p), c.cp);
        EXPECT_EQ(p, c.bytes + c.len);
        EXPECT_EQ(NqCountUTF8Bytes(c.bytes), c.len);
    }
}

TEST_F(TextTest, BoundedDecodingNeverReadsPastStop) {
    const char text[] = "\xE2\x82\xAC";
    NqUnichar cp = 7;
    EXPECT_EQ(NqUTF8DecodeBounded(text, text + 2, &cp), 0);
    EXPECT_EQ(cp, 7);
    EXPECT_EQ(NqUTF8DecodeBounded(text, text, &cp), 0);
    EXPECT_EQ(NqUTF8DecodeBounded(text, text + 3, &cp), 3);
    EXPECT_EQ(cp, 0x20AC);
    // Overlong forms and encoded surrogates decode to their numeric value.
    const char overlong[] = "\xC0\xAF";
    EXPECT_EQ(NqUTF8DecodeBounded(overlong, overlong + 2, &cp), 2);
    EXPECT_EQ(cp, 0x2F);
    const char surrogate[] = "\xED\xA0\x80";
    EXPECT_EQ(NqUTF8DecodeBounded(surrogate, surrogate + 3, &cp), 3);
    EXPECT_EQ(cp, 0xD800);
    // Five- and six-byte forms and values above U+10FFFF are reported and replaced.
    new_asserts();
    const char five[] = "\xF8\x88\x80\x80\x80";
    EXPECT_EQ(NqUTF8DecodeBounded(five, five + 4, &cp), 0);
    EXPECT_EQ(NqUTF8DecodeBounded(five, five + 5, &cp), 5);
    EXPECT_EQ(cp, kNqReplacementChar);
    const char high[] = "\xF4\x90\x80\x80";
    EXPECT_EQ(NqUTF8DecodeBounded(high, high + 4, &cp), 4);
    EXPECT_EQ(cp, kNqReplacementChar);
    EXPECT_GT(new_asserts(), 0u);
}

TEST_F(TextTest, CountingStepping) {
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    int32_t len = static_cast<int32_t>(std::strlen(text));
    EXPECT_EQ(NqCountUTF8Chars(text, len), 4);
    const char* p = text;
    NqUnichar cp;
    NqUnichar forward[4];
    for (int32_t i = 0; i < 4; i++) {
        ASSERT_TRUE(NqUTF8Next(&p, text + len, &forward[i]));
    }
    EXPECT_FALSE(NqUTF8Next(&p, text + len, &cp));
    for (int32_t i = 3; i >= 0; i--) {
        ASSERT_TRUE(NqUTF8Prev(&p, text, &cp));
        EXPECT_EQ(cp, forward[i]);
    }
    EXPECT_EQ(p, text);
    EXPECT_FALSE(NqUTF8Prev(&p, text, &cp));
    EXPECT_EQ(forward[3], 0x1F600);
    EXPECT_EQ(NqUTF8PrefixLength(text, 5), 3);
    EXPECT_EQ(NqUTF8PrefixLength(text, 6), 6);
    EXPECT_EQ(NqUTF8PrefixLength(text, 100), len);
    uint16_t units[8];
    EXPECT_EQ(NqUTF8ToUCS2(text, len, nullptr), 4);
    EXPECT_EQ(NqUTF8ToUCS2(text, len, units), 4);
    EXPECT_EQ(units[2], 0x20AC);
    EXPECT_EQ(units[3], 0xF600); // truncated to 16 bits
    char back[16];
    EXPECT_EQ(NqUCS2ToUTF8(units, 3, nullptr), 6);
    EXPECT_EQ(NqUCS2ToUTF8(units, 3, back), 6);
    EXPECT_EQ(std::memcmp(back, text, 6), 0);
}

TEST_F(TextTest, UTF16Pairs) {
    uint16_t u[2] = {};
    EXPECT_EQ(NqUnicharToUTF16(0x110000, u), 0);
    EXPECT_EQ(NqUnicharToUTF16(0x1F600, u), 2);
    EXPECT_EQ(u[0], 0xD83D);
    EXPECT_EQ(u[1], 0xDE00);
    NqUnichar cp = 0;
    EXPECT_EQ(NqUTF16ToUnichar(u, &cp), 2);
    EXPECT_EQ(cp, 0x1F600);
    uint16_t low_first[2] = {0xDC00, 0xD800};
    EXPECT_EQ(NqUTF16ToUnichar(low_first, &cp), 0);
    uint16_t lone[2] = {0xD800, 0x41};
    EXPECT_EQ(NqUTF16ToUnichar(lone, &cp), 0);
    EXPECT_EQ(NqUTF16SurrogateKind(0xDBFF), 1);
    EXPECT_EQ(NqUTF16SurrogateKind(0xDC00), 2);
    EXPECT_EQ(NqUTF16SurrogateKind(0xE000), 0);
}

TEST_F(TextTest, CaseAndClasses) {
    EXPECT_EQ(NqUnicharToUpper(0xFF), 0x178);
    EXPECT_EQ(NqUnicharToLower(0x130), 0x69);
    EXPECT_EQ(NqUnicharToUpper(0x1C5), 0x1C5);
    EXPECT_EQ(NqUnicharToLower(0x1C5), 0x1C6);
    EXPECT_EQ(NqUnicharToUpper(0xB5), 0x39C);
    EXPECT_EQ(NqUnicharToUpper(0x17F), 0x53);
    EXPECT_FALSE(NqUTF8IsAlpha("\xE4\xB8\x80")); // U+4E00
    EXPECT_TRUE(NqUTF8IsAlpha("\xCA\xB0"));      // U+02B0
    EXPECT_TRUE(NqUTF8IsSpace("\xE2\x80\xAF"));  // U+202F
    EXPECT_TRUE(NqUTF8IsDigit("7"));
    EXPECT_FALSE(NqUTF8IsDigit("\xD9\xA1")); // Arabic-Indic one: not in the table
    EXPECT_TRUE(NqUTF8IsAsciiHexDigit("F"));
    EXPECT_FALSE(NqUTF8IsAsciiHexDigit("g"));
    // Mapping may change the encoded length: U+0130 (two bytes) lower-cases to i.
    const char text[] = "\xC4\xB0X\xC3\xBF";
    EXPECT_EQ(NqUTF8ToLower(text, 5, nullptr), 4);
    char out[8] = {};
    EXPECT_EQ(NqUTF8ToLower(text, 5, out), 4);
    EXPECT_STREQ(out, "ix\xC3\xBF");
    EXPECT_EQ(NqUTF8ToUpper(text, 5, nullptr), 5); // U+0178 is two bytes too
    EXPECT_EQ(NqUTF8CompareNoCase("Stra\xC3\x9F"
                                  "e",
                                  "STRA\xC3\x9F"
                                  "E"),
              0);
    EXPECT_LT(NqUTF8CompareNoCase("a", "B"), 0);
}

TEST_F(TextTest, DecomposeAndFold) {
    char* d = NqUTF8Decompose(utf8(0xAC01).c_str(), true);
    EXPECT_EQ(hexes(d), "1100,1161,11A8");
    NqFree(d);
    d = NqUTF8Decompose(utf8(0xAC00).c_str(), false);
    EXPECT_EQ(hexes(d), "1100,1161");
    NqFree(d);
    // Marks are put in canonical order: U+0323 (220) before U+0301 (230).
    std::string marks = "a" + utf8(0x301) + utf8(0x323);
    d = NqUTF8Decompose(marks.c_str(), true);
    EXPECT_EQ(hexes(d), "61,323,301");
    NqFree(d);
    char* f = NqUTF8CaseFold("Stra\xC3\x9F"
                             "e",
                             true);
    EXPECT_STREQ(f, "strasse");
    NqFree(f);
    std::string composed = utf8(0xE9), decomposed = "e" + utf8(0x301);
    EXPECT_TRUE(NqUTF8CanonicalEqual(composed.c_str(), decomposed.c_str()));
    EXPECT_FALSE(NqUTF8CanonicalEqual(composed.c_str(), "e"));
    EXPECT_TRUE(NqUTF8EqualNoCase(utf8(0xC9).c_str(), decomposed.c_str()));
}

// Every line of the Python script is one code point: NFD, folding, upper and lower flags.
TEST_F(TextTest, TablesAgreeWithPythonUnicodedata) {
    FILE* in = popen("python3 " NQ_TEST_DIR "/unicode_expect.py", "r");
    ASSERT_NE(in, nullptr);
    char line[256];
    int32_t lines = 0, wrong = 0;
    while (std::fgets(line, sizeof line, in)) {
        unsigned cp;
        char nfd[128], fold[128], flags[8];
        ASSERT_EQ(std::sscanf(line, "%X %127s %127s %7s", &cp, nfd, fold, flags), 4) << line;
        lines++;
        std::string c = utf8(static_cast<NqUnichar>(cp));
        char* d = NqUTF8Decompose(c.c_str(), true);
        char* f = NqUTF8CaseFold(c.c_str(), true);
        std::string got_flags =
            std::string(NqUnicharIsUpper(cp) ? "1" : "0") + (NqUnicharIsLower(cp) ? "1" : "0");
        if (hexes(d) != nfd || hexes(f) != fold || got_flags != flags) {
            if (++wrong < 10)
                ADD_FAILURE() << line << " got " << hexes(d) << " " << hexes(f) << " " << got_flags;
        }
        NqFree(d);
        NqFree(f);
    }
    EXPECT_EQ(pclose(in), 0);
    EXPECT_GT(lines, 1500);
    EXPECT_EQ(wrong, 0);
}

} // namespace
