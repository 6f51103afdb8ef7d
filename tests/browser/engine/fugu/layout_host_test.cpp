// The layout engine on small compiled cards and pages: the entry's modes, single-select cards,
// title and style-sheet handling, line breaks and text runs, list markers against references,
// form controls, heights from CSS, marquees, element widths, the limits of the walk and bad
// documents.
#include <climits>
#include <cstdio>
#include <string>

#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/browser/browser.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/wm/uicard_hooks.h"
#include "tests/browser/engine/fugu/layout_fixture.h"

namespace {

using Kinds = std::vector<uint32_t>;

Kinds kinds_of(const std::vector<Box>& boxes) {
    Kinds k;
    for (const Box& b : boxes) k.push_back(b.kind);
    return k;
}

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

TEST_F(Layout, SingleSelectCardsArePresentedAsOne) {
    struct Case {
        const char* body;
        int32_t presentation;
    } cases[] = {
        {"<p>Pick one<select name=\"s\"><option>a</option><option>b</option></select></p>", 2},
        {"<p><select name=\"s\"><option>a</option></select><select name=\"t\"><option>b</option></select></p>", 1},
        {"<p><input name=\"i\"/><select name=\"s\"><option>a</option></select></p>", 1},
        {"<p><anchor>go<go href=\"#c\"/></anchor><select name=\"s\"><option>a</option></select></p>", 1},
        {"<p>text</p><p><b><select name=\"s\"><option>a</option></select></b></p>", 2},
        {"<p>no select</p>", 1},
        // Any input ends the scan with no, also one after the select.
        {"<p><select name=\"s\"><option>a</option></select><input name=\"i\"/></p>", 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(lay_out(card(c.body)), 1) << c.body;
        EXPECT_EQ(UICardPresentation(), c.presentation) << c.body;
        EXPECT_EQ(list_->presentation, c.presentation) << c.body;
    }
    // The scan sees what the style sheet hides: a rule on the input's ancestors (its div, its
    // body) hides it, a rule on an element it is not inside does not. (The input follows a
    // text: an element's first child is classified before the element is on the stack.)
    const Case styled[] = {
        {"<style>div input { display: none }</style>", 2},
        {"<style>body div input { display: none }</style>", 2},
        {"<style>p input { display: none }</style>", 1},
    };
    for (const Case& c : styled) {
        ASSERT_EQ(lay_out("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" + std::string(c.body) +
                          "</head><body><div>x<input name=\"i\"/></div><select name=\"s\"><option>a"
                          "</option></select></body></html>"),
                  1)
            << c.body;
        EXPECT_EQ(UICardPresentation(), c.presentation) << c.body;
    }
}

TEST_F(Layout, ModeFourLaysNothingOutAndLeavesAnEmptyList) {
    uint32_t before = new_asserts();
    (void)before;
    EXPECT_EQ(lay_out(card("<p>text</p>"), 4), 0);
    EXPECT_EQ(list_->count, 0);
    EXPECT_EQ(list_->current, -1);
    EXPECT_EQ(list_->focus, -1);
    EXPECT_EQ(list_->mode, 4);
    EXPECT_EQ(new_asserts(), 1u); // the re-layout entry's report
}

std::string g_title;
void on_title(const char* title) {
    g_title = title ? title : "";
}

TEST_F(Layout, TitleComesFromTheCardUnlessTheWindowForbidsIt) {
    TVSetTitleListener(on_title);
    NqMID* w = GlueMemAlloc(int32_t(sizeof(LayoutWindow)), 0);
    LayoutRequest r{};
    r.window = ptr_word(w);
    for (uint32_t bits : {0u, 1u}) {
        static_cast<LayoutWindow*>(NqMidGetPtr(w))->titleFlags = bits;
        g_title = "-"; // each layout tells the glue: a title, or none
        ASSERT_EQ(lay_out(card("<p>x</p>", " title=\"Hello\""), 0, 176, &r), 1);
        EXPECT_EQ(g_title, bits ? "" : "Hello");
        EXPECT_TRUE(list_->flags & kDrawListTitleShown);
        EXPECT_FALSE(list_->flags & kDrawListTitleWanted);
    }
    release();
    GlueMemRelease(w);
    TVSetTitleListener(nullptr);
}

TEST_F(Layout, AStyleSheetHandedInIsReleasedExactlyOnce) {
    for (uint16_t mode : {1, 3, 6}) {
        layout_standin_reset();
        LayoutRequest r{};
        NqMID* sheet = GlueMemAlloc(16, 0);
        r.styleSheet = ptr_word(sheet);
        ASSERT_EQ(lay_out(card("<p>x</p>"), mode, 176, &r), 1);
        release();
        EXPECT_EQ(layout_standin_style_releases(), 1) << "mode " << mode;
    }
}

TEST_F(Layout, LinesAdvanceByTheirHeightAndEmptyBreaksStillAdvance) {
    // Text at 12 px: lines of L (17 px), a paragraph gap of 2 px.
    const int16_t L = line_h();
    EXPECT_EQ(L, 17);
    ASSERT_EQ(lay_out(card("<p>one</p><p><br/>two</p><p>three<br/>four</p>")), 1);
    auto t = of_kind(kKindText);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].y, 0);
    EXPECT_EQ(t[1].y, (L + 2) + L); // the br on an empty line moved a whole line
    EXPECT_EQ(t[2].y, t[1].y + L + 2);
    EXPECT_EQ(t[3].y, t[2].y + L); // a br after text ends that line only
    EXPECT_EQ(list_->pageHeight, t[3].y + L + 2);
}

// A line taller than its text (a line-height) shares the spare height: half above the text
// (rounded down), the rest below; the text's own 2-pixel leading stays below it. Lines of the
// text's own height keep the text at their top.
TEST_F(Layout, ATallLineSplitsItsSpareHeightAboveAndBelowTheText) {
    const int16_t L = line_h();
    for (int16_t lh : {int16_t(0), int16_t(40), int16_t(24), int16_t(L)}) {
        SCOPED_TRACE(lh);
        const std::string style = lh ? " style=\"line-height:" + std::to_string(lh) + "px\"" : "";
        ASSERT_EQ(lay_out(page("<p>one</p><p" + style + ">two</p><p>three</p>")), 1);
        auto t = of_kind(kKindText);
        ASSERT_EQ(t.size(), 3u);
        const int32_t lineTop = t[0].y + L + 2;
        const int32_t line = lh > L ? lh : L;
        const int32_t above = (line - L) / 2; // of the spare beside the glyphs and their leading
        EXPECT_EQ(t[1].y, lineTop + above);
        EXPECT_EQ(t[2].y, lineTop + line + 2) << "the next line starts below the whole line";
    }
}

TEST_F(Layout, LineBreakingEdges) {
    struct Case {
        const char* text;
        int16_t width; // the view
        int16_t boxW, boxH;
    };
    const int16_t L = line_h();
    // The line's own width at the full view: the narrowest view that still holds it.
    ASSERT_EQ(lay_out(card("<p>abcd efgh</p>"), 1, 176), 1);
    const int16_t fits = of_kind(kKindText)[0].w;
    EXPECT_GE(fits, text_w("abcd efgh"));
    EXPECT_LE(fits, text_w("abcd efgh") + 2);
    ASSERT_EQ(lay_out(card("<p>abcd efgh</p>"), 1, int16_t(fits - 1)), 1);
    EXPECT_EQ(of_kind(kKindText)[0].h, 2 * L) << "one pixel less wraps";
    // A line may end after a hyphen, but not inside the brackets' word.
    const int16_t hyphen = std::max({text_w("well-"), text_w("known"), text_w("words")});
    const int16_t brackets = std::max(text_w("(see)"), text_w("it"));
    const Case cases[] = {
        {"abcd efgh", fits, fits, L},                       // exactly fits: one line
        {"abcd efghi", fits, text_w("efghi"), int16_t(2 * L)},        // one character more: the second word wraps
        {"abcdefghijklmnop", 30, text_w("abcd"), int16_t(4 * L)},     // longer than the line: cut by characters
        {"  lead   and   trail  ", 176, text_w("lead and trail"), L}, // blanks collapse, none at the start
        {"x", 1, text_w("x"), L},                            // a view narrower than a character still takes one
        {"well-known words", int16_t(hyphen + 1), hyphen, int16_t(3 * L)},
        {"(see) it", int16_t(brackets + 1), brackets, int16_t(2 * L)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(lay_out(card(std::string("<p>") + c.text + "</p>"), 1, c.width), 1) << c.text;
        auto t = of_kind(kKindText);
        ASSERT_EQ(t.size(), 1u) << c.text;
        EXPECT_EQ(t[0].w, c.boxW) << c.text;
        EXPECT_EQ(t[0].h, c.boxH) << c.text;
    }
}

TEST_F(Layout, BlankTextGivesNoDrawableAlsoAfterSubstitution) {
    NqMID* vars = VarsSetValueStr(StrNewEmptyMID(), "v", "   ");
    vars = VarsSetValueStr(vars, "w", "x y");
    LayoutRequest r{};
    r.variables = ptr_word(vars);
    ASSERT_EQ(lay_out(card("<p>  </p><p>$(v)</p><p>a$(v)b</p><p>$(w)</p>"), 1, 176, &r), 1);
    auto t = of_kind(kKindText);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "ab"); // the blank value is a node of its own, skipped
    EXPECT_EQ(t[1].text, "x y");
    EXPECT_EQ(t[1].y, line_h() + 2); // the blank paragraphs took no room
    release();
    GlueMemRelease(vars);
}

TEST_F(Layout, SoftHyphenMarksOnlyTextBeforeIt) {
    ASSERT_EQ(lay_out(page("<p>word&#173;</p><p><img alt=\"pic\"/>&#173;</p>")), 1);
    auto b = boxes();
    ASSERT_EQ(kinds_of(b), (Kinds{kKindText, kKindImg}));
    EXPECT_TRUE(b[0].flags & kDrawShyMark);
    EXPECT_FALSE(b[1].flags & kDrawShyMark);
}

TEST_F(Layout, QuotesJoinTheTextRunOrStandAlone) {
    ASSERT_EQ(lay_out(page("<p>say <q>hi</q></p><p><img alt=\"a\"/><q>yo</q></p>")), 1);
    auto b = boxes();
    ASSERT_EQ(kinds_of(b), (Kinds{kKindText, kKindImg, kKindText}));
    EXPECT_EQ(b[0].text, "say \"hi\"");
    EXPECT_EQ(b[2].text, "\"yo\"");
}

TEST_F(Layout, HeadingHeightFromCss) {
    ASSERT_EQ(lay_out(page("<p>top</p><h2 style=\"height:40px\">Title</h2><p>next</p>"
                           "<h2>short</h2><p>after</p>")), 1);
    auto t = of_kind(kKindText);
    ASSERT_EQ(t.size(), 5u);
    const int16_t L = line_h(), H = line_h(3 | kAttrBold);
    EXPECT_EQ(t[1].y, L + 2);
    EXPECT_EQ(t[1].h, H); // 14 px bold heading text
    EXPECT_EQ(t[2].y, L + 2 + 40);
    EXPECT_EQ(t[4].y - t[3].y, H + 2); // without a height: its own line and the gap
}

// Item markers: references for the numerals and the letters, then the bounds.
TEST_F(Layout, RomanMarkersMatchPythonRoman) {
    std::string ref = python("import roman\nfor i in range(1, 4000): print(roman.toRoman(i))");
    ASSERT_FALSE(ref.empty()) << "python3-roman does not run (./handset setup installs it)";
    size_t at = 0;
    for (int32_t i = 1; i < 4000; i++) {
        size_t nl = ref.find('\n', at);
        std::string upper = ref.substr(at, nl - at);
        at = nl + 1;
        std::string lower = upper;
        for (char& ch : lower) ch = char(ch - 'A' + 'a');
        char out[24];
        LayoutItemMarker(i, kItemUpperRoman, out, sizeof out);
        ASSERT_EQ(std::string(out), upper + ".") << i;
        LayoutItemMarker(i, kItemLowerRoman, out, sizeof out);
        ASSERT_EQ(std::string(out), lower + ".") << i;
    }
}

TEST_F(Layout, AlphaMarkersAreBijectiveBase26) {
    for (int32_t i = 1; i < 20000; i += (i < 1000 ? 1 : 37)) {
        // Reference: the i-th string in length-then-alphabet order of a..z words.
        std::string want;
        int64_t n = i, len = 1, block = 26;
        while (n > block) {
            n -= block;
            len++;
            block *= 26;
        }
        n -= 1;
        for (int64_t k = 0; k < len; k++) {
            want.insert(want.begin(), char('a' + n % 26));
            n /= 26;
        }
        char out[24];
        LayoutItemMarker(i, kItemLowerAlpha, out, sizeof out);
        ASSERT_EQ(std::string(out), want + ".") << i;
    }
}

TEST_F(Layout, MarkerBounds) {
    struct Case {
        int32_t number;
        uint8_t style;
        const char* marker;
    } cases[] = {
        {0, kItemDecimal, " "},           {-5, kItemLowerRoman, " "},
        {INT_MIN, kItemUpperAlpha, " "},  {3999, kItemUpperRoman, "MMMCMXCIX."},
        {4000, kItemLowerRoman, "4000."}, {1000000, kItemUpperRoman, "1000000."},
        {INT_MAX, kItemLowerRoman, "2147483647."},
        {INT_MAX, kItemUpperAlpha, "FXSHRXW."}, {INT_MAX, kItemDecimal, "2147483647."},
    };
    for (const Case& c : cases) {
        char out[24];
        LayoutItemMarker(c.number, c.style, out, sizeof out);
        EXPECT_STREQ(out, c.marker) << c.number;
    }
    char tiny[4];
    EXPECT_EQ(LayoutItemMarker(123456, kItemDecimal, tiny, sizeof tiny), 3);
    EXPECT_STREQ(tiny, "12.");
}

TEST_F(Layout, OrderedListsNumberTheirItems) {
    ASSERT_EQ(lay_out(page("<ol start=\"0\"><li>a</li><li>b</li></ol>"
                           "<ol type=\"i\" start=\"1000000\"><li>c</li></ol>"
                           "<ol start=\"2147483647\"><li>d</li><li>e</li></ol>"
                           "<ol type=\"a\" start=\"26\"><li>f</li><li>g</li></ol>")), 1);
    std::vector<std::string> markers;
    for (const Box& b : of_kind(kKindItem)) markers.push_back(b.text);
    EXPECT_EQ(markers, (std::vector<std::string>{" ", "1.", "1000000.", "2147483647.",
                                                 "2147483647.", "z.", "aa."}));
    // The item text starts after the widest marker of its list.
    auto b = boxes();
    // The area of the first list is that of "1." (wider than " "); then "1000000.".
    EXPECT_EQ(b[1].x, text_w("1."));
    EXPECT_EQ(b[3].x, text_w("1."));
    EXPECT_EQ(b[5].x, text_w("1000000."));
}

TEST_F(Layout, InputModeFlags) {
    struct Case {
        const char* mode;
        int32_t istyle;
        uint16_t flags;
    } cases[] = {
        {"hiragana", 4, 0x0028}, {"n", 0, 0x0020}, {"N", 0, 0x0020}, {"H", 0, 0},
        {"T", 0, 0x1000},        {"Aa", 0, 0x0400}, {"aa", 0, 0},     {"katakana", 1, 0x0208},
        {nullptr, 3, 0x0040},    {"word", 7, 0x0004}, {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutInputModeFlags(c.mode, c.istyle), c.flags) << (c.mode ? c.mode : "-");
    ASSERT_EQ(lay_out(page("<p><input name=\"a\" mode=\"hiragana\" istyle=\"4\"/>"
                           "<input name=\"b\" style=\"-zez-input-mode: n\" mode=\"H\"/></p>")), 1);
    auto in = of_kind(kKindInput);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].inputModes, 0x0028);
    EXPECT_EQ(in[1].inputModes, 0x0020);
    EXPECT_TRUE(in[0].flags & kDrawFocusable);
}

TEST_F(Layout, SelectControlsTakeModeFiveOrSeven) {
    ASSERT_EQ(lay_out(card("<p><select name=\"a\"><option>one</option></select>"
                           "<select name=\"b\" size=\"3\"><option>two</option><option>x</option></select>"
                           "<select name=\"c\" type=\"spin\"><option>three</option></select></p>")), 1);
    auto s = of_kind(kKindSelect);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].selectMode, 5);
    EXPECT_EQ(s[1].selectMode, 7);
    EXPECT_EQ(s[2].selectMode, 7);
    // A popup is one row high (its tallest option plus the frame); a list shows its rows.
    EXPECT_EQ(s[0].h, line_h() + 4);
    EXPECT_GT(s[1].h, s[0].h);
    // The popup's width fits its widest option: "one" + the control's 16.
    EXPECT_EQ(s[0].w, text_w("one") + 16);
}

// A select control carries its presentation: a popup when it shows no rows, a list box a single
// choice, else its type's; multiple "true" lays its options out in the card as a multiple
// select, multiple "false" is a single choice (one control).
TEST_F(Layout, SelectControlsCarryTheirPresentation) {
    ASSERT_EQ(lay_out(card("<p><select name=\"a\"><option>one</option></select>"
                           "<select name=\"b\" size=\"3\"><option>two</option><option>x</option></select>"
                           "<select name=\"c\" size=\"2\" type=\"radio\"><option>three</option></select>"
                           "<select name=\"d\" multiple=\"false\"><option>four</option></select>"
                           "<select name=\"e\" multiple=\"true\"><option>five</option><option>six</option>"
                           "</select></p>")),
              1);
    auto s = of_kind(kKindSelect);
    ASSERT_EQ(s.size(), 4u);
    const uint8_t codes[] = {kSelectPopup, kSelectFollowsCursor, kSelectRadio, kSelectPopup};
    for (size_t i = 0; i < s.size(); i++) EXPECT_EQ(s[i].presentation, codes[i]) << i;
    auto options = of_kind(kKindItem); // the multiple select's, in the card's own list
    ASSERT_EQ(options.size(), 2u);
    for (const Box& o : options) EXPECT_EQ(o.presentation, kSelectMultiple);
    // Each of them has its check box's room, its text after it; the rows of the other selects'
    // own lists have none.
    auto texts = of_kind(kKindText);
    for (const Box& o : options) {
        EXPECT_EQ(o.w, kOptionControlSize);
        int32_t beside = 0;
        for (const Box& t : texts)
            if (t.y == o.y) {
                beside++;
                EXPECT_EQ(t.x, o.x + kOptionControlSize + kOptionControlGap);
            }
        EXPECT_EQ(beside, 1);
    }
    int32_t rows = 0;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        DrawList* nested = d && d->type == kKindSelect ? word_ptr<DrawList>(d->nested) : nullptr;
        for (int32_t j = 0; nested && j < nested->count; j++) {
            Drawable* o = DrawListLockItem(nested, j);
            if (o && o->type == kKindItem) {
                rows++;
                EXPECT_EQ(o->width, 0) << i << " " << j;
            }
            DrawListUnlockItem(nested, j);
        }
        DrawListUnlockItem(list_, i);
    }
    EXPECT_EQ(rows, 5);
}

TEST_F(Layout, TheEleventhMarqueeWraps) {
    std::string body;
    for (int i = 0; i < 11; i++)
        body += "<marquee>a long running line of text that is wider than the view</marquee>";
    ASSERT_EQ(lay_out(page(body)), 1);
    auto t = of_kind(kKindText);
    ASSERT_EQ(t.size(), 11u);
    for (int i = 0; i < 10; i++) EXPECT_EQ(t[i].h, line_h()) << i; // one running line each
    EXPECT_GT(t[10].h, line_h());                                     // ordinary wrapping text
}

TEST_F(Layout, ElementWidths) {
    ASSERT_TRUE(open(compile_markup(page(
        "<p>abc</p><select><optgroup><option>ab</option><optgroup><option>abcdefgh</option>"
        "</optgroup></optgroup><option>abcd</option></select><table><tr><td>x</td></tr></table>"))));
    LayoutNode body{WBXMLFirstChild(&doc_, WBXMLGetRoot(&doc_)), 0, 0, 0};
    LayoutNode p{WBXMLFirstChild(&doc_, body.desc), 0, 0, 0};
    LayoutNode select{WBXMLNextSibling(&doc_, p.desc), 0, 0, 0};
    LayoutNode table{WBXMLNextSibling(&doc_, select.desc), 0, 0, 0};
    EXPECT_EQ(ElementWidth(&p, &doc_, kKindP, 0), text_w("abc", 0));     // class 0: 10 px, no margin
    EXPECT_EQ(ElementWidth(&p, &doc_, kKindP, 7), text_w("abc") + 2 * 3); // class 7: 12 px, margins 3
    EXPECT_EQ(ElementWidth(&p, &doc_, kKindP, 2), text_w("abc", 2) + 2 * 2);
    // The widest option at any depth of option groups.
    EXPECT_EQ(ElementWidth(&select, &doc_, kKindSelect, 7), text_w("abcdefgh") + 2 * 3);
    // A grid table: its column ("x") and overhead (spacing 1 x 2, padding 1 x 2), and the
    // margins; nothing drawn.
    EXPECT_EQ(ElementWidth(&table, &doc_, kKindTable, 7), text_w("x") + 2 + 2 + 2 * 3);
}

// A compiled page of `depth` nested divs around one text, written as tokens.
std::string nested_divs(int depth) {
    std::string b = {0x03, 0x04, 0x6A, 0x04, 'd', 'i', 'v', 0};
    b += char(0x3F | 0x40); // html with content
    for (int i = 0; i < depth; i++) b += {char(0x44), 0x00}; // LITERAL_C "div"
    b += {0x03, 'x', 0};
    for (int i = 0; i < depth; i++) b += char(0x01);
    b += char(0x01);
    return b;
}

TEST_F(Layout, DeepNestingDoesNotGrowTheStack) {
    ASSERT_EQ(lay_out(nested_divs(10000)), 1);
    EXPECT_EQ(list_->complete, 1);
    auto t = of_kind(kKindText);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "x");
    release();
    // Measuring walks the same way.
    ASSERT_TRUE(open(nested_divs(10000)));
    LayoutNode root{WBXMLGetRoot(&doc_), 0, 0, 0};
    EXPECT_EQ(ElementWidth(&root, &doc_, kKindRoot, 0), text_w("x", 0));
}

TEST_F(Layout, TallPagesStopAtTheHeightLimit) {
    std::string body;
    for (int i = 0; i < 3000; i++) body += "<p>line</p>";
    // Spaced paragraphs reach the height limit before the engine's memory budget runs out
    // (about 700 text drawables of one line each).
    std::string spaced;
    for (int i = 0; i < 1000; i++) spaced += "<p style=\"margin-bottom:24px\">line</p>";
    ASSERT_EQ(lay_out(page(spaced), 0), 1);
    EXPECT_EQ(list_->pageHeight, 20000);
    EXPECT_EQ(list_->complete, 0);
    auto t = of_kind(kKindText);
    EXPECT_LT(t.size(), 1000u);
    EXPECT_GT(t.size(), 300u);
    // Mode 1 lays the whole page out; its height is still reported at most 20000.
    ASSERT_EQ(lay_out(page(body), 1), 1);
    EXPECT_EQ(list_->complete, 1);
    EXPECT_EQ(of_kind(kKindText).size(), 3000u);
    EXPECT_EQ(list_->pageHeight, 20000);
}

int32_t g_stop_reports = 0;
void count_stop_reports(uint16_t type, uint32_t code) {
    if (type == 115 && code == 8965) g_stop_reports++;
}

TEST_F(Layout, AnExhaustedBudgetStopsAtAnyDepthAndLeavesTheStateBalanced) {
    LayoutSetEventListener(count_stop_reports);
    std::string deep;
    for (int i = 0; i < 30; i++) deep += "<div>level<ul><li>item";
    for (int i = 0; i < 30; i++) deep += "</li></ul></div>";
    for (int budget : {1, 3, 10, 40, 120}) {
        layout_standin_reset();
        g_stop_reports = 0;
        layout_standin_set_budget(budget);
        ASSERT_EQ(lay_out(page(deep), 0), 1) << budget;
        EXPECT_EQ(list_->complete, 0) << budget;
        EXPECT_EQ(g_stop_reports, 1) << budget;
        size_t kept = boxes().size();
        EXPECT_GT(kept, 0u) << budget;
        // What was laid out stays paintable: every box lies on the page.
        for (const Box& b : boxes()) {
            EXPECT_GE(b.y, 0);
            EXPECT_LE(b.y + b.h, 20000);
        }
        // The next layout of the same list starts clean.
        layout_standin_set_budget(-1);
        DrawList* same = list_;
        LayoutNode root{WBXMLGetRoot(&doc_), 0, 0, 0};
        LayoutRequest r{};
        r.mode = 0;
        r.width = 176;
        ASSERT_EQ(LayoutDocument(same, &root, &doc_, &r), 1);
        EXPECT_EQ(same->complete, 1) << budget;
        EXPECT_GT(boxes().size(), kept) << budget;
        release();
        EXPECT_EQ(layout_standin_tracked(), tracked_) << budget;
    }
    LayoutSetEventListener(nullptr);
}

TEST_F(Layout, BadDocumentsGiveClearAnswers) {
    // Refused by the reader: nothing to lay out.
    EXPECT_EQ(lay_out(std::string("\x03\x04\x6A\x7F", 4)), -1);
    // Cut in the middle, unknown tokens, an attribute value of 60000 bytes: laid out, no crash.
    std::string cut = compile_markup(page("<p>one</p><p>two <b>three</b></p>"));
    ASSERT_FALSE(cut.empty());
    for (size_t n = 5; n < cut.size(); n++) {
        std::string part = cut.substr(0, n);
        if (open(part)) {
            EXPECT_GE(lay_out(part), 0) << n;
        }
    }
    std::string huge(60000, 'w');
    EXPECT_EQ(lay_out(page("<p title=\"" + huge + "\">" + "x</p><unknown><p>y</p></unknown>")), 1);
    auto t = of_kind(kKindText);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].text, "y");
}

TEST_F(Layout, BackgroundSoundFollowsTheSetting) {
    NqConfigAdminStart();
    NqMID* w = GlueMemAlloc(int32_t(sizeof(LayoutWindow)), 0);
    LayoutRequest r{};
    r.window = ptr_word(w);
    struct Case {
        const char* disabled;
        uint32_t soundFlags;
        size_t sounds;
    } cases[] = {{"0", 0, 1}, {"1", 0, 0}, {"1", 0x10, 1}, {"1", 0x08, 0}};
    for (const Case& c : cases) {
        BrowserConfigSet("browser:disable.sound", c.disabled, 2, 0);
        static_cast<LayoutWindow*>(NqMidGetPtr(w))->soundFlags = c.soundFlags;
        ASSERT_EQ(lay_out(page("<bgsound src=\"a.mid\"/><p>x</p><bgsound/>"), 1, 176, &r), 1);
        EXPECT_EQ(of_kind(kKindBgsound).size(), c.sounds) << c.disabled << " " << c.soundFlags;
    }
    release();
    GlueMemRelease(w);
    NqConfigAdminStop();
}

} // namespace

namespace {

// A table closed inside a cell of an enclosing table being measured: the enclosing column
// takes the table's measured width, and only a column inside the enclosing widths is written.
TEST_F(Layout, TableEndsWriteOnlyInsideTheEnclosingColumns) {
    ASSERT_TRUE(open(compile_markup(page("<table><tr><td>x</td></tr></table>"))));
    LayoutNode body{WBXMLFirstChild(&doc_, WBXMLGetRoot(&doc_)), 0, 0, 0};
    LayoutNode table{WBXMLFirstChild(&doc_, body.desc), kKindTable, 0, 0};
    struct Case {
        int16_t curCol;
        uint8_t outerInTable; // the count the snapshot keeps
        uint16_t want0, want1;
        uint32_t asserts;
    } cases[] = {
        {1, 1, 0, 40, 0},  // inside: the column takes the width
        {0, 1, 40, 0, 0},
        {2, 1, 0, 0, 1},   // at the array's length: reported, nothing written
        {500, 1, 0, 0, 1},
        {-1, 1, 0, 0, 0},  // no column: nothing written
        {1, 9, 0, 0, 1},   // a count that went down inside: reported, nothing written
    };
    for (const Case& c : cases) {
        NqMID* holder;
        LayoutState state;
        LayoutStateInit(&state, 176, 7);
        WBXMLDoc* doc = LayoutDocHold(&doc_, &holder);
        state.doc = ptr_word(doc);
        MemListInit(&state.ancestors, 5);
        NqMID* outer = GlueMemAlloc(4, 0); // two enclosing columns, both 0
        state.box.colWidths = ptr_word(outer);
        state.box.curCol = c.curCol;
        state.cellsEntered = 1;
        state.inTable = c.outerInTable;
        uint32_t snap = SaveLayoutSnapshot(nullptr, &table, &state, 1);
        ASSERT_NE(snap, 0u);
        // The inner table as its cells left it: one column of 40.
        GlueMemRelease(outer); // the state's reference passes to the snapshot's
        NqMID* inner = GlueMemAlloc(2, 0);
        *static_cast<uint16_t*>(NqMidGetPtr(inner)) = 40;
        state.box = LayoutBox{};
        state.box.colWidths = ptr_word(inner);
        state.box.colCount = 1;
        state.inTable = 2;
        new_asserts();
        LayoutNode back;
        GlueMemRetain(outer); // kept to read back
        LayoutEndElement(snap, &back, &state, nullptr);
        EXPECT_EQ(new_asserts(), c.asserts) << c.curCol;
        auto* cols = static_cast<uint16_t*>(NqMidGetPtr(outer));
        EXPECT_EQ(cols[0], c.want0) << c.curCol;
        EXPECT_EQ(cols[1], c.want1) << c.curCol;
        // The enclosing table's bookkeeping comes back (the inner one is released), except
        // after an unbalanced count, which leaves the state as it was.
        uint32_t kept = c.outerInTable == 9 ? ptr_word(inner) : ptr_word(outer);
        EXPECT_EQ(state.box.colWidths, kept) << c.curCol;
        GlueMemRelease(word_ptr<NqMID>(state.box.colWidths));
        GlueMemRelease(outer);
        LayoutDocRelease(holder);
    }
}

} // namespace

namespace {

TEST_F(Layout, AccessKeyItemsAndFragmentTargets) {
    ASSERT_EQ(lay_out(page("<p style=\"-wap-accesskey: 5\" id=\"top\">a</p>"
                           "<input name=\"i\" style=\"-wap-accesskey: 6\" id=\"field\"/>"
                           "<a name=\"here\" href=\"#top\">link</a><div id=\"d\">b</div>")), 1);
    // The paragraph: its access-key item, its fragment target, then its text; the input has
    // neither (a form control); the anchor's name and the div's id are targets; the link's
    // line closes with its highlight.
    EXPECT_EQ(kinds_of(boxes()),
              (Kinds{kKindAccessKey, kKindFragment, kKindText, kKindInput, kKindFragment,
                     kKindText, kKindHighlight, kKindFragment, kKindText}));
    auto link = of_kind(kKindText)[1];
    EXPECT_TRUE(link.flags & kDrawLink);
    EXPECT_FALSE(link.flags & kDrawFocusable); // its highlight takes the focus
    EXPECT_TRUE(of_kind(kKindHighlight)[0].flags & kDrawFocusable);
    EXPECT_EQ(list_->focus, 3); // the first focusable item: the input
}

TEST_F(Layout, ItemAreas) {
    ASSERT_TRUE(open(compile_markup(page("<dl><dt>t</dt><dd>d</dd></dl><ul><li>x</li></ul>"))));
    LayoutNode body{WBXMLFirstChild(&doc_, WBXMLGetRoot(&doc_)), 0, 0, 0};
    LayoutNode dl{WBXMLFirstChild(&doc_, body.desc), kKindDl, 0, 0};
    LayoutNode ul{WBXMLNextSibling(&doc_, dl.desc), kKindUl, 0, 0};
    NqMID* holder;
    LayoutState state;
    LayoutStateInit(&state, 176, 7);
    state.doc = ptr_word(LayoutDocHold(&doc_, &holder));
    MemListInit(&state.ancestors, 5);
    EXPECT_EQ(ItemAreaWidth(&dl, &state), 13);
    state.itemStyle = kItemDisc;
    EXPECT_EQ(ItemAreaWidth(&ul, &state), 8); // the bullet
    LayoutDocRelease(holder);
}

} // namespace

namespace {

TEST_F(Layout, AlignedLines) {
    ASSERT_EQ(lay_out(card("<p align=\"center\">abcd</p><p align=\"right\">ab <b>cd</b></p>"
                           "<p>left</p><p align=\"center\">a long line of words that wraps here</p>"),
                      1, 100),
              1);
    auto t = of_kind(kKindText);
    ASSERT_EQ(t.size(), 5u);
    const int16_t cd = text_w("cd", 7 | kAttrBold);
    EXPECT_EQ(t[0].x, (100 - text_w("abcd")) / 2); // centred: half the room
    EXPECT_EQ(t[1].x, 100 - text_w("ab ") - cd);    // right: "ab " and bold "cd" end at the edge
    EXPECT_EQ(t[2].x, 100 - cd);
    EXPECT_EQ(t[3].x, 0);
    // A wrapped run: every line centred on its own (the room left on each line halved on
    // both sides, a trailing space within the line's width).
    int32_t run = -1;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d->type == kKindText && TextRunLineCount(d) > 1) run = i;
        DrawListUnlockItem(list_, i);
    }
    ASSERT_GE(run, 0);
    Drawable* d = DrawListLockItem(list_, run);
    const int32_t n = TextRunLineCount(d);
    EXPECT_GE(n, 3);
    const int16_t space = text_w(" ");
    bool somewhereRight = false;
    for (int32_t i = 0; i < n; i++) {
        int32_t x = 0, y = 0;
        char buf[128];
        ASSERT_GE(TextRunLineAt(d, i, &x, &y, buf, sizeof buf), 0);
        std::string line(buf);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        const int32_t w = text_w(line.c_str());
        SCOPED_TRACE(line);
        EXPECT_LE(std::abs(x - (100 - (x + w))), space + 2) << "centred";
        somewhereRight = somewhereRight || x > 0;
    }
    EXPECT_TRUE(somewhereRight);
    DrawListUnlockItem(list_, run);
}

} // namespace

namespace {

TEST_F(Layout, SelectOptionsKnowTheirSelectAndTheCurrentOne) {
    ASSERT_EQ(lay_out(page("<p>x</p><select name=\"s\"><option>a</option><option selected=\"selected\">"
                           "b</option><option>c</option></select><select name=\"t\"><option>d</option>"
                           "</select>")), 1);
    std::vector<int32_t> selects;
    for (int32_t i = 0; i < list_->count; i++)
        if (DrawListLockItem(list_, i)->type == kKindSelect) selects.push_back(i);
    ASSERT_EQ(selects.size(), 2u);
    for (size_t n = 0; n < 2; n++) {
        Drawable* s = DrawListLockItem(list_, selects[n]);
        DrawList* options = word_ptr<DrawList>(s->nested);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->mode, 5);
        // The item of "b" (marker, text, ...); a single select without a selected option
        // starts on its first option.
        EXPECT_EQ(options->current, n == 0 ? 2 : 0);
        for (int32_t i = 0; i < options->count; i++) {
            Drawable* o = DrawListLockItem(options, i);
            if (o->type == kKindItem) {
                EXPECT_EQ(o->parentIndex, selects[n]);
            }
        }
    }
}

} // namespace

namespace {

// A link whose words wrap over three lines: one highlight per line, after the link's run, each
// from the first piece of the link on its line to its last, the rows one under the other; the
// focus stays on the link's text.
// On centred and right-aligned lines each highlight of a link stays on its line's text: it
// starts where the link's text starts on that row and ends where it ends.
TEST_F(Layout, AlignedLinkHighlightsStayOnTheirText) {
    for (const char* align : {"center", "right"}) {
        SCOPED_TRACE(align);
        ASSERT_EQ(lay_out(page(std::string("<p style=\"text-align: ") + align +
                               "\">lead <a href=\"#t\">one two three four five six seven</a> tail</p>"),
                          1, 96),
                  1);
        auto marks = of_kind(kKindHighlight);
        ASSERT_EQ(marks.size(), 3u);
        int32_t run = -1;
        for (int32_t i = 0; i < list_->count; i++) {
            Drawable* d = DrawListLockItem(list_, i);
            if (d->type == kKindText && d->linkElement) run = i;
            DrawListUnlockItem(list_, i);
        }
        ASSERT_GE(run, 0);
        Drawable* d = DrawListLockItem(list_, run);
        ASSERT_EQ(TextRunLineCount(d), 3);
        bool moved = false;
        for (int32_t i = 0; i < 3; i++) {
            int32_t x = 0, y = 0;
            char buf[128];
            ASSERT_GE(TextRunLineAt(d, i, &x, &y, buf, sizeof buf), 0);
            std::string line(buf);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            SCOPED_TRACE(line);
            EXPECT_EQ(marks[size_t(i)].x, x) << "the highlight starts on its text";
            EXPECT_GE(marks[size_t(i)].x + marks[size_t(i)].w, x + text_w(line.c_str()));
            EXPECT_LE(marks[size_t(i)].x + marks[size_t(i)].w, 96);
            moved = moved || (i > 0 && x > 0);
        }
        EXPECT_TRUE(moved) << "the link's later lines moved off the left edge";
        DrawListUnlockItem(list_, run);
    }
}

TEST_F(Layout, LinkOverThreeLinesHasAHighlightPerLine) {
    ASSERT_EQ(lay_out(page("<p>lead <a href=\"#t\">one two three four five six seven</a> tail</p>"),
                      1, 96),
              1);
    auto all = boxes();
    auto marks = of_kind(kKindHighlight);
    std::string seen;
    for (const Box& b : all)
        seen += std::to_string(b.kind) + "@" + std::to_string(b.x) + "," + std::to_string(b.y) + " " +
                std::to_string(b.w) + "x" + std::to_string(b.h) + "; ";
    ASSERT_EQ(marks.size(), 3u) << seen;
    auto texts = of_kind(kKindText);
    ASSERT_EQ(texts.size(), 3u);
    const Box& link = texts[1];
    EXPECT_FALSE(link.flags & kDrawFocusable);
    for (size_t i = 0; i < marks.size(); i++) {
        const Box& m = marks[i];
        // The first line's highlight is the link's one focus stop, the others only marks.
        EXPECT_EQ(m.flags, i == 0 ? kDrawLink | kDrawFocusable : kDrawLink) << i;
        EXPECT_GT(m.w, 0) << i;
        EXPECT_GE(m.x, link.x) << i;
        EXPECT_LE(m.x + m.w, 96) << i;
        EXPECT_GE(m.y, link.y) << i;
        EXPECT_LE(m.y + m.h, link.y + link.h) << i;
        if (i) {
            EXPECT_EQ(m.y, marks[i - 1].y + marks[i - 1].h) << i;
        }
    }
    EXPECT_EQ(marks[0].y, texts[0].y);
    EXPECT_GT(marks[0].x, 0); // after "lead "
    // The link's run comes first, its highlights after it, then the tail.
    std::vector<uint32_t> order;
    for (const Box& b : all)
        if (b.kind == kKindText || b.kind == kKindHighlight) order.push_back(b.kind);
    EXPECT_EQ(order, (std::vector<uint32_t>{kKindText, kKindText, kKindHighlight, kKindHighlight,
                                            kKindHighlight, kKindText}));
    // The tail on the link's last line is not part of its highlight.
    EXPECT_EQ(texts[2].y, marks[2].y);
    EXPECT_LE(marks[2].x + marks[2].w, texts[2].x);
}

} // namespace

namespace {

// The title line: bold, in the title colour, 3 pixels in; a title wider than the line wraps
// unless "browser:disable.wraptitle" keeps it on one line; the state's edges, wrap mode and
// style come back.
TEST_F(Layout, TitleLineWrapsUnlessTheSettingKeepsItOnOneLine) {
    NqConfigAdminStart();
    const struct {
        const char* setting;
        uint16_t lines;
    } cases[] = {{"0", 2}, {"1", 1}};
    for (const auto& c : cases) {
        BrowserConfigSet("browser:disable.wraptitle", c.setting, 2, 0);
        DrawList* list = DrawListNew(176, 208);
        ASSERT_NE(list, nullptr);
        LayoutState state;
        LayoutStateInit(&state, 176, 7);
        state.drawList = ptr_word(list);
        TextAttr before = state.textAttr;
        uint16_t left = state.leftEdge;
        int32_t at = TitleLine(list, &state, "A card title far too long for one line");
        ASSERT_EQ(at, 0) << c.setting;
        Drawable* d = DrawListLockItem(list, at);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->type, kKindText);
        EXPECT_EQ(d->lineCount, c.lines) << c.setting;
        EXPECT_EQ(d->x, left + kTitleOffset) << c.setting;
        EXPECT_TRUE(d->attr.font & kAttrBold);
        EXPECT_EQ(d->attr.color, kTitleColor);
        if (c.lines == 1) {
            EXPECT_GT(d->x + d->width, 176); // one line, past the view
        } else {
            EXPECT_LE(d->x + d->width, 176);
        }
        DrawListUnlockItem(list, at);
        EXPECT_EQ(state.leftEdge, left);
        EXPECT_EQ(state.noWrap, 0u);
        EXPECT_EQ(memcmp(&state.textAttr, &before, sizeof before), 0);
        DrawListFree(list);
    }
    NqConfigDelete("browser:disable.wraptitle");
    NqConfigAdminStop();
}

} // namespace

// The lines a text run keeps: (x, y, text) of each, in page coordinates.
struct RunLine {
    int32_t x, y;
    std::string text;
};
static std::vector<RunLine> run_lines(DrawList* list, int32_t index) {
    std::vector<RunLine> out;
    Drawable* d = DrawListLockItem(list, index);
    for (int32_t i = 0; d && i < TextRunLineCount(d); i++) {
        char buf[512];
        RunLine l{};
        int32_t n = TextRunLineAt(d, i, &l.x, &l.y, buf, int32_t(sizeof buf));
        if (n >= 0) l.text.assign(buf, size_t(n));
        out.push_back(l);
    }
    DrawListUnlockItem(list, index);
    return out;
}
static int16_t text_width(const std::string& s) {
    TextAttr a{};
    a.font = 7;
    int16_t w = 0, ascent = 0, descent = 0;
    TVDrawMeasureText(s.c_str(), int32_t(s.size()), &a, &w, &ascent, &descent);
    return w;
}

// A paragraph wider than the line keeps every line it was broken into, each where layout put
// it: one below the other, inside the line box, its words in order, the run's box over all.
TEST_F(Layout, WrappedTextKeepsEveryLine) {
    const std::string words = "The quick brown fox jumps over the lazy dog while seven wizards box";
    ASSERT_EQ(lay_out(page("<p>" + words + "</p>"), 1, 96), 1);
    auto texts = of_kind(kKindText);
    ASSERT_EQ(texts.size(), 1u);
    auto lines = run_lines(list_, 0);
    ASSERT_GE(lines.size(), 4u);
    std::string joined;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string t = lines[i].text;
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        EXPECT_FALSE(t.empty()) << i;
        EXPECT_GE(lines[i].x, texts[0].x) << i;
        EXPECT_LE(lines[i].x + text_width(t), 96) << i << " " << t;
        EXPECT_LE(lines[i].x + text_width(t), texts[0].x + texts[0].w) << i;
        if (i) {
            EXPECT_GE(lines[i].y, lines[i - 1].y + line_h() - 2) << i;
        }
        EXPECT_GE(lines[i].y, texts[0].y);
        EXPECT_LE(lines[i].y + line_h() - 2, texts[0].y + texts[0].h) << i;
        joined += (i ? " " : "") + t;
    }
    EXPECT_EQ(joined, words);
}

// A no-break space between runs of two styles: the word before it goes to the next line with
// the word after it, at every width where they do not fit after the text before them.
TEST_F(Layout, NoBreakSpaceBetweenStyles) {
    for (int16_t width = 60; width <= 176; width += 4) {
        ASSERT_EQ(lay_out(page("<p>aaaa bbbb cc&#160;<b>dd</b> ee</p>"), 1, width), 1);
        std::vector<RunLine> all;
        for (int32_t i = 0; i < list_->count; i++)
            for (const RunLine& l : run_lines(list_, i)) all.push_back(l);
        const RunLine* before = nullptr;
        const RunLine* after = nullptr;
        std::string seen;
        for (const RunLine& l : all) {
            seen += "[" + l.text + "@" + std::to_string(l.x) + "," + std::to_string(l.y) + "]";
            if (l.text.find("cc\xC2\xA0") != std::string::npos) before = &l;
            if (l.text.rfind("dd", 0) == 0) after = &l;
        }
        ASSERT_TRUE(before && after) << width << " " << seen;
        EXPECT_EQ(before->y, after->y) << width << " " << seen;
        EXPECT_GE(after->x, before->x) << width << " " << seen;
        EXPECT_LE(after->x + text_width("dd"), width + 0) << width << " " << seen;
    }
}

// Where the text breaks: a no-break space between two nodes never breaks, a soft hyphen
// between two nodes breaks there with a hyphen drawn (and shows nothing when the word fits), a
// word wider than the line is split by characters at the line's start, a short line keeps its
// words.
TEST_F(Layout, BreakCases) {
    const struct {
        const char* body;
        int16_t width;
        const char* together; // two words (separated by one blank) that must share a line
        size_t minLines;
    } kCases[] = {
        {"aaaa bbbb cccc&#160;dddd eeee", 80, "cccc dddd", 2},
        {"aaaa bbbb cccc&#160;dddd eeee", 110, "cccc dddd", 2},
        {"aaaa bbbb cccc&#160;dddd eeee", 125, "cccc dddd", 2},
        {"aaaa bbbb cccc&#160;dddd eeee", 140, "cccc dddd", 2},
        {"x supercalifragilisticexpialidociousness", 60, "", 3},
        {"short words", 176, "short words", 1},
        {"aa supercali&#173;fragilistic", 100, "", 2},
        {"aa super&#173;cali", 176, "", 1},
    };
    for (const auto& c : kCases) {
        ASSERT_EQ(lay_out(page(std::string("<p>") + c.body + "</p>"), 1, c.width), 1) << c.body;
        std::vector<RunLine> all;
        for (int32_t i = 0; i < list_->count; i++)
            for (const RunLine& l : run_lines(list_, i))
                all.push_back(l);
        EXPECT_GE(all.size(), c.minLines) << c.body;
        const std::string both = c.together;
        const std::string one = both.substr(0, both.find(' ')),
                          two = both.substr(both.find(' ') + 1);
        bool found = both.empty();
        for (const RunLine& l : all) {
            if (!both.empty() && l.text.find(one) != std::string::npos &&
                l.text.find(two) != std::string::npos)
                found = true;
            std::string t = l.text;
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            EXPECT_LE(l.x + text_width(t), c.width) << c.body << ": " << t;
            // A line never ends at the no-break space.
            EXPECT_FALSE(t.size() >= 2 && t.compare(t.size() - 2, 2, "\xC2\xA0") == 0) << c.body;
        }
        std::string seen;
        for (const RunLine& l : all)
            seen += "[" + l.text + "]";
        EXPECT_TRUE(found) << c.body << " " << c.width << " " << seen;
    }
}
