// Layouts while the engine's handles move: before every engine allocation a block low in the
// region is freed and the regions are compacted, so that every unlocked block above it moves
// down, and the space they left is overwritten. A layout that keeps a raw pointer into a block
// across an allocation writes to the block's old place; what it lays out must read back the same as
// a layout without moves.
#include <string>
#include <vector>

#include "browser/engine/css/css.h"
#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/uitext/uitext.h"
#include "browser/framework/memory/mid_internal.h"
#include "layout_fixture.h"

namespace {

// Spacers allocated before the layout, low in the region: one is freed per allocation.
struct Mover {
    std::vector<NqMID*> spacers;
    size_t next = 0;
    int32_t moves = 0;
};

void move_blocks(void* user) {
    auto* m = static_cast<Mover*>(user);
    if (m->next >= m->spacers.size()) return;
    GlueMemFree(m->spacers[m->next++]);
    NqMidCompactAll();
    // What was left behind above the blocks is overwritten: a read through an old pointer
    // reads this, not a copy of what moved.
    if (NqMidRegion* first = nqmid::gCurrent) {
        NqMidRegion* r = first;
        do {
            // past the top's end marker
            const uint32_t from = r->top + nqmid::MID_BLOCK_OVERHEAD;
            if (r->end > from)
                memset(reinterpret_cast<void*>(uintptr_t(from)), 0xA5, r->end - from);
            r = r->next;
        } while (r != first);
    }
    m->moves++;
}

struct Line {
    int32_t x, y;
    std::string text;
    bool operator==(const Line&) const = default;
};

class Compaction : public Layout {
  protected:
    // Every text run's lines (position and drawn text) and every item's box.
    std::string read_back() {
        std::string out;
        for (const Box& b : boxes())
            out += std::to_string(b.kind) + "@" + std::to_string(b.x) + "," + std::to_string(b.y) +
                   " " + std::to_string(b.w) + "x" + std::to_string(b.h) + " [" + b.text + "]\n";
        for (int32_t i = 0; list_ && i < list_->count; i++) {
            Drawable* d = DrawListLockItem(list_, i);
            for (int32_t l = 0; d && l < TextRunLineCount(d); l++) {
                char buf[512];
                int32_t x = 0, y = 0;
                int32_t n = TextRunLineAt(d, l, &x, &y, buf, int32_t(sizeof buf));
                out += "  line " + std::to_string(x) + "," + std::to_string(y) + " \"" +
                       (n >= 0 ? std::string(buf, size_t(n)) : std::string("?")) + "\"\n";
            }
            DrawListUnlockItem(list_, i);
        }
        return out;
    }
    // The layout with blocks moving at every allocation; the number of moves made.
    int32_t lay_out_moving(const std::string& markup, int16_t width, std::string* seen) {
        Mover m;
        for (int i = 0; i < 4000; i++)
            m.spacers.push_back(GlueMemAlloc(16, 0));
        glue_standin_set_alloc_hook(move_blocks, &m);
        int32_t result = lay_out(markup, 1, width);
        glue_standin_set_alloc_hook(nullptr, nullptr);
        *seen = read_back();
        EXPECT_TRUE(NqMidIntegrityCheck()) << markup;
        release();
        for (size_t i = m.next; i < m.spacers.size(); i++)
            GlueMemFree(m.spacers[i]);
        EXPECT_LT(m.next, m.spacers.size()) << "the spacers ran out: not every allocation moved";
        return result < 0 ? result : m.moves;
    }
};

// Text runs: a soft hyphen drawn at a line's end, a no-break space whose word moves down with
// the next run, runs that continue a line, a run of more lines than the first room of its
// line list (a link's too: its lines' highlights are allocated as its lines close), a table's
// cells.
TEST_F(Compaction, TextRunsReadBackAsWithoutMoves) {
    std::string many;
    for (int i = 0; i < 80; i++)
        many += "w" + std::to_string(i) + " ";
    const struct {
        std::string body;
        int16_t width;
    } kCases[] = {
        {"<p>aa supercali&#173;fragilistic</p>", 100},
        {"<p>aa super&#173;<b>cali</b>fragilistic expiali&#173;docious</p>", 90},
        {"<p>aaaa bbbb cccc&#160;dddd eeee</p>", 110},
        {"<p>aaaa bbbb cc&#160;<b>dd</b> ee ff&#160;<i>gg</i></p>", 80},
        {"<p>one <b>two</b> three <i>four</i> five six seven</p>", 70},
        {"<p>" + many + "</p>", 60},
        {"<p><a href=\"#x\">" + many + "</a> after</p>", 60},
        {"<table><tr><td>a b c&#160;d</td><td>e&#173;f g h</td></tr></table>", 120},
    };
    for (const auto& c : kCases) {
        ASSERT_EQ(lay_out(page(c.body), 1, c.width), 1) << c.body;
        const std::string still = read_back();
        release();
        std::string moving;
        EXPECT_GT(lay_out_moving(page(c.body), c.width, &moving), 0) << c.body;
        EXPECT_EQ(moving, still) << c.body;
    }
}

// Other kinds of items: nested tables with spans, lists, links, floats, controls, pre text,
// a marquee, a style sheet, a WML card with a select.
TEST_F(Compaction, OtherItemsReadBackAsWithoutMoves) {
    const struct {
        std::string doc;
        int16_t width;
    } kCases[] = {
        {page("<table border=\"1\"><tr><td rowspan=\"2\">a</td><td colspan=\"2\">b c</td></tr>"
              "<tr><td><table><tr><td>x y</td><td>z</td></tr></table></td><td>d</td></tr>"
              "<caption>cap</caption></table>"),
         150},
        {page("<ul><li>one</li><li>two <a href=\"#x\">link text here</a></li></ul>"
              "<ol><li>three</li><li>four</li></ol>"),
         100},
        {page("<div style=\"float:left;width:40px\">float</div><p>text beside the float that "
              "wraps below it again and again</p>"),
         120},
        {page("<form><input type=\"text\" name=\"a\" value=\"val\"/><select name=\"s\">"
              "<option>o1</option><option>o2</option></select><input type=\"submit\"/>"
              "<textarea name=\"t\">some text</textarea></form>"),
         176},
        {page("<pre>line one\n  line two\n\tline three</pre><p><img alt=\"pic\" src=\"x.png\"/>"
              " after <b>bold</b> <i>it</i></p>"),
         120},
        {page("<marquee>moving text</marquee><p style=\"text-align:center\">centred words "
              "here</p><hr/><p style=\"text-align:right\">right</p>"),
         120},
        {"<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><link rel=\"stylesheet\" "
         "type=\"text/css\" href=\"device:home/intrlcss\"/><style type=\"text/css\">"
         "p { color: red; margin-left: 4px } .b { font-weight: bold; padding: 2px 3px } "
         "li { list-style: square inside }</style></head><body><p>styled text</p><p "
         "class=\"b\">bold text that wraps</p><ul><li>item</li></ul></body></html>",
         100},
        {card("<p>Vars $(name) and <anchor>go<go href=\"#b\"/></anchor> <b>x</b><br/>"
              "<input name=\"q\" format=\"*N\" value=\"12\"/><fieldset title=\"f\">in set "
              "<select name=\"m\" multiple=\"true\" ivalue=\"1;2\"><optgroup title=\"g\">"
              "<option>a</option><option>b</option></optgroup></select></fieldset>"
              "<img alt=\"alt text\" src=\"x.wbmp\" localsrc=\"icon\"/></p>",
              " title=\"T\""),
         100},
        {page("<h1>Head</h1><blockquote>quoted words here</blockquote><dl><dt>term</dt><dd>def "
              "text</dd></dl><p><font color=\"red\" size=\"5\">big red</font> <small>s</small> "
              "<label>lab <input type=\"checkbox\" name=\"c\" checked=\"checked\"/></label>"
              "<input type=\"radio\" name=\"r\"/><input type=\"password\" name=\"p\"/></p>"
              "<div style=\"border: 2px solid blue; padding: 3px; background-color: #eee\">boxed "
              "<span style=\"text-decoration: underline\">span</span></div>"),
         120},
        {card("<p>Card <a href=\"#c2\">go</a><select name=\"v\"><option value=\"1\">one</option>"
              "<option value=\"2\">two</option></select><input name=\"n\"/></p>"),
         120},
    };
    for (const auto& c : kCases) {
        ASSERT_GE(lay_out(c.doc, 1, c.width), 0) << c.doc;
        const std::string still = read_back();
        release();
        std::string moving;
        EXPECT_GT(lay_out_moving(c.doc, c.width, &moving), 0) << c.doc;
        EXPECT_EQ(moving, still) << c.doc;
    }
}

// A style value asked as a handle of its own: its copy is allocated while the value it is made
// from may move.
TEST_F(Compaction, AStyleValueHandleReadsBackAsWithoutMoves) {
    const std::string doc = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style "
                            "type=\"text/css\">p { margin-left: 4px; color: #123456 }</style>"
                            "</head><body><p style=\"font-weight: bold\">styled</p></body></html>";
    ASSERT_TRUE(open(compile_markup(doc)));
    WBXMLDesc p = -1;
    std::vector<WBXMLDesc> open{WBXMLGetRoot(&doc_)};
    while (!open.empty() && p < 0) {
        WBXMLDesc e = open.back();
        open.pop_back();
        if (WBXMLDescKind(e) == kWBXMLElement && !strcmp(WBXMLTagName(&doc_, e), "p")) p = e;
        for (WBXMLDesc c = WBXMLFirstChild(&doc_, e); WBXMLDescIsNode(c);
             c = WBXMLNextSibling(&doc_, c))
            if (WBXMLDescKind(c) == kWBXMLElement) open.push_back(c);
    }
    ASSERT_GE(p, 0);
    // The spacers below the style's rules and values.
    Mover m;
    for (int i = 0; i < 200; i++)
        m.spacers.push_back(GlueMemAlloc(16, 0));
    uint32_t style = CssDocumentStyle(&doc_, 0, 0, 1);
    ASSERT_NE(style, 0u);
    MemList none;
    MemListInit(&none, 5);
    for (int32_t property : {kCssMarginLeft, kCssColor, kCssFontWeight}) {
        const int32_t before = m.moves;
        glue_standin_set_alloc_hook(move_blocks, &m);
        uint32_t h = CssGetElementProperty(&doc_, p, style, none, property);
        glue_standin_set_alloc_hook(nullptr, nullptr);
        EXPECT_GT(m.moves, before) << property;
        ASSERT_NE(h, 0u) << property;
        const std::string moving = static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h)));
        GlueMemFree(word_ptr<NqMID>(h));
        uint32_t again = CssGetElementProperty(&doc_, p, style, none, property);
        ASSERT_NE(again, 0u) << property;
        EXPECT_EQ(moving, static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(again))))
            << property;
        GlueMemFree(word_ptr<NqMID>(again));
    }
    for (size_t i = m.next; i < m.spacers.size(); i++)
        GlueMemFree(m.spacers[i]);
    CssStyleRelease(style);
}

uint32_t text_handle(const std::string& s) {
    NqMID* m = GlueMemNewFromBytes(s.c_str(), int32_t(s.size() + 1));
    return UIMemTrack(ptr_word(m));
}

std::string read_text(const DispText& dt) {
    std::string out = VdStringAt(&dt.str, 0) ? VdStringAt(&dt.str, 0) : "";
    DispTextBreak b;
    for (int32_t i = 0; DispTextGetBreak(&dt, i, &b); i++)
        out += " {" + std::to_string(b.end) + "," + std::to_string(b.width) + "}";
    return out;
}

// Display text operations that copy from one handle into another they allocate: tabs expanded,
// a text replaced after the lines it keeps.
TEST_F(Compaction, TabsAndReplacedTextsReadBackAsWithoutMoves) {
    TextAttr style{};
    style.font = 7;
    DispTextFrame f{};
    f.width = 60;
    f.style = &style;
    f.trim = 1;
    const std::string tabs = "ab\tcdefgh\tij\tk", before = "aaa bbb ccc ddd eee",
                      after = "aaa bbb cXc dddd ee ffff";
    for (bool moving : {false, true}) {
        Mover m;
        for (int i = 0; i < 200; i++)
            m.spacers.push_back(GlueMemAlloc(16, 0));
        uint32_t h = text_handle(tabs);
        DispText dt;
        DispTextInitMID(&dt, text_handle(before));
        int16_t x = 0, y = 0;
        DispTextBreakLines(&dt, &f, &x, &y, nullptr, nullptr);
        uint32_t replacement = text_handle(after);
        if (moving) glue_standin_set_alloc_hook(move_blocks, &m);
        EXPECT_EQ(VdStringExpandTabs(h), h);
        x = y = 0;
        DispTextReplace(&dt, &f, &x, &y, nullptr, replacement);
        glue_standin_set_alloc_hook(nullptr, nullptr);
        EXPECT_EQ(m.moves > 0, moving);
        const std::string expanded = static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(h)));
        EXPECT_EQ(expanded, "ab    cdefgh      ij    k") << moving;
        static std::string still;
        if (!moving)
            still = read_text(dt);
        else
            EXPECT_EQ(read_text(dt), still);
        EXPECT_EQ(std::string(VdStringAt(&dt.str, 0)), after) << moving;
        DispTextFree(&dt);
        UIMemRelease(h);
        for (size_t i = m.next; i < m.spacers.size(); i++)
            GlueMemFree(m.spacers[i]);
    }
}

} // namespace
