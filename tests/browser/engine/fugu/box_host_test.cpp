// Element boxes from style properties: the fitting rule on narrow lines, height and width rules,
// table border defaults, repeat modes, style image values, RSS items, and the background boxes
// a layout adds.
#include "tests/browser/engine/fugu/layout_fixture.h"
#include "tests/browser/engine/test_pictures.h"

#include <algorithm>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/css/css.h"
#include "browser/engine/css/css_neighbours.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/line_metrics.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/drawlist_shift.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/glue/tv_draw.h"

namespace {

class Boxes : public Layout {
  protected:
    void TearDown() override {
        if (probe_.style) CssStyleRelease(probe_.style);
        probe_.style = 0;
        LayoutDocRelease(holder_);
        Layout::TearDown();
    }
    // Opens the page and a style for it; the element titled `key` as a node of `kind`.
    bool page_with(const std::string& head, const std::string& body, const std::string& bodyAttrs = "") {
        if (probe_.style) CssStyleRelease(probe_.style);
        probe_ = LayoutState{};
        ShowSetStyleSheetsChanged(1);
        if (!open(compile_markup("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" + head + "</head><body" + bodyAttrs + ">" + body +
                                 "</body></html>")))
            return false;
        LayoutDocRelease(holder_);
        WBXMLDoc* held = LayoutDocHold(&doc_, &holder_); // within a word's reach
        probe_.doc = ptr_word(held);
        probe_.style = CssDocumentStyle(held, 0, 0, 0);
        probe_.textAttr.color = 0x000000;
        return probe_.style != 0;
    }
    LayoutNode node(const std::string& key, uint8_t kind) {
        return LayoutNode{find(WBXMLGetRoot(&doc_), key), kind, 0, 0};
    }
    int32_t find(int32_t e, const std::string& key) {
        if (WBXMLDescKind(e) != kWBXMLElement) return -1;
        char v[64];
        WBXMLDesc a = WBXMLDescHasAttributes(e) ? WBXMLFindAttribute(&doc_, e, "title") : 0;
        if (a && WBXMLGetAttributeValue(&doc_, a, v, sizeof v) >= 0 && key == v) return e;
        if (!WBXMLDescHasContent(e)) return -1;
        for (WBXMLDesc c = WBXMLFirstChild(&doc_, e); WBXMLDescIsNode(c); c = WBXMLNextSibling(&doc_, c)) {
            int32_t f = find(c, key);
            if (f >= 0) return f;
        }
        return -1;
    }
    int32_t compute(const LayoutNode& n, int16_t room, ElementBox* box, int16_t* m, int16_t* p,
                    TableDefaults* t = nullptr) {
        return LayoutComputeBox(&n, &probe_, box, m, p, 0, 0, 0, room, t);
    }
    LayoutState probe_{};
    NqMID* holder_ = nullptr;
};

} // namespace

TEST_F(Boxes, NarrowLinesLosePaddingsThenMarginsThenSideBorders) {
    const struct {
        int16_t line;
        const char* border;
        int16_t padding, margin, borderWidth;
    } cases[] = {
        {20, "2px", 0, 0, 2},  // paddings and margins go, the borders stay
        {20, "15px", 0, 0, 0}, // the borders too
        {50, "2px", 0, 10, 2}, // paddings go, margins stay
        {80, "2px", 15, 10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(page_with("<style>div { padding: 0 15px; margin: 0 10px; border: " + std::string(c.border) +
                                  " solid red }</style>",
                              "<div title=\"k\">x</div>"));
        ElementBox box;
        int16_t m[4], p[4];
        EXPECT_EQ(compute(node("k", kKindDiv), c.line, &box, m, p), 1);
        EXPECT_EQ(p[kSideL], c.padding);
        EXPECT_EQ(p[kSideR], c.padding);
        EXPECT_EQ(m[kSideL], c.margin);
        EXPECT_EQ(m[kSideR], c.margin);
        EXPECT_EQ(box.borderWidth[kSideL], c.borderWidth);
        EXPECT_EQ(box.borderWidth[kSideR], c.borderWidth);
        EXPECT_EQ(box.borderWidth[kSideT], 15 - (c.border[0] == '2' ? 13 : 0)) << "top borders are not fitted";
        EXPECT_EQ(box.borderColor[kSideT], 0xFF0000u);
    }
}

TEST_F(Boxes, HeightWidthAndBorderStyles) {
    ASSERT_TRUE(page_with("<style>.a { height: -5px } .b { width: 50% } .c { border-style: dotted none; "
                          "border-top-width: thick } .d { border-left: hidden 4px } .e { background-color: #0f0 }</style>",
                          "<div class=\"a\" title=\"a\">x</div><div class=\"b\" title=\"b\">x</div>"
                          "<div class=\"c\" title=\"c\">x</div><div class=\"d\" title=\"d\">x</div>"
                          "<div class=\"e\" title=\"e\">x</div><div title=\"f\">x</div>"));
    ElementBox box;
    int16_t m[4], p[4];
    EXPECT_EQ(compute(node("a", kKindDiv), 100, &box, m, p), 0);
    EXPECT_EQ(box.height, 0);
    probe_.textAlign = 1;
    compute(node("b", kKindDiv), 100, &box, m, p);
    EXPECT_EQ(m[kSideL], 25);
    EXPECT_EQ(m[kSideR], 25);
    probe_.textAlign = 2;
    compute(node("b", kKindDiv), 100, &box, m, p);
    EXPECT_EQ(m[kSideL], 50);
    EXPECT_EQ(m[kSideR], 0);
    probe_.textAlign = 0;
    EXPECT_EQ(compute(node("c", kKindDiv), 100, &box, m, p), 1);
    EXPECT_EQ(box.borderStyle[kSideT], 2u);
    EXPECT_EQ(box.borderWidth[kSideT], 3);
    EXPECT_EQ(box.borderWidth[kSideL], 0);
    EXPECT_EQ(box.borderWidth[kSideB], 2) << "a visible side without a width takes 2";
    EXPECT_EQ(compute(node("d", kKindDiv), 100, &box, m, p), 0);
    EXPECT_EQ(box.borderWidth[kSideL], 0);
    EXPECT_EQ(compute(node("e", kKindDiv), 100, &box, m, p), 1);
    EXPECT_EQ(box.background, 0x00FF00u);
    EXPECT_EQ(probe_.textAttr.background, 0x00FF00u) << "the current background";
    EXPECT_EQ(compute(node("f", kKindDiv), 100, &box, m, p), 0);
}

TEST_F(Boxes, RepeatModesAndStyleImageValues) {
    const struct {
        const char* repeat;
        uint32_t mode;
    } repeats[] = {{"stretch", 3}, {"REPEAT-X", 1}, {"repeat-y", 2}, {"no-repeat", 4}, {"sideways", 0}};
    for (const auto& r : repeats) {
        ASSERT_TRUE(page_with(std::string("<style>div { background-repeat: ") + r.repeat + " }</style>",
                              "<div title=\"k\">x</div>"));
        ElementBox box;
        int16_t m[4], p[4];
        compute(node("k", kKindDiv), 100, &box, m, p);
        EXPECT_EQ(box.repeat, r.mode) << r.repeat;
    }
    const struct {
        const char* value;
        int32_t property;
        int32_t form;
        const char* want;
    } images[] = {
        {"url('a/b.png')", kCssBackgroundImage, 1, "a/b.png"}, {"url(\"a/b.png\")", kCssBackgroundImage, 1, "a/b.png"},
        {"url(a/b.png)", kCssBackgroundImage, 1, "a/b.png"},   {"url( 'x\\'y.png' )", kCssBackgroundImage, 1, "x\\'y.png"},
        {"localsrc(star)", kCssBackgroundImage, 2, "star"},   {"LocalSrc('star')", kCssListStyleImage, 2, "star"},
        {"url(a.png)", kCssBackground, 1, "url(a.png)"},        {"", kCssBackgroundImage, 0, ""},
    };
    for (const auto& c : images) {
        char out[64];
        EXPECT_EQ(LayoutCssImageRef(c.value, c.property, out, sizeof out), c.form) << c.value;
        EXPECT_STREQ(out, c.want) << c.value;
    }
}

// Background pictures: url() with its argument in single quotes, double quotes or bare asks the
// page's picture source for the same URL (resolved against the page base) and gives the box a
// picture, so that a div with nothing else is drawn; localsrc() with an unknown name gives no
// picture and asks nothing, with a built-in icon's name gives that icon; without the layout's
// picture loading nothing is fetched.
std::vector<std::string> gAskedPictures;

uint32_t serve_picture(const char* url, int32_t* status, char* type, int32_t room) {
    gAskedPictures.push_back(url);
    snprintf(type, size_t(room), "image/png");
    *status = 2;
    const std::string whole = test_pictures::png(4, 3); // a picture that decodes
    NqMID* m = GlueMemNewFromBytes(whole.data(), int32_t(whole.size()));
    return m ? ptr_word(m) : 0;
}

TEST_F(Boxes, BackgroundImagesFromStyleValues) {
    const struct {
        const char* value;
        int32_t fetch;
        bool picture;
        const char* asked; // "" nothing
    } cases[] = {
        {"url('bg.png')", 1, true, "http://h/d/bg.png"},
        {"url(\"bg.png\")", 1, true, "http://h/d/bg.png"},
        {"url( bg.png )", 1, true, "http://h/d/bg.png"},
        {"url(/top/bg.png)", 1, true, "http://h/top/bg.png"},
        {"localsrc(nosuchicon)", 1, false, ""},
        {"localsrc(star1)", 1, true, ""},
        {"url(bg.png)", 0, false, ""},
    };
    for (const auto& c : cases) {
        ShowHostOpen(nullptr);
        ShowHostSetImageSource(serve_picture);
        ShowSetPageBase("http://h/d/page.html");
        gAskedPictures.clear();
        ASSERT_TRUE(page_with(std::string("<style>div { background-image: ") + c.value + " }</style>",
                              "<div title=\"k\">x</div>"));
        if (c.fetch) probe_.flagsB |= kFlagsBOptionB;
        ElementBox box;
        int16_t m[4], p[4];
        LayoutNode n = node("k", kKindDiv);
        int32_t drawn = LayoutComputeBox(&n, &probe_, &box, m, p, 0, 0, 1, 100, nullptr);
        EXPECT_EQ(box.image != 0, c.picture) << c.value;
        EXPECT_EQ(drawn, c.picture ? 1 : 0) << c.value;
        if (*c.asked) {
            EXPECT_EQ(gAskedPictures, std::vector<std::string>{c.asked}) << c.value;
            EXPECT_EQ(box.contentType, ContentTypeFromString("image/png")) << c.value;
        } else {
            EXPECT_TRUE(gAskedPictures.empty()) << c.value;
        }
        LayoutBoxRelease(&box);
        ShowHostClose();
    }
}

// With the images setting on, a style picture is fetched only when forced or when the page's
// window always loads its pictures; built-in icons show either way.
TEST_F(Boxes, StylePicturesFollowTheImagesSettingAndThePagesWindow) {
    const struct {
        const char* disabled;
        uint32_t pictureFlags;
        int32_t force;
        bool fetched;
    } cases[] = {
        {"0", 0, 0, true},
        {"1", 0, 0, false},
        {"1", kWindowAlwaysLoadPictures, 0, true},
        {"1", kWindowForceReload, 0, false},
        {"1", 0, 1, true},
    };
    NqConfigAdminStart(); // the settings the layout reads
    NqMID* window = GlueMemAlloc(int32_t(sizeof(LayoutWindow)), 0);
    ASSERT_NE(window, nullptr);
    for (const auto& c : cases) {
        BrowserConfigSet("browser:disable.images", c.disabled, 2, 0);
        memset(NqMidGetPtr(window), 0, sizeof(LayoutWindow));
        static_cast<LayoutWindow*>(NqMidGetPtr(window))->pictureFlags = c.pictureFlags;
        ShowHostOpen(nullptr);
        ShowHostSetImageSource(serve_picture);
        ShowSetPageBase("http://h/d/page.html");
        gAskedPictures.clear();
        ASSERT_TRUE(page_with("<style>div { background-image: url(bg.png) } p { background-image: "
                              "localsrc(star1) }</style>",
                              "<div title=\"k\">x</div><p title=\"i\">y</p>"));
        probe_.flagsB |= kFlagsBOptionB;
        probe_.window = ptr_word(window);
        ImageSource source;
        int32_t found = 0;
        LayoutNode n = node("k", kKindDiv);
        uint32_t picture = LayoutCssImage(&n, &probe_, kCssBackgroundImage, &source, c.force, &found);
        EXPECT_EQ(found, 1) << c.disabled << " " << c.pictureFlags << " " << c.force;
        EXPECT_EQ(picture != 0, c.fetched) << c.disabled << " " << c.pictureFlags << " " << c.force;
        EXPECT_EQ(gAskedPictures, c.fetched ? std::vector<std::string>{"http://h/d/bg.png"}
                                            : std::vector<std::string>{})
            << c.disabled << " " << c.pictureFlags << " " << c.force;
        if (picture) GlueMemRelease(word_ptr<NqMID>(picture));
        LayoutNode icon = node("i", kKindP);
        uint32_t star = LayoutCssImage(&icon, &probe_, kCssBackgroundImage, &source, 0, &found);
        EXPECT_NE(star, 0u) << "built-in icons ignore the setting";
        if (star) GlueMemRelease(word_ptr<NqMID>(star));
        probe_.window = 0;
        ShowHostClose();
    }
    BrowserConfigSet("browser:disable.images", "0", 2, 0);
    GlueMemRelease(window);
    NqConfigAdminStop();
}

TEST_F(Boxes, TableBordersFromTheTableAttributes) {
    const struct {
        const char* table;
        uint8_t flags;
        int16_t width;
        uint32_t top, left, bottom, right;
    } cases[] = {
        {"<table border=\"1\" title=\"k\">", 1, 1, kBorderColorNotGiven, kBorderColorNotGiven, kBorderColorNotGiven, kBorderColorNotGiven},
        {"<table border=\"1\" style=\"border-collapse: collapse\" title=\"k\">", 4, 0, 0, 0, 0, 0},
        {"<table border=\"2\" bordercolorlight=\"red\" bordercolordark=\"blue\" title=\"k\">", 1, 2, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF},
        {"<table border=\"1\" bordercolor=\"#00ff00\" bordercolorlight=\"red\" title=\"k\">", 3, 1, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00},
        {"<table border=\"-3\" title=\"k\">", 1, 0, kBorderColorNotGiven, kBorderColorNotGiven, kBorderColorNotGiven, kBorderColorNotGiven},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(page_with("", std::string(c.table) + "<tr><td title=\"c\">x</td></tr></table>"));
        TableDefaults t{};
        t.light = t.dark = kBorderColorNotGiven;
        LayoutNode table = node("k", kKindTable);
        LayoutTableBorders(&table, 100, &probe_, &t);
        EXPECT_EQ(t.flags, c.flags);
        ElementBox box;
        int16_t m[4], p[4];
        compute(table, 100, &box, m, p, &t);
        for (int32_t s = 0; s < 4; s++) EXPECT_EQ(box.borderWidth[s], c.width) << s;
        if (!(c.flags & 4)) {
            EXPECT_EQ(box.borderColor[kSideT], c.top);
            EXPECT_EQ(box.borderColor[kSideL], c.left);
            EXPECT_EQ(box.borderColor[kSideB], c.bottom);
            EXPECT_EQ(box.borderColor[kSideR], c.right);
        }
        // The cells of a bordered table get one pixel a side.
        compute(node("c", kKindTd), 100, &box, m, p, &t);
        for (int32_t s = 0; s < 4; s++) EXPECT_EQ(box.borderWidth[s], (c.flags & 4) || !c.width ? 0 : 1) << s;
    }
}

TEST_F(Boxes, AnRssItemIsAWhitePaddedBoxInSmallText) {
    ASSERT_TRUE(page_with("", "<p title=\"k\">x</p>"));
    probe_.textAttr.font = 2 | kAttrBold;
    ElementBox box;
    int16_t m[4], p[4];
    EXPECT_EQ(compute(node("k", kKindWmlItem), 100, &box, m, p), 1);
    EXPECT_EQ(box.background, 0xFFFFFFu);
    for (int32_t s = 0; s < 4; s++) EXPECT_EQ(p[s], 2);
    EXPECT_EQ(probe_.textAttr.font & kAttrSizeMask, 8u);
    EXPECT_FALSE(probe_.textAttr.font & kAttrBold);
}

TEST_F(Boxes, ALaidOutBlockWithABackgroundGetsABoxAroundItsLines) {
    ShowSetStyleSheetsChanged(1);
    ASSERT_EQ(lay_out("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>div { background-color: #ff0; "
                      "border: 3px solid blue; padding: 4px; margin: 5px }</style></head><body>"
                      "<div>one two three four five six seven eight nine ten</div><p>after</p></body></html>"),
              1);
    std::vector<Box> all = boxes();
    std::vector<Box> backgrounds = of_kind(kKindBackground);
    ASSERT_EQ(backgrounds.size(), 1u);
    const Box& bg = backgrounds[0];
    EXPECT_EQ(bg.x, 5);
    EXPECT_EQ(bg.w, 176 - 10);
    // The div's text lies inside its border and padding; the next paragraph below its box.
    int32_t textTop = 32767, textBottom = 0;
    for (const Box& b : all)
        if (b.kind == kKindText && b.text != "after") {
            EXPECT_GE(b.x, 5 + 3 + 4);
            textTop = std::min<int32_t>(textTop, b.y);
            textBottom = std::max<int32_t>(textBottom, b.y + b.h);
        }
    EXPECT_EQ(textTop, bg.y + 3 + 4);
    EXPECT_EQ(bg.y + bg.h, textBottom + kParagraphGap + 4 + 3) << "the block ends its last line with the gap";
    for (const Box& b : all)
        if (b.text == "after") {
            EXPECT_GE(b.y, bg.y + bg.h + 5);
        }
}

// A block whose height is taller than its lines keeps that height on the page: what follows
// starts below the whole box, never over its background (a shorter height changes nothing).
TEST_F(Boxes, ABlockTallerThanItsLinesKeepsTheNextBlockBelowIt) {
    struct Case {
        const char* height;
        bool tall;
    } cases[] = {{"60px", true}, {"2px", false}};
    for (const Case& c : cases) {
        ShowSetStyleSheetsChanged(1);
        ASSERT_EQ(lay_out(std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>div { "
                                      "background-color: #ff0; height: ") +
                          c.height + " }</style></head><body><div>box</div><p>after</p></body></html>"),
                  1);
        std::vector<Box> backgrounds = of_kind(kKindBackground);
        ASSERT_EQ(backgrounds.size(), 1u) << c.height;
        const Box& bg = backgrounds[0];
        if (c.tall) {
            EXPECT_EQ(bg.h, 60) << c.height;
        }
        int32_t boxText = -1, after = -1;
        for (const Box& b : boxes()) {
            if (b.text == "box") boxText = b.y + b.h;
            if (b.text == "after") after = b.y;
        }
        ASSERT_GE(after, 0) << c.height;
        EXPECT_GE(after, bg.y + bg.h) << c.height << ": the paragraph lies over the box";
        if (!c.tall) {
            EXPECT_LT(after, bg.y + 60) << c.height;
        }
        EXPECT_GT(boxText, 0) << c.height;
    }
}

TEST_F(Boxes, ElementKindsFollowNamesTypesAndDisplay) {
    ASSERT_TRUE(page_with("<style>.gone { display: none }</style>",
                          "<form><INPUT type=\"text\" title=\"input\"/><input type=\"hidden\" disabled=\"disabled\" title=\"hd\"/>"
                          "<input type=\"hidden\" title=\"h\"/><input type=\"SUBMIT\" class=\"gone\" title=\"s\"/>"
                          "<input type=\"reset\" style=\"display: none\" title=\"r\"/><input type=\"checkbox\" title=\"c\"/>"
                          "<textarea title=\"t\">x</textarea></form><p class=\"gone\" title=\"p\">x</p>"
                          "<a name=\"n\" title=\"a\">x</a><a href=\"#n\" title=\"l\">y</a><blorp title=\"u\">z</blorp>"));
    const struct {
        const char* key;
        uint8_t kind;
    } cases[] = {{"input", 30}, {"hd", kKindHidden}, {"h", 33}, {"s", 34}, {"r", 35}, {"c", 32},
                 {"t", 30},     {"p", kKindHidden},  {"a", 44}, {"l", 43}, {"u", kKindOther}};
    for (const auto& c : cases) {
        LayoutNode n = node(c.key, 0);
        ASSERT_GE(n.desc, 0) << c.key;
        LayoutClassifyNode(&n, word_ptr<WBXMLDoc>(probe_.doc), probe_.style, probe_.ancestors, 0);
        EXPECT_EQ(n.kind, c.kind) << c.key;
    }
}

TEST_F(Boxes, TextStylesTakeColoursWeightsAndLinkStates) {
    ASSERT_TRUE(page_with("<style>p { color: #123456 } .w { font-weight: bold; font-style: italic; "
                          "text-decoration: underline } a:link { color: #00aa00 } a:visited { color: #aa0000 }</style>",
                          "<p title=\"p\">x</p><span class=\"w\" title=\"w\">y</span>"
                          "<a href=\"other.html\" title=\"l\">z</a><a href=\"page.html#top\" title=\"v\">v</a>"
                          "<a href=\"next.html\" style=\"color: #0000aa\" title=\"c\">c</a><h6 title=\"h\">h</h6>"));
    layout_standin_set_base("http://h/d/page.html");
    const struct {
        const char* key;
        uint8_t kind;
        uint32_t colour;
        uint32_t fontBits;
    } cases[] = {
        {"p", kKindP, 0x123456, 0},
        {"w", kKindSpan, 0x000000, kAttrBold | kAttrItalic | kAttrUnderline},
        {"l", kKindAnchor, 0x00AA00, kAttrUnderline},
        {"v", kKindAnchor, 0xAA0000, kAttrUnderline}, // the page itself counts as visited
        {"c", kKindAnchor, 0x00AA00, kAttrUnderline}, // the link state's colour over color
        {"h", 16, 0x000000, kAttrBold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        probe_.textAttr = TextAttr{2, 0, 0x000000, 0xFFFFFFFF, 0x0000FF};
        LayoutNode n = node(c.key, c.kind);
        LayoutElementTextAttr(&probe_, &n);
        EXPECT_EQ(probe_.textAttr.color, c.colour);
        EXPECT_EQ(probe_.textAttr.font & (kAttrBold | kAttrItalic | kAttrUnderline), c.fontBits);
    }
    // Without a sheet's link colours: blue, red once visited.
    ASSERT_TRUE(page_with("", "<a href=\"other.html\" title=\"l\">z</a><a href=\"page.html\" title=\"v\">v</a>"));
    for (const auto& [key, colour] : {std::pair{"l", 0x0000FFu}, std::pair{"v", 0xFF0000u}}) {
        probe_.textAttr = TextAttr{2, 0, 0x000000, 0xFFFFFFFF, 0x0000FF};
        LayoutNode n = node(key, kKindAnchor);
        LayoutElementTextAttr(&probe_, &n);
        EXPECT_EQ(probe_.textAttr.color, colour) << key;
    }
}

namespace {

std::vector<std::string> gPaintLog;
void log_item(DrawList*, int32_t index, int32_t, int32_t) {
    gPaintLog.push_back("p" + std::to_string(index));
}
void log_frame(DrawList*, uint32_t) {}
void log_picture(DrawList*, int32_t index, const ElementBox* box, int32_t) {
    gPaintLog.push_back("b" + std::to_string(index) + ":" + std::to_string(box->repeat) + ":" +
                        (box->image ? "i" : "-") + (box->context ? "d" : "-") + ":" +
                        std::to_string(box->flags));
}
const DrawListPainter kPictures{log_item, log_frame, log_picture};

class Backgrounds : public Boxes {
  protected:
    void SetUp() override {
        Boxes::SetUp();
        ShowHostOpen(nullptr);
        ShowHostSetImageSource(serve_picture);
        ShowSetPageBase("http://h/d/page.html");
        gAskedPictures.clear();
        gPaintLog.clear();
        DrawListSetPainter(&kPictures);
        instances_ = ICImageContextCount();
    }
    void TearDown() override {
        DrawListSetPainter(nullptr);
        release();
        EXPECT_EQ(ICImageContextCount(), instances_) << "decoded pictures left";
        ShowHostClose();
        Boxes::TearDown();
    }
    int32_t lay_out_page(const std::string& style, const std::string& body, uint16_t mode = 1,
                         const std::string& bodyAttrs = "") {
        ShowSetStyleSheetsChanged(1);
        return lay_out("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>" + style +
                           "</style></head><body" + bodyAttrs + ">" + body + "</body></html>",
                       mode);
    }
    std::vector<int32_t> indexes_of(uint32_t kind) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list_->count; i++)
            if (DrawListLockItem(list_, i)->type == kind) out.push_back(i);
        return out;
    }
    std::string painted() {
        std::string s;
        for (const auto& p : gPaintLog)
            if (p[0] == 'b') s += (s.empty() ? "" : " ") + p;
        gPaintLog.clear();
        return s;
    }
    int32_t instances_ = 0;
};

} // namespace

// A background picture stays with its drawable, decoded, and the paint hands it to the painter
// after the drawable's own item; a box with only a colour hands nothing. The "background"
// attribute names a picture when no background-image is given. Freeing the list gives the
// decoded pictures back.
TEST_F(Backgrounds, PicturesReachThePainterAndLeaveWithTheList) {
    ASSERT_EQ(lay_out_page(".a { background-image: url('bg.png'); background-repeat: repeat-x } "
                           ".b { background-color: #ff0 }",
                           "<div class=\"a\">x</div><div class=\"b\">y</div><div background=\"attr.png\">z</div>"),
              1);
    std::vector<int32_t> backs = indexes_of(kKindBackground);
    ASSERT_EQ(backs.size(), 3u);
    EXPECT_EQ(gAskedPictures, (std::vector<std::string>{"http://h/d/bg.png", "http://h/d/attr.png"}));
    EXPECT_EQ(ICImageContextCount(), instances_ + 2);
    DrawListPaint(list_, -1, -1, nullptr, 0);
    std::string want = "b" + std::to_string(backs[0]) + ":1:id:0 b" + std::to_string(backs[2]) + ":0:id:0";
    EXPECT_EQ(painted(), want);
    // The picture follows its item, also when the item is painted alone.
    DrawListPaint(list_, backs[0], backs[0], nullptr, 0);
    EXPECT_EQ(gPaintLog, (std::vector<std::string>{"p" + std::to_string(backs[0]),
                                                   "b" + std::to_string(backs[0]) + ":1:id:0"}));
    gPaintLog.clear();
    DrawListPaint(list_, backs[1], -1, nullptr, 0);
    EXPECT_EQ(painted(), "");
    release();
    EXPECT_EQ(ICImageContextCount(), instances_);
}

// A fixed body background starts at the body's content top, marks the list and is painted
// wherever the page is scrolled; a picture that does not decode is not kept.
TEST_F(Backgrounds, AFixedBodyBackgroundStaysInTheView) {
    std::string paragraphs;
    for (int i = 0; i < 40; i++) paragraphs += "<p>line " + std::to_string(i) + "</p>";
    ASSERT_EQ(lay_out_page("body { background: url(bg.png) fixed; margin-top: 6px; padding-top: 3px } "
                           "div { background-image: url(top.png) }",
                           "<div>top</div>" + paragraphs),
              1);
    std::vector<int32_t> backs = indexes_of(kKindBackground);
    ASSERT_EQ(backs.size(), 2u);
    Drawable* body = DrawListLockItem(list_, backs[0]);
    ElementBox* box = DrawableBox(body);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->flags, kBoxFixed | kBoxOnBody);
    EXPECT_EQ(body->y, 9);
    EXPECT_EQ(box->words[0] >> 16, 9u);
    EXPECT_TRUE(list_->flags & kDrawListFixedBackground);
    ASSERT_GT(list_->pageHeight, 600);
    list_->scrollY = 500; // the div has scrolled away, the fixed background has not
    DrawListPaint(list_, -1, -1, nullptr, 0);
    EXPECT_EQ(painted(), "b" + std::to_string(backs[0]) + ":0:id:3");
    release();
    // A fixed background on a div is not fixed.
    ASSERT_EQ(lay_out_page("div { background: url(bg.png) fixed }", "<div>x</div>"), 1);
    backs = indexes_of(kKindBackground);
    ASSERT_EQ(backs.size(), 1u);
    EXPECT_EQ(DrawableBox(DrawListLockItem(list_, backs[0]))->flags, 0);
    EXPECT_FALSE(list_->flags & kDrawListFixedBackground);
}

// A body's background reaches at least the bottom of the view, except in a measuring layout
// (mode 1); a shorter element keeps its own height.
TEST_F(Backgrounds, ABodyBackgroundFillsTheView) {
    const struct {
        uint16_t mode;
        bool fills;
    } cases[] = {{0, true}, {2, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(lay_out_page("body { background-color: #eee } div { background-color: #ff0 }",
                               "<div>short</div>", c.mode),
                  1);
        std::vector<Box> backs = of_kind(kKindBackground);
        ASSERT_EQ(backs.size(), 2u);
        EXPECT_EQ(backs[0].y + backs[0].h >= list_->height, c.fills) << backs[0].y << "+" << backs[0].h;
        EXPECT_LT(backs[1].h, 40);
    }
}

// Cells without a background of their own take their row's colour, picture and repeat mode.
TEST_F(Backgrounds, CellsTakeTheirRowsBackground) {
    ASSERT_TRUE(page_with("", "<table><tr title=\"r\" bgcolor=\"#00ff00\" style=\"background-image: url(row.png); "
                              "background-repeat: repeat-y\"><td title=\"plain\">x</td><td title=\"own\" "
                              "style=\"background-color: #0000ff; background-image: url(cell.png); "
                              "background-repeat: no-repeat\">y</td></tr></table>"));
    probe_.flagsB |= kFlagsBOptionB;
    const struct {
        const char* cell;
        bool inRow;
        bool coloured;
        uint32_t colour;
        const char* picture; // "" none
        uint32_t repeat;
    } cases[] = {
        {"plain", true, true, 0x00FF00, "http://h/d/row.png", 2},
        {"own", true, true, 0x0000FF, "http://h/d/cell.png", 4},
        {"plain", false, false, 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + (c.inRow ? " in its row" : " alone"));
        gAskedPictures.clear();
        TableDefaults t{};
        t.color = t.light = t.dark = kBorderColorNotGiven;
        t.row = c.inRow ? node("r", kKindTr).desc : 0;
        ElementBox box;
        int16_t m[4], p[4];
        LayoutNode n = node(c.cell, kKindTd);
        LayoutComputeBox(&n, &probe_, &box, m, p, 0, 0, 1, 100, &t);
        EXPECT_EQ((box.colourFlags & 1) != 0, c.coloured);
        EXPECT_EQ(box.background, c.colour);
        EXPECT_EQ(box.image != 0, *c.picture != 0);
        EXPECT_EQ(gAskedPictures, *c.picture ? std::vector<std::string>{c.picture} : std::vector<std::string>{});
        EXPECT_EQ(box.repeat, c.repeat);
        LayoutBoxRelease(&box);
    }
}

// A declared element is ignored in the walk (kept when the caller skips the declare test); an
// object naming a "pict:" picture that is no built-in icon is an unknown element, so its
// content shows instead.
TEST_F(Boxes, DeclaredElementsAndUnknownPictures) {
    ASSERT_TRUE(page_with(
        "", "<p declare=\"declare\" title=\"d\">x</p><object data=\"pict:nosuchicon\" title=\"u\">"
            "alt</object><object data=\"pict:///klvn/star1\" title=\"s\"/><object data=\"a.png\" "
            "title=\"o\"/>"));
    const struct {
        const char* key;
        int32_t skipDeclare;
        uint8_t kind;
    } cases[] = {{"d", 0, kKindHidden}, {"d", 1, kKindP},       {"u", 0, kKindOther},
                 {"s", 0, kKindObject}, {"o", 0, kKindObject}};
    for (const auto& c : cases) {
        LayoutNode n = node(c.key, 0);
        LayoutClassifyNode(&n, word_ptr<WBXMLDoc>(probe_.doc), probe_.style, probe_.ancestors, c.skipDeclare);
        EXPECT_EQ(n.kind, c.kind) << c.key << " " << c.skipDeclare;
    }
}

TEST_F(Boxes, SelectPresentations) {
    ASSERT_TRUE(page_with("", "<form><select title=\"plain\"/><select type=\"POPUP\" title=\"popup\"/>"
                              "<select type=\"spin\" title=\"spin\"/><select type=\"radio\" title=\"radio\"/>"
                              "<select type=\"list\" title=\"list\"/><select type=\"other\" title=\"other\"/>"
                              "<select method=\"alpha\" title=\"alpha\"/><select type=\"list\" method=\"alpha\" title=\"tm\"/>"
                              "<select multiple=\"multiple\" type=\"radio\" title=\"multi\"/>"
                              "<select multiple=\"no\" title=\"notmulti\"/></form>"));
    NqMID* flagged = GlueMemAlloc(1000, 0);
    ASSERT_NE(flagged, nullptr);
    memset(NqMidGetPtr(flagged), 0, 1000);
    static_cast<uint8_t*>(NqMidGetPtr(flagged))[936] = 0x40;
    const struct {
        const char* key;
        uint16_t hint;
        uint8_t byte;
        bool handle;
        int32_t code;
    } cases[] = {
        {"plain", 0, 0, false, 7}, {"plain", 1, 0, false, 14}, {"plain", 1, 1, false, 11},
        {"plain", 0, 0, true, 11}, {"popup", 0, 0, false, 11}, {"spin", 0, 0, false, 11},
        {"radio", 0, 0, false, 12}, {"list", 0, 1, false, 8},  {"other", 1, 0, false, 14},
        {"alpha", 0, 0, false, 18}, {"tm", 0, 0, false, 8},    {"multi", 0, 0, false, 9},
        {"notmulti", 0, 0, false, 7},
    };
    for (const auto& c : cases) {
        LayoutNode n = node(c.key, kKindSelect);
        EXPECT_EQ(LayoutSelectPresentation(&n, &probe_, c.hint, c.byte, c.handle ? ptr_word(flagged) : 0), c.code)
            << c.key << " " << c.hint << " " << int(c.byte) << " " << c.handle;
    }
    GlueMemRelease(flagged);
}

// The body's text colour and its link and vlink colours (over the built-in blue and red); the
// sheet's :link colour still wins. A font element takes its color.
TEST_F(Boxes, BodyColoursAndFontColours) {
    layout_standin_set_base("http://h/d/page.html");
    const struct {
        const char* bodyAttrs;
        const char* head;
        uint32_t text, link, visited;
    } cases[] = {
        {" text=\"#112233\" link=\"#00ff00\" vlink=\"#ff00ff\" alink=\"#0000aa\"", "", 0x112233, 0x00FF00, 0xFF00FF},
        {" link=\"#00ff00\"", "", 0x000000, 0x00FF00, 0xFF0000},
        {"", "", 0x000000, 0x0000FF, 0xFF0000},
        {" link=\"#00ff00\"", "<style>a:link { color: #abcdef }</style>", 0x000000, 0xABCDEF, 0xFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bodyAttrs);
        ASSERT_TRUE(page_with(c.head, "<a href=\"other.html\" title=\"l\">z</a><a href=\"page.html\" title=\"v\">v</a>"
                                      "<font color=\"#00aa00\" title=\"f\">f</font>",
                              std::string(c.bodyAttrs) + " title=\"b\""));
        probe_.textAttr = TextAttr{2, 0, 0x000000, 0xFFFFFFFF, 0x0000FF};
        LayoutNode body = node("b", kKindBody);
        LayoutElementTextAttr(&probe_, &body);
        EXPECT_EQ(probe_.textAttr.color, c.text);
        const TextAttr inBody = probe_.textAttr;
        for (const auto& [key, colour] : {std::pair{"l", c.link}, std::pair{"v", c.visited}, std::pair{"f", 0x00AA00u}}) {
            probe_.textAttr = inBody;
            LayoutNode n = node(key, key[0] == 'f' ? kKindFont : kKindAnchor);
            LayoutElementTextAttr(&probe_, &n);
            EXPECT_EQ(probe_.textAttr.color, colour) << key;
        }
        if (std::string(c.bodyAttrs).find("alink") != std::string::npos) {
            EXPECT_EQ(probe_.linkColours[2], 0x0000AAu | kLinkColourGiven);
        }
    }
}

// A font element's size counts in steps of its family's base size (1 to 7 about 3, +n and -n
// from the size it is in); its face and a style's font-family pick a family of the font table;
// what names no size or family leaves the style as it is; a heading inside sets its own size.
TEST_F(Boxes, FontElementsTakeTheirFaceAndSize) {
    ASSERT_TRUE(page_with("", "<font size=\"7\" title=\"7\">a</font><font size=\"1\" title=\"1\">a</font>"
                              "<font size=\"+2\" title=\"+2\">a</font><font size=\"-1\" title=\"-1\">a</font>"
                              "<font size=\"x\" title=\"x\">a</font><font face=\"monospace\" title=\"m\">a</font>"
                              "<font face=\"nosuch\" title=\"n\">a</font>"
                              "<span style=\"font-family: nosuch, monospace\" title=\"s\">a</span>"
                              "<h1 title=\"h\">a</h1>"));
    int32_t count = 0;
    const FontFamily* fonts = TVDrawGetDefaultFont(&count);
    ASSERT_GE(count, 2);
    const int16_t base = fonts[0].baseSize;
    TextAttr plain{};
    DrawAttrInit(kKindText, 7, &plain);
    ASSERT_EQ(TVDrawTextSize(&plain), base);
    TextAttr big = plain;
    big.font = (big.font & ~kAttrSizeMask) | 3;
    const int16_t bigSize = TVDrawTextSize(&big);
    const struct {
        const char* key;
        uint8_t kind;
        const TextAttr* in;
        int32_t size;
        bool mono;
    } cases[] = {
        {"7", kKindFont, &plain, base + 4, false},  {"1", kKindFont, &plain, base - 2, false},
        {"+2", kKindFont, &plain, base + 2, false}, {"-1", kKindFont, &big, bigSize - 1, false},
        {"x", kKindFont, &big, bigSize, false},     {"m", kKindFont, &plain, fonts[1].baseSize, true},
        {"n", kKindFont, &plain, base, false},      {"s", kKindSpan, &plain, fonts[1].baseSize, true},
    };
    for (const auto& c : cases) {
        probe_.textAttr = *c.in;
        LayoutNode n = node(c.key, c.kind);
        LayoutElementTextAttr(&probe_, &n);
        EXPECT_EQ(TVDrawTextSize(&probe_.textAttr), c.size) << c.key;
        EXPECT_EQ((probe_.textAttr.font & kAttrMono) != 0, c.mono) << c.key;
    }
    // A heading inside a font of size 1 has the heading's own size.
    probe_.textAttr = plain;
    LayoutNode f = node("1", kKindFont);
    LayoutElementTextAttr(&probe_, &f);
    LayoutNode h = node("h", kKindH1);
    LayoutElementTextAttr(&probe_, &h);
    TextAttr h1 = plain;
    h1.font = (h1.font & ~kAttrSizeMask) | 4 | kAttrBold;
    EXPECT_EQ(TVDrawTextSize(&probe_.textAttr), TVDrawTextSize(&h1));
}

// font-size: keywords about the family's base size, smaller and larger, pixels, points, em and
// percentages of the size the element is in; it replaces a heading's or big's own size, and a
// size far from the base is kept whole (no cap at a few pixels).
TEST_F(Boxes, FontSizeSetsTheTextSize) {
    ASSERT_TRUE(page_with("<style>.k { font-size: x-large } .t { font: italic 9px serif }</style>",
                          "<span style=\"font-size: 20px\" title=\"px\">a</span>"
                          "<span style=\"font-size: 40px\" title=\"big\">a</span>"
                          "<span style=\"font-size: 1.5em\" title=\"em\">a</span>"
                          "<span style=\"font-size: 50%\" title=\"pc\">a</span>"
                          "<span style=\"font-size: 16pt\" title=\"pt\">a</span>"
                          "<span style=\"font-size: xx-small\" title=\"xs\">a</span>"
                          "<span style=\"font-size: larger\" title=\"lg\">a</span>"
                          "<span style=\"font-size: smaller\" title=\"sm\">a</span>"
                          "<span style=\"font-size: wide\" title=\"x\">a</span>"
                          "<span class=\"k\" title=\"k\">a</span>"
                          "<span class=\"t\" title=\"t\">a</span>"
                          "<h1 style=\"font-size: 11px\" title=\"h\">a</h1>"
                          "<big style=\"font-size: 13px\" title=\"b\">a</big>"));
    int32_t count = 0;
    const FontFamily* fonts = TVDrawGetDefaultFont(&count);
    ASSERT_GE(count, 1);
    const int16_t base = fonts[0].baseSize;
    TextAttr plain{};
    DrawAttrInit(kKindText, 7, &plain);
    ASSERT_EQ(TVDrawTextSize(&plain), base);
    TextAttr big = plain;
    big.font = (big.font & ~kAttrSizeMask) | 3;
    const int16_t bigSize = TVDrawTextSize(&big);
    ASSERT_NE(bigSize, base);
    const struct {
        const char* key;
        uint8_t kind;
        const TextAttr* in;
        int32_t size;
    } cases[] = {
        {"px", kKindSpan, &plain, 20},
        {"big", kKindSpan, &plain, 40},
        // (the engine's rounded hundredths)
        {"em", kKindSpan, &big, bigSize + DrawAttRound100(50 * uint32_t(bigSize))},
        {"pc", kKindSpan, &big, DrawAttRound100(50 * uint32_t(bigSize))},
        {"pt", kKindSpan, &plain, 16},
        {"xs", kKindSpan, &plain, base - 3},
        {"lg", kKindSpan, &big, bigSize + 1},
        {"sm", kKindSpan, &big, bigSize - 1},
        {"x", kKindSpan, &big, bigSize},
        {"k", kKindSpan, &plain, base + 2},
        {"t", kKindSpan, &plain, 9},
        {"h", kKindH1, &plain, 11},
        {"b", 54, &plain, 13},
    };
    for (const auto& c : cases) {
        probe_.textAttr = *c.in;
        LayoutNode n = node(c.key, c.kind);
        LayoutElementTextAttr(&probe_, &n);
        EXPECT_EQ(TVDrawTextSize(&probe_.textAttr), c.size) << c.key;
    }
    // Given the parent's style, an element without font-size is in the parent's size.
    TextAttr parent = plain;
    probe_.textAttr = plain;
    LayoutNode p = node("px", kKindSpan);
    LayoutElementTextAttr(&probe_, &p);
    parent = probe_.textAttr;
    LayoutNode e = node("em", kKindSpan);
    LayoutElementTextAttr(&probe_, &e, &parent);
    EXPECT_EQ(TVDrawTextSize(&probe_.textAttr), 30);
}

// Blinking text: a blink element, or "text-decoration: blink" among other decorations; "none"
// stops what the parent made blink, another decoration keeps it.
TEST_F(Boxes, BlinkElementsAndTheBlinkDecorationMakeTextBlink) {
    ASSERT_TRUE(page_with("", "<blink title=\"b\">a</blink>"
                              "<span style=\"text-decoration: underline blink\" title=\"d\">a</span>"
                              "<span style=\"text-decoration: none\" title=\"n\">a</span>"
                              "<span style=\"text-decoration: overline\" title=\"o\">a</span>"
                              "<span title=\"p\">a</span>"));
    TextAttr plain{};
    DrawAttrInit(kKindText, 7, &plain);
    TextAttr blinking = plain;
    blinking.flags |= kStyleBlink;
    const struct {
        const char* key;
        uint8_t kind;
        const TextAttr* in;
        bool blinks;
    } cases[] = {
        {"b", kKindBlink, &plain, true},     {"d", kKindSpan, &plain, true},
        {"n", kKindSpan, &blinking, false},  {"o", kKindSpan, &blinking, true},
        {"p", kKindSpan, &plain, false},     {"p", kKindSpan, &blinking, true},
    };
    for (const auto& c : cases) {
        probe_.textAttr = *c.in;
        LayoutNode n = node(c.key, c.kind);
        LayoutElementTextAttr(&probe_, &n);
        EXPECT_EQ((probe_.textAttr.flags & kStyleBlink) != 0, c.blinks) << c.key;
    }
    // The text runs and pictures of a blinking element carry it.
    ShowSetStyleSheetsChanged(1);
    ASSERT_EQ(lay_out("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>still <blink>moving"
                      "<img src=\"b.png\" alt=\"b\" width=\"8\" height=\"8\"/></blink>"
                      "<img src=\"s.png\" alt=\"s\" width=\"8\" height=\"8\"/></p></body></html>"),
              1);
    int32_t runs = 0, blinks = 0, pictures = 0, blinkingPictures = 0;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d && d->type == kKindText) {
            runs++;
            if (d->attr.flags & kStyleBlink) blinks++;
        }
        if (d && d->type == kKindImg) {
            pictures++;
            if (d->attr.flags & kStyleBlink) blinkingPictures++;
        }
        DrawListUnlockItem(list_, i);
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(blinks, 1);
    EXPECT_EQ(pictures, 2);
    EXPECT_EQ(blinkingPictures, 1);
    EXPECT_EQ(DrawListHasBlinking(list_), 1);
}

// A heading is bold only: the inherited underline and italic go. Given its parent's style,
// what the heading leaves unset comes back from the parent: italic and the size (the parent's
// underline does not), unless the heading sets font-style or font-size itself.
TEST_F(Boxes, HeadingsAndTheParentsStyle) {
    ASSERT_TRUE(page_with("", "<h6 title=\"h\">x</h6><h6 style=\"font-style: normal; font-size: 20px\" title=\"n\">y</h6>"));
    const TextAttr parent{5 | kAttrItalic | kAttrUnderline, 0, 0, 0xFFFFFFFF, 0x0000FF};
    const uint32_t kBits = kAttrBold | kAttrItalic | kAttrUnderline;
    const struct {
        const char* key;
        bool withParent;
        uint32_t bits;
        uint32_t size; // kAttrSizeMask bits; 99 not checked
    } cases[] = {
        {"h", false, kAttrBold, 2},
        {"h", true, kAttrBold | kAttrItalic, 5},
        {"n", true, kAttrBold, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.withParent ? " with its parent" : ""));
        probe_.textAttr = parent;
        LayoutNode n = node(c.key, 16);
        LayoutElementTextAttr(&probe_, &n, c.withParent ? &parent : nullptr);
        EXPECT_EQ(probe_.textAttr.font & kBits, c.bits);
        if (c.size != 99) {
            EXPECT_EQ(probe_.textAttr.font & kAttrSizeMask, c.size);
        }
    }
}

// A list-style-image (on the list or the item, url() or localsrc()) gives the item markers
// that picture in place of their text, at the picture's width; "none" keeps the text marker;
// the pictures leave with the list.
TEST_F(Backgrounds, ListMarkersShowTheListStyleImage) {
    const struct {
        const char* style;
        int32_t pictures;
        int16_t width; // of the first marker, -1 a text marker
        const char* asked;
    } cases[] = {
        {"ul { list-style-image: url(dot.png) }", 2, 4, "http://h/d/dot.png"},
        {"li.b { list-style: square url('dot.png') }", 1, 4, ""}, // the page's picture set has it
        {"ul { list-style-image: localsrc(star1) }", 2, 12, ""},
        // Not a built-in icon: the name is fetched as a URL (for background-image it is none).
        {"ul { list-style-image: localsrc(nosuchicon) }", 2, 4, "http://h/d/nosuchicon"},
        {"ul { list-style-image: none }", 0, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        gAskedPictures.clear();
        ASSERT_EQ(lay_out_page(c.style, "<ul><li class=\"b\">one</li><li>two</li></ul>"), 1);
        int32_t pictures = 0, decoded = 0;
        int16_t first = -2;
        for (int32_t i = 0; i < list_->count; i++) {
            Drawable* d = DrawListLockItem(list_, i);
            if (d->type != kKindItem) continue;
            MarkerPart* part = GetMarkerData(d);
            ASSERT_NE(part, nullptr);
            if (part->picture) pictures++;
            if (part->context) decoded++; // for the painter; given back with the list
            if (first == -2) first = part->picture ? d->width : -1;
        }
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(decoded, c.pictures);
        EXPECT_EQ(ICImageContextCount(), instances_ + decoded);
        EXPECT_EQ(first, c.width);
        if (*c.asked) {
            ASSERT_FALSE(gAskedPictures.empty());
            EXPECT_EQ(gAskedPictures[0], c.asked);
        }
    }
}
// An inline element's background reaches the end of its last line: over two lines its box is
// two lines high, on one line it covers that line.
TEST_F(Boxes, AnInlineBackgroundEndsWithItsLastLine) {
    const struct {
        const char* words;
        int32_t lines;
    } cases[] = {{"bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq", 2}, {"bb", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        ShowSetStyleSheetsChanged(1);
        ASSERT_EQ(lay_out(std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>span { background-color: #f00 }"
                                      "</style></head><body><p>aa <span>") + c.words + "</span> zz</p></body></html>"),
                  1);
        std::vector<Box> all = boxes();
        int32_t span = -1, before = -1, inside = -1, after = -1;
        for (int32_t i = 0; i < int32_t(all.size()); i++) {
            if (all[i].kind == kKindSpan) span = i;
            if (all[i].text == "aa ") before = i;
            if (all[i].text == c.words) inside = i;
            if (all[i].text == " zz") after = i;
        }
        ASSERT_TRUE(span >= 0 && before >= 0 && inside >= 0 && after >= 0);
        Drawable* d = DrawListLockItem(list_, span);
        EXPECT_EQ(d->y, all[inside].y);
        EXPECT_EQ(d->y + d->height, all[inside].y + all[inside].h);
        EXPECT_EQ(d->height, c.lines * all[before].h);
        EXPECT_EQ(all[after].y, all[inside].y + all[inside].h - all[after].h) << "the text after it on its last line";
    }
}

// A span that opens where a line ends, its first word going on to the next line, starts at that
// line's left edge (nothing of it on the line it opened at); one that a break inside it ends
// ends where its text on that row does, not at the right edge.
TEST_F(Boxes, AnInlineBoxStartsWithItsFirstWordAndEndsAtABreak) {
    const struct {
        const char* before;
        const char* words;
        const char* after;
        int32_t rects;
    } cases[] = {{"aaaa bbbb cccc dddd eeee ", "wrapped", " zz", 1},
                 {"xx ", "aa<br/>", "zz", 1},
                 {"xx ", "bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq<br/>", "zz", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        ShowSetStyleSheetsChanged(1);
        ASSERT_EQ(lay_out(std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>span { background-color: #f00 }"
                                      "</style></head><body><p>") + c.before + "<span>" + c.words + "</span>" + c.after +
                          "</p></body></html>"),
                  1);
        std::vector<Box> all = boxes();
        int32_t span = -1, inside = -1;
        for (int32_t i = 0; i < int32_t(all.size()); i++) {
            if (all[i].kind == kKindSpan) span = i;
            if (span >= 0 && inside < 0 && i > span && all[i].kind == kKindText) inside = i;
        }
        ASSERT_TRUE(span >= 0 && inside >= 0);
        Drawable* text = DrawListLockItem(list_, inside);
        const int32_t lines = TextRunLineCount(text);
        ASSERT_GT(lines, 0);
        int32_t fx = 0, fy = 0, lx = 0, ly = 0;
        char first[256], last[256];
        int32_t k = 0; // the first line that holds text
        do {
            ASSERT_GE(TextRunLineAt(text, k, &fx, &fy, first, sizeof first), 0);
        } while (!first[0] && ++k < lines);
        ASSERT_GE(TextRunLineAt(text, lines - 1, &lx, &ly, last, sizeof last), 0);
        DrawListUnlockItem(list_, inside);
        Drawable* d = DrawListLockItem(list_, span);
        SpanRect rects[3];
        const int32_t n = SpanRowRects(d, rects);
        DrawListUnlockItem(list_, span);
        ASSERT_EQ(n, c.rects);
        EXPECT_EQ(rects[0].x, fx) << "it starts where its first word does";
        EXPECT_EQ(rects[0].y, fy);
        const SpanRect& end = rects[n - 1];
        EXPECT_EQ(end.x + end.w, lx + text_w(last)) << "it ends where its text on its last row does";
        EXPECT_EQ(end.y, ly);
    }
}

// An inline box keeps its rows: it starts where its text starts on the first row, that row ends
// where the next line begins, and it ends where the text after it starts on its last row. On
// one row its box is just its text; the rows it covers are what the painter fills. On centred
// and right-aligned lines every line of the text in it moves (the run's first line with the text
// before it), and the box's start and end move with the text.
TEST_F(Boxes, AnInlineBoxKeepsWhereItStartsAndEndsOnItsRows) {
    const char* kLong = "bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq";
    const struct {
        const char* words;
        bool continued;
        const char* align;
    } cases[] = {{kLong, true, "left"},   {"bb", false, "left"}, {"bb", false, "center"},
                 {kLong, true, "right"},  {kLong, true, "center"}};
    const int16_t space = text_w(" ");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.words) + " " + c.align);
        ShowSetStyleSheetsChanged(1);
        ASSERT_EQ(lay_out(std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>span { background-color: #f00 }"
                                      " p { text-align: ") + c.align + " }</style></head><body><p>aa <span>" + c.words +
                          "</span> zz</p></body></html>"),
                  1);
        std::vector<Box> all = boxes();
        int32_t span = -1, before = -1, inside = -1, after = -1;
        for (int32_t i = 0; i < int32_t(all.size()); i++) {
            if (all[i].kind == kKindSpan) span = i;
            if (all[i].text == "aa ") before = i;
            if (all[i].text == c.words) inside = i;
            if (all[i].text == " zz") after = i;
        }
        ASSERT_TRUE(span >= 0 && before >= 0 && inside >= 0 && after >= 0);
        Drawable* text = DrawListLockItem(list_, inside);
        const int32_t lines = TextRunLineCount(text);
        int32_t fx = 0, fy = 0, lx = 0, ly = 0;
        char buf[256];
        ASSERT_GE(TextRunLineAt(text, 0, &fx, &fy, buf, sizeof buf), 0);
        const int16_t firstW = text_w(buf);
        ASSERT_GE(TextRunLineAt(text, lines - 1, &lx, &ly, buf, sizeof buf), 0);
        DrawListUnlockItem(list_, inside);
        Drawable* d = DrawListLockItem(list_, span);
        const ElementBox::SpanRows rows = DrawableBox(d)->span;
        SpanRect rects[3];
        const int32_t n = SpanRowRects(d, rects);
        const int16_t x = d->x, y = d->y, w = d->width, h = d->height;
        DrawListUnlockItem(list_, span);
        EXPECT_EQ(rows.continued != 0, c.continued);
        EXPECT_EQ(x, fx) << "it starts where its text starts";
        EXPECT_EQ(y, fy);
        EXPECT_EQ(rows.endX, all[after].x) << "it ends where the text after it starts";
        EXPECT_EQ(rows.endY, all[after].y + all[after].h);
        EXPECT_EQ(y + h, rows.endY);
        // Where the first row's text stands between the line's edges.
        // (Measured as one string, a row may differ from the widths layout summed by a pixel or
        // two: a space's width is the tolerance.)
        const int32_t rowEnd = c.continued ? fx + firstW : all[after].x + text_w(" zz");
        const int32_t leftGap = all[before].x - rows.lineLeft, rightGap = rows.lineRight - rowEnd;
        if (!strcmp(c.align, "left")) {
            EXPECT_EQ(leftGap, 0);
        } else if (!strcmp(c.align, "right")) {
            EXPECT_LE(std::abs(rightGap), space) << "the first row ends at the right edge";
        } else {
            EXPECT_LE(std::abs(leftGap - rightGap), space + 1) << "the first row is centred";
        }
        if (c.continued) {
            ASSERT_EQ(n, 2) << "the rest of the first row and the last row up to its end";
            EXPECT_EQ(rows.firstBottom, ly) << "its first row ends where its next line begins";
            EXPECT_EQ(rows.lastTop, ly);
            EXPECT_EQ(rects[0].x, x);
            EXPECT_EQ(rects[0].x + rects[0].w, rows.lineRight);
            EXPECT_EQ(rects[0].h, ly - fy);
            EXPECT_EQ(rects[1].x, rows.lineLeft);
            EXPECT_EQ(rects[1].x + rects[1].w, all[after].x);
            EXPECT_EQ(rects[1].y, ly);
            // The last row's text ends where the span does.
            EXPECT_EQ(lx + text_w(buf), rows.endX);
        } else {
            ASSERT_EQ(n, 1);
            EXPECT_EQ(x + w, all[after].x) << "on one row the box is its text";
            EXPECT_EQ(rects[0].w, w);
        }
    }
}

// An inline soft-key group covers the drawables after it: they lose their own focus, the group
// takes their union as its box and the focus (or stays empty where the layout stands when none
// of them shows); a focus span opened with it ends with it; moving a span moves its rows.
TEST_F(Boxes, AKeyGroupCoversThePiecesAfterIt) {
    struct Piece {
        uint32_t kind;
        int16_t x, y, w, h;
    };
    const struct {
        const char* what;
        std::vector<Piece> pieces;
        bool focusable, several;
        int16_t x, y, w, h;
    } cases[] = {
        {"a text and a picture", {{kKindText, 10, 5, 30, 12}, {kKindImg, 40, 4, 16, 17}}, true, true,
         10, 4, 46, 17},
        {"two texts", {{kKindText, 10, 5, 30, 12}, {kKindText, 40, 5, 8, 12}}, true, false, 10, 5,
         38, 12},
        {"one picture", {{kKindImg, 12, 5, 16, 16}}, true, false, 12, 5, 16, 16},
        {"nothing that shows", {{kKindText, 10, 5, 0, 0}}, false, false, 56, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawList* list = DrawListNew(176, 200);
        ASSERT_NE(list, nullptr);
        auto* state = new LayoutState{};
        state->drawList = ptr_word(list);
        state->leftEdge = 0, state->rightEdge = 176, state->curY = 5, state->lineWidth = 10;
        ASSERT_EQ(LayoutAddFocusSpan(77, list, state, 0), 0);
        ASSERT_EQ(list->count, 2);
        for (const Piece& p : c.pieces) {
            uint32_t h = DrawableNew(state, p.kind, 0);
            ASSERT_NE(h, 0u);
            ASSERT_GE(DrawListAppend(list, h), 0);
            Drawable* d = DrawListLockItem(list, list->count - 1);
            d->x = p.x, d->y = p.y, d->width = p.w, d->height = p.h, d->flags = kDrawFocusable;
            DrawListUnlockItem(list, list->count - 1);
        }
        state->lineWidth = 56, state->lineInfo[0] = 17, state->lineInfo[2] = 2;
        EXPECT_EQ(LayoutCloseKeyGroup(list, state), 77u);
        Drawable* key = DrawListLockItem(list, 1);
        KeyGroupData* k = DrawableKeyGroup(key);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->count, c.pieces.size());
        EXPECT_EQ(k->several != 0, c.several);
        EXPECT_EQ((key->flags & kDrawFocusable) != 0, c.focusable);
        EXPECT_EQ((key->flags & kDrawKeyEmpty) != 0, !c.focusable);
        EXPECT_EQ(key->x, c.x);
        EXPECT_EQ(key->y, c.y);
        EXPECT_EQ(key->width, c.w);
        EXPECT_EQ(key->height, c.h);
        k->zero = 5;
        DrawListUnlockItem(list, 1);
        for (int32_t i = 2; i < list->count; i++) {
            Drawable* d = DrawListLockItem(list, i);
            EXPECT_EQ(d->flags, kDrawKeyCovered) << "piece " << i;
            DrawListUnlockItem(list, i);
        }
        // The focus span ends where the line has got to, on the row it started on.
        Drawable* span = DrawListLockItem(list, 0);
        ElementBox::SpanRows rows = DrawableBox(span)->span;
        EXPECT_EQ(rows.open, 0);
        EXPECT_EQ(rows.continued, 0);
        EXPECT_EQ(span->x, 10);
        EXPECT_EQ(span->width, 46);
        EXPECT_EQ(span->height, 17);
        EXPECT_EQ(rows.endX, 56);
        DrawListUnlockItem(list, 0);
        DrawableShiftY(list, 0, 7);
        DrawableShiftY(list, 1, 7);
        span = DrawListLockItem(list, 0);
        const ElementBox::SpanRows moved = DrawableBox(span)->span;
        EXPECT_EQ(span->y, 12);
        EXPECT_EQ(moved.startY, rows.startY + 7);
        EXPECT_EQ(moved.endY, rows.endY + 7);
        DrawListUnlockItem(list, 0);
        key = DrawListLockItem(list, 1);
        EXPECT_EQ(key->y, c.y + 7);
        EXPECT_EQ(DrawableKeyGroup(key)->zero, 0) << "a moved group clears its word";
        DrawListUnlockItem(list, 1);
        DrawListFree(list);
        delete state;
    }
    // A list without a group past its first drawable closes nothing.
    DrawList* list = DrawListNew(176, 200);
    auto* state = new LayoutState{};
    state->drawList = ptr_word(list);
    for (int32_t i = 0; i < 2; i++) {
        uint32_t h = DrawableNew(state, kKindText, 0);
        ASSERT_GE(DrawListAppend(list, h), 0);
        DrawListLockItem(list, i)->flags = kDrawFocusable;
        DrawListUnlockItem(list, i);
    }
    EXPECT_EQ(LayoutCloseKeyGroup(list, state), 0u);
    EXPECT_EQ(DrawListLockItem(list, 1)->flags, kDrawFocusable);
    DrawListUnlockItem(list, 1);
    DrawListFree(list);
    delete state;
}

// A middle-aligned cell moves its drawables down: a span in it moves with its rows, which still
// match the lines of its text.
TEST_F(Boxes, ASpanInAMiddleCellMovesWithItsRows) {
    ShowSetStyleSheetsChanged(1);
    ASSERT_EQ(lay_out("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>span { background-color: #f00 }"
                      " td { vertical-align: middle; width: 60px }</style></head><body><table><tr>"
                      "<td>a<br/>a<br/>a<br/>a<br/>a<br/>a<br/>a<br/>a</td>"
                      "<td>x <span>bb cc dd ee ff gg</span> z</td></tr></table></body></html>"),
              1);
    std::vector<Box> all = boxes();
    int32_t span = -1, inside = -1, first = -1;
    for (int32_t i = 0; i < int32_t(all.size()); i++) {
        if (all[i].kind == kKindSpan) span = i;
        if (all[i].text == "bb cc dd ee ff gg") inside = i;
        if (first < 0 && all[i].text.rfind("a", 0) == 0) first = i;
    }
    ASSERT_TRUE(span >= 0 && inside >= 0 && first >= 0);
    Drawable* text = DrawListLockItem(list_, inside);
    const int32_t lines = TextRunLineCount(text);
    int32_t fx = 0, fy = 0, lx = 0, ly = 0;
    char buf[256];
    ASSERT_GE(lines, 2) << "the span's text wraps in its cell";
    TextRunLineAt(text, 0, &fx, &fy, buf, sizeof buf);
    TextRunLineAt(text, lines - 1, &lx, &ly, buf, sizeof buf);
    DrawListUnlockItem(list_, inside);
    EXPECT_GT(fy, all[first].y + all[first].h) << "the cell was moved down";
    Drawable* d = DrawListLockItem(list_, span);
    const ElementBox::SpanRows rows = DrawableBox(d)->span;
    EXPECT_EQ(d->y, fy);
    EXPECT_EQ(rows.startY, fy);
    EXPECT_NE(rows.continued, 0);
    EXPECT_GT(rows.firstBottom, fy);
    EXPECT_LE(rows.firstBottom, ly) << "its first row ends above its last line";
    EXPECT_EQ(rows.lastTop, ly);
    EXPECT_EQ(d->y + d->height, rows.endY);
    DrawListUnlockItem(list_, span);
}

// Closing a line stretches a soft-key group standing on it down to the line's bottom.
TEST_F(Boxes, ALineClosingStretchesItsKeyGroupToTheLineBottom) {
    DrawList* list = DrawListNew(176, 200);
    ASSERT_NE(list, nullptr);
    auto* state = new LayoutState{};
    state->drawList = ptr_word(list);
    state->rightEdge = 176, state->curY = 5;
    LayoutAddKey(list, state, 9);
    uint32_t h = DrawableNew(state, kKindImg, 0);
    ASSERT_GE(DrawListAppend(list, h), 0);
    Drawable* d = DrawListLockItem(list, 1);
    d->x = 0, d->y = 5, d->width = 10, d->height = 20;
    DrawListUnlockItem(list, 1);
    // A taller picture after the group makes the line taller than the group's piece.
    h = DrawableNew(state, kKindImg, 0);
    ASSERT_GE(DrawListAppend(list, h), 0);
    d = DrawListLockItem(list, 2);
    d->x = 10, d->y = 5, d->width = 10, d->height = 30;
    DrawListUnlockItem(list, 2);
    KeyGroupClose(list, state, 0, 1);
    EXPECT_EQ(DrawListLockItem(list, 0)->height, 20);
    DrawListUnlockItem(list, 0);
    const int16_t line = LineCloseLine(list, state);
    EXPECT_GE(line, 30);
    Drawable* key = DrawListLockItem(list, 0);
    EXPECT_EQ(key->y, 5);
    EXPECT_EQ(key->y + key->height, 5 + line);
    DrawListUnlockItem(list, 0);
    DrawListFree(list);
    delete state;
}

// A span that ended on a line the line then outgrows (a taller picture after it): the text in
// it moves down to the line's baseline and the span's row reaches down to the line's bottom, so
// that its colour stays behind its text.
TEST_F(Boxes, ASpanEndedOnALineReachesTheBottomTheLineGrowsTo) {
    for (const char* align : {"left", "center"}) {
        SCOPED_TRACE(align);
        ShowSetStyleSheetsChanged(1);
        ASSERT_EQ(lay_out(std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>span { background-color: #f00 }"
                                      " p { text-align: ") + align + " }</style></head><body><p>aa <span>bb</span> "
                          "<img src=\"x.png\" width=\"20\" height=\"40\" alt=\"\"/> zz</p></body></html>"),
                  1);
        std::vector<Box> all = boxes();
        int32_t span = -1, inside = -1, img = -1;
        for (int32_t i = 0; i < int32_t(all.size()); i++) {
            if (all[i].kind == kKindSpan) span = i;
            if (all[i].text == "bb") inside = i;
            if (all[i].kind == kKindImg) img = i;
        }
        ASSERT_TRUE(span >= 0 && inside >= 0 && img >= 0);
        ASSERT_GE(all[img].h, 40);
        Drawable* d = DrawListLockItem(list_, span);
        const ElementBox::SpanRows rows = DrawableBox(d)->span;
        const int16_t x = d->x, y = d->y, w = d->width, h = d->height;
        DrawListUnlockItem(list_, span);
        EXPECT_EQ(rows.continued, 0);
        EXPECT_GT(all[inside].y, y) << "the text moved down to the baseline";
        // Its row reaches the line's bottom: past the picture and the glyphs of its text (the
        // text's box holds the 2-pixel leading below them).
        EXPECT_GE(y + h, all[img].y + all[img].h);
        EXPECT_GE(y + h, all[inside].y + all[inside].h - 2) << "the text's glyphs are on the row";
        EXPECT_LE(y + h, all[inside].y + all[inside].h);
        EXPECT_EQ(x, all[inside].x);
        EXPECT_EQ(x + w, all[inside].x + all[inside].w);
    }
}

// Which rows a drawable is on: its box's rows (one row for a drawable without a height), the
// rows a span covers, the rows on the screen once the view scrolls; a link's text piece
// overlaps nothing (its highlight answers for it).
TEST_F(Boxes, RowsADrawableCoversOnThePageAndOnTheScreen) {
    DrawList* list = DrawListNew(176, 40);
    ASSERT_NE(list, nullptr);
    auto* state = new LayoutState{};
    state->drawList = ptr_word(list);
    state->rightEdge = 176;
    const struct {
        uint32_t kind;
        uint16_t flags;
        int16_t y, h;
    } made[] = {{kKindImg, 0, 10, 20},        {kKindImg, 0, 10, 0},         {kKindHighlight, kDrawLink, 25, 12},
                {kKindText, kDrawLink, 12, 12}, {kKindImg, 0, 30, 5}};
    for (const auto& m : made) {
        uint32_t h = DrawableNew(state, m.kind, 0);
        const int32_t at = DrawListAppend(list, h);
        ASSERT_GE(at, 0);
        Drawable* d = DrawListLockItem(list, at);
        d->flags = m.flags, d->x = 0, d->y = m.y, d->width = 10, d->height = m.h;
        DrawListUnlockItem(list, at);
    }
    auto item = [&](int32_t i) {
        Drawable* d = DrawListLockItem(list, i);
        DrawListUnlockItem(list, i); // the list keeps the drawable; the test only reads it
        return d;
    };
    const struct {
        int32_t index, y;
        bool in;
    } contains[] = {{0, 9, false}, {0, 10, true}, {0, 29, true}, {0, 30, false},
                    {1, 10, true}, {1, 11, false}, {1, 9, false}};
    for (const auto& c : contains)
        EXPECT_EQ(DrawableContainsY(item(c.index), c.y), c.in) << c.index << " at " << c.y;
    const struct {
        int16_t scroll;
        SpanRect rect;
        int32_t index;
        bool overlap;
    } screen[] = {{0, {0, 0, 176, 10}, 0, false},  {0, {0, 0, 176, 11}, 0, true},
                  {15, {0, 0, 176, 10}, 0, true},  {15, {0, 15, 176, 5}, 0, false},
                  {15, {0, 14, 176, 1}, 0, true},  {0, {0, 10, 176, 1}, 1, true},
                  {0, {0, 11, 176, 5}, 1, false},  {0, {0, 0, 176, 0}, 0, false}};
    for (const auto& c : screen) {
        list->scrollY = c.scroll;
        EXPECT_EQ(RectsOverlapY(item(c.index), list, &c.rect), c.overlap)
            << c.index << " scrolled " << c.scroll << " rect y " << c.rect.y << " h " << c.rect.h;
    }
    const struct {
        int32_t a, b;
        bool overlap;
    } pairs[] = {{0, 2, true}, {2, 0, true}, {0, 3, false}, {3, 0, false}, {0, 4, false},
                 {2, 4, true}, {1, 0, true}, {1, 4, false}};
    for (const auto& c : pairs)
        EXPECT_EQ(DrawablesOverlap(item(c.a), item(c.b)), c.overlap) << c.a << " and " << c.b;
    DrawListFree(list);
    delete state;

    // A span over two rows: on its rows, not below its last one.
    ShowSetStyleSheetsChanged(1);
    ASSERT_EQ(lay_out("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>span { background-color: #f00 }"
                      "</style></head><body><p>aa <span>bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq</span> zz</p>"
                      "<p>after</p></body></html>"),
              1);
    std::vector<Box> all = boxes();
    int32_t span = -1, after = -1;
    for (int32_t i = 0; i < int32_t(all.size()); i++) {
        if (all[i].kind == kKindSpan) span = i;
        if (all[i].text == "after") after = i;
    }
    ASSERT_TRUE(span >= 0 && after >= 0);
    Drawable* d = DrawListLockItem(list_, span);
    const ElementBox::SpanRows rows = DrawableBox(d)->span;
    ASSERT_NE(rows.continued, 0);
    EXPECT_TRUE(DrawableContainsY(d, rows.startY));
    EXPECT_TRUE(DrawableContainsY(d, rows.firstBottom));
    EXPECT_TRUE(DrawableContainsY(d, rows.endY - 1));
    EXPECT_FALSE(DrawableContainsY(d, rows.endY));
    EXPECT_FALSE(DrawableContainsY(d, rows.startY - 1));
    Drawable* below = DrawListLockItem(list_, after);
    EXPECT_FALSE(DrawablesOverlap(d, below));
    DrawListUnlockItem(list_, after);
    DrawListUnlockItem(list_, span);
}

// A drawable that grows after layout: the boxes around it grow (a box with a minimum height only
// once its content passes the minimum), what lies below moves by what the boxes grew, the page
// height follows and the scroll stays on the page (with the relayout bit, on the focus).
TEST_F(Boxes, ADrawableThatGrowsMovesWhatLiesBelowIt) {
    const struct {
        const char* name;
        const char* divStyle;
        int16_t dy;
        bool relayout;
    } cases[] = {{"grows", "", 10, false},
                 {"shrinks", "", -6, false},
                 {"within the minimum", "height: 100px", 10, false},
                 {"past the minimum", "height: 100px", 200, false},
                 {"the focus kept in view", "", 30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowSetStyleSheetsChanged(1);
        ASSERT_EQ(
            lay_out(std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>div { "
                                "background-color: #ff0; ") +
                    c.divStyle +
                    " }</style></head><body><div><p>aa</p><p>bb</p></div><p>after</p>"
                    "<p><a href=\"#x\">link</a></p></body></html>"),
            1);
        list_->height = 40; // a view shorter than the page: it scrolls
        std::vector<Box> all = boxes();
        int32_t aa = -1, bb = -1, after = -1, link = -1, div = -1;
        for (int32_t i = 0; i < int32_t(all.size()); i++) {
            if (all[i].text == "aa") aa = i;
            if (all[i].text == "bb") bb = i;
            if (all[i].text == "after") after = i;
            if (all[i].text == "link") link = i;
        }
        ASSERT_TRUE(aa >= 0 && bb >= 0 && after >= 0 && link >= 0);
        for (int32_t i = 0; i < aa; i++)
            if (all[i].kind == kKindBackground && all[i].y <= all[aa].y &&
                all[i].y + all[i].h >= all[aa].y + all[aa].h && (div < 0 || all[i].h < all[div].h))
                div = i;
        ASSERT_GE(div, 0);
        const int16_t minimum = *c.divStyle ? 100 : 0;
        const int32_t page = list_->pageHeight;
        // The drawable grows; the list is told.
        Drawable* d = DrawListLockItem(list_, aa);
        d->height = int16_t(d->height + c.dy);
        DrawListUnlockItem(list_, aa);
        const int32_t focus = [&] {
            for (int32_t i = link; i < list_->count; i++)
                if (DrawListLockItem(list_, i)->flags & kDrawFocusable) {
                    DrawListUnlockItem(list_, i);
                    return i;
                } else {
                    DrawListUnlockItem(list_, i);
                }
            return -1;
        }();
        ASSERT_GE(focus, 0);
        const int16_t focusY = DrawListLockItem(list_, focus)->y;
        DrawListUnlockItem(list_, focus);
        list_->focus = int16_t(focus);
        if (c.relayout) list_->flags |= kDrawListRelayout;
        list_->scrollY =
            int16_t(page - list_->height > 0 ? page - list_->height : 0); // at the page's end
        const int16_t scroll = list_->scrollY;
        DrawListShiftFrom(list_, aa, aa, c.dy, 0, -1, -1, 0, -1);
        // What the box grows by: its content (down to aa's old bottom at least) plus dy, never
        // below its minimum.
        const int32_t content =
            all[div].h > minimum ? all[div].h : all[aa].y + all[aa].h - all[div].y;
        int32_t height = all[div].h + c.dy;
        if (minimum) height = std::max<int32_t>(minimum, content + c.dy);
        const int32_t grew = height - all[div].h;
        std::vector<Box> now = boxes();
        EXPECT_EQ(now[aa].y, all[aa].y);
        EXPECT_EQ(now[div].h, height);
        EXPECT_EQ(now[bb].y, all[bb].y + (all[bb].y >= all[aa].y + all[aa].h ? c.dy : 0))
            << "inside the box: by dy";
        EXPECT_EQ(now[after].y, all[after].y + grew) << "below the box: by what it grew";
        EXPECT_EQ(list_->pageHeight, page + grew);
        const int32_t most = std::max<int32_t>(0, list_->pageHeight - list_->height);
        EXPECT_GE(list_->scrollY, 0);
        EXPECT_LE(list_->scrollY, most);
        if (c.relayout) {
            EXPECT_EQ(list_->scrollY, std::min<int32_t>(most, scroll + grew))
                << "the focus stays where it was";
        } else {
            EXPECT_EQ(list_->scrollY, std::min<int32_t>(most, scroll));
        }
        Drawable* f = DrawListLockItem(list_, focus);
        EXPECT_EQ(f->y, focusY + grew);
        DrawListUnlockItem(list_, focus);
        list_->flags &= ~uint32_t(kDrawListRelayout);
    }
}

// A key group takes the element's own focus colour (its ":focus" colour) over the page's link
// colour and the text colour; the state then says a colour was set, as it does for the page's
// link colour, and not for the text colour.
TEST_F(Boxes, AKeyGroupTakesTheElementsOwnFocusColour) {
    const struct {
        const char* style;
        bool pageLink;
        uint32_t colour;
        bool set;
    } cases[] = {
        {"span:focus { color: #00ff00 }", false, 0x00FF00, true},
        {"span:focus { color: #00ff00 }", true, 0x00FF00, true},
        {"", true, 0xFF0000, true},
        {"", false, 0x123456, false},
        {"span:focus { color: transparent }", false, 0x123456, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style) + (c.pageLink ? " with a page link colour" : ""));
        ASSERT_TRUE(page_with(std::string("<style>") + c.style + "</style>", "<p><span title=\"k\">x</span></p>"));
        LayoutNode n = node("k", kKindSpan);
        ASSERT_GE(n.desc, 0);
        probe_.textAttr.color = 0x123456;
        probe_.textAttr.flags = 0;
        probe_.linkColours[0] = c.pageLink ? (kLinkColourGiven | 0xFF0000) : 0;
        DrawList* list = DrawListNew(176, 100);
        ASSERT_NE(list, nullptr);
        probe_.drawList = ptr_word(list);
        LayoutAddKey(list, &probe_, uint32_t(n.desc));
        ASSERT_EQ(list->count, 1);
        Drawable* d = DrawListLockItem(list, 0);
        EXPECT_EQ(DrawableKeyGroup(d)->focusColour, c.colour);
        EXPECT_EQ(d->attr.linkColor, c.colour);
        DrawListUnlockItem(list, 0);
        EXPECT_EQ((probe_.textAttr.flags & kStyleColourSet) != 0, c.set);
        probe_.drawList = 0;
        DrawListFree(list);
    }
}
