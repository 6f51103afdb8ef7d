// Descendant and child selectors in a laid-out page: every child of an element, the first as
// the later ones, is classified and styled with that element and all its ancestors open, so a
// rule that names them hides or colours it (in blocks, nested first children, the body's first
// child, table rows and cells).
#include "tests/browser/engine/fugu/layout_fixture.h"

#include "browser/engine/browser/show/show.h"

namespace {

using Selectors = Layout;

struct Expect {
    const char* text; // a word of the page, laid out as part of one text run
    bool shown;
    uint32_t colour; // when shown
};

struct Case {
    const char* sheet;
    const char* body;
    Expect expect[3];
};

// Forty short paragraphs: what follows lies in a later region of the progressive layout.
#define FORTY_LINES                                                                                \
    "<p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p>"             \
    "<p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p>"             \
    "<p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p>"             \
    "<p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p><p>l</p>"

const Case kCases[] = {
    // A first child, then a later one.
    {"div span { display: none }",
     "<div><span>aa</span> bb</div>",
     {{"aa", false, 0}, {"bb", true, 0}}},
    {"div span { display: none }",
     "<div>bb <span>aa</span></div>",
     {{"aa", false, 0}, {"bb", true, 0}}},
    {"div > span { display: none }",
     "<div><span>aa</span><span>cc</span> bb</div>",
     {{"aa", false, 0}, {"cc", false, 0}, {"bb", true, 0}}},
    // The span's parent is the p: the child rule does not reach it, the descendant rule does.
    {"div > span { display: none }", "<div><p><span>aa</span></p></div>", {{"aa", true, 0}}},
    {"div span { display: none }",
     "<div><p><span>aa</span></p> bb</div>",
     {{"aa", false, 0}, {"bb", true, 0}}},
    {"div span { color: #ff0000 }",
     "<div><span>aa</span> bb</div>",
     {{"aa", true, 0xFF0000}, {"bb", true, 0}}},
    // Nested first children.
    {"div p span { color: #00ff00 }",
     "<div><p><span>aa</span></p></div>",
     {{"aa", true, 0x00FF00}}},
    {"div > p > span { color: #0000ff }",
     "<div><p><span>aa</span></p><p>bb <span>cc</span></p></div>",
     {{"aa", true, 0x0000FF}, {"bb", true, 0}, {"cc", true, 0x0000FF}}},
    {"html body div span { color: #00ff00 }",
     "<div><span>aa</span></div>",
     {{"aa", true, 0x00FF00}}},
    // The body's first child.
    {"body > p { display: none }",
     "<p>aa</p><p>bb</p><div>cc</div>",
     {{"aa", false, 0}, {"bb", false, 0}, {"cc", true, 0}}},
    {"body p { color: #ff0000 }",
     "<p>aa</p><p>bb</p>",
     {{"aa", true, 0xFF0000}, {"bb", true, 0xFF0000}}},
    // Rows and cells: the first row's first cell as the later ones.
    {"tr td { color: #ff0000 }",
     "<table><tr><td>aa</td><td>bb</td></tr><tr><td>cc</td></tr></table>",
     {{"aa", true, 0xFF0000}, {"bb", true, 0xFF0000}, {"cc", true, 0xFF0000}}},
    {"table td span { display: none }",
     "<table><tr><td><span>aa</span> bb</td><td><span>cc</span></td></tr></table>",
     {{"aa", false, 0}, {"bb", true, 0}, {"cc", false, 0}}},
    // A row's section is its parent: rows in a tbody are not the table's children.
    {"table > tr > td { display: none }",
     "<table><tbody><tr><td>aa</td></tr></tbody><tr><td>bb</td><td>cc</td></tr></table>",
     {{"aa", true, 0}, {"bb", false, 0}, {"cc", false, 0}}},
    // Rules naming a row section: its rows and cells take them, rows outside it do not.
    {"tbody td { color: #ff0000 }",
     "<table><tbody><tr><td>aa</td></tr></tbody><tr><td>bb</td></tr></table>",
     {{"aa", true, 0xFF0000}, {"bb", true, 0}}},
    {"table > tbody > tr > td { display: none } thead td { color: #00ff00 }",
     "<table><thead><tr><td>cc</td></tr></thead><tbody><tr><td>aa</td></tr></tbody>"
     "<tr><td>bb</td></tr></table>",
     {{"aa", false, 0}, {"bb", true, 0}, {"cc", true, 0x00FF00}}},
    // A zoom's contents are walked apart: their parent is still the zoom.
    {"zoom > span { display: none } div zoom p { color: #ff0000 }",
     "<div><zoom><span>aa</span><p>cc</p></zoom></div><span>bb</span>",
     {{"aa", false, 0}, {"bb", true, 0}, {"cc", true, 0xFF0000}}},
    // Past the first region: the walk that resumes there opens the elements the same way.
    {"div > span { display: none } div > p > span { color: #0000ff }",
     FORTY_LINES "<div><span>aa</span> bb<p><span>cc</span></p></div>",
     {{"aa", false, 0}, {"bb", true, 0}, {"cc", true, 0x0000FF}}},
};

TEST_F(Selectors, EveryChildSeesItsParentAndAncestors) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.sheet) + " | " + c.body);
        ShowSetStyleSheetsChanged(1);
        ASSERT_EQ(
            lay_out(std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>") +
                    c.sheet + "</style></head><body>" + c.body + "</body></html>"),
            1);
        for (const Expect& e : c.expect) {
            if (!e.text) continue;
            SCOPED_TRACE(e.text);
            int32_t runs = 0;
            for (int32_t i = 0; i < list_->count; i++) {
                Drawable* d = DrawListLockItem(list_, i);
                const char* text =
                    d->type == kKindText && d->text
                        ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(d->text)))
                        : nullptr;
                if (text && strstr(text, e.text)) {
                    runs++;
                    EXPECT_EQ(d->attr.color, e.colour);
                }
                DrawListUnlockItem(list_, i);
            }
            EXPECT_EQ(runs, e.shown ? 1 : 0);
        }
    }
}

} // namespace

// The single-select scan before the layout sees the same selectors: a select hidden as a div's
// first child is not counted, so the page keeps one select (presentation 2) against two.
TEST_F(Selectors, TheSingleSelectScanSeesEachChildsAncestors) {
    const struct {
        const char* sheet;
        uint8_t presentation;
    } cases[] = {{"div select { display: none }", 2},
                 {"div > select { display: none }", 2},
                 {"p select { display: none }", 1},
                 {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        ShowSetStyleSheetsChanged(1);
        ASSERT_EQ(
            lay_out(
                std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>") +
                c.sheet +
                "</style></head><body><form><select name=\"a\"><option>x</option></select>"
                "<div><select name=\"b\"><option>y</option></select></div></form></body></html>"),
            1);
        EXPECT_EQ(list_->presentation, c.presentation);
    }
}
