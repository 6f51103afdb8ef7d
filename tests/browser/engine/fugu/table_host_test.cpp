// Grid tables laid out on the framework core: one table of cases, each a small page with the
// tables tried (nesting level, columns, rows, result) and where its cells land; the limits of
// the grid under a bounded engine budget.
#include <algorithm>
#include <climits>
#include <functional>

#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/table.h"
#include "tests/browser/engine/fugu/layout_fixture.h"

namespace {

struct Tried {
    int32_t depth, cols, rows, result; // result kWide: any width above 0
};
constexpr int32_t kWide = 99999;

std::vector<Tried>& tried() {
    static std::vector<Tried> v;
    return v;
}

void record(int32_t depth, int32_t cols, int32_t rows, int32_t result) {
    tried().push_back({depth, cols, rows, result});
}

class Table : public Layout {
  protected:
    void SetUp() override {
        Layout::SetUp();
        tried().clear();
        LayoutSetTableListener(record);
    }
    void TearDown() override {
        LayoutSetTableListener(nullptr);
        Layout::TearDown();
    }

  public:
    using Layout::boxes;
    // The text box whose text is t (the first one), or a box of kind 0.
    Box text(const std::string& t) {
        for (const Box& b : boxes())
            if (b.kind == kKindText && b.text == t) return b;
        return Box{};
    }
    std::vector<Box> frames() { return of_kind(kKindBackground); }
};

std::string cells(int n, const std::string& attrs = "") {
    std::string s;
    for (int i = 0; i < n; i++) s += "<td" + attrs + ">" + std::string(1, char('a' + i % 26)) + "</td>";
    return s;
}

struct Case {
    const char* name;
    std::string markup;
    std::vector<Tried> want;
    std::function<void(Table&)> check; // may be empty
    int16_t width = 176;
};

TEST_F(Table, Cases) {
    const std::string longText(100, 'w');
    // Tables in cells, written as tokens (the markup compiler keeps tables flat): six levels
    // of one-cell tables around the text "deep".
    const std::string deep = [] {
        std::string b = {0x03, 0x04, 0x6A, 0x0C};
        b += std::string("table\0tr\0td\0", 12);
        b += char(0x3F | 0x40); // html with content
        for (int i = 0; i < 6; i++) b += {char(0x44), 0x00, char(0x44), 0x06, char(0x44), 0x09};
        b += {0x03, 'd', 'e', 'e', 'p', 0};
        b += std::string(3 * 6 + 1, char(0x01));
        return b;
    }();
    const Case cases[] = {
        {"no tr: flows", page("<table><caption>cap</caption></table>"), {{1, 0, 0, -1}},
         [](Table& t) { EXPECT_EQ(t.text("cap").kind, kKindText); }},
        {"six deep: the sixth is not shown", deep,
         {{6, 0, 0, 0}, {5, 1, 1, kWide}, {4, 1, 1, kWide}, {3, 1, 1, kWide}, {2, 1, 1, kWide},
          {1, 1, 1, kWide}},
         [](Table& t) { EXPECT_EQ(t.text("deep").kind, 0u); }},
        {"colspan 0 is 1", page("<table><tr><td colspan=\"0\">a</td><td>b</td></tr></table>"),
         {{1, 2, 1, kWide}}, nullptr},
        {"colspan 40 is 15",
         page("<table><tr><td colspan=\"40\">A</td><td>B</td></tr><tr>" + cells(16) + "</tr></table>"),
         {{1, 16, 2, kWide}},
         [](Table& t) { EXPECT_EQ(t.text("B").x, t.text("p").x); }},
        {"rowspan 0 to the last row",
         page("<table><tr><td rowspan=\"0\">A</td><td>B</td></tr><tr><td>C</td></tr>"
              "<tr><td>D</td></tr></table>"),
         {{1, 2, 3, kWide}},
         [](Table& t) {
             EXPECT_EQ(t.text("C").x, t.text("B").x);
             EXPECT_EQ(t.text("D").x, t.text("B").x);
             EXPECT_GT(t.text("D").y, t.text("C").y);
         }},
        {"rowspan past the end is cut",
         page("<table border=\"1\"><tr><td rowspan=\"5\">A</td><td>B</td></tr><tr><td>C</td></tr>"
              "</table><p>after</p>"),
         {{1, 2, 2, kWide}},
         [](Table& t) {
             EXPECT_EQ(t.text("C").x, t.text("B").x);
             std::vector<Box> f = t.frames(); // table, A, B, C
             ASSERT_EQ(f.size(), 4u);
             // A's frame ends with the last row, at C's frame's bottom.
             EXPECT_EQ(f[1].y + f[1].h, f[3].y + f[3].h);
             EXPECT_GE(t.text("after").y, f[0].y + f[0].h);
         }},
        {"a row of 300 cells: 226 columns", page("<table><tr>" + cells(300) + "</tr></table>"),
         {{1, 226, 1, -1}}, nullptr},
        {"colspan 2 everywhere: one column",
         page("<table><tr><td colspan=\"2\">A</td></tr><tr><td colspan=\"2\">B</td></tr></table>"),
         {{1, 1, 2, kWide}}, nullptr},
        {"colspan 4 with 2 free keeps 2",
         page("<table border=\"1\"><tr>" + cells(4) + "</tr><tr><td>E</td><td>F</td>"
              "<td colspan=\"4\">G</td></tr></table>"),
         {{1, 4, 2, kWide}},
         [](Table& t) {
             std::vector<Box> f = t.frames(); // table, a b c d, E F G
             ASSERT_EQ(f.size(), 8u);
             EXPECT_EQ(f[7].x, f[3].x);
             EXPECT_EQ(f[7].x + f[7].w, f[4].x + f[4].w);
         }},
        {"too wide: two columns flow",
         page("<table><tr><td>" + longText + "</td><td>" + longText + "</td></tr></table>"),
         {{1, 2, 1, -1}}, nullptr},
        {"too wide never for one column", page("<table><tr><td>" + longText + "</td></tr></table>"),
         {{1, 1, 1, kWide}},
         [](Table& t) {
             Box b = t.text(std::string(100, 'w'));
             EXPECT_LE(b.x + b.w, 176);
         }},
        {"compact: spacing and padding drop to 1",
         page("<table cellspacing=\"20\" cellpadding=\"10\"><tr>" + cells(5) + "</tr></table>"),
         // five columns of "W" + 2 = 8 (the minimum), spacing 1 x 6, padding 2 x 5
         {{1, 5, 1, kWide}},
         [](Table& t) {
             int16_t step = int16_t(t.text("b").x - t.text("a").x);
             EXPECT_LT(step, 20);
             EXPECT_EQ(t.text("c").x - t.text("b").x, step);
         }},
        {"compact still too narrow", page("<table><tr>" + cells(30) + "</tr></table>"),
         {{1, 30, 1, -1}}, nullptr},
        {"width 50 percent of the narrower view",
         page("<table width=\"50%\"><tr><td>a</td><td>b</td></tr></table>"), {{1, 2, 1, 88}}, nullptr,
         300},
        {"width above the room is the room",
         page("<table width=\"5000\"><tr><td>a</td><td>b</td></tr></table>"), {{1, 2, 1, 176}}, nullptr},
        {"negative width ignored",
         page("<table width=\"-40\"><tr><td>a</td><td>b</td></tr></table>"), {{1, 2, 1, int16_t(text_w("a") + text_w("b") + 7)}}, nullptr},
        {"percentage cell: the whole room",
         page("<table><tr><td width=\"50%\">a</td><td>b</td></tr></table>"), {{1, 2, 1, 176}},
         [](Table& t) {
             // The asked half (88) and the rest; spacing 1 and padding 2 x 1 between.
             EXPECT_EQ(t.text("b").x - t.text("a").x, 88 + 1 + 2);
         }},
        {"th centred", page("<table><tr><th>ab</th></tr><tr><td>abcdefgh</td></tr></table>"),
         {{1, 1, 2, kWide}},
         [](Table& t) {
             Box th = t.text("ab"), td = t.text("abcdefgh");
             EXPECT_EQ(th.x - td.x, (td.w - th.w) / 2);
         }},
        {"th right in a right row",
         page("<table><tr align=\"right\"><th>ab</th></tr><tr><td>abcdefgh</td></tr></table>"),
         {{1, 1, 2, kWide}},
         [](Table& t) {
             Box th = t.text("ab"), td = t.text("abcdefgh");
             EXPECT_EQ(th.x + th.w, td.x + td.w);
         }},
        {"LCR",
         card("<p><table columns=\"5\" align=\"LCR\"><tr>" + cells(5) +
              "</tr><tr><td>vvvvvv</td><td>wwwwww</td><td>xxxxxx</td><td>yyyyyy</td>"
              "<td>zzzzzz</td></tr></table></p>"),
         {{1, 5, 1 + 1, kWide}},
         [](Table& t) {
             // Column c's content box: from its text to the next column's, less the spacing
             // (1) and both paddings (1 each). The second row's words are wider than their
             // columns and wrap; their rows take the column's alignment too, so in the centred
             // and right columns their x marks the column's edge to within a glyph's width.
             auto left = [&](const char* s) { return int32_t(t.text(s).x); };
             int32_t w1 = left("xxxxxx") - left("wwwwww") - 3, w2 = left("yyyyyy") - left("xxxxxx") - 3;
             const int32_t glyph = text_w("w");
             EXPECT_EQ(left("a"), left("vvvvvv"));                                      // L
             EXPECT_NEAR(left("b"), left("wwwwww") + (w1 - t.text("b").w) / 2, glyph);  // C
             EXPECT_NEAR(left("c") + t.text("c").w, left("xxxxxx") + w2, glyph);        // R
             EXPECT_EQ(left("d"), left("yyyyyy")); // the terminator: left
             EXPECT_EQ(left("e"), left("zzzzzz")); // past it: the row's
         }},
        {"BOTTOM caption below, centred; a late caption ignored",
         page("<table border=\"1\"><caption align=\"BOTTOM\">cap</caption><tr><td>abcdefgh</td>"
              "</tr><caption>late</caption></table>"),
         {{1, 1, 1, kWide}},
         [](Table& t) {
             std::vector<Box> f = t.frames();
             ASSERT_FALSE(f.empty());
             Box cap = t.text("cap");
             EXPECT_GE(cap.y, f[0].y + f[0].h);
             EXPECT_NEAR(cap.x - f[0].x, (f[0].w - cap.w) / 2, 1);
             EXPECT_EQ(t.text("late").kind, 0u);
         }},
        {"empty bordered cell keeps its box",
         page("<table border=\"1\"><tr><td></td><td>x<br/>y</td></tr></table>"), {{1, 2, 1, kWide}},
         [](Table& t) {
             std::vector<Box> f = t.frames(); // table, empty, x
             ASSERT_EQ(f.size(), 3u);
             EXPECT_GE(f[1].w, 2 + 2 * 1);
             EXPECT_EQ(f[1].h, f[2].h);
             EXPECT_EQ(f[1].x + f[1].w + 1, f[2].x);
         }},
        {"heights past 16 bits never wrap",
         page("<table><tr><td><div style=\"height:20000px\">a</div></td></tr><tr><td>"
              "<div style=\"height:20000px\">b</div></td></tr></table><p>after</p>"),
         {{1, 1, 2, kWide}},
         [](Table& t) {
             for (const Box& b : t.boxes()) EXPECT_GE(b.y, 0) << b.kind;
             EXPECT_GT(t.text("b").y, t.text("a").y);
             EXPECT_GE(t.text("after").y, t.text("b").y);
         }},
        {"middle and bottom cells move down; top stays",
         page("<table><tr><td>x<br/>x<br/>x<br/>x</td><td style=\"vertical-align:top\">T</td>"
              "<td>M</td><td valign=\"bottom\">B</td></tr></table>"),
         {{1, 4, 1, kWide}},
         [](Table& t) {
             int16_t top = t.text("x").y;
             EXPECT_EQ(t.text("T").y, top);
             EXPECT_GT(t.text("M").y, top);
             EXPECT_GT(t.text("B").y, t.text("M").y);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tried().clear();
        ASSERT_EQ(lay_out(c.markup, 1, c.width), 1);
        // The tables tried, as "depth cols rows result" each (W: any width above 0).
        auto show = [](const std::vector<Tried>& v, const std::vector<Tried>* like) {
            std::string out;
            for (size_t i = 0; i < v.size(); i++) {
                bool wide = like && i < like->size() && (*like)[i].result == kWide && v[i].result > 0;
                out += std::to_string(v[i].depth) + " " + std::to_string(v[i].cols) + " " +
                       std::to_string(v[i].rows) + " " +
                       (wide || v[i].result == kWide ? std::string("W") : std::to_string(v[i].result)) + "; ";
            }
            return out;
        };
        EXPECT_EQ(show(tried(), &c.want), show(c.want, nullptr));
        if (c.check) c.check(*this);
        // Every table gives back what it allocated; boxes stay on the page.
        release();
        EXPECT_EQ(layout_standin_tracked(), tracked_);
    }
}

} // namespace

namespace {

// Rowspans of 1000 under a row of 226 columns stay within the rows that exist; an engine budget
// that runs out inside the grid gives -1 with no frame of the grid left behind, whatever the
// point where it runs out, and every handle comes back.
TEST_F(Table, HugeSpansAndAnExhaustedBudget) {
    std::string row0 = "<tr>" + cells(226, " rowspan=\"1000\"") + "</tr>";
    std::string page1 = page("<table border=\"1\">" + row0 + "<tr><td>x</td></tr><tr><td>y</td></tr></table>");
    ASSERT_EQ(lay_out(page1, 1), 1);
    ASSERT_EQ(tried().size(), 1u);
    EXPECT_EQ(tried()[0].cols, 227);
    EXPECT_EQ(tried()[0].rows, 3);
    EXPECT_EQ(tried()[0].result, -1); // 227 columns of at least 8 px do not fit
    EXPECT_TRUE(frames().empty());
    release();
    const std::string grid = page("<p>before</p><table border=\"1\"><tr><td rowspan=\"1000\">a</td>"
                                  "<td>b</td></tr><tr><td>c</td></tr></table><p>after</p>");
    ASSERT_EQ(lay_out(grid, 1), 1);
    const size_t whole = boxes().size();
    ASSERT_GT(tried().size(), 0u);
    ASSERT_GT(tried().back().result, 0);
    release();
    int gaveUp = 0;
    for (int budget = 1; budget < 60; budget++) {
        SCOPED_TRACE(budget);
        tried().clear();
        layout_standin_set_budget(budget);
        ASSERT_EQ(lay_out(grid, 0), 1);
        layout_standin_set_budget(-1);
        if (!tried().empty() && tried().back().result < 0) {
            gaveUp++;
            EXPECT_TRUE(frames().empty()); // taken back before the flow
        }
        EXPECT_LE(boxes().size(), whole + 3);
        for (const Box& b : boxes()) {
            EXPECT_GE(b.y, 0);
            EXPECT_GE(b.w, 0);
        }
        release();
        EXPECT_EQ(layout_standin_tracked(), tracked_);
    }
    EXPECT_GT(gaveUp, 0); // some budgets ran out inside the grid
}

} // namespace

// A column is as wide as its cell's text measured on one line: blanks collapsed to one, none
// at the line's start, a blank at the end kept (each cell's frame exceeds that width by the same
// padding and border).
TEST_F(Table, ColumnsTakeTheWidthOfTheirTextWithBlanksCollapsed) {
    const struct {
        const char* markup;
        const char* measured;
    } cells[] = {{"e", "e"},
                 {"  a   b ", "a b "},
                 {"x\ty", "x y"},
                 {"   ", ""},
                 {"wide words", "wide words"}};
    std::string row;
    for (const auto& c : cells)
        row += std::string("<td>") + c.markup + "</td>";
    ASSERT_EQ(lay_out(page("<table border=\"1\"><tr>" + row + "</tr></table>")), 1);
    std::vector<Box> f = frames(); // the table, then the cells
    ASSERT_EQ(f.size(), 1 + std::size(cells));
    const int32_t overhead = f[1].w - text_w("e");
    EXPECT_GT(overhead, 0);
    for (size_t c = 1; c < std::size(cells); c++)
        EXPECT_EQ(f[c + 1].w - overhead, text_w(cells[c].measured)) << cells[c].markup;
}

// The frames of a grid table carry the table's border defaults: the border width (keywords
// too) on the table, one pixel on each cell, the border colour or else light top and left and
// dark bottom and right sides; cells of an unbordered table get a frame only for a background
// (their own or their row's), without borders, as under border-collapse.
TEST_F(Table, FramesCarryTheBorderDefaults) {
    constexpr uint32_t kLight = 0xC0C0C0, kDark = 0x808080; // the layout's defaults
    const struct {
        const char* table;
        const char* row;
        size_t frames;
        int16_t tableWidth, cellWidth;
        uint32_t top, left, bottom, right;
        uint32_t cellBackground[2];
    } cases[] = {
        {"border=\"thick\"", "", 3, 3, 1, kLight, kLight, kDark, kDark, {0, 0x0000FF}},
        {"border=\"2\" bordercolorlight=\"red\" bordercolordark=\"blue\"", "", 3, 2, 1, 0xFF0000, 0xFF0000,
         0x0000FF, 0x0000FF, {0, 0x0000FF}},
        {"border=\"1\" bordercolor=\"#00ff00\" bordercolorlight=\"red\"", "", 3, 1, 1, 0x00FF00, 0x00FF00,
         0x00FF00, 0x00FF00, {0, 0x0000FF}},
        {"", " bgcolor=\"#ff0000\"", 2, -1, 0, kLight, kLight, kDark, kDark, {0xFF0000, 0x0000FF}},
        {"border=\"1\" style=\"border-collapse: collapse\"", "", 1, -1, 0, kLight, kLight, kDark, kDark, {0x0000FF, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(lay_out(page(std::string("<table ") + c.table + "><tr" + c.row +
                               "><td>a</td><td bgcolor=\"#0000ff\">b</td></tr></table>")),
                  1);
        std::vector<ElementBox> frames;
        std::vector<uint32_t> backgrounds;
        for (int32_t i = 0; i < list_->count; i++) {
            Drawable* d = DrawListLockItem(list_, i);
            if (d->type != kKindBackground) continue;
            frames.push_back(*DrawableBox(d));
            backgrounds.push_back(d->attr.background);
        }
        ASSERT_EQ(frames.size(), c.frames);
        if (!c.frames) continue;
        size_t first = 0;
        if (c.tableWidth >= 0) {
            for (int32_t s = 0; s < 4; s++) EXPECT_EQ(frames[0].borderWidth[s], c.tableWidth) << s;
            first = 1;
        }
        for (size_t f = 0; f < frames.size(); f++) {
            const ElementBox& b = frames[f];
            EXPECT_EQ(b.borderColor[kSideT], c.top) << f;
            EXPECT_EQ(b.borderColor[kSideL], c.left) << f;
            EXPECT_EQ(b.borderColor[kSideB], c.bottom) << f;
            EXPECT_EQ(b.borderColor[kSideR], c.right) << f;
            if (f < first) continue;
            for (int32_t s = 0; s < 4; s++) EXPECT_EQ(b.borderWidth[s], c.cellWidth) << f << " " << s;
            EXPECT_EQ(backgrounds[f], c.cellBackground[f - first]) << f;
        }
    }
}
