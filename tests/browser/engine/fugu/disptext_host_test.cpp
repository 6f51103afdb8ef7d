// Display texts and engine strings: line breaking tables with a fixed-advance font double (every
// character 6 pixels, ascent 9, descent 3), CR LF and final line ends, tabs, the 100-byte window,
// over-wide words, the maximum height, re-breaking after a change, the string operations, broken
// UTF-8, texts past the 16-bit offsets, and break opportunities against Debian's unicode-data
// LineBreakTest.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_text.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

constexpr int16_t kGlyph = 6, kAscent = 9, kDescent = 3, kPitch = kAscent + kDescent + 2;

// Every character (a well-formed sequence, or one broken byte) 6 pixels wide.
void fixed_font(const char* text, int32_t length, const TextAttr*, int16_t* width, int16_t* ascent,
                int16_t* descent) {
    int32_t chars = 0;
    for (int32_t at = 0; at < length && text[at];) {
        at += VdCharLength(text + at, length - at, nullptr);
        chars++;
    }
    if (width) *width = int16_t(chars * kGlyph);
    if (ascent) *ascent = kAscent;
    if (descent) *descent = kDescent;
}

struct Line {
    int16_t end, width;
    bool operator==(const Line& o) const { return end == o.end && width == o.width; }
};
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << "{" << l.end << "," << l.width << "}";
}

class DispTexts : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        TVCreateEngineRegion(); // the engine's memory and its page budget
        UIMemInit();
        layout_standin_reset();
        DispTextSetMeasure(fixed_font);
        tracked_ = layout_standin_tracked();
    }
    void TearDown() override {
        DispTextSetMeasure(nullptr);
        EXPECT_EQ(layout_standin_tracked(), tracked_) << "tracked handles left";
        TVDropEngineRegion();
        Suite::TearDown();
    }
    static DispTextFrame frame(int16_t width, const TextAttr* style) {
        DispTextFrame f{};
        f.width = width;
        f.style = style;
        f.trim = 1;
        return f;
    }
    static std::vector<Line> lines(const DispText& dt) {
        std::vector<Line> out;
        DispTextBreak b;
        for (int32_t i = 0; DispTextGetBreak(&dt, i, &b); i++) out.push_back({b.end, b.width});
        return out;
    }
    static std::string text(const DispText& dt) {
        const char* p = VdStringAt(&dt.str, 0);
        return p ? p : "";
    }
    static uint32_t handle(const std::string& s) {
        NqMID* m = GlueMemNewFromBytes(s.c_str(), int32_t(s.size() + 1));
        return UIMemTrack(ptr_word(m));
    }
    TextAttr style_{};
    int32_t tracked_ = 0;
};

TEST_F(DispTexts, BreakingTable) {
    const std::string longWord(150, 'a');
    struct Case {
        const char* name;
        std::string text;
        int16_t width, x, maxHeight;
        std::vector<Line> want;
        int16_t wantX, wantY; // after the text: x, and the top of its last line
    } cases[] = {
        {"CR LF ends the first line after it", "a\r\nb", 120, 0, 0, {{3, 6}, {4, 6}}, 6, kPitch},
        {"a final LF adds an empty line", "ab\n", 120, 0, 0, {{3, 12}, {3, 0}}, 0, kPitch},
        {"words at the space, the space kept on the line", "hello world", 60, 0, 0,
         {{6, 30}, {11, 30}}, 30, kPitch},
        {"a word wider than the line at x 0 is split", "abcdefghij", 36, 0, 0,
         {{6, 36}, {10, 24}}, 24, kPitch},
        {"at x > 0 it first moves to the next line", "abcdefghij", 36, 12, 0,
         {{0, 0}, {6, 36}, {10, 24}}, 24, 2 * kPitch},
        {"the 100-byte window is an opportunity", longWord, 620, 0, 0, {{100, 600}, {150, 300}},
         300, kPitch},
        {"maximum height of two lines stops the breaking", "aa bb cc dd", 18, 0, 2 * kPitch,
         {{3, 12}, {6, 12}}, 12, kPitch},
        {"a run that fits stays on the line after x", "ab cd", 60, 12, 0, {{5, 30}}, 42, 0},
        {"the leading white space is trimmed at x 0", "   ab", 60, 0, 0, {{2, 12}}, 12, 0},
    };
    for (const Case& c : cases) {
        DispText dt;
        DispTextInitMID(&dt, handle(c.text));
        DispTextFrame f = frame(c.width, &style_);
        f.maxHeight = c.maxHeight;
        int16_t x = c.x, y = 0;
        DispTextSize size;
        DispTextBreakLines(&dt, &f, &x, &y, &size, nullptr);
        EXPECT_EQ(lines(dt), c.want) << c.name;
        EXPECT_EQ(x, c.wantX) << c.name;
        EXPECT_EQ(y, c.wantY) << c.name;
        EXPECT_EQ(dt.lineHeight, kAscent + kDescent) << c.name;
        DispTextFree(&dt);
    }
}

TEST_F(DispTexts, CharacterWrapBreaksAtEveryCharacter) {
    NqConfigAdminStart();
    const struct {
        const char* mode;
        std::vector<Line> want;
    } cases[] = {{"word", {{4, 18}, {7, 18}}}, {"character", {{5, 30}, {7, 12}}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(NqConfigSetString("browser:text.wrap", c.mode));
        DispText dt;
        DispTextInit(&dt, "abc def");
        DispTextFrame f = frame(30, &style_);
        int16_t x = 0, y = 0;
        DispTextBreakLines(&dt, &f, &x, &y, nullptr, nullptr);
        EXPECT_EQ(lines(dt), c.want) << c.mode;
        DispTextFree(&dt);
    }
    NqConfigDelete("browser:text.wrap");
    NqConfigAdminStop();
}

TEST_F(DispTexts, ReplacingKeepsTheLinesBeforeTheChange) {
    DispText dt;
    DispTextInitMID(&dt, handle("aaa bbb ccc ddd"));
    DispTextFrame f = frame(24, &style_);
    int16_t x = 0, y = 0;
    DispTextBreakLines(&dt, &f, &x, &y, nullptr, nullptr);
    ASSERT_EQ(lines(dt), (std::vector<Line>{{4, 18}, {8, 18}, {12, 18}, {15, 18}}));
    // Mark the kept entries: re-breaking them would measure them again.
    auto* br = static_cast<DispTextBreak*>(NqMidGetPtr(word_ptr<NqMID>(dt.breaksMID)));
    br[0].width = 99;
    br[1].width = 98;
    x = 0, y = 0;
    DispTextReplace(&dt, &f, &x, &y, nullptr, handle("aaa bbb cXc dddd ee"));
    EXPECT_EQ(text(dt), "aaa bbb cXc dddd ee");
    EXPECT_EQ(lines(dt), (std::vector<Line>{{4, 99}, {8, 98}, {12, 18}, {17, 24}, {19, 12}}));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 4 * kPitch);
    // An equal text changes nothing (and its handle is given back).
    x = 0, y = 0;
    DispTextReplace(&dt, &f, &x, &y, nullptr, handle("aaa bbb cXc dddd ee"));
    EXPECT_EQ(lines(dt), (std::vector<Line>{{4, 99}, {8, 98}, {12, 18}, {17, 24}, {19, 12}}));
    // A change in the first line breaks everything again.
    DispTextReplace(&dt, &f, &x, &y, nullptr, handle("Zaa bbb"));
    EXPECT_EQ(lines(dt), (std::vector<Line>{{4, 18}, {7, 18}}));
    DispTextFree(&dt);
}

TEST_F(DispTexts, AppendedRunContinuesTheLastLine) {
    DispText dt;
    DispTextInit(&dt, "aaa bb");
    DispTextFrame f = frame(48, &style_);
    int16_t x = 0, y = 0;
    DispTextBreakLines(&dt, &f, &x, &y, nullptr, nullptr);
    ASSERT_EQ(x, 36);
    DispTextBreakLines(&dt, &f, &x, &y, nullptr, " cc dd");
    EXPECT_EQ(text(dt), "aaa bb cc dd");
    EXPECT_EQ(lines(dt), (std::vector<Line>{{7, 36}, {12, 30}}));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, kPitch);
    DispTextFree(&dt);
}

TEST_F(DispTexts, TabsGoToTheNextStopOfSix) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abcd\tx", "abcd  x"},          // column 4: 2 spaces
        {"abcdef\tx", "abcdef      x"},  // column 6: 6 spaces
        {"\t", "      "},
        {"abcdefgh\n12\t", "abcdefgh\n12    "}, // counted from the byte after the LF
        {"no tabs", "no tabs"},
    };
    for (const auto& c : cases) {
        uint32_t h = handle(c.in);
        EXPECT_EQ(VdStringExpandTabs(h), h);
        EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h))), c.out) << c.in;
        EXPECT_EQ(NqMidGetSize(word_ptr<NqMID>(h)), int32_t(strlen(c.out) + 1)) << c.in;
        UIMemRelease(h);
    }
}

TEST_F(DispTexts, TextHeightAddsTheSpacingAndTheGap) {
    DispText dt;
    DispTextInit(&dt, nullptr);
    dt.firstSpacing = {1, 2};
    dt.middleSpacing = {0, 1};
    dt.lastSpacing = {3, 0};
    const struct {
        int16_t lines;
        int32_t single;
        int16_t want;
    } cases[] = {
        {1, 0, 12 + 3},
        {2, 0, 12 + 3 + 12 + 3 + 2},
        {4, 0, 12 + 3 + 12 + 3 + 2 + 2 * (12 + 1 + 2)},
        {4, 1, 12 + 3}, // the largest of the three
    };
    for (const auto& c : cases) {
        dt.m_numBreaks = c.lines;
        EXPECT_EQ(DispTextHeight(&dt, 12, c.single), c.want) << c.lines << " " << c.single;
    }
    dt.m_numBreaks = 0;
    EXPECT_EQ(DispTextLastLine(&dt), -1);
    DispTextFree(&dt);
}

TEST_F(DispTexts, StringOperations) {
    VdString s{};
    EXPECT_EQ(VdStringAt(&s, 0), nullptr);
    EXPECT_TRUE(VdStringIsEmpty(&s));
    VdStringAppend(&s, "h\xC3\xA9llo");
    EXPECT_EQ(VdStringLength(&s), 6);
    EXPECT_EQ(*VdStringAtIndex(&s, 2, 0), 'l'); // two characters on
    EXPECT_EQ(*VdStringAtIndex(&s, 2, 1), '\xA9');
    VdStringInsert(&s, "--", 1);
    VdStringAppend(&s, "!");
    EXPECT_STREQ(VdStringAt(&s, 0), "h--\xC3\xA9llo!");
    VdStringDeleteHead(&s, 3);
    VdStringTruncate(&s, 4);
    EXPECT_STREQ(VdStringAt(&s, 0), "\xC3\xA9ll");
    EXPECT_EQ(NqMidGetSize(word_ptr<NqMID>(s.strMID)), 5);
    uint32_t tail = VdStringCopyFrom(&s, 2);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(tail))), "ll");
    VdStringAppendMID(&s, tail); // taken over and given back
    EXPECT_STREQ(VdStringAt(&s, 0), "\xC3\xA9llll");
    TextAttr pre{};
    pre.flags = kStylePre;
    VdStringInsert(&s, "  ", 0);
    VdStringTrimLeadingSpace(&s, 0, &pre, 1);
    EXPECT_EQ(VdStringLength(&s), 8); // preformatted keeps its spaces
    VdStringTrimLeadingSpace(&s, 6, &style_, 1);
    EXPECT_EQ(VdStringLength(&s), 8); // not at the line start
    VdStringTrimLeadingSpace(&s, 0, &style_, 1);
    EXPECT_STREQ(VdStringAt(&s, 0), "\xC3\xA9llll");
    UIMemRelease(s.strMID);
}

// An offset past the handle answers the text's end, never an address past it.
TEST_F(DispTexts, OffsetsPastTheTextAnswerItsEnd) {
    VdString s{};
    VdStringAppend(&s, "abc");
    new_asserts();
    for (int32_t offset : {4, 5, 1000, -1}) {
        char* p = VdStringAt(&s, offset);
        EXPECT_EQ(p, VdStringAt(&s, 3)) << offset;
        EXPECT_EQ(*p, 0) << offset;
    }
    EXPECT_EQ(new_asserts(), 4u);
    EXPECT_EQ(*VdStringAtIndex(&s, 50, 0), 0); // characters stop at the end
    UIMemRelease(s.strMID);
}

TEST_F(DispTexts, BrokenUtf8IsOneByteAtATime) {
    const struct {
        const char* bytes;
        int32_t room, want;
        uint32_t cp;
    } cases[] = {
        {"a", 1, 1, 'a'},
        {"\xC3\xA9", 2, 2, 0xE9},
        {"\xE2\x82\xAC", 3, 3, 0x20AC},
        {"\xF0\x9F\x98\x80", 4, 4, 0x1F600},
        {"\xC3", 1, 1, 0xFFFD},             // the lead at the end of the text
        {"\xC3(", 2, 1, 0xFFFD},            // a lead without its continuation
        {"\xE2\x82", 2, 1, 0xFFFD},         // cut by the end
        {"\x80", 1, 1, 0xFFFD},             // a continuation alone
        {"\xC0\x80", 2, 1, 0xFFFD},         // over-long NUL
        {"\xE0\x80\xAF", 3, 1, 0xFFFD},     // over-long '/'
        {"\xED\xA0\x80", 3, 1, 0xFFFD},     // a surrogate
        {"\xF4\x90\x80\x80", 4, 1, 0xFFFD}, // past U+10FFFF
        {"\xFF", 1, 1, 0xFFFD},
    };
    for (const auto& c : cases) {
        uint32_t cp = 0;
        EXPECT_EQ(VdCharLength(c.bytes, c.room, &cp), c.want) << c.bytes;
        EXPECT_EQ(cp, c.cp) << c.bytes;
    }
    // Broken bytes break and measure one at a time and never past the end; drawn as U+FFFD.
    DispText dt;
    DispTextInit(&dt, "a\xC0\x80 b\xF0\x9F");
    DispTextFrame f = frame(24, &style_);
    int16_t x = 0, y = 0;
    DispTextBreakLines(&dt, &f, &x, &y, nullptr, nullptr);
    EXPECT_EQ(lines(dt), (std::vector<Line>{{4, 18}, {7, 18}}));
    char out[64];
    DispTextLineForDrawing(&dt, 0, out, sizeof out);
    EXPECT_STREQ(out, "a\xEF\xBF\xBD\xEF\xBF\xBD ");
    DispTextLineForDrawing(&dt, 1, out, sizeof out);
    EXPECT_STREQ(out, "b\xEF\xBF\xBD\xEF\xBF\xBD");
    DispTextFree(&dt);
}

// Texts past 32767 bytes are cut at a character start; the break list never wraps.
TEST_F(DispTexts, LongTextsAreCutAndTheirBreaksStayPositive) {
    const struct {
        std::string text;
        int16_t width;
    } cases[] = {
        {[] { std::string s; for (int i = 0; i < 20000; i++) s += "\xC3\xA9"; return s; }(), 600},
        {[] { std::string s; for (int i = 0; i < 17000; i++) s += "a\n"; return s; }(), 600},
        {std::string(40000, 'a'), 36},
    };
    for (const auto& c : cases) {
        DispText dt;
        DispTextInit(&dt, c.text.c_str());
        DispTextFrame f = frame(c.width, &style_);
        int16_t x = 0, y = 0;
        DispTextBreakLines(&dt, &f, &x, &y, nullptr, nullptr);
        int32_t len = VdStringLength(&dt.str);
        EXPECT_LE(len, 32766);
        EXPECT_GT(len, 32760);
        uint32_t cp;
        int32_t start = VdCharStartBefore(VdStringAt(&dt.str, 0), len);
        EXPECT_EQ(start + VdCharLength(VdStringAt(&dt.str, start), len - start, &cp), len);
        EXPECT_NE(cp, 0xFFFDu);
        ASSERT_GT(dt.m_numBreaks, 0);
        int32_t prev = 0;
        DispTextBreak b;
        bool ordered = true;
        for (int32_t i = 0; DispTextGetBreak(&dt, i, &b); i++) {
            ordered = ordered && b.end >= prev && b.end <= len;
            prev = b.end;
        }
        EXPECT_TRUE(ordered);
        EXPECT_EQ(prev, len);
        DispTextFree(&dt);
    }
}

// Break opportunities against the Unicode test file. A case is kept when each of its characters
// has, in the file's own annotation, one of the suite's classes (OP CL QU GL NS EX SY IS PR PO
// NU AL ID IN HY BA BB B2 ZW CM WJ SP BK CR LF NL: no kana, ideographs or Hangul, which have
// none here), the suite gives it that class, and every rule the annotation cites is one a pair
// table follows (rules 4 to 8, 11 to 21, 23, 24, 28, 29 and 31). Left out: the combining
// marks' attachment (9, 10: here a mark is a class of its own in the pair table, and a mark
// at the start, after a space, a line end or a zero-width space attaches before it),
// "anything x IN" (22: here the pair table decides
// IN), and 8a, 21a, 21b, 25, 30, 30a, 30b and the lettered additions.
TEST_F(DispTexts, BreakOpportunitiesFollowTheUnicodeTests) {
    const char* path = "/usr/share/unicode/auxiliary/LineBreakTest.txt";
    std::ifstream in(path);
    if (!in) GTEST_SKIP() << path << " missing (Debian unicode-data)";
    static const char* const kClasses[] = {"OP", "CL", "QU", "GL", "NS", "EX", "SY", "IS", "PR", "PO", "NU",
                                           "AL", "ID", "IN", "HY", "BA", "BB", "B2", "ZW", "CM", "WJ"};
    auto suite_class = [](const std::string& name) -> int32_t {
        for (int32_t i = 0; i < 21; i++)
            if (name == kClasses[i]) return i;
        if (name == "BK") return kNqLineBreakBK;
        if (name == "CR") return kNqLineBreakCR;
        if (name == "LF") return kNqLineBreakLF;
        if (name == "NL") return kNqLineBreakNL;
        if (name == "SP") return kNqLineBreakSP;
        return -1;
    };
    static const char* const kRules[] = {"4.0", "5.01", "5.02", "5.03", "5.04", "6.0", "7.01", "7.02",
                                         "8.0", "11.01", "11.02", "12.0", "12.1", "13.01", "13.02",
                                         "13.03", "13.04", "14.0", "15.0", "16.0", "17.0", "18.0", "19.01",
                                         "19.02", "20.01", "20.02", "21.01", "21.02", "21.03", "21.04",
                                         "23.02", "23.03", "24.02", "24.03", "28.0", "29.0", "31.0", "0.3"};
    int32_t kept = 0, total = 0;
    std::string line;
    std::vector<std::string> failures;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        total++;
        size_t hash = line.find('#');
        std::string data = line.substr(0, hash), note = line.substr(hash + 1);
        // Characters and the expected breaks (byte offsets after which a break lies).
        std::istringstream ds(data);
        std::string tok, utf8;
        std::vector<uint32_t> cps;
        std::vector<int32_t> want;
        while (ds >> tok) {
            if (tok == "\xC3\xB7") { // ÷
                if (!utf8.empty()) want.push_back(int32_t(utf8.size()));
            } else if (tok != "\xC3\x97") {
                uint32_t cp = uint32_t(strtoul(tok.c_str(), nullptr, 16));
                cps.push_back(cp);
                char b[4];
                int n = cp < 0x80 ? (b[0] = char(cp), 1)
                        : cp < 0x800 ? (b[0] = char(0xC0 | cp >> 6), b[1] = char(0x80 | (cp & 0x3F)), 2)
                        : cp < 0x10000 ? (b[0] = char(0xE0 | cp >> 12), b[1] = char(0x80 | (cp >> 6 & 0x3F)),
                                          b[2] = char(0x80 | (cp & 0x3F)), 3)
                                       : (b[0] = char(0xF0 | cp >> 18), b[1] = char(0x80 | (cp >> 12 & 0x3F)),
                                          b[2] = char(0x80 | (cp >> 6 & 0x3F)), b[3] = char(0x80 | (cp & 0x3F)), 4);
                utf8.append(b, size_t(n));
            }
        }
        // The annotation: classes in parentheses, rules in brackets.
        bool keep = true;
        size_t ci = 0;
        for (size_t p = note.find('('); keep && p != std::string::npos; p = note.find('(', p + 1)) {
            size_t q = note.find(')', p);
            std::string cls = note.substr(p + 1, q - p - 1);
            if (cls.rfind("CM1_", 0) == 0) cls = cls.substr(4);
            int32_t sc = suite_class(cls);
            if (sc < 0 || ci >= cps.size() || NqUnicharLineBreakClass(cps[ci]) != sc) keep = false;
            ci++;
        }
        for (size_t p = note.find('['); keep && p != std::string::npos; p = note.find('[', p + 1)) {
            std::string rule = note.substr(p + 1, note.find(']', p) - p - 1);
            bool known = false;
            for (const char* r : kRules) known = known || rule == r;
            keep = known;
        }
        for (size_t i = 0; keep && i < cps.size(); i++)
            if (NqUnicharLineBreakClass(cps[i]) == kNqLineBreakCM) {
                int32_t before = i ? NqUnicharLineBreakClass(cps[i - 1]) : kNqLineBreakBK;
                if (before >= kNqLineBreakBK || before == 18 /* ZW */) keep = false;
            }
        if (!keep || ci != cps.size()) continue;
        kept++;
        // The breaks the breaker sees: from each scan position, the next opportunity.
        std::vector<int32_t> got;
        const int32_t len = int32_t(utf8.size());
        for (int32_t from = 0; from < len;) {
            int32_t b = DispTextNextBreak(utf8.c_str(), from, len, 1);
            if (b < 0) { got.push_back(len); break; }
            int32_t after = from + b + VdCharLength(utf8.c_str() + from + b, len - from - b, nullptr);
            got.push_back(after);
            from = after;
        }
        if (got != want) failures.push_back(line);
    }
    EXPECT_GT(kept, 500) << "of " << total;
    for (size_t i = 0; i < failures.size() && i < 100; i++) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kept << " kept cases differ";
}

} // namespace

namespace {

uint32_t str_handle(const char* s, int32_t size = -1) {
    int32_t n = size >= 0 ? size : int32_t(strlen(s)) + 1;
    NqMID* m = NqMidNew(n);
    memcpy(NqMidGetPtr(m), s, size_t(n));
    return ptr_word(m);
}

void drop(uint32_t h) {
    if (h) NqMidUnref(word_ptr<NqMID>(h));
}

// Value lists: items compared whole and byte for byte; a handle without its NUL read only up
// to its end; the variable looked up by name or by index; removing keeps the name; option
// flags written only inside their handle.
TEST_F(DispTexts, ValueListsOfFormControls) {
    const struct {
        const char* list;
        const char* value;
        int32_t want;
    } cases[] = {{"a;bc;d", "bc", 1}, {"a;bc;d", "b", 0}, {"a;bc;d", "d", 1}, {"a;bc;d", "a", 1},
                 {"a;;b", "", 1},     {"ab", "", 0},       {"A;b", "a", 0},   {"x;y", "x;y", 0}};
    for (const auto& c : cases) {
        uint32_t l = str_handle(c.list), v = str_handle(c.value);
        EXPECT_EQ(VarListContains(l, v), c.want) << c.list << " / " << c.value;
        drop(l);
        drop(v);
    }
    uint32_t unterminated = str_handle("a;bcX", 4), bc = str_handle("bc"), bcx = str_handle("bcX");
    EXPECT_EQ(VarListContains(unterminated, bc), 1);
    EXPECT_EQ(VarListContains(unterminated, bcx), 0);
    EXPECT_EQ(VarListContains(0, bc), 0);
    EXPECT_EQ(VarListContains(unterminated, 0), 0);

    NqMID* vars = VarsSetValueStr(nullptr, "n", "1;2");
    vars = VarsSetValueStr(vars, "m", "bc;d");
    uint32_t n = str_handle("n"), m = str_handle("m"), two = str_handle("2"), none = str_handle("z");
    const struct {
        uint32_t name, value;
        int32_t index, want, found;
    } lookups[] = {{n, two, 0, 1, 1}, {m, bc, 0, 1, 1}, {m, two, 0, 0, 1}, {none, two, 0, 0, 0},
                   {m, bc, 2, 1, 1},  {n, two, 1, 1, 1}, {n, two, 2, 0, 0}, {n, two, 3, 0, 0}};
    for (const auto& c : lookups) {
        int32_t found = 0;
        EXPECT_EQ(VarValueContains(ptr_word(vars), ptr_word(vars), c.name, c.value, &found, c.index),
                  c.want)
            << c.index;
        EXPECT_EQ(found, c.found) << c.index;
    }
    vars = VarRemove(m, vars, 0);
    EXPECT_NE(VarsFindName(vars, "m"), nullptr);
    EXPECT_STREQ(VarsFindValueAny(vars, "m"), "");
    EXPECT_STREQ(VarsFindValueAny(vars, "n"), "1;2");
    uint32_t unnamed = str_handle("n", 1); // no NUL inside the handle: no name
    int32_t found = 0;
    EXPECT_EQ(VarValueContains(ptr_word(vars), 0, unnamed, two, &found, 0), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(VarRemove(unnamed, vars, 0), vars);
    EXPECT_STREQ(VarsFindValueAny(vars, "n"), "1;2");

    uint32_t flags = str_handle("fff", 3);
    for (int32_t pos : {-1, 1, 3, 99}) OptionMarkSelected(pos, flags);
    EXPECT_EQ(std::string(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(flags))), 3), "ftf");
    OptionMarkSelected(0, 0);
    for (uint32_t h : {unterminated, bc, bcx, n, m, two, none, unnamed, flags}) drop(h);
    NqMidUnref(vars);
}

} // namespace
