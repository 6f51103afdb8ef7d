// Replaced elements and small boxes laid out on the framework core: pictures served from
// memory by a fetcher (PNG, GIF and JPEG headers written here), objects and their plug-in
// records, rules, group separators, progress boxes, do buttons and access-key targets.
#include <algorithm>
#include <map>

#include <zlib.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/reload_focused.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_service_internal.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/engine/fugu/layout_fixture.h"
#include "tests/browser/engine/test_pictures.h"

namespace {

using test_pictures::gif;

std::string png(uint32_t w, uint32_t h, bool whole = true) {
    return test_pictures::png(w, h, whole ? 0 : 20);
}

struct Served {
    std::string bytes;
    std::string type;
    int32_t status;
};
std::map<std::string, Served>& served() {
    static std::map<std::string, Served> m;
    return m;
}
std::vector<std::string>& asked() {
    static std::vector<std::string> v;
    return v;
}

uint32_t fetch(const char* url, int32_t* status, char* type, int32_t room) {
    asked().push_back(url);
    auto it = served().find(url);
    if (it == served().end()) {
        *status = 3;
        return 0;
    }
    *status = it->second.status;
    snprintf(type, size_t(room), "%s", it->second.type.c_str());
    if (it->second.bytes.empty()) return 0;
    NqMID* m = GlueMemNewFromBytes(it->second.bytes.data(), int32_t(it->second.bytes.size()));
    return m ? ptr_word(m) : 0;
}

// A device content type handled by a plug-in, registered while it lives.
uint32_t no_service(int32_t, const char*, void*, NqEvent*) {
    return 0; // takes no request: the instance stays inert
}

struct PluginType {
    PluginType() { NqService_AddDevContent("application/x-demo", 0x1000); }
    ~PluginType() { NqService_RemoveDevContent("application/x-demo"); }
};

class Replaced : public Layout {
  protected:
    void SetUp() override {
        Layout::SetUp();
        NqConfigAdminStart();
        served().clear();
        asked().clear();
        ShowHostOpen(nullptr);
        ShowHostSetImageSource(fetch);
        layout_standin_set_base("http://h/d/");
        serve("a.png", png(40, 20));
        serve("wide.png", png(400, 50));
        serve("tall.png", png(10, 1995));
        serve("zero.png", png(0, 30));
        serve("cut.png", png(40, 20, false));
        serve("b.gif", gif(100, 20), "image/gif");
        window_ = GlueMemAlloc(int32_t(sizeof(LayoutWindow)), 0);
        memset(NqMidGetPtr(window_), 0, sizeof(LayoutWindow));
        live_ = glue_standin_live_handles();
    }
    void TearDown() override {
        release();
        ShowHostClose(); // the page's pictures
        PageResourcesClear(ptr_word(window_)); // the page's resource list
        EXPECT_EQ(glue_standin_live_handles(), live_) << "handles left (pictures, labels, lists)";
        GlueMemRelease(window_);
        EXPECT_EQ(layout_standin_plugin_records(), 0) << "plug-in records left";
        for (const char* k : {"browser:disable.images", "browser:disable.objects"})
            BrowserConfigSet(k, "0", 2, 0);
        NqConfigAdminStop();
        Layout::TearDown();
    }
    void serve(const std::string& name, const std::string& bytes, const char* type = "image/png",
               int32_t status = 2) {
        served()["http://h/d/" + name] = Served{bytes, type, status};
    }
    LayoutWindow* window() {
        return static_cast<LayoutWindow*>(NqMidGetPtr(window_));
    }
    // Lays a page out with the window: the boxes of one kind.
    std::vector<Box> page_of(const std::string& body, uint32_t kind) {
        LayoutRequest r{};
        r.window = ptr_word(window_);
        EXPECT_EQ(lay_out(page(body), 1, 176, &r), 1) << body;
        return of_kind(kind);
    }
    Drawable* item(uint32_t kind, size_t n = 0) {
        for (int32_t i = 0; list_ && i < list_->count; i++) {
            Drawable* d = DrawListLockItem(list_, i);
            DrawListUnlockItem(list_, i);
            if (d->type == kind && n-- == 0) return d;
        }
        return nullptr;
    }
    NqMID* window_ = nullptr;
    int32_t live_ = 0;
};

// The sizing rules of pictures: natural size, one side given, fitting, the ceiling, the
// placeholder with its icon and frame, the load states.
TEST_F(Replaced, PictureSizes) {
    const int16_t L = line_h();
    auto S = [](int32_t v) { return int16_t(v); };
    (void)L;
    serve("s9.png", png(40, 20), "image/png", 9);
    serve("s10.png", png(40, 20), "image/png", 10);
    serve("s11.png", png(40, 20), "image/png", 11);
    serve("s12.png", png(40, 20), "image/png", 12);
    struct Case {
        const char* img;
        int16_t w, h;
        uint8_t icon; // 0: the picture is kept
        uint8_t loadState;
    } cases[] = {
        {"<img src=\"a.png\"/>", 40, 20, 0, 1},
        {"<img src=\"a.png\" style=\"height:10px\"/>", 20, 10, 0, 1},
        {"<img src=\"a.png\" style=\"width:10px\"/>", 10, 5, 0, 1},
        {"<img src=\"a.png\" style=\"width:60px;height:7px\"/>", 60, 7, 0, 1},
        // Natural 0 x 30 is no picture a decoder takes: the failed icon in its frame (11 + 4)
        // and the margins.
        {"<img src=\"zero.png\" style=\"width:10px;margin-left:3px;margin-right:3px\"/>",
         6 + 11 + 4, 11 + 4, 18, 4},
        // 10 x 1995 with margins 3 above and below: 2001 > 2000, a placeholder ("tall", 4 chars).
        {"<img src=\"tall.png\" alt=\"tall\" style=\"margin-top:3px;margin-bottom:3px\"/>",
         S(text_w("tall") + 13 + 2 + 4), S(L + 4 + 6), 13, 1},
        // A very wide picture is scaled to the layout area, not dropped.
        {"<img src=\"wide.png\"/>", 176, 22, 0, 1},
        {"<img src=\"b.gif\"/>", 100, 20, 0, 1},
        // Cut data: the size is read, the decoding fails: state 4, icon 18.
        {"<img src=\"cut.png\" alt=\"ab\"/>", S(text_w("ab") + 11 + 2 + 4), S(L + 4), 18, 4},
        {"<img src=\"s9.png\"/>", 16 + 4, 16 + 4, 19, 5},
        {"<img src=\"s10.png\"/>", 16 + 4, 16 + 4, 20, 6},
        {"<img src=\"s11.png\"/>", 16 + 4, 16 + 4, 21, 7},
        {"<img src=\"s12.png\"/>", 16 + 4, 16 + 4, 22, 8},
        // Not served (requested): loading icon, the frame of 2 beside the label.
        {"<img src=\"none.png\" alt=\"abc\"/>", S(text_w("abc") + 13 + 2 + 4), S(L + 4), 13, 3},
        // A border of 3: no one-pixel frame, 1 of frame.
        {"<img src=\"none.png\" alt=\"abc\" border=\"3\"/>", S(6 + text_w("abc") + 15 + 2),
         S(6 + L + 2), 13, 3},
        // Built-in icons: by localsrc and by a "pict:" data value; "PICT:" is fetched.
        {"<img localsrc=\"star1\" src=\"none.png\"/>", 12, 12, 0, 0},
        {"<img data=\"pict:///klvn/folder1\" src=\"none.png\"/>", 12, 12, 0, 0},
        {"<img data=\"pict:folder\" src=\"a.png\"/>", 40, 20, 0, 1}, // no icon path: fetched
        {"<img data=\"PICT:folder\" src=\"a.png\"/>", 40, 20, 0, 1},
        // Lengths beyond 16 bits saturate; negative sizes are 0; unknown units are unset.
        // (a saturated width fits the layout area like any wide picture)
        {"<img src=\"a.png\" style=\"width:99999999px\"/>", 176, 87, 0, 1},
        {"<img src=\"a.png\" style=\"width:-40px\"/>", 0, 0, 0, 1},
        {"<img src=\"a.png\" style=\"width:40000%\"/>", 176, 87, 0, 1},
        {"<img src=\"tall.png\" style=\"height:99999px\"/>", 13 + 4, 13 + 4, 13, 1},
        {"<img src=\"a.png\" style=\"width:12zz\"/>", 40, 20, 0, 1},
        {"<img src=\"a.png\" style=\"margin-left:-5px\"/>", 40, 20, 0, 1},
    };
    for (const Case& c : cases) {
        auto b = page_of(c.img, kKindImg);
        ASSERT_EQ(b.size(), 1u) << c.img;
        EXPECT_EQ(b[0].w, c.w) << c.img;
        EXPECT_EQ(b[0].h, c.h) << c.img;
        ImagePart* ip = GetImageData_(item(kKindImg));
        EXPECT_EQ(ip->iconKind, c.icon) << c.img;
        EXPECT_EQ(ip->imageMID != 0, c.icon == 0) << c.img;
        EXPECT_EQ(ip->loadState, c.loadState) << c.img;
        if (c.icon) {
            EXPECT_EQ((ip->boxFlags & kBoxOnePixelFrame) != 0, !strstr(c.img, "border")) << c.img;
        }
        EXPECT_EQ((b[0].flags & kDrawLoading) != 0, c.icon == 13) << c.img;
    }
    // "PICT:" asked the fetcher; "pict:" and localsrc did not.
    EXPECT_EQ(std::count(asked().begin(), asked().end(), "http://h/d/none.png"), 2);
}

// The CSS box of a picture: paddings per side; border sides by their style keywords (the
// shorthand borders all four), widths by keyword, number or the shorthand (2 when none is
// given), colours from the side's own (its flag raised) or the element's colour; a background
// colour with its flag. The box is the picture grown by its paddings and borders.
TEST_F(Replaced, ThePictureBoxModel) {
    constexpr uint32_t kBlue = 0x0000FF, kGreen = 0x00FF00;
    struct Sides {
        uint32_t top, bottom, left, right;
        uint32_t operator[](int32_t i) const {
            return i == 0 ? top : i == 1 ? bottom : i == 2 ? left : right;
        }
    };
    const struct {
        const char* attrs;
        Sides padding, width, style, colour; // colours of the bordered sides
        uint8_t colourFlags;                 // the sides whose colour was given
        bool background;
    } cases[] = {
        {"style=\"padding-top:1px;padding-bottom:2px;padding-left:3px;padding-right:4px\"",
         {1, 2, 3, 4},
         {},
         {},
         {},
         0,
         false},
        {"style=\"color:#0000ff;border-left-style:dotted;border-left-width:thick;"
         "border-top-style:dashed;border-right-style:groove;border-right-color:#00ff00;"
         "border-bottom-style:wavy\"",
         {},
         {2, 0, 3, 2},
         {3, 0, 2, 1},
         {kBlue, 0, kBlue, kGreen},
         1 << 3,
         false},
        {"border=\"4\" style=\"border-bottom-style:none;border-top-width:thin;"
         "border-left-width:5px;border-left-color:transparent\"",
         {},
         {1, 0, 5, 4},
         {1, 0, 1, 1},
         {},
         0,
         false},
        {"style=\"background-color:#00ff00\"", {}, {}, {}, {}, 0, true},
        {"style=\"background-color:transparent\"", {}, {}, {}, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrs);
        auto b = page_of(std::string("<img src=\"a.png\" ") + c.attrs + "/>", kKindImg);
        ASSERT_EQ(b.size(), 1u);
        const ImagePart* ip = GetImageData_(item(kKindImg));
        int32_t w = 40, h = 20;
        for (int32_t side = 0; side < 4; side++) {
            EXPECT_EQ(uint32_t(ip->padding[side]), c.padding[side]) << "side " << side;
            EXPECT_EQ(uint32_t(ip->borderWidth[side]), c.width[side]) << "side " << side;
            EXPECT_EQ(ip->borderStyle[side], c.style[side]) << "side " << side;
            if (c.width[side]) {
                EXPECT_EQ(ip->borderColor[side], c.colour[side]) << "side " << side;
            }
            (side < 2 ? h : w) += int32_t(c.padding[side] + c.width[side]);
        }
        EXPECT_EQ(ip->borderColorFlags, c.colourFlags);
        EXPECT_EQ((ip->boxFlags & kBoxBackground) != 0, c.background);
        if (c.background) {
            EXPECT_EQ(ip->background, kGreen);
        }
        EXPECT_EQ(b[0].w, w);
        EXPECT_EQ(b[0].h, h);
    }
}

// A card laid out again from its saved state leaves the pictures listed there as undecoded
// suppressed (no picture, no decoded instance, the broken icon); the others decode.
TEST_F(Replaced, PicturesListedAsUndecodedStaySuppressed) {
    const std::string body = "<img src=\"a.png\" alt=\"a\"/><img src=\"b.gif\" alt=\"b\"/>";
    page_of(body, kKindImg);
    const uint32_t first = item(kKindImg, 0)->element;
    release();
    NqMID* undecoded = GlueMemAlloc(int32_t(sizeof(uint32_t)), 0);
    *static_cast<uint32_t*>(NqMidGetPtr(undecoded)) = first;
    NqMID* saved = GlueMemAlloc(int32_t(sizeof(LayoutSavedCard)), 0);
    memset(NqMidGetPtr(saved), 0, sizeof(LayoutSavedCard));
    static_cast<LayoutSavedCard*>(NqMidGetPtr(saved))->undecoded = ptr_word(undecoded);
    LayoutRequest r{};
    r.window = ptr_word(window_);
    r.savedState = ptr_word(saved);
    ASSERT_EQ(lay_out(page(body), 1, 176, &r), 1);
    const struct {
        bool decoded;
        uint8_t icon, loadState;
    } want[] = {{false, 18, 4}, {true, 0, 1}};
    for (size_t n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        Drawable* d = item(kKindImg, n);
        ASSERT_NE(d, nullptr);
        const ImagePart* ip = GetImageData_(d);
        EXPECT_EQ((d->flags & kDrawSuppressed) != 0, !want[n].decoded);
        EXPECT_EQ(ip->imageMID != 0, want[n].decoded);
        EXPECT_EQ(ip->context != 0, want[n].decoded);
        EXPECT_EQ(ip->iconKind, want[n].icon);
        EXPECT_EQ(ip->loadState, want[n].loadState);
    }
    release();
    FuguObjectRelease(saved); // the list with it
}

// A picture laid out without its load (pictures not fetched during layout) starts it
// afterwards: the data there at once is decoded at the box's size; a picture that does not
// decode marks the box broken and is never asked for again; a type that is no picture, or a
// built-in icon, starts nothing; a box holding its picture is not fetched twice.
TEST_F(Replaced, APictureLaidOutWithoutItsLoadStartsItAfterwards) {
    serve("junk.png", "no picture in these bytes");
    serve("t.txt", "words", "text/plain");
    const struct {
        const char* img;
        const char* url; // asked once by the start, or null
        int32_t result;
        bool decoded;
        uint8_t loadState;
    } cases[] = {
        {"<img src=\"a.png\" alt=\"a\"/>", "http://h/d/a.png", 2, true, 1},
        {"<img src=\"junk.png\" alt=\"j\"/>", "http://h/d/junk.png", 2, false, 4},
        {"<img src=\"t.txt\" alt=\"t\"/>", "http://h/d/t.txt", 0, false, 3},
        {"<img localsrc=\"star1\" src=\"a.png\"/>", nullptr, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.img);
        LayoutRequest r{};
        r.window = ptr_word(window_);
        r.optionA = 1; // pictures are not fetched while laying out
        ASSERT_EQ(lay_out(page(c.img), 1, 176, &r), 1);
        asked().clear();
        Drawable* d = item(kKindImg);
        ASSERT_TRUE(d);
        ImagePart* ip = GetImageData_(d);
        const bool icon = c.url == nullptr;
        EXPECT_EQ(ip->imageMID != 0, icon) << "laid out without its picture";
        EXPECT_EQ(ImageStartLoad(d, &doc_, ptr_word(window_)), c.result);
        EXPECT_EQ(asked(), c.url ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        if (!icon) {
            EXPECT_EQ(ip->context != 0, c.decoded);
            EXPECT_EQ(ip->imageMID != 0, c.decoded);
            EXPECT_EQ(ip->loadState, c.loadState);
            EXPECT_EQ((d->flags & kDrawSuppressed) != 0, c.loadState == 4) << "broken";
        }
        if (c.result == 2) {
            EXPECT_EQ(ImageStartLoad(d, &doc_, ptr_word(window_)), 0) << "started once";
            EXPECT_EQ(asked().size(), 1u);
        }
    }
    EXPECT_EQ(ImageStartLoad(nullptr, &doc_, ptr_word(window_)), 0);
}

// Pictures that come after the layout take their waiting boxes one by one: an arrived picture
// replaces the loading icon and its box is invalidated when it is in view; bytes that are no
// picture mark the box broken; a picture still on its way keeps the box loading and is asked
// for again on the next refresh, one already attached is not.
namespace refresh {
std::vector<int32_t> invalidated;
void item(DrawList*, int32_t index, int32_t, int32_t invalidateOnly) {
    if (invalidateOnly) invalidated.push_back(index);
}
const DrawListPainter kRecorder{item, nullptr, nullptr, nullptr, nullptr, nullptr};
} // namespace refresh

TEST_F(Replaced, PicturesArrivingLaterTakeTheirWaitingBoxes) {
    auto b = page_of("<img src=\"late.png\" alt=\"l\"/><br/><img src=\"bad.png\" alt=\"b\"/><br/>"
                     "<img src=\"later.png\" alt=\"m\"/><br/><img src=\"away.png\" alt=\"w\"/>",
                     kKindImg);
    ASSERT_EQ(b.size(), 4u);
    std::vector<int32_t> at; // the list index of each picture box
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        DrawListUnlockItem(list_, i);
        if (d->type == kKindImg) at.push_back(i);
    }
    for (size_t n = 0; n < 4; n++) {
        ASSERT_TRUE(item(kKindImg, n)->flags & kDrawLoading) << n;
        ASSERT_EQ(GetImageData_(item(kKindImg, n))->iconKind, 13) << n;
    }
    // The view shows the first two boxes only.
    list_->scrollY = 0;
    list_->height = item(kKindImg, 2)->y;
    serve("late.png", png(40, 20));
    serve("bad.png", "no picture in these bytes");
    serve("later.png", png(30, 10));
    asked().clear();
    refresh::invalidated.clear();
    DrawListSetPainter(&refresh::kRecorder);
    EXPECT_EQ(DrawListRefreshImages(list_, &doc_, ptr_word(window_)), 0) << "memory not low";
    EXPECT_EQ(refresh::invalidated, (std::vector<int32_t>{at[0], at[1]})) << "in view only";
    const struct {
        bool decoded, loading, broken;
        uint8_t icon;
    } expect[] = {{true, false, false, 0},
                  {false, false, true, 18},
                  {true, false, false, 0},
                  {false, true, false, 13}};
    for (size_t n = 0; n < 4; n++) {
        Drawable* d = item(kKindImg, n);
        ImagePart* ip = GetImageData_(d);
        EXPECT_EQ(ip->context != 0, expect[n].decoded) << n;
        EXPECT_EQ((d->flags & kDrawLoading) != 0, expect[n].loading) << n;
        EXPECT_EQ((d->flags & kDrawSuppressed) != 0, expect[n].broken) << n;
        EXPECT_EQ(ip->iconKind, expect[n].icon) << n;
    }
    // The last one comes: only it is asked for and attached.
    serve("away.png", png(8, 8));
    asked().clear();
    refresh::invalidated.clear();
    EXPECT_EQ(DrawListRefreshImages(list_, &doc_, ptr_word(window_)), 0);
    EXPECT_EQ(asked(), std::vector<std::string>{"http://h/d/away.png"});
    EXPECT_NE(GetImageData_(item(kKindImg, 3))->context, 0u);
    EXPECT_TRUE(refresh::invalidated.empty()) << "out of view";
    DrawListSetPainter(nullptr);
    EXPECT_EQ(DrawListRefreshImages(nullptr, &doc_, ptr_word(window_)), 0);
}

// A reflow sizes the same box again: the picture, its decoded instance and the label are
// replaced, not added; freeing the list gives every handle back.
TEST_F(Replaced, PictureSizedAgain) {
    auto b = page_of("<img src=\"a.png\" alt=\"x\"/>", kKindImg);
    ASSERT_EQ(b.size(), 1u);
    Drawable* d = item(kKindImg);
    LayoutState state;
    LayoutStateInit(&state, 176, 7);
    NqMID* holder;
    state.doc = ptr_word(LayoutDocHold(&doc_, &holder));
    state.drawList = ptr_word(list_);
    state.window = ptr_word(window_);
    state.flagsB |= kFlagsBOptionB;
    LayoutNode img{int32_t(d->element), kKindImg, 0, 0};
    const int32_t live = glue_standin_live_handles();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(SizeObject(d, 0, &state, &img, nullptr, 0), 0);
        EXPECT_EQ(d->width, 40);
        EXPECT_NE(GetImageData_(d)->context, 0u);
        EXPECT_EQ(glue_standin_live_handles(), live) << i;
    }
    LayoutDocRelease(holder);
}

// The images setting: no fetch with a window whose always-load bit is clear; built-in icons
// still show; the always-load bit fetches anyway.
TEST_F(Replaced, DisabledImages) {
    BrowserConfigSet("browser:disable.images", "1", 2, 0);
    struct Case {
        uint32_t pictureFlags;
        size_t fetches;
        int16_t w;
    } cases[] = {{0, 0, 13 + 4}, {kWindowAlwaysLoadPictures, 1, 40}};
    for (const Case& c : cases) {
        asked().clear();
        window()->pictureFlags = c.pictureFlags;
        auto b = page_of("<img src=\"a.png\"/><img localsrc=\"star1\"/>", kKindImg);
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(asked().size(), c.fetches) << c.pictureFlags;
        EXPECT_EQ(b[0].w, c.w) << c.pictureFlags;
        EXPECT_EQ(b[1].w, 12) << "built-in icons ignore the setting";
    }
}

// Floats: a left and a right float beside the text; a right float too wide for the room left
// of the right floats moves below them, to the right edge.
TEST_F(Replaced, Floats) {
    auto b = page_of("<p><img src=\"b.gif\" style=\"float:right\"/>"
                     "<img src=\"b.gif\" style=\"float:right\"/>"
                     "<img src=\"a.png\" align=\"left\"/></p>", kKindImg);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].x, 76);
    EXPECT_EQ(b[0].y, 0);
    EXPECT_EQ(b[1].x, 76); // 176 - 100 - 100 < 0: below the first
    EXPECT_EQ(b[1].y, 20);
    EXPECT_EQ(b[2].x, 0); // the left float beside the second right float
    EXPECT_EQ(b[2].y, 20);
    EXPECT_EQ(item(kKindImg, 0)->placement, 4);
    EXPECT_EQ(item(kKindImg, 2)->placement, 3);
}

// A picture and text on one line: each goes to its place by its vertical alignment, the line
// as tall as both need (text below a picture's baseline adds its descent); the run's next line,
// closed while the run is being laid out, sits below that line.
TEST_F(Replaced, PictureAndTextShareALineByVerticalAlignment) {
    TextAttr attr{};
    attr.font = 7;
    int16_t w = 0, a = 0, d = 0;
    TVDrawMeasureText("W", 1, &attr, &w, &a, &d);
    ASSERT_LT(a, 20);
    const int32_t e = a / 4;
    const int32_t L = a + d + 2; // a text line
    auto mx = [](int32_t x, int32_t y) { return x > y ? x : y; };
    // The expected places from the closing rules, the picture 20 high.
    const int32_t midAbove = mx(a, 10 + e), midBelow = mx(d, 20 - 10 - e);
    const struct {
        const char* style;
        int32_t imgY, textY, lineH;
    } cases[] = {
        {"", 0, 20 - a, mx(L, 20 + d)},
        {"vertical-align:top", 0, 0, mx(L, a + mx(d, 20 - a))},
        {"vertical-align:bottom", 0, mx(a, 20 - d) - a, mx(L, mx(a, 20 - d) + d)},
        {"vertical-align:middle", midAbove - e - 10, midAbove - a, mx(L, midAbove + midBelow)},
    };
    for (const auto& c : cases) {
        std::string words = "ab";
        for (int i = 0; i < 30; i++) words += " ab";
        auto imgs = page_of(std::string("<p><img src=\"a.png\" style=\"") + c.style + "\"/>" +
                                words + "</p>",
                            kKindImg);
        ASSERT_EQ(imgs.size(), 1u) << c.style;
        EXPECT_EQ(imgs[0].y, c.imgY) << c.style;
        Drawable* t = item(kKindText);
        ASSERT_NE(t, nullptr);
        ASSERT_GE(TextRunLineCount(t), 2) << c.style;
        char buf[512];
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_GT(TextRunLineAt(t, 0, &x0, &y0, buf, int32_t(sizeof buf)), 0);
        ASSERT_GT(TextRunLineAt(t, 1, &x1, &y1, buf, int32_t(sizeof buf)), 0);
        EXPECT_EQ(x0, 40) << c.style; // beside the picture
        EXPECT_EQ(y0, c.textY) << c.style;
        EXPECT_EQ(y1, c.lineH) << c.style;
        EXPECT_EQ(t->y, mx(0, c.textY < y1 ? c.textY : y1)) << c.style; // the box over its lines
    }
}

// The list's first floating drawable: found after a layout, kept through appends, looked for
// again when a box floats after it was appended or the first float stops floating, none once
// the floats are cut off.
TEST_F(Replaced, FirstFloatIndex) {
    page_of("<p>ab <img src=\"a.png\"/> cd <img src=\"b.gif\" style=\"float:left\"/> ef "
            "<img src=\"a.png\" style=\"float:right\"/> gh</p>",
            kKindImg);
    std::vector<int32_t> imgs;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d->type == kKindImg) imgs.push_back(i);
        DrawListUnlockItem(list_, i);
    }
    ASSERT_EQ(imgs.size(), 3u);
    EXPECT_EQ(DrawListFirstFloat(list_), imgs[1]);
    // The inline picture made to float after it was appended.
    Drawable* inl = DrawListLockItem(list_, imgs[0]);
    inl->placement = 4;
    DrawListNoteFloat(list_);
    EXPECT_EQ(DrawListFirstFloat(list_), imgs[0]);
    // The first float no longer floats: the next one.
    inl->placement = 0;
    DrawListUnlockItem(list_, imgs[0]);
    EXPECT_EQ(DrawListFirstFloat(list_), imgs[1]);
    DrawListTruncate(list_, imgs[2] + 1);
    EXPECT_EQ(DrawListFirstFloat(list_), imgs[1]);
    DrawListTruncate(list_, imgs[1]);
    EXPECT_EQ(DrawListFirstFloat(list_), -1);
    int16_t l = 0, r = 0, bottom = 0;
    LayoutState state;
    LayoutStateInit(&state, 176, 7);
    DrawListFloatExtents(list_, &state, 0, &l, &r, &bottom);
    EXPECT_EQ(l + r + bottom, 0);
}

// Text beside floats keeps the line gap of 2 pixels from them: beside a left float it starts 2
// past it, beside a right float it ends 2 before it; a word that does not fit beside a float
// goes below it.
TEST_F(Replaced, TextBesideFloatsKeepsTheLineGap) {
    std::string words = "ab";
    for (int i = 0; i < 30; i++) words += " ab";
    std::string wide;
    while (text_w((wide + "W").c_str()) <= 176 - 40 - 2) wide += "W";
    wide += "W"; // too wide beside the 40-pixel float, narrow enough for the whole line
    ASSERT_LE(text_w(wide.c_str()), 176);
    const struct {
        std::string body;
        int32_t x0, y0Min, rightMax;
    } cases[] = {
        {"<img src=\"a.png\" style=\"float:left\"/>" + words, 42, 0, 176},
        {"<img src=\"a.png\" style=\"float:right\"/>" + words, 0, 0, 176 - 40 - 2},
        {"<img src=\"a.png\" style=\"float:left\"/>" + wide, 0, 20, 176},
    };
    for (const auto& c : cases) {
        page_of("<p>" + c.body + "</p>", kKindImg);
        Drawable* t = item(kKindText);
        ASSERT_NE(t, nullptr) << c.body;
        char buf[512];
        int32_t x = 0, y = 0;
        int32_t n = TextRunLineAt(t, 0, &x, &y, buf, int32_t(sizeof buf));
        if (n == 0) n = TextRunLineAt(t, 1, &x, &y, buf, int32_t(sizeof buf)); // an empty first
        ASSERT_GT(n, 0) << c.body;
        std::string line(buf, size_t(n));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        EXPECT_EQ(x, c.x0) << c.body;
        EXPECT_GE(y, c.y0Min) << c.body;
        EXPECT_LE(x + text_w(line.c_str()), c.rightMax) << c.body << ": " << line;
    }
}

// A picture's own "clear" puts it below the floats it names, and only those.
TEST_F(Replaced, PicturesClearTheFloatsTheyName) {
    serve("t.png", png(30, 50));
    const struct {
        const char* clear;
        int16_t minY, maxY;
    } cases[] = {
        {"", 0, 0},          // beside both floats
        {"left", 20, 20},    // below the 20-pixel left float, beside the right one
        {"right", 50, 50},   // below the 50-pixel right float
        {"both", 50, 50},
        {"none", 0, 0},
    };
    for (const auto& c : cases) {
        auto b = page_of(std::string("<p><img src=\"a.png\" style=\"float:left\"/>"
                                     "<img src=\"t.png\" style=\"float:right\"/>"
                                     "<img src=\"b.gif\" style=\"width:20px;height:10px;clear:") +
                             c.clear + "\"/></p>",
                         kKindImg);
        ASSERT_EQ(b.size(), 3u) << c.clear;
        // The 10-pixel picture alone on its line: the line's minimum (the text's height) less
        // its height is split, half above it.
        const int32_t above = (line_h() - 2 - 10) / 2;
        EXPECT_GE(b[2].y, c.minY + above) << c.clear;
        EXPECT_LE(b[2].y, c.maxY + above) << c.clear;
    }
}

// While noWrap is set a box that overflows starts the line again and counts a wrap: the
// seventh of seven 80-px pictures is placed with the count at 2 and gets line index 4.
TEST_F(Replaced, NoWrapLineIndexes) {
    serve("e.png", png(80, 10));
    std::string imgs;
    for (int i = 0; i < 7; i++) imgs += "<img src=\"e.png\"/>";
    auto b = page_of("<p style=\"white-space:nowrap\">" + imgs + "</p>", kKindImg);
    ASSERT_EQ(b.size(), 7u);
    const int16_t kIndexes[7] = {1, 1, 2, 2, 3, 3, 4};
    for (size_t i = 0; i < 7; i++) {
        EXPECT_EQ(GetImageData_(item(kKindImg, i))->lineIndex, kIndexes[i]) << i;
        EXPECT_EQ(b[i].x, i % 2 ? 80 : 0) << i;
    }
}

// Objects: shown as a picture or handed to a plug-in, their label, focus and records.
TEST_F(Replaced, ObjectBoxes) {
    const int16_t L = line_h();
    auto S = [](int32_t v) { return int16_t(v); };
    (void)L;
    PluginType pluginType;
    struct Case {
        const char* object;
        bool placed;
        uint8_t showAsImage;
        bool focusable;
        const char* label;
        int16_t w;
    } cases[] = {
        // "pict:" of an unregistered type: the built-in picture.
        {"<object data=\"pict:///klvn/star1\"/>", true, 1, true, "", 12},
        {"<object data=\"a.png\" type=\"image/png\"/>", true, 1, true, "", 40},
        // A declared object is only a declaration: the walk leaves it out.
        {"<object data=\"a.png\" type=\"image/png\" declare=\"declare\"/>", false, 0, false, "", 0},
        {"<object data=\"a.png\" type=\"image/png\" standby=\"Wait\"/>", true, 1, true, "Wait", 40},
        // Plug-in content: the standby text, the content text, else resource 5142.
        {"<object data=\"m.bin\" type=\"application/x-demo\"/>", true, 0, false, "Object",
         S(text_w("Object") + 14 + 2 + 4)},
        {"<object data=\"m.bin\" type=\"application/x-demo\">Clip</object>", true, 0, false, "Clip",
         S(text_w("Clip") + 14 + 2 + 4)},
        {"<object type=\"image/png\"/>", false, 0, false, "", 0}, // no data URL: nothing
    };
    for (const Case& c : cases) {
        auto b = page_of(c.object, kKindObject);
        ASSERT_EQ(b.size(), c.placed ? 1u : 0u) << c.object;
        if (!c.placed) continue;
        ObjectPart* op = GetObjectData(item(kKindObject));
        EXPECT_EQ(op->showAsImage, c.showAsImage) << c.object;
        EXPECT_EQ((b[0].flags & kDrawFocusable) != 0, c.focusable) << c.object;
        EXPECT_EQ(b[0].text, c.label) << c.object;
        EXPECT_EQ(b[0].w, c.w) << c.object;
        EXPECT_EQ(layout_standin_plugin_records(), 1) << c.object;
    }
}

// The window's resource list: each picture and object once by URL, with the size of its data
// and whether it was decoded as a picture; a new page starts the list again.
TEST_F(Replaced, PageResources) {
    PluginType pluginType;
    serve("clip.bin", "x", "application/x-demo");
    NqService::RegisterFactory("application/x-demo", no_service); // a service plays it
    page_of("<p><img src=\"a.png\"/><img src=\"b.gif\"/><img src=\"a.png\"/>"
            "<object data=\"clip.bin\" type=\"image/png\"/></p>",
            kKindImg);
    // Two pictures (the second a.png is the same resource) and the object's plug-in content
    // (its size is not known here).
    struct Want {
        const char* url;
        int32_t size, flag;
    } want[] = {{"http://h/d/a.png", int32_t(png(40, 20).size()), 1},
                {"http://h/d/b.gif", int32_t(gif(100, 20).size()), 1},
                {"http://h/d/clip.bin", 0, 0}};
    const int32_t n = int32_t(sizeof want / sizeof want[0]);
    ASSERT_EQ(PageResourceCount(ptr_word(window_)), n);
    for (int32_t i = 0; i < n; i++) {
        PageResource r{};
        ASSERT_TRUE(PageResourceAt(ptr_word(window_), i, &r));
        EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(r.url))), want[i].url);
        EXPECT_EQ(r.size, want[i].size) << want[i].url;
        EXPECT_EQ(r.flag, want[i].flag) << want[i].url;
    }
    PageResource none{};
    EXPECT_FALSE(PageResourceAt(ptr_word(window_), n, &none));
    // The next page in the window lists only its own picture.
    release();
    page_of("<p><img src=\"wide.png\"/></p>", kKindImg);
    ASSERT_EQ(PageResourceCount(ptr_word(window_)), 1);
    release();
    NqService::UnregisterContentHandler("application/x-demo");
}

// An object's data URL: against its codebase (itself against the page base) or the page base;
// an absolute codebase or data stands as it is; no data gives none.
TEST_F(Replaced, ObjectDataUrls) {
    const struct {
        const char* object;
        const char* url;
    } rows[] = {
        {"<object data=\"o.bin\"/>", "http://h/d/o.bin"},
        {"<object codebase=\"objs/\" data=\"o.bin\"/>", "http://h/d/objs/o.bin"},
        {"<object codebase=\"/top/\" data=\"o.bin\"/>", "http://h/top/o.bin"},
        {"<object codebase=\"http://c.example/k/\" data=\"o.bin\"/>", "http://c.example/k/o.bin"},
        {"<object codebase=\"objs/\" data=\"http://o.example/x\"/>", "http://o.example/x"},
        {"<object codebase=\"objs/\"/>", nullptr},
        {"<object data=\"\"/>", nullptr},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(open(compile_markup(page(r.object)))) << r.object;
        WBXMLDesc object = 0;
        for (WBXMLDesc d = WBXMLGetRoot(&doc_); d && !object; d = WBXMLNextNode(&doc_, d)) {
            const char* t = WBXMLDescKind(d) == kWBXMLElement ? WBXMLTagName(&doc_, d) : nullptr;
            if (t && (!strcmp(t, "object") || !strcmp(t, "p:object"))) object = d;
        }
        ASSERT_NE(object, 0) << r.object;
        uint32_t url = ObjectGetSourceUrl(&doc_, "http://h/d/page.html", object);
        EXPECT_STREQ(url ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(url))) : "<none>",
                     r.url ? r.url : "<none>")
            << r.object;
        if (url) GlueMemRelease(word_ptr<NqMID>(url));
    }
}

// The objects setting: no fetch, the idle icon, not focusable; the always-load bit lifts it.
TEST_F(Replaced, DisabledObjects) {
    BrowserConfigSet("browser:disable.objects", "1", 2, 0);
    struct Case {
        uint32_t pictureFlags;
        uint8_t icon;
        bool focusable;
    } cases[] = {{0, 14, false}, {kWindowAlwaysLoadPictures, 0, true}};
    for (const Case& c : cases) {
        asked().clear();
        window()->pictureFlags = c.pictureFlags;
        auto b = page_of("<object data=\"a.png\" type=\"image/png\"/>", kKindObject);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(GetImageData_(item(kKindObject))->iconKind, c.icon);
        EXPECT_EQ(asked().size(), c.icon ? 0u : 1u);
        EXPECT_EQ((b[0].flags & kDrawFocusable) != 0, c.focusable);
    }
}

// Preparing one box twice keeps one record, one more reference, a rebuilt parameter list; the
// box gives every reference back. A record that cannot be made is reported and the box is a
// placeholder; a plug-in that does not open is released once.
TEST_F(Replaced, ObjectRecords) {
    PluginType pluginType;
    LayoutRequest r{};
    r.window = ptr_word(window_);
    ASSERT_EQ(lay_out(page("<object data=\"m.bin\" type=\"application/x-demo\" classid=\"c1\">"
                           "<param name=\"p\" value=\"v\"/></object>"), 1, 176, &r), 1);
    Drawable* d = item(kKindObject);
    ASSERT_NE(d, nullptr);
    ObjectPart* op = GetObjectData(d);
    PluginInfo* rec = PluginInfoGet(op->pluginInfo);
    auto refs = [&] { return GlueMemGetUseCount(word_ptr<NqMID>(op->pluginInfo)); };
    EXPECT_EQ(refs(), 1);
    uint32_t firstParams = rec->params;
    std::string params;
    for (int32_t i = 0; i < PluginParamListCount(rec->params); i++) {
        const auto* e =
            static_cast<const PluginParam*>(NqMidGetPtr(word_ptr<NqMID>(rec->params))) + i;
        params += static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(e->name)));
        params += '=';
        params += static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(e->value)));
        params += ';';
    }
    EXPECT_EQ(params, "display=true;classid=c1;p=v;");
    // The walk's state to prepare the box again.
    LayoutState state;
    LayoutStateInit(&state, 176, 7);
    NqMID* holder;
    state.doc = ptr_word(LayoutDocHold(&doc_, &holder));
    state.drawList = ptr_word(list_);
    state.window = ptr_word(window_);
    LayoutNode object{int32_t(d->element), kKindObject, 0, 0};
    EXPECT_EQ(LayoutObjectElement(d, &state, &object, 0), 0);
    EXPECT_EQ(layout_standin_plugin_records(), 1);
    EXPECT_EQ(refs(), 2);
    EXPECT_NE(rec->params, firstParams);
    LayoutDocRelease(holder);
    release();
    EXPECT_EQ(layout_standin_plugin_records(), 0) << "the box gave back both references";

    // A picture that turns out to be plug-in content: opened when a service plays its type,
    // else (no operation table) released once and shown as a placeholder.
    serve("clip.png", "x", "application/x-demo");
    for (int32_t fails : {1, 0}) {
        if (!fails) NqService::RegisterFactory("application/x-demo", no_service);
        auto o = page_of("<object data=\"clip.png\" type=\"image/png\"/>", kKindObject);
        ASSERT_EQ(o.size(), 1u);
        EXPECT_EQ(GetObjectData(item(kKindObject))->pluginInfo != 0, !fails) << fails;
        EXPECT_EQ(layout_standin_plugin_records(), fails ? 0 : 1) << fails;
        EXPECT_EQ(o[0].w, fails ? 15 + 4 : 0) << fails; // the plug-in's size, or a placeholder
    }
    release();
    NqService::UnregisterContentHandler("application/x-demo");
}

// A record that cannot be had (the budget full) is reported and the object goes on without
// one: its box is a placeholder that takes no focus, nothing is fetched, nothing is left behind.
TEST_F(Replaced, AnObjectWithoutARecordIsAPlaceholder) {
    PluginType pluginType;
    new_asserts();
    plugin_records_refuse(1);
    auto b =
        page_of("<object data=\"m.bin\" type=\"application/x-demo\">Clip</object>", kKindObject);
    plugin_records_refuse(0);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "pluginInfoMID");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(GetObjectData(item(kKindObject))->pluginInfo, 0u);
    EXPECT_GT(b[0].w, 0);
    EXPECT_GT(b[0].h, 0);
    EXPECT_FALSE(b[0].flags & kDrawFocusable);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(layout_standin_plugin_records(), 0);
}

// Focus moving from one running object to another: code 2 to the one that loses it, then 1 to
// the one that gets it (both told through their operation table); select activates it.
std::vector<std::string> g_focus_calls;
void focus_call(uint32_t instance, int32_t code, uint32_t) {
    g_focus_calls.push_back(std::to_string(instance) + ":" + std::to_string(code));
}
void activate_call(uint32_t instance, uint32_t, uint32_t record) {
    g_focus_calls.push_back(std::to_string(instance) +
                            (record ? ":activated" : ":activated without record"));
}
TEST_F(Replaced, ObjectFocusCodes) {
    PluginType pluginType;
    static PluginOps recording = kPluginImageOps;
    recording.focus = focus_call;
    recording.activate = activate_call;
    auto b = page_of("<a href=\"#x\">one</a><object data=\"a.bin\" type=\"application/x-demo\"/>"
                     "<object data=\"b.bin\" type=\"application/x-demo\"/>", kKindObject);
    ASSERT_EQ(b.size(), 2u);
    std::vector<int32_t> objects;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d->type == kKindObject) {
            objects.push_back(i);
            d->flags |= kDrawFocusable;
            PluginInfo* p = PluginInfoGet(GetObjectData(d)->pluginInfo);
            p->plugin = ptr_word(&recording);
            p->handle = uint32_t(100 + objects.size()); // a running instance: 101, 102
            p->state = kPluginRunning;
        }
        DrawListUnlockItem(list_, i);
    }
    g_focus_calls.clear();
    ObjectFocusChanged(list_, -1, objects[0]);
    ObjectFocusChanged(list_, objects[0], objects[1]);
    ObjectFocusChanged(list_, objects[1], objects[1]); // no move: nothing
    EXPECT_EQ(g_focus_calls, (std::vector<std::string>{"101:1", "101:2", "102:1"}));
    // The down key moves the focus the same way: from the link to the first object, then on.
    g_focus_calls.clear();
    list_->current = list_->focus = -1;
    for (int32_t n = 0; n < 3; n++) {
        BrowserEvent down{1, 0, 211};
        DrawListHandleEvent(list_, &down, 0);
    }
    EXPECT_EQ(g_focus_calls, (std::vector<std::string>{"101:1", "101:2", "102:1"}));
    // Select on the focused object activates its instance (not the item's action).
    g_focus_calls.clear();
    BrowserEvent select{1, 0, 0xF4};
    DrawListHandleEvent(list_, &select, 0);
    EXPECT_EQ(g_focus_calls, (std::vector<std::string>{"102:activated"}));
    for (int32_t i : objects) {
        Drawable* d = DrawListLockItem(list_, i);
        PluginInfoGet(GetObjectData(d)->pluginInfo)->handle = 0;
        DrawListUnlockItem(list_, i);
    }
}

TEST_F(Replaced, Rules) {
    struct Case {
        const char* hr;
        int16_t x, w, h;
        uint8_t placement;
    } cases[] = {
        {"<hr/>", 0, 176, 1, 1},
        {"<hr style=\"width:0\"/>", 87, 1, 1, 1},
        {"<hr style=\"width:500px\"/>", 0, 176, 1, 1},
        {"<hr style=\"width:-3px\"/>", 0, 176, 1, 1},
        {"<hr style=\"width:50%\" align=\"left\"/>", 0, 88, 1, 0},
        {"<hr style=\"width:76px\" align=\"right\"/>", 100, 76, 1, 2},
        {"<hr size=\"5\" style=\"height:2px\"/>", 0, 176, 2, 1},
        {"<hr size=\"5\"/>", 0, 176, 5, 1},
        {"<hr size=\"0\"/>", 0, 176, 1, 1},
    };
    for (const Case& c : cases) {
        auto b = page_of(std::string("<p>a</p>") + c.hr + "<p>b</p>", kKindHr);
        ASSERT_EQ(b.size(), 1u) << c.hr;
        EXPECT_EQ(b[0].x, c.x) << c.hr;
        EXPECT_EQ(b[0].w, c.w) << c.hr;
        EXPECT_EQ(b[0].h, c.h) << c.hr;
        EXPECT_EQ(b[0].y, line_h() + 2) << c.hr; // below the first paragraph
        EXPECT_EQ(item(kKindHr)->placement, c.placement) << c.hr;
        auto t = of_kind(kKindText);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[1].y, line_h() + 2 + c.h) << c.hr; // the next block below the rule
    }
    // Indented past the right edge, a rule is empty rather than of a negative width.
    LayoutRequest r{};
    r.window = ptr_word(window_);
    ASSERT_EQ(lay_out(page("<ol><li><ol><li><ol><li><ol><li><hr/></li></ol></li></ol></li></ol></li></ol>"), 1, 16, &r), 1);
    auto b = of_kind(kKindHr);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].w, 0);
}

// Group separators open and close option groups and field sets: a rule on the line; beside a
// left float only it is right-placed and as wide as the room less the float.
TEST_F(Replaced, GroupSeparators) {
    auto rules = page_of("<fieldset><p>x</p></fieldset>", kKindHr);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].w, 176);
    EXPECT_TRUE(item(kKindHr)->flags & kDrawSeparator);
    rules = page_of("<img src=\"b.gif\" style=\"float:left\"/><fieldset>y</fieldset>", kKindHr);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(item(kKindHr)->placement, 2);
    EXPECT_EQ(rules[0].w, 176 - 100);
    EXPECT_EQ(rules[0].x, 100);
    // A label comes before the rule; a disabled group disables the controls inside it only.
    auto t = page_of("<fieldset label=\"Group\" disabled=\"DISABLED\"><input name=\"i\"/></fieldset>"
                     "<input name=\"j\"/>", kKindInput);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].flags & kDrawDisabled);
    EXPECT_FALSE(t[1].flags & kDrawDisabled);
    EXPECT_EQ(of_kind(kKindText)[0].text, "Group");
}

TEST_F(Replaced, ProgressAndDoButtons) {
    auto p = page_of("<p>a</p><progress id=\"p1\" style=\"width:50px;height:10px\"/><p>b</p>",
                     kKindProgress);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].w, 0);
    EXPECT_EQ(p[0].h, 0);
    ProgressPart* pp = GetProgressData(item(kKindProgress));
    ASSERT_NE(pp->id, 0u);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(pp->id))), "p1");
    struct Case {
        const char* deck;
        size_t buttons;
    } cases[] = {
        {"<do type=\"button\" label=\"Go\"><go href=\"#c\"/></do>", 1},
        {"<do type=\"BUTTON\" label=\"Go\"><go href=\"#c\"/></do>", 1},
        {"<do type=\"accept\" label=\"OK\"><go href=\"#c\"/></do>", 0},
        {"<do type=\"options\"><widget/></do>", 0}, // the widget hook answers 0
    };
    for (const Case& c : cases) {
        ASSERT_EQ(lay_out(card(std::string("<p>x</p>") + c.deck)), 1) << c.deck;
        EXPECT_EQ(of_kind(kKindButtonBox).size(), c.buttons) << c.deck;
    }
}

// Button faces are sized as replaced boxes: the label inside the widget frame (2 px a side),
// an image input's picture inside the same frame.
TEST_F(Replaced, ButtonFaces) {
    const int16_t L = line_h();
    auto S = [](int32_t v) { return int16_t(v); };
    (void)L;
    struct Case {
        const char* body;
        uint32_t kind;
        int16_t w, h;
    } cases[] = {
        {"<input type=\"submit\" value=\"Go\"/>", kKindSubmit, S(text_w("Go") + 4), S(L + 4)},
        {"<input type=\"reset\"/>", kKindReset, S(text_w("Reset") + 4), S(L + 4)},
        {"<input type=\"button\" value=\"Press\"/>", kKindButton, S(text_w("Press") + 4), S(L + 4)},
        {"<input type=\"image\" src=\"a.png\"/>", kKindSubmit, 40 + 4, 20 + 4},
    };
    for (const Case& c : cases) {
        auto b = page_of(std::string("<p>") + c.body + "</p>", c.kind);
        ASSERT_EQ(b.size(), 1u) << c.body;
        EXPECT_EQ(b[0].w, c.w) << c.body;
        EXPECT_EQ(b[0].h, c.h) << c.body;
        EXPECT_TRUE(b[0].flags & kDrawFocusable) << c.body;
        release();
    }
}

// Access keys: named targets resolve in slot order, one slot per box; a box that cannot take
// focus leaves its slot named; a page without named bindings copies the table.
TEST_F(Replaced, AccessKeyTargets) {
    struct Case {
        const char* body;
        uint32_t
            expected[12]; // 0 free, 1 named unresolved, 2+N the N-th input, 100+N the N-th link
    } cases[] = {
        {"<a accesskey=\"3\" href=\"#f\">a</a><a accesskey=\"1\" href=\"#f\">b</a>"
         "<input id=\"f\" name=\"x\"/><input id=\"f\" name=\"y\"/>",
         {0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"<a accesskey=\"2\" href=\"#f\">a</a><input id=\"f\" name=\"x\" disabled=\"disabled\"/>",
         {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"<a accesskey=\"# *\" href=\"#g\">a</a><input id=\"f\" name=\"x\"/>",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        // Alternatives: the first whose keys are all free; keys 1 and 2, else 3 alone.
        {"<a accesskey=\"1 2,3\" href=\"http://h/\">a</a>",
         {0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"<a accesskey=\"2\" href=\"#g\">a</a><a accesskey=\"1 2,3\" href=\"http://h/\">b</a>",
         {0, 0, 1, 101, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"<a accesskey=\"#,*\" href=\"#g\">a</a>", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // A key that is not one key character spoils its alternative; the next one is bound.
        {"<a accesskey=\"12,5 x,6\" href=\"http://h/\">a</a>",
         {0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0}},
        {"<a accesskey=\"4\" href=\"http://h/\">a</a><input id=\"f\" name=\"x\"/>",
         {0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0}},
        // Two links claiming one key: the first keeps it, the second gets none.
        {"<a accesskey=\"4\" href=\"http://h/a\">a</a><a accesskey=\"4\" href=\"http://h/b\">b</a>",
         {0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0}},
        // More keys than slots, twice the same: the first binding wins, nothing beyond.
        {"<a accesskey=\"0 1 2 3 4 5 6 7 8 9 * # 0 1 2 3 4 5 6 7 8 9 * #\" "
         "href=\"http://h/\">a</a>",
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        auto inputs = page_of(c.body, kKindInput);
        ASSERT_NE(item(kKindText), nullptr) << c.body;
        for (int32_t s = 0; s < 12; s++) {
            uint32_t want = c.expected[s];
            if (want >= 100)
                want = item(kKindText, want - 100)->linkElement;
            else if (want >= 2) want = item(kKindInput, want - 2)->element;
            EXPECT_EQ(list_->accessKeys[s], want) << c.body << " slot " << s;
        }
    }
}

} // namespace

// Text around a float inside one run: the lines beside the float keep the 2-pixel gap on its
// side, the lines below its bottom take the whole line again; a line never reaches past the
// edge the float leaves it. Both sides, and a float taller than a few lines.
TEST_F(Replaced, ARunAroundAFloatTakesTheWholeLineBelowIt) {
    serve("t.png", png(40, 50));
    std::string words = "ab";
    for (int i = 0; i < 80; i++) words += " ab";
    for (const char* side : {"left", "right"}) {
        for (const char* pic : {"a.png", "t.png"}) {
            SCOPED_TRACE(std::string(side) + " " + pic);
            page_of(std::string("<p><img src=\"") + pic + "\" style=\"float:" + side + "\"/>" + words + "</p>", kKindImg);
            Drawable* img = item(kKindImg);
            Drawable* t = item(kKindText);
            ASSERT_TRUE(img && t);
            const int32_t bottom = img->y + img->height;
            const bool left = !strcmp(side, "left");
            const int32_t n = TextRunLineCount(t);
            ASSERT_GT(n, 4);
            int32_t beside = 0, below = 0;
            for (int32_t i = 0; i < n; i++) {
                int32_t x = 0, y = 0;
                char buf[512];
                const int32_t len = TextRunLineAt(t, i, &x, &y, buf, int32_t(sizeof buf));
                ASSERT_GE(len, 0);
                std::string line(buf, size_t(len));
                while (!line.empty() && line.back() == ' ') line.pop_back();
                if (line.empty()) continue;
                const int32_t w = text_w(line.c_str());
                SCOPED_TRACE(line + " at y " + std::to_string(y));
                const bool by = y < bottom;
                beside += by, below += !by;
                EXPECT_EQ(x, by && left ? img->width + 2 : 0);
                EXPECT_LE(x + w, by && !left ? 176 - img->width - 2 : 176);
                // A line below the float is filled: the next word would not have fitted.
                if (!by && i + 1 < n) {
                    EXPECT_GT(x + w + text_w(" ab"), 176 - text_w(" ") - 1);
                }
            }
            EXPECT_GT(beside, 0);
            EXPECT_GT(below, 0);
        }
    }
}

// Inside a run, a line that starts beside a float with a word too wide for the room there (but
// narrow enough for the whole line) goes below the float with its word whole, instead of the
// word being split at the float's edge; the lines before it stay beside the float.
TEST_F(Replaced, AWordTooWideBesideAFloatGoesBelowItInsideARun) {
    serve("t.png", png(40, 50));
    std::string wide;
    while (text_w((wide + "W").c_str()) <= 176 - 40 - 2) wide += "W";
    wide += "WW";
    ASSERT_LE(text_w(wide.c_str()), 176);
    for (const char* side : {"left", "right"}) {
        SCOPED_TRACE(side);
        page_of(std::string("<p><img src=\"t.png\" style=\"float:") + side +
                    "\"/>ab ab ab ab ab ab ab ab ab " + wide + " ab ab</p>",
                kKindImg);
        Drawable* img = item(kKindImg);
        Drawable* t = item(kKindText);
        ASSERT_TRUE(img && t);
        const int32_t bottom = img->y + img->height;
        bool found = false, besideBefore = false;
        for (int32_t i = 0; i < TextRunLineCount(t); i++) {
            int32_t x = 0, y = 0;
            char buf[512];
            ASSERT_GE(TextRunLineAt(t, i, &x, &y, buf, int32_t(sizeof buf)), 0);
            const std::string line(buf);
            SCOPED_TRACE(line);
            EXPECT_EQ(line.find("W") == std::string::npos || line.find(wide) != std::string::npos, true)
                << "the wide word is never split";
            if (line.find(wide) == 0) {
                found = true;
                EXPECT_GE(y, bottom) << "below the float";
                EXPECT_EQ(x, 0);
            } else if (!found && y < bottom) {
                besideBefore = true;
            }
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(besideBefore);
    }
}

// On a centred or right-aligned line beside a float the float keeps its side and the text is
// aligned within the room the float leaves (its width and the 2-pixel gap); below the float the
// whole line is the room again.
TEST_F(Replaced, AlignedTextBesideAFloatUsesTheRoomItLeaves) {
    std::string words = "ab";
    for (int i = 0; i < 40; i++) words += " ab";
    for (const char* side : {"left", "right"}) {
        for (const char* align : {"right", "center"}) {
            SCOPED_TRACE(std::string(side) + " float, " + align);
            page_of(std::string("<p style=\"text-align:") + align + "\"><img src=\"a.png\" style=\"float:" + side +
                        "\"/>" + words + "</p>",
                    kKindImg);
            Drawable* img = item(kKindImg);
            Drawable* t = item(kKindText);
            ASSERT_TRUE(img && t);
            const bool left = !strcmp(side, "left");
            EXPECT_EQ(img->x, left ? 0 : 176 - img->width) << "the float keeps its side";
            const int32_t n = TextRunLineCount(t);
            ASSERT_GT(n, 2);
            for (int32_t i = 0; i + 1 < n; i++) { // the last line may be short either way
                int32_t x = 0, y = 0;
                char buf[512];
                ASSERT_GE(TextRunLineAt(t, i, &x, &y, buf, int32_t(sizeof buf)), 0);
                std::string line(buf);
                while (!line.empty() && line.back() == ' ') line.pop_back();
                SCOPED_TRACE(line + " at y " + std::to_string(y));
                const bool beside = y < img->y + img->height;
                const int32_t from = beside && left ? img->width + 2 : 0;
                const int32_t to = beside && !left ? 176 - img->width - 2 : 176;
                const int32_t w = text_w(line.c_str()), space = text_w(" ");
                EXPECT_GE(x, from);
                EXPECT_LE(x + w, to);
                if (!strcmp(align, "right")) {
                    EXPECT_GE(x + w, to - space - 1) << "it ends at the room's right edge";
                } else {
                    EXPECT_LE(std::abs((x - from) - (to - (x + w))), space + 2) << "centred in the room";
                }
            }
        }
    }
}

// Reloading the focused picture fetches it again past what the page already has: the picture
// itself when focused, the one under a focused link's highlight; a focus on text, no focus or a
// built-in icon fetches nothing.
TEST_F(Replaced, ReloadingTheFocusedPictureFetchesItAgain) {
    page_of("<p><a href=\"#x\"><img src=\"a.png\" alt=\"\"/></a> <a href=\"#y\">text</a> "
            "<img localsrc=\"check\" src=\"b.gif\" alt=\"\"/></p>",
            kKindImg);
    ASSERT_EQ(std::count(asked().begin(), asked().end(), "http://h/d/a.png"), 1);
    // The focus stops: the highlights of the two links, the built-in icon on its own.
    std::vector<int32_t> highlights;
    int32_t icon = -1;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d->type == kKindHighlight) highlights.push_back(i);
        if (d->type == kKindImg && !d->linkElement) icon = i;
        DrawListUnlockItem(list_, i);
    }
    ASSERT_EQ(highlights.size(), 2u);
    ASSERT_GE(icon, 0);
    const struct {
        const char* what;
        int32_t focus;
        int32_t result;
        int32_t fetches;
    } cases[] = {
        {"the picture under a link", highlights[0], 2, 2},
        {"again", highlights[0], 2, 3},
        {"a text link", highlights[1], 0, 3},
        {"a built-in icon", icon, 0, 3},
        {"no focus", -1, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list_->focus = int16_t(c.focus);
        EXPECT_EQ(DrawListReloadFocused(list_, &doc_, ptr_word(window_)), c.result);
        EXPECT_EQ(std::count(asked().begin(), asked().end(), "http://h/d/a.png"), c.fetches);
        EXPECT_EQ(std::count(asked().begin(), asked().end(), "http://h/d/b.gif"), 0);
    }
}

namespace {

// An inline box over several rows beside a float: each row it fills ends at the float beside
// that row (a right float: its left side; a left float: the row starts at its right side), the
// rows below the float run to the line's edge, and no row covers the float.
TEST_F(Replaced, AnInlineBoxsRowsStopAtTheFloatsBesideThem) {
    serve("t.png", png(30, 50));
    std::string words = "bb";
    for (int i = 0; i < 40; i++) words += " bb";
    for (const char* side : {"right", "left"}) {
        SCOPED_TRACE(side);
        ShowSetStyleSheetsChanged(1);
        LayoutRequest r{};
        r.window = ptr_word(window_);
        ASSERT_EQ(lay_out("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><style>span { "
                          "background-color: #f00 }</style></head><body><p><img src=\"t.png\" style=\"float:" +
                              std::string(side) + "\"/>aa <span>" + words + "</span> zz</p></body></html>",
                          1, 176, &r),
                  1);
        Drawable* img = item(kKindImg);
        Drawable* span = item(kKindSpan);
        ASSERT_TRUE(img && span);
        ASSERT_EQ(img->height, 50);
        const int32_t fx = img->x, fr = img->x + img->width, fb = img->y + img->height;
        const ElementBox::SpanRows rows = DrawableBox(span)->span;
        ASSERT_TRUE(rows.continued);
        ASSERT_GT(rows.lastTop, fb) << "the box goes on below the float";
        SpanRect rects[kSpanMaxRows];
        const int32_t n = SpanRowRectsBesideFloats(list_, span, rects, kSpanMaxRows);
        ASSERT_GE(n, 3);
        int32_t beside = 0, below = 0, covered = 0;
        for (int32_t k = 0; k < n; k++) {
            const SpanRect& q = rects[k];
            covered += q.h;
            const bool besideFloat = q.y < fb;
            EXPECT_TRUE(q.y + q.h <= fb || q.y >= fb) << "a rectangle crosses the float's bottom";
            if (besideFloat) {
                beside++;
                EXPECT_TRUE(q.x >= fr || q.x + q.w <= fx) << "row " << q.y << " covers the float";
                if (!strcmp(side, "right") && k + 1 < n) {
                    EXPECT_EQ(q.x + q.w, fx) << "ends at the float";
                }
                if (!strcmp(side, "left") && k > 0) {
                    EXPECT_EQ(q.x, fr) << "starts at the float";
                }
            } else if (k + 1 < n) {
                below++;
                EXPECT_EQ(q.x, rows.lineLeft) << "row " << q.y;
                EXPECT_EQ(q.x + q.w, rows.lineRight) << "row " << q.y;
            }
        }
        EXPECT_GT(beside, 0);
        EXPECT_GT(below, 0);
        EXPECT_EQ(covered, rows.endY - span->y) << "every row of the box, once";
        release();
    }
}

} // namespace
namespace {

// A float taller than what follows it reaches the page's end: the page is as tall as its lowest
// float, so all of the picture can be scrolled into the view; a page longer than its floats
// keeps its own height.
TEST_F(Replaced, APageReachesDownToItsLowestFloat) {
    serve("t.png", png(30, 300));
    const struct {
        const char* body;
        bool floatEnds; // the float's bottom is the page's end
    } cases[] = {
        {"<p><img src=\"t.png\" style=\"float:left\"/>ab</p>", true},
        {"<p>x</p><p><img src=\"t.png\" style=\"float:right\"/>ab</p><p>after</p>", true},
        {"<p><img src=\"t.png\" style=\"float:left\"/>ab</p><div style=\"height: 400px\">x</div>", false},
        {"<p><img src=\"t.png\"/>ab</p>", false}, // not floating: the line holds it
    };
    for (const auto& c : cases) {
        page_of(c.body, kKindImg);
        Drawable* img = item(kKindImg);
        ASSERT_TRUE(img) << c.body;
        const int32_t bottom = img->y + img->height;
        if (c.floatEnds)
            EXPECT_EQ(list_->pageHeight, bottom) << c.body;
        else
            EXPECT_GT(list_->pageHeight, bottom) << c.body;
        EXPECT_EQ(DrawListFloatsBottom(list_), img->placement >= 3 ? bottom : 0) << c.body;
        release();
    }
}

} // namespace
