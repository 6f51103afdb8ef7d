// The painter of pictures, objects and image-like buttons on drawables made through the
// drawable API (no layout), through a recording table of drawing operations: a decoded picture
// inside margins, borders and paddings (a button's inside its frame), framed when focused; the
// placeholder's frame, icon and alternative text, the text left out when it does not fit; a
// button's look and label; an object's running instance drawn clipped to its box (a two-pixel
// focus frame), a loading or failed one on its placeholder; nothing in the measuring pass or for
// a hidden drawable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/paint_image.h"
#include "browser/engine/fugu/paint_kinds.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
std::string at(int32_t x, int32_t y, int32_t w, int32_t h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
           std::to_string(h);
}
void rec_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t) {
    char f[16];
    snprintf(f, sizeof f, "%#x", flags);
    calls().push_back("box " + at(x, y, w, h) + " " + f);
}
void rec_icon(int32_t number, uint32_t, int32_t x, int32_t y) {
    calls().push_back("icon " + std::to_string(number) + " " + std::to_string(x) + "," +
                      std::to_string(y));
}
bool rec_image(uint32_t instance, int32_t x, int32_t y, int32_t w, int32_t h) {
    calls().push_back("image " + std::to_string(instance) + " " + at(x, y, w, h));
    return true;
}
void rec_text(uint32_t handle, const TextAttr*, int32_t x, int32_t y) {
    calls().push_back(std::string("text ") +
                      static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(handle))) + " " +
                      std::to_string(x) + "," + std::to_string(y));
}
void rec_clip(int32_t x, int32_t y, int32_t w, int32_t h) {
    calls().push_back("clip " + at(x, y, w, h));
}
void rec_restore() {
    calls().push_back("restore");
}
void rec_invalidate(int32_t x, int32_t y, int32_t w, int32_t h) {
    calls().push_back("invalidate " + at(x, y, w, h));
}
const ImagePaintOps kRecording = {rec_box,  rec_icon,    rec_image,     rec_text,
                                  rec_clip, rec_restore, rec_invalidate};

// A plug-in table whose instance records where it is drawn.
uint32_t inert_open(uint32_t) {
    return 0;
}
int32_t inert_ok(uint32_t, uint32_t) {
    return 1;
}
int32_t inert_end(uint32_t) {
    return 1;
}
void inert_size(uint32_t, uint32_t, int16_t*, int16_t*, int16_t) {}
void plugin_draw(uint32_t instance, uint32_t, int32_t x, int32_t y, int32_t w, int32_t h, int32_t,
                 int32_t) {
    calls().push_back("plugin " + std::to_string(instance) + " " + at(x, y, w, h));
}
void inert_record(uint32_t, uint32_t, uint32_t) {}
void inert_close(uint32_t, uint32_t) {}
void inert_focus(uint32_t, int32_t, uint32_t) {}
const PluginOps kDrawing = {1,           inert_open,   inert_ok,     inert_end,
                            inert_size,  plugin_draw,  inert_record, inert_record,
                            inert_close, inert_record, inert_focus};

class ImagePainter : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        list_ = DrawListNew(176, 100);
        ImagePaintSetOps(&kRecording);
        calls().clear();
    }
    void TearDown() override {
        ImagePaintSetOps(nullptr);
        DrawListFree(list_);
        Suite::TearDown();
    }
    // A drawable of the kind at (x, y), w x h, with margins m, borders b and paddings p on
    // every side.
    Drawable* add(uint32_t kind, int16_t x, int16_t y, int16_t w, int16_t h, int16_t m = 0,
                  int16_t b = 0, int16_t p = 0) {
        uint32_t handle = DrawableNew(nullptr, kind, 0);
        const int32_t i = DrawListAppend(list_, handle);
        Drawable* d = DrawListLockItem(list_, i);
        DrawListUnlockItem(list_, i);
        d->x = x, d->y = y, d->width = w, d->height = h;
        if (DrawableTailSize(kind) == 0) return d;
        ImagePart* ip = GetImageData_(d);
        for (int32_t s = 0; s < 4; s++) {
            ip->margin[s] = m;
            ip->borderWidth[s] = b;
            ip->borderStyle[s] = b ? 1 : 0;
            ip->padding[s] = p;
        }
        return d;
    }
    static uint32_t text(const char* s) {
        return ptr_word(GlueMemNewFromBytes(s, int32_t(strlen(s)) + 1));
    }
    DrawList* list_ = nullptr;
};

// Pictures and buttons: what is drawn, where, by the drawable's state and the paint flags.
TEST_F(ImagePainter, PicturesPlaceholdersAndButtons) {
    int16_t textW = 0;
    TextAttr attr{};
    TVDrawMeasureText("alt", 3, &attr, &textW, nullptr, nullptr);
    const int32_t iconX = 10 + 2, textX = iconX + 13 + kIconTextGap;
    const struct {
        const char* what;
        uint32_t kind;
        int16_t w, m, b, p;
        uint32_t context; // a decoded picture
        uint8_t icon;     // a placeholder's icon (13 x 13), 0 none
        bool onePixelFrame, focused, disabled;
        const char* label;
        std::vector<std::string> calls;
        int32_t result;
    } cases[] = {
        {"a picture inside margin, border and padding",
         kKindImg,
         60,
         1,
         2,
         3,
         77,
         0,
         false,
         false,
         false,
         nullptr,
         {"image 77 16,26 48x28"},
         69},
        {"focused: framed",
         kKindImg,
         60,
         0,
         0,
         0,
         77,
         0,
         false,
         true,
         false,
         nullptr,
         {"image 77 10,20 60x40", "box 10,20 60x40 0x21"},
         70},
        {"a placeholder's frame, icon and alt text",
         kKindImg,
         int16_t(textX - 10 + textW + 2),
         0,
         0,
         0,
         0,
         13,
         true,
         false,
         false,
         "alt",
         {"box 10,20 " + std::to_string(textX - 10 + textW + 2) + "x40 0x4", "icon 13 12,22",
          "clip 10,20 " + std::to_string(textX - 10 + textW + 2) + "x40",
          "text alt " + std::to_string(textX) + ",22", "restore"},
         textX + textW + 2},
        {"focused, on the focus background",
         kKindImg,
         int16_t(textX - 10 + textW + 2),
         0,
         0,
         0,
         0,
         13,
         true,
         true,
         false,
         "alt",
         {"box 10,20 " + std::to_string(textX - 10 + textW + 2) + "x40 0x1",
          "box 10,20 " + std::to_string(textX - 10 + textW + 2) + "x40 0x5", "icon 13 12,22",
          "clip 10,20 " + std::to_string(textX - 10 + textW + 2) + "x40",
          "text alt " + std::to_string(textX) + ",22", "restore"},
         textX + textW + 2},
        {"no room for the text: the icon alone",
         kKindImg,
         20,
         0,
         0,
         0,
         0,
         13,
         true,
         false,
         false,
         "alt",
         {"box 10,20 20x40 0x4", "icon 13 12,22"},
         30},
        {"a submit button's label in its look",
         kKindSubmit,
         int16_t(textW + 4),
         0,
         0,
         0,
         0,
         0,
         false,
         false,
         false,
         "alt",
         {"box 10,20 " + std::to_string(textW + 4) + "x40 0x4",
          "clip 10,20 " + std::to_string(textW + 4) + "x40", "text alt 12,22", "restore"},
         10 + textW + 4},
        {"focused",
         kKindReset,
         int16_t(textW + 4),
         0,
         0,
         0,
         0,
         0,
         false,
         true,
         false,
         "alt",
         {"box 10,20 " + std::to_string(textW + 4) + "x40 0x5",
          "clip 10,20 " + std::to_string(textW + 4) + "x40", "text alt 12,22", "restore"},
         10 + textW + 4},
        {"disabled: a frame only",
         kKindButtonBox,
         int16_t(textW + 4),
         0,
         0,
         0,
         0,
         0,
         false,
         false,
         true,
         "alt",
         {"box 10,20 " + std::to_string(textW + 4) + "x40 0x44",
          "clip 10,20 " + std::to_string(textW + 4) + "x40", "text alt 12,22", "restore"},
         10 + textW + 4},
        {"an image button: the picture inside its frame",
         kKindSubmit,
         24,
         0,
         0,
         0,
         78,
         0,
         false,
         false,
         false,
         nullptr,
         {"box 10,20 24x40 0x4", "image 78 12,22 20x36"},
         34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawable* d = add(c.kind, 10, 20, c.w, 40, c.m, c.b, c.p);
        ImagePart* ip = GetImageData_(d);
        ip->context = c.context;
        ip->iconKind = c.icon;
        ip->iconWidth = ip->iconHeight = c.icon ? 13 : 0;
        if (c.onePixelFrame) ip->boxFlags |= kBoxOnePixelFrame;
        d->flags = kDrawFocusable | (c.disabled ? kDrawDisabled : 0);
        if (c.label) d->text = text(c.label);
        calls().clear();
        EXPECT_EQ(ImagePaint(list_, d, d->x, d->y, c.focused ? uint32_t(kPaintFocused) : 0u, 0),
                  c.result);
        // (The border bands are the element box painter's: not in the table.)
        EXPECT_EQ(calls(), c.calls);
        ip->context = 0; // the numbers stand for decoded pictures: nothing to release
    }
}

// An object's running instance draws its content clipped to the box; focused, inside a
// two-pixel frame. Loading or failed, the object shows its placeholder instead.
TEST_F(ImagePainter, ObjectsDrawTheirInstanceOrTheirPlaceholder) {
    uint32_t record = PluginInfoCreate(0);
    PluginInfo* p = PluginInfoGet(record);
    p->plugin = ptr_word(&kDrawing);
    p->handle = 5;
    Drawable* d = add(kKindObject, 10, 20, 50, 30, 1, 0, 2);
    GetObjectData(d)->pluginInfo = record;
    GetObjectData(d)->prepared = 1;
    GetImageData_(d)->iconKind = 14;
    GetImageData_(d)->iconWidth = GetImageData_(d)->iconHeight = 13;
    d->flags = kDrawFocusable;
    const struct {
        uint32_t state;
        bool focused;
        std::vector<std::string> calls;
    } cases[] = {
        {kPluginRunning, false, {"clip 11,21 48x28", "plugin 5 13,23 44x24", "restore"}},
        {kPluginRunning,
         true,
         {"box 11,21 48x28 0x22", "clip 13,23 44x24", "plugin 5 13,23 44x24", "restore"}},
        {kPluginData, false, {"icon 14 14,24"}},
        {kPluginFailed, false, {"icon 14 14,24"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.focused ? " focused" : ""));
        PluginInfoGet(record)->state = c.state;
        calls().clear();
        EXPECT_EQ(ImagePaint(list_, d, d->x, d->y, c.focused ? uint32_t(kPaintFocused) : 0u, 0),
                  59);
        EXPECT_EQ(calls(), c.calls);
    }
    PluginInfoGet(record)->handle = 0;
}

// A picture placed on a line of a no-wrap group is drawn only by the request for that line
// (none named: the first); a deferred request, or a blinking picture in the list's dark phase,
// draws nothing, invalidates the rectangle to be drawn later and says so.
TEST_F(ImagePainter, LinesDeferredAndBlinkingPicturesWaitForTheirPaint) {
    const std::string drawn = "image 77 10,20 30x20", later = "invalidate 10,20 30x20";
    const struct {
        const char* what;
        int16_t lineIndex, line;
        uint32_t flags;
        bool blinks;
        std::vector<std::string> calls;
        int32_t result, later;
    } cases[] = {
        {"not in a no-wrap group", 0, 0, 0, false, {drawn}, 40, 0},
        {"its group's first line, none named", 1, 0, 0, false, {drawn}, 40, 0},
        {"the second line, none named", 2, 0, 0, false, {}, kPaintNothing, 0},
        {"the second line, named", 2, 2, 0, false, {drawn}, 40, 0},
        {"the first line, the second named", 1, 2, 0, false, {}, kPaintNothing, 0},
        {"deferred", 0, 0, kImagePaintDeferred, false, {later}, kPaintNothing, 1},
        {"blinking, the dark phase", 0, 0, kImagePaintBlinkDark, true, {later}, kPaintNothing, 1},
        {"blinking, shown", 0, 0, 0, true, {drawn}, 40, 0},
        {"not blinking, the dark phase", 0, 0, kImagePaintBlinkDark, false, {drawn}, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawable* d = add(kKindImg, 10, 20, 30, 20);
        GetImageData_(d)->context = 77;
        GetImageData_(d)->lineIndex = c.lineIndex;
        if (c.blinks) d->attr.flags |= kStyleBlink;
        calls().clear();
        int32_t wait = 0;
        EXPECT_EQ(ImagePaint(list_, d, d->x, d->y, c.flags, 0, c.line, &wait), c.result);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(wait, c.later);
        GetImageData_(d)->context = 0;
    }
    // Without an output for it the request is only invalidated.
    Drawable* d = add(kKindImg, 10, 20, 30, 20);
    calls().clear();
    EXPECT_EQ(ImagePaint(list_, d, d->x, d->y, kImagePaintDeferred, 0), kPaintNothing);
    EXPECT_EQ(calls(), std::vector<std::string>{later});
}

// The drawing flags of a request, from the drawable's flags and the paint flags.
TEST_F(ImagePainter, DrawingFlagsOfARequest) {
    const struct {
        uint32_t kind;
        uint16_t drawableFlags;
        uint32_t paintFlags, flags;
    } cases[] = {
        {kKindImg, 0, 0, 0},
        {kKindImg, kDrawDisabled, 0, 0x1000000},
        {kKindSubmit, 0, 0, 0x40},
        {kKindButtonBox, kDrawDisabled, 0, 0x1000040},
        {kKindImg, 0x100, 0, 0x4},
        {kKindImg, 0, kPaintFocused, 0x8},
        {kKindImg, 0x8, 0, 0x400000},
        {kKindObject, 0, 0x100, 0x100000},
        {kKindObject, 0, 0x80, 0x1000},
        {kKindObject, 0, 0x8, 0x20},
        {kKindImg, kDrawDisabled | 0x8, kPaintFocused | 0x80, 0x1401008},
        {kKindImg, 0, kPaintPressed | kPaintSelected, 0}, // no drawing flag of their own here
    };
    for (const auto& c : cases) {
        Drawable* d = add(c.kind, 0, 0, 10, 10);
        d->flags = c.drawableFlags;
        EXPECT_EQ(ImagePaintFlags(d, c.paintFlags), c.flags)
            << c.kind << " " << c.drawableFlags << " " << c.paintFlags;
    }
    EXPECT_EQ(ImagePaintFlags(nullptr, kPaintFocused), 0u);
}

TEST_F(ImagePainter, TheMeasuringPassHiddenDrawablesAndOtherKindsDrawNothing) {
    Drawable* pic = add(kKindImg, 0, 0, 20, 20);
    GetImageData_(pic)->context = 77;
    EXPECT_EQ(ImagePaint(list_, pic, 0, 0, 0, kPaintMeasure), kPaintNothing);
    pic->attr.font |= kAttrHidden;
    EXPECT_EQ(ImagePaint(list_, pic, 0, 0, 0, 0), kPaintNothing);
    GetImageData_(pic)->context = 0;
    Drawable* text = add(kKindText, 0, 0, 20, 20);
    EXPECT_EQ(ImagePaint(list_, text, 0, 0, 0, 0), kPaintNothing);
    EXPECT_EQ(ImagePaint(list_, nullptr, 0, 0, 0, 0), kPaintNothing);
    EXPECT_TRUE(calls().empty());
}

} // namespace
