// Line breaking: the pair table against the rules it encodes, the search over UTF-8 and UTF-16
// text and the incremental state, which must find the same breaks as the search.
#include <string>
#include <vector>

#include "browser/framework/text/nq_text.h"
#include "suite_fixture.h"

namespace {

using LineBreakTest = Suite;

enum { OP, CL, QU, GL, NS, EX, SY, IS, PR, PO, NU, AL, ID, IN, HY, BA, BB, B2, ZW, CM, WJ, kN };

std::vector<uint16_t> utf16(const std::string& s) {
    std::vector<uint16_t> out;
    for (const char* p = s.c_str(); *p;) {
        uint16_t u[2];
        int32_t n = NqUnicharToUTF16(NqUTF8ToUnichar(&p), u);
        out.insert(out.end(), u, u + n);
    }
    return out;
}

// The UTF-16 index of a UTF-8 byte offset of s.
int32_t units_at(const std::string& s, int32_t bytes) {
    return static_cast<int32_t>(utf16(s.substr(0, bytes)).size());
}

int32_t chars(const std::string& s) {
    return NqCountUTF8Chars(s.data(), static_cast<int32_t>(s.size()));
}

TEST_F(LineBreakTest, PairTableFollowsTheRulesOfEveryClass) {
    for (int b = 0; b < kN; b++) {
        for (int a = 0; a < kN; a++) {
            int32_t act = NqLineBreakPairAction(b, a);
            SCOPED_TRACE(testing::Message() << "before " << b << " after " << a);
            if (b == ZW) { // a break after zero width space, never before one
                EXPECT_EQ(act, a == ZW ? kNqLineBreakProhibited : kNqLineBreakDirect);
                continue;
            }
            if (b == OP || a == CL || a == EX || a == IS || a == SY || a == ZW || a == WJ) {
                EXPECT_EQ(act, kNqLineBreakProhibited);
                continue;
            }
            if (a == CM) {
                EXPECT_EQ(act, kNqLineBreakCombiningIndirect);
                continue;
            }
            // No direct break after a quote, glue, joiner or "break before", nor before a quote,
            // glue, non-starter, hyphen or "break after".
            bool sticky = b == QU || b == GL || b == BB || b == WJ || a == QU || a == GL ||
                          a == NS || a == HY || a == BA;
            if (sticky) {
                EXPECT_NE(act, kNqLineBreakDirect);
            }
        }
    }
    struct {
        int b, a, act;
    } cells[] = {
        {AL, AL, kNqLineBreakIndirect},
        {ID, ID, kNqLineBreakDirect},
        {NU, NU, kNqLineBreakIndirect},
        {AL, NU, kNqLineBreakIndirect},
        {NU, PO, kNqLineBreakIndirect},
        {PR, NU, kNqLineBreakIndirect},
        {HY, NU, kNqLineBreakIndirect},
        {HY, AL, kNqLineBreakDirect},
        {IN, IN, kNqLineBreakIndirect},
        {ID, IN, kNqLineBreakIndirect},
        {B2, B2, kNqLineBreakProhibited},
        {CL, NS, kNqLineBreakProhibited},
        {QU, OP, kNqLineBreakProhibited},
        {OP, CM, kNqLineBreakProhibited},
        {CL, AL, kNqLineBreakDirect},
        {CM, AL, kNqLineBreakIndirect}, // a lone mark breaks as a letter
    };
    for (auto& c : cells)
        EXPECT_EQ(NqLineBreakPairAction(c.b, c.a), c.act) << c.b << " " << c.a;
    for (int32_t outside :
         {int32_t(-1), int32_t(21), int32_t(kNqLineBreakSP), int32_t(kNqLineBreakDefault)}) {
        EXPECT_EQ(NqLineBreakPairAction(outside, AL), kNqLineBreakProhibited);
        EXPECT_EQ(NqLineBreakPairAction(AL, outside), kNqLineBreakProhibited);
    }
}

struct FindCase {
    const char* text;
    int32_t start, mode, expect; // byte offsets; start and expect are on character boundaries
};

const FindCase kFindCases[] = {
    {"", 0, 1, 0},
    {"a", 0, 1, 1},
    {"ab cd", 0, 1, 3}, // before c
    {"a\nb", 0, 1, 2},  // after the line feed
    {"ab c", 0, 0, 4},  // mode 0 has only mandatory breaks
    {"ab\ncd ef", 0, 0, 3},
    {"a b c", 0, 1, 4},  // the last opportunity wins
    {"a\nb c", 0, 1, 2}, // the first mandatory break wins over any opportunity
    {"a b\nc", 0, 1, 4},
    {"a\r\nb", 0, 1, 3}, // CR LF is one break, after the LF
    {"a\rb", 0, 1, 2},
    {"a\x0C"
     "b",
     0, 1, 2}, // form feed is a mandatory break
    {"a\xC2\x85"
     "b",
     0, 1, 3}, // NEL
    {"a\xE2\x80\xA8"
     "b",
     0, 1, 4}, // line separator
    {"ab\n", 0, 1, 3},
    {"a-b", 0, 1, 2},   // after a hyphen
    {"1-2", 0, 1, 3},   // not inside a number
    {"a  (b", 0, 1, 3}, // after the spaces
    {"(a)", 0, 1, 3},
    {"a )", 0, 1, 3},                      // never before a closing bracket
    {"\xE4\xB8\xAD\xE6\x96\x87", 0, 1, 3}, // between two ideographs
    {"a\xE3\x80\x82"
     "b",
     0, 1, 4}, // after an ideographic full stop, not before it
    {"a\xE2\x80\x8B"
     "b",
     0, 1, 4}, // after a zero width space
    {"a\xC2\xA0"
     "b",
     0, 1, 4},                        // a no-break space holds
    {"ab \xCC\x81", 0, 1, 2},         // a mark after a space: the break moves before that space
    {"hello world", 6, 1, 11},        // a range that starts inside the text
    {"x y\xF0\x9F\x98\x80", 0, 1, 2}, // a character beyond the BMP breaks as a letter
};

TEST_F(LineBreakTest, FindOverUTF8AndUTF16) {
    for (const FindCase& c : kFindCases) {
        std::string s = c.text;
        SCOPED_TRACE(testing::Message() << "text \"" << s << "\" mode " << c.mode);
        int32_t end = static_cast<int32_t>(s.size());
        EXPECT_EQ(NqUTF8LineBreakFind(s.data(), c.start, end, c.mode), c.expect);
        std::vector<uint16_t> u = utf16(s);
        u.push_back(0);
        EXPECT_EQ(NqUTF16LineBreakFind(u.data(), units_at(s, c.start), units_at(s, end), c.mode),
                  units_at(s, c.expect));
    }
}

TEST_F(LineBreakTest, FindStaysInsideItsRange) {
    // The range ends inside the text: nothing past end is read or returned.
    const char* s = "ab cd ef";
    EXPECT_EQ(NqUTF8LineBreakFind(s, 0, 5, 1), 3);
    EXPECT_EQ(NqUTF8LineBreakFind(s, 0, 4, 1), 3);
    EXPECT_EQ(NqUTF8LineBreakFind(s, 0, 2, 1), 2);
    // A sequence cut by the end, and lone or reversed surrogates, are one character each.
    const char cut[] = "a b\xE4\xB8";
    EXPECT_EQ(NqUTF8LineBreakFind(cut, 0, 5, 1), 2);
    const uint16_t lone[] = {'a', ' ', 0xDC00, 'b', ' ', 0xD800};
    EXPECT_EQ(NqUTF16LineBreakFind(lone, 0, 6, 1), 5);
    EXPECT_EQ(NqUTF16LineBreakFind(lone, 0, 4, 1), 2);
}

// Feeds s and returns what each feed returned and the results after each.
std::string feed_all(const std::string& s, int32_t* result) {
    NqLineBreakState st;
    st.init();
    std::string kinds;
    for (const char* p = s.c_str(); *p;)
        kinds += static_cast<char>('0' + st.feed(NqUTF8ToUnichar(&p)));
    *result = st.result();
    return kinds;
}

TEST_F(LineBreakTest, IncrementalState) {
    struct {
        const char* text;
        const char* kinds;
        int32_t result;
    } cases[] = {
        {"", "", 0},
        {"abc", "000", 0},
        {"ab cd", "00010", 2}, // the break is two characters back, before c
        {"a\nb", "020", 1},    // one back, just after the line feed
        {"a\n", "02", 0},
        {"a\r\n", "002", 0}, // CR LF: the break is after the LF
        {"a\rb", "002", 1},
        {"ab\x0C", "002", 0},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "011", 1},
        {"ab \xCC\x81", "0001", 2}, // before the space
        {"hello world", "00000010000", 5},
    };
    for (auto& c : cases) {
        int32_t result = -1;
        EXPECT_EQ(feed_all(c.text, &result), c.kinds) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
}

TEST_F(LineBreakTest, IncrementalStateAgreesWithTheSearch) {
    // Without mandatory breaks the search's last opportunity is the state's distance back from
    // the end, counted in characters.
    const char* texts[] = {"ab cd",
                           "a b c",
                           "a-b",
                           "1-2 3",
                           "(a) b",
                           "x \xE4\xB8\xAD\xE6\x96\x87",
                           "a  (b",
                           "\xE3\x80\x8C\xE4\xB8\xAD\xE3\x80\x8D\xE6\x96\x87",
                           "a\xE2\x80\x8B"
                           "b",
                           "ab \xCC\x81"
                           "c",
                           "ab c\xCC\x81",
                           "one, two; three.",
                           "$12.50 each",
                           "a\xC2\xA0"
                           "b c"};
    for (const char* t : texts) {
        std::string s = t;
        int32_t end = static_cast<int32_t>(s.size());
        int32_t found = NqUTF8LineBreakFind(s.data(), 0, end, 1);
        int32_t result = 0;
        feed_all(s, &result);
        int32_t back = found == end ? 0 : chars(s) - chars(s.substr(0, found));
        EXPECT_EQ(result, back) << t;
    }
}

} // namespace
