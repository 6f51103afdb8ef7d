// Draw lists and drawables after a layout: item access, painting through a recording painter,
// frames, the fragment jump, the kinds' data parts, list marker text and the list-style reader.
#include "tests/browser/engine/fugu/layout_fixture.h"

#include <algorithm>
#include <cstdio>

#include "browser/engine/fugu/drawable_texts.h"
#include "browser/engine/fugu/drawlist_view.h"
#include "browser/engine/fugu/sizeobj.h"

namespace {

// The output of a python3 program, or "" when it cannot run.
std::string python(const std::string& program) {
    std::string cmd = "/usr/bin/python3 -c '" + program + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return pclose(p) == 0 ? out : "";
}

std::vector<std::string> gPainted;
void paint_item(DrawList*, int32_t index, int32_t focused, int32_t invalidate) {
    gPainted.push_back((invalidate ? "i" : "p") + std::to_string(index) + (focused ? "*" : ""));
}
void paint_frame(DrawList*, uint32_t flags) {
    char t[16];
    snprintf(t, sizeof t, "f%x", flags);
    gPainted.push_back(t);
}
const DrawListPainter kRecorder{paint_item, paint_frame};

class DrawLists : public Layout {
  protected:
    void SetUp() override {
        Layout::SetUp();
        DrawListSetPainter(&kRecorder);
        gPainted.clear();
    }
    void TearDown() override {
        DrawListSetPainter(nullptr);
        Layout::TearDown();
    }
    std::string painted() {
        std::string s;
        for (const auto& p : gPainted)
            s += (s.empty() ? "" : " ") + p;
        gPainted.clear();
        return s;
    }
    int32_t index_of_text(const std::string& text) {
        auto b = boxes();
        for (size_t i = 0; i < b.size(); i++)
            if (b[i].text == text) return int32_t(i);
        return -1;
    }
};

TEST_F(DrawLists, LockItemBounds) {
    ASSERT_EQ(lay_out(page("<p>one two</p>")), 1);
    ASSERT_GT(list_->count, 0);
    const struct {
        DrawList* list;
        int32_t index;
        bool found;
    } kCases[] = {{list_, -1, false}, {list_, list_->count, false}, {nullptr, 0, false},
                  {list_, 0, true},   {list_, list_->count - 1, true}, {list_, 40000, false}};
    for (const auto& c : kCases) {
        EXPECT_EQ(DrawListLockItem(c.list, c.index) != nullptr, c.found) << c.index;
        DrawListUnlockItem(c.list, c.index); // ignored outside
    }
}

// A full paint: every drawable in list order except the focused one, which comes last; one or
// two items alone; nothing while painting is disabled or for an empty list.
TEST_F(DrawLists, PaintOrderPutsTheFocusLast) {
    ASSERT_EQ(lay_out(page("<p>alpha <a href=\"a\">first</a> beta <a href=\"b\">second</a> gamma</p>")), 1);
    int32_t second = index_of_text("second");
    ASSERT_GE(second, 0);
    list_->focus = int16_t(second);
    DrawListPaint(list_, -1, -1, nullptr, 0);
    std::string want;
    for (int32_t i = 0; i < list_->count; i++)
        if (i != second) want += (want.empty() ? "p" : " p") + std::to_string(i);
    want += " p" + std::to_string(second) + "*";
    EXPECT_EQ(painted(), want);
    DrawListPaint(list_, 0, second, nullptr, 1);
    EXPECT_EQ(painted(), "i0 i" + std::to_string(second) + "*");
    DrawListPaint(list_, 0, 0, nullptr, 0);
    EXPECT_EQ(painted(), "p0");
    list_->flags |= kDrawListRunning;
    DrawListPaint(list_, -1, -1, nullptr, 0);
    EXPECT_EQ(painted(), "");
    DrawList* empty = DrawListNew(100, 100);
    DrawListPaint(empty, -1, -1, nullptr, 0);
    DrawListPaint(nullptr, -1, -1, nullptr, 0);
    EXPECT_EQ(painted(), "");
    DrawListFree(empty);
}

// The scroll indicator follows each full paint: the page's height, the offset and the rows left
// below the view (none past the end); partial and invalidating paints leave it; flags 0x10
// clears the list's paint attribute bits first.
std::vector<std::string> gScroll;
void record_scroll(int32_t content, int32_t offset, int32_t range) {
    gScroll.push_back(std::to_string(content) + "/" + std::to_string(offset) + "/" +
                      std::to_string(range));
}

TEST_F(DrawLists, TheScrollIndicatorFollowsEachFullPaint) {
    const DrawListPainter withScroll{paint_item, paint_frame, nullptr, record_scroll};
    DrawListSetPainter(&withScroll);
    ASSERT_EQ(lay_out(page("<p>one</p>")), 1);
    gScroll.clear();
    const struct {
        int16_t pageHeight, height, scrollY;
        int32_t first, invalidate;
        const char* shown; // "" nothing handed over
    } kCases[] = {{500, 100, 0, -1, 0, "500/0/400"},   {500, 100, 150, -1, 0, "500/150/250"},
                  {500, 100, 400, -1, 0, "500/400/0"},  {500, 100, 450, -1, 0, "500/450/0"},
                  {80, 100, 0, -1, 0, "80/0/0"},        {500, 100, 0, -1, 1, ""},
                  {500, 100, 0, 0, 0, ""}};
    for (const auto& c : kCases) {
        list_->pageHeight = c.pageHeight;
        list_->height = c.height;
        list_->scrollY = c.scrollY;
        DrawListPaint(list_, c.first, -1, nullptr, c.invalidate);
        std::string shown = gScroll.empty() ? "" : gScroll.back();
        EXPECT_EQ(shown, c.shown) << c.scrollY << " " << c.first << " " << c.invalidate;
        gScroll.clear();
    }
    list_->flags |= 0x3;
    DrawListPaintScrollBar(list_, 0);
    EXPECT_EQ(list_->flags & 0x3, 0x3u);
    DrawListPaintScrollBar(list_, 0x10);
    EXPECT_EQ(list_->flags & 0x3, 0u);
    // A focused select: flags 0x10 clears its option list's bits too; while its list is open
    // the page's indicator is left alone and the select is invalidated instead.
    ASSERT_EQ(lay_out(page("<form><p>before</p><select name=\"s\"><option value=\"a\">A</option>"
                           "<option value=\"b\">B</option></select></form>")),
              1);
    int32_t select = -1;
    for (int32_t i = 0; i < list_->count && select < 0; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d && d->type == kKindSelect && d->nested) select = i;
        DrawListUnlockItem(list_, i);
    }
    ASSERT_GE(select, 0);
    list_->focus = int16_t(select);
    Drawable* d = DrawListLockItem(list_, select);
    auto* options = word_ptr<DrawList>(d->nested);
    options->flags |= 0x3;
    DrawListPaintScrollBar(list_, 0x10);
    EXPECT_EQ(options->flags & 0x3, 0u);
    gScroll.clear();
    painted();
    for (int32_t open = 0; open < 2; open++) {
        d->listOpen = uint8_t(open);
        DrawListPaintScrollBar(list_, 0);
        EXPECT_EQ(gScroll.size(), open ? 0u : 1u) << open;
        EXPECT_EQ(painted(), open ? "i" + std::to_string(select) + "*" : "") << open;
        gScroll.clear();
    }
    d->listOpen = 0;
    DrawListUnlockItem(list_, select);
    DrawListSetPainter(&kRecorder);
}

// Blinking texts and pictures (the blink element and "text-decoration: blink"): shown from the
// start, each blink tick turns their phase over and invalidates only them; "none" ends the
// blinking.
TEST_F(DrawLists, ABlinkTickRepaintsOnlyTheBlinkingTexts) {
    ASSERT_EQ(lay_out(page("<p>still <blink>flash</blink> <span style=\"text-decoration: blink\">"
                           "glow</span> <span style=\"text-decoration: none\">calm</span>"
                           "<img src=\"a.png\" alt=\"A\" width=\"8\" height=\"8\"/>"
                           "<blink><img src=\"b.png\" alt=\"B\" width=\"8\" height=\"8\"/></blink>"
                           "</p>")),
              1);
    int32_t stillPicture = -1, blinkingPicture = -1;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d && d->type == kKindImg) (stillPicture < 0 ? stillPicture : blinkingPicture) = i;
        DrawListUnlockItem(list_, i);
    }
    ASSERT_GE(blinkingPicture, 0) << "two pictures laid out";
    EXPECT_FALSE(DrawListItemBlinks(list_, stillPicture));
    EXPECT_TRUE(DrawListItemBlinks(list_, blinkingPicture));
    const struct {
        const char* text;
        bool blinks;
    } kTexts[] = {{"still ", false}, {"flash", true}, {"glow", true}, {"calm", false}};
    std::vector<int32_t> blinking;
    for (const auto& t : kTexts) {
        int32_t i = index_of_text(t.text);
        ASSERT_GE(i, 0) << t.text;
        EXPECT_EQ(DrawListItemBlinks(list_, i), t.blinks) << t.text;
        if (t.blinks) blinking.push_back(i);
    }
    blinking.push_back(blinkingPicture);
    std::sort(blinking.begin(), blinking.end());
    std::string want;
    for (int32_t i : blinking)
        want += (want.empty() ? "i" : " i") + std::to_string(i);
    EXPECT_EQ(DrawListHasBlinking(list_), 1);
    Drawable* flash = DrawListLockItem(list_, index_of_text("flash"));
    EXPECT_FALSE(DrawListBlinkHidden(list_, flash)) << "hidden before the first tick";
    painted();
    DrawListBlink(list_);
    EXPECT_EQ(painted(), want);
    EXPECT_TRUE(DrawListBlinkHidden(list_, flash));
    Drawable* picture = DrawListLockItem(list_, blinkingPicture);
    EXPECT_TRUE(DrawListBlinkHidden(list_, picture));
    DrawListBlink(list_);
    EXPECT_FALSE(DrawListBlinkHidden(list_, flash));
    EXPECT_FALSE(DrawListBlinkHidden(list_, picture));
    DrawListUnlockItem(list_, blinkingPicture);
    DrawListUnlockItem(list_, index_of_text("flash"));
    ASSERT_EQ(lay_out(page("<p>nothing blinks</p>")), 1);
    EXPECT_EQ(DrawListHasBlinking(list_), 0);
}

TEST_F(DrawLists, FrameStyles) {
    DrawList* list = DrawListNew(100, 100);
    const struct {
        uint16_t style;
        int32_t focused, pressed, nested;
        uint32_t flags;
    } kCases[] = {{0, 1, 1, 1, 0},          {7, 0, 0, 0, 0},        {7, 0, 0, 1, 0x200000},
                  {7, 1, 1, 1, 0x201001},   {2, 0, 0, 0, 0x40000},  {3, 1, 0, 0, 0x40001},
                  {5, 0, 1, 0, 0x41000},    {9, 0, 0, 0, 0x4},      {1, 1, 0, 1, 0x5}};
    for (const auto& c : kCases) {
        list->frameStyle = c.style;
        EXPECT_EQ(DrawListPaintFrame(list, c.focused, c.pressed, c.nested), c.flags) << c.style;
    }
    EXPECT_EQ(painted(), "f200000 f201001 f40000 f40001 f41000 f4 f5");
    EXPECT_EQ(DrawListFrameThickness(0), 0);
    EXPECT_EQ(DrawListFrameThickness(7), 3);
    EXPECT_EQ(DrawListFrameThickness(2), 2);
    DrawListFree(list);
}

// The fragment takes the focus to the first focusable drawable from its target, once and only
// while the focus has not been placed; a name no element has changes nothing. A link's focus
// stop is its highlight, right after its text.
TEST_F(DrawLists, FragmentJump) {
    const std::string markup = page("<p><a href=\"a\">first</a></p><p>filler</p>"
                                    "<p id=\"x\">target <a href=\"b\">second</a></p>");
    const struct {
        const char* fragment;
        bool placed; // the user moved the focus before the paint
        const char* focus;
    } kCases[] = {{"x", false, "second"}, {"nope", false, "first"}, {"x", true, "first"},
                  {"", false, "first"},   {"X", false, "first"}};
    for (const auto& c : kCases) {
        ASSERT_EQ(lay_out(markup), 1);
        int32_t first = index_of_text("first") + 1;
        ASSERT_EQ(list_->focus, first);
        EXPECT_FALSE(list_->flags & kDrawListFocusPlaced);
        if (c.placed) list_->flags |= kDrawListFocusPlaced;
        DrawListSetFragment(list_, c.fragment);
        DrawListPaint(list_, -1, -1, nullptr, 1);
        EXPECT_EQ(list_->focus, index_of_text(c.focus) + 1) << c.fragment << c.placed;
        // Once placed it stays, whatever the next paint finds.
        list_->focus = int16_t(first);
        DrawListPaint(list_, -1, -1, nullptr, 1);
        if (std::string(c.fragment) == "x" && !c.placed) {
            EXPECT_EQ(list_->focus, first);
        }
    }
}

// A kind's data part is there only for that kind: the other kinds get none and nothing of
// theirs is written.
TEST_F(DrawLists, DataPartsOfOtherKinds) {
    ASSERT_EQ(lay_out(page("<p>text</p><hr/>")), 1);
    int32_t text = index_of_text("text");
    ASSERT_GE(text, 0);
    Drawable* d = DrawListLockItem(list_, text);
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(d), reinterpret_cast<uint8_t*>(d) + sizeof *d);
    new_asserts();
    EXPECT_EQ(GetImageData_(d), nullptr);
    EXPECT_EQ(new_asserts(), 1u); // reported
    EXPECT_EQ(GetObjectData(d), nullptr);
    EXPECT_EQ(GetRuleData(d), nullptr);
    EXPECT_EQ(GetProgressData(d), nullptr);
    EXPECT_EQ(DrawableTailSize(d->type), 0);
    std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(d), reinterpret_cast<uint8_t*>(d) + sizeof *d);
    EXPECT_EQ(before, after);
    DrawListUnlockItem(list_, text);
    auto rules = of_kind(kKindHr);
    ASSERT_EQ(rules.size(), 1u);
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* r = DrawListLockItem(list_, i);
        if (r->type == kKindHr) {
            EXPECT_NE(GetRuleData(r), nullptr);
        }
        DrawListUnlockItem(list_, i);
    }
}

// A button shows the page's value, else its kind's label; a picker shows its own; an icon
// button only the page's label; other kinds none.
TEST(ButtonLabels, DefaultsAndThePagesOwn) {
    const struct {
        uint32_t kind;
        const char* value;
        int32_t picker;
        const char* label; // null: none
    } kCases[] = {
        {kKindSubmit, nullptr, 0, "Submit"}, {kKindSubmit, "", 0, "Submit"}, {kKindSubmit, "Go", 0, "Go"},
        {kKindReset, nullptr, 0, "Reset"},   {kKindReset, "Undo", 0, "Undo"}, {kKindButton, nullptr, 0, nullptr},
        {kKindButton, "Press", 0, "Press"},  {kKindButton, "Press", kKindFile, "Browse..."},
        {kKindSubmit, nullptr, 5, "To..."},  {kKindButtonBox, "Icon", 0, "Icon"},
        {kKindButtonBox, nullptr, 0, nullptr}, {kKindText, "text", 0, nullptr}, {kKindImg, nullptr, 0, nullptr},
    };
    for (const auto& c : kCases) {
        const char* got = DefaultButtonLabel(c.kind, c.value, c.picker);
        EXPECT_STREQ(got, c.label) << c.kind << " " << (c.value ? c.value : "(none)") << " " << c.picker;
    }
}

// The labels reach the laid-out buttons.
TEST_F(DrawLists, ButtonsShowTheirLabels) {
    ASSERT_EQ(lay_out(page("<form><p><input type=\"submit\"/><input type=\"reset\"/>"
                           "<input type=\"submit\" value=\"Go\"/></p></form>")),
              1);
    std::vector<std::string> labels;
    for (const auto& b : boxes())
        if (b.kind == kKindSubmit || b.kind == kKindReset) labels.push_back(b.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Submit", "Reset", "Go"}));
}

// An access key matches a text that begins with any of its characters in either case; a key
// of other characters, an empty key and a drawable without text match nothing.
TEST_F(DrawLists, AccessKeysMatchTheStartOfTheText) {
    ASSERT_EQ(lay_out(page("<p>Hello</p>")), 1);
    int32_t text = index_of_text("Hello");
    ASSERT_GE(text, 0);
    Drawable* d = DrawListLockItem(list_, text);
    const struct {
        const char* key;
        bool matches;
    } kCases[] = {{"h", true}, {"H", true}, {"xyh", true}, {"x", false}, {"", false},
                  {"\xc3\xbc", false}, {"\xc3\xbch", true}, {"e", false}};
    for (const auto& c : kCases)
        EXPECT_EQ(AccessKeyMatches(d, c.key), c.matches) << c.key;
    EXPECT_FALSE(AccessKeyMatches(d, nullptr));
    DrawListUnlockItem(list_, text);
    Drawable empty{};
    EXPECT_FALSE(AccessKeyMatches(&empty, "h"));
    EXPECT_FALSE(AccessKeyMatches(nullptr, "h"));
}

std::string roman(int32_t n, int32_t lower) {
    char buf[64];
    FormatRoman(buf, n, lower);
    return buf;
}

std::string alpha(int32_t n, char base) {
    char buf[16];
    FormatAlpha(buf, n, base);
    return buf;
}

TEST(ListMarkers, EdgeCases) {
    const struct {
        int32_t n;
        std::string upper, lower;
    } kRoman[] = {{0, " ", " "}, {-5, " ", " "}, {1994, "MCMXCIV", "mcmxciv"},
                  {4, "IV", "iv"}, {3999, "MMMCMXCIX", "mmmcmxcix"}, {4000, "MMMM", "mmmm"}};
    for (const auto& c : kRoman) {
        EXPECT_EQ(roman(c.n, 0), c.upper) << c.n;
        EXPECT_EQ(roman(c.n, 1), c.lower) << c.n;
    }
    const struct {
        int32_t n;
        const char* text;
    } kAlpha[] = {{0, " "}, {1, "a"}, {26, "z"}, {27, "aa"}, {28, "ab"}, {53, "ba"},
                  {702, "zz"}, {703, "aaa"}, {2147483647, "fxshrxw"}};
    for (const auto& c : kAlpha)
        EXPECT_EQ(alpha(c.n, 'a'), c.text) << c.n;
    EXPECT_EQ(alpha(28, 'A'), "AB");
}

TEST(ListMarkers, RomanAgainstPythonRoman) {
    std::string ref = python("import roman\nfor i in range(1, 4000): print(roman.toRoman(i))");
    if (ref.empty()) GTEST_SKIP() << "python3-roman does not run (./handset setup installs it)";
    size_t at = 0;
    for (int32_t i = 1; i < 4000; i++) {
        size_t nl = ref.find('\n', at);
        std::string want = ref.substr(at, nl - at);
        at = nl + 1;
        ASSERT_EQ(roman(i, 0), want) << i;
        std::string lower = want;
        for (char& ch : lower) ch = char(ch - 'A' + 'a');
        ASSERT_EQ(roman(i, 1), lower) << i;
    }
}

TEST(ListMarkers, AlphaAgainstPythonBijectiveBase26) {
    std::string ref = python(
        "f=lambda n: f((n-1)//26)+chr(97+(n-1)%26) if n else \"\"\n"
        "print(\"\\n\".join(f(n) for n in list(range(1,20000))+[2**31-1]))");
    ASSERT_FALSE(ref.empty()) << "python3 does not run";
    size_t at = 0;
    std::vector<int32_t> ns;
    for (int32_t i = 1; i < 20000; i++) ns.push_back(i);
    ns.push_back(2147483647);
    for (int32_t n : ns) {
        size_t nl = ref.find('\n', at);
        ASSERT_NE(nl, std::string::npos);
        ASSERT_EQ(alpha(n, 'a'), ref.substr(at, nl - at)) << n;
        at = nl + 1;
    }
}

TEST(ListMarkers, ListStyleKinds) {
    const struct {
        const char* value;
        int32_t fallback;
        int32_t kind;
        uint16_t glyph;
        int32_t inherited;
    } kCases[] = {
        {"a", 0, 4, 0, 0},           {"alpha", 0, 4, 0, 0},        {"Alpha", 0, 1, 0, 0},
        {"Lower-Alpha", 0, 4, 0, 0}, {"lower-latin", 0, 4, 0, 0},  {"A", 0, 5, 0, 0},
        {"ALPHA", 0, 5, 0, 0},       {"UPPER-alpha", 0, 5, 0, 0},  {"i", 0, 2, 0, 0},
        {"Roman", 0, 1, 0, 0},       {"ROMAN", 0, 3, 0, 0},        {"I", 0, 3, 0, 0},
        {"Upper-Roman", 0, 3, 0, 0}, {"1", 0, 1, 0, 0},            {"Western-Decimal", 0, 1, 0, 0},
        {"disc", 0, 6, 24, 0},       {"CIRCLE", 0, 6, 23, 0},      {"square", 0, 6, 18, 0},
        {"none", 0, 6, 173, 0},      {"inherit", 0, 3, 0, 1},      {"bogus", 0, 1, 0, 0},
        {"bogus", 6, 6, 24, 0},      {nullptr, 0, 1, 0, 0},        {nullptr, 5, 5, 0, 0},
    };
    for (const auto& c : kCases) {
        uint16_t glyph = 99;
        int32_t present = -1, inherited = -1;
        EXPECT_EQ(ListStyleKind(c.value, c.fallback, 3, &glyph, &present, &inherited), c.kind)
            << (c.value ? c.value : "(none)");
        EXPECT_EQ(glyph, c.glyph) << (c.value ? c.value : "(none)");
        EXPECT_EQ(present, c.value != nullptr);
        EXPECT_EQ(inherited, c.inherited);
    }
}

TEST(StyleReaders, NumbersSizesAndLineCounts) {
    const struct {
        const char* property;
        const char* value;
        int32_t want;
    } kNumbers[] = {
        {"-wap-marquee-loop", "0", 0},   {"-wap-marquee-loop", "infinite", -1},
        {"-wap-marquee-loop", "INFINITE", -1}, {"-wap-marquee-loop", "-5", 1},
        {"-wap-marquee-loop", nullptr, 1}, {"-wap-marquee-loop", "3", 3},
        {"loop", "INFINITE", 0},         {"loop", "0", 0},       {"loop", nullptr, 0},
        {"loop", "7", 7},                {"width", "99999999999", 2147483647},
        {"width", "-12px", -12},         {"width", nullptr, 0},
    };
    for (const auto& c : kNumbers) {
        int32_t present = -1;
        EXPECT_EQ(CssNumberOf(c.property, c.value, &present), c.want) << c.property << " " << (c.value ? c.value : "-");
        EXPECT_EQ(present, c.value != nullptr);
    }
    EXPECT_EQ(InputSize(0, "spin"), 1);
    EXPECT_EQ(InputSize(0, "SPIN"), 0);
    EXPECT_EQ(InputSize(0, nullptr), 0);
    EXPECT_EQ(InputSize(4, "spin"), 4);
    Drawable d{};
    d.lineCount = 3;
    const struct {
        uint32_t kind;
        int32_t lines;
    } kKinds[] = {{10, 3}, {49, 3}, {23, 0}, {24, 0}, {72, 0}};
    uint32_t asserts = DevAssertCount();
    for (const auto& k : kKinds) {
        d.type = k.kind;
        EXPECT_EQ(DrawableLineCount(&d), k.lines) << k.kind;
    }
    EXPECT_EQ(DrawableLineCount(nullptr), 0);
    EXPECT_EQ(DevAssertCount(), asserts); // no report for another kind
}

} // namespace
