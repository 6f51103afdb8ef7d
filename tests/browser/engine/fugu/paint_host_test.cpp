// The paint dispatch by kind, on drawables made through the drawable API (no layout) and painted
// through a recording table of drawing operations: which icon a check box or radio button shows
// and with which flags, a rule's aligned box in its colour, a link highlight's flags by the
// list's frame style, and nothing at all in the measuring pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawlist_view.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/paint_kinds.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/table.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

namespace {

struct Call {
    std::string op;
    int32_t a, x, y, w, h;
    uint32_t flags, colour;
    bool operator==(const Call&) const = default;
};
std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}
void rec_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t colour) {
    calls().push_back({"box", 0, x, y, w, h, flags, colour});
}
void rec_icon(int32_t number, uint32_t flags, int32_t x, int32_t y) {
    calls().push_back({"icon", number, x, y, 0, 0, flags, 0});
}
void rec_invalidate(int32_t x, int32_t y, int32_t w, int32_t h) {
    calls().push_back({"invalidate", 0, x, y, w, h, 0, 0});
}
void rec_text(const char* text, int32_t length, const TextAttr*, int32_t x, int32_t y) {
    calls().push_back({"text " + std::string(text, size_t(length)), length, x, y, 0, 0, 0, 0});
}
void rec_picture(uint32_t instance, int32_t x, int32_t y, int32_t w, int32_t h) {
    calls().push_back({"picture", int32_t(instance), x, y, w, h, 0, 0});
}
const KindPaintOps kRecording = {rec_box, rec_icon, rec_invalidate, rec_text, rec_picture};

std::string text_of(const std::vector<Call>& cs) {
    std::string s;
    for (const Call& c : cs)
        s += c.op + "(" + std::to_string(c.a) + " @" + std::to_string(c.x) + "," +
             std::to_string(c.y) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " f" +
             std::to_string(c.flags) + " c" + std::to_string(c.colour) + ") ";
    return s;
}

class Paint : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        list_ = DrawListNew(176, 100);
        ASSERT_NE(list_, nullptr);
        state_ = new LayoutState{};
        state_->drawList = ptr_word(list_);
        KindPaintSetOps(&kRecording);
        calls().clear();
    }
    void TearDown() override {
        KindPaintSetOps(nullptr);
        DrawListFree(list_);
        delete state_;
        Suite::TearDown();
    }
    // A drawable of `kind` at (x, y), w x h; set up by the caller through the pointer.
    Drawable* add(uint32_t kind, int16_t x, int16_t y, int16_t w, int16_t h) {
        uint32_t handle = DrawableNew(state_, kind, 0);
        const int32_t at = DrawListAppend(list_, handle);
        EXPECT_GE(at, 0);
        Drawable* d = DrawListLockItem(list_, at);
        DrawListUnlockItem(list_, at);
        d->x = x, d->y = y, d->width = w, d->height = h;
        return d;
    }
    int32_t paint(Drawable* d, uint32_t flags, uint16_t mode = 0, bool* handled = nullptr) {
        calls().clear();
        return DrawablePaintKind(list_, d, d->x, d->y, flags, mode, handled);
    }
    DrawList* list_ = nullptr;
    LayoutState* state_ = nullptr;
};

// Check boxes and radio buttons show the icons of their state: 3 a checked radio button, 4 an
// unchecked one, 5 a checked check box, 6 an unchecked one; the focus adds 0x8, pressing 0x200,
// a disabled control 0x1000000, a link's piece 0x400000.
TEST_F(Paint, ControlsShowTheIconOfTheirState) {
    const struct {
        uint32_t kind;
        uint8_t on;
        uint16_t drawFlags;
        uint32_t paint;
        int32_t icon;
        uint32_t flags;
    } cases[] = {
        {kKindRadio, 1, 0, 0, 3, 0},
        {kKindRadio, 0, 0, 0, 4, 0},
        {kKindCheckbox, 1, 0, 0, 5, 0},
        {kKindCheckbox, 0, 0, 0, 6, 0},
        {kKindCheckbox, 0, 0, kPaintFocused, 6, 0x8},
        {kKindRadio, 1, 0, kPaintFocused | kPaintPressed, 3, 0x208},
        {kKindCheckbox, 1, kDrawDisabled, 0, 5, 0x1000000},
        {kKindRadio, 0, kDrawLink, 0, 4, 0x400000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " on " + std::to_string(c.on) + " paint " +
                     std::to_string(c.paint));
        Drawable* d = add(c.kind, 10, 20, 12, 12);
        d->on = c.on;
        d->flags = c.drawFlags;
        bool handled = false;
        EXPECT_EQ(paint(d, c.paint, 0, &handled), 22);
        EXPECT_TRUE(handled);
        EXPECT_EQ(calls(), (std::vector<Call>{{"icon", c.icon, 10, 20, 0, 0, c.flags, 0}}))
            << text_of(calls());
    }
}

// A rule is a box in its colour over its thickness, where the layout placed it (the layout moves
// a centred or right-aligned rule: the room it leaves on its line moves it no further).
TEST_F(Paint, RulesAreBoxesInTheirColour) {
    const struct {
        uint8_t placement;
        int16_t room, height;
    } cases[] = {{0, 40, 3}, {1, 40, 3}, {2, 40, 1}, {2, -3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.placement) + " room " + std::to_string(c.room));
        Drawable* d = add(kKindHr, 5, 30, 60, c.height);
        d->placement = c.placement;
        d->spaceRight = c.room;
        GetRuleData(d)->color = 0x00FF00;
        EXPECT_EQ(paint(d, 0), 65);
        EXPECT_EQ(calls(), (std::vector<Call>{{"box", 0, 5, 30, 60, c.height, 0x10008, 0x00FF00}})) << text_of(calls());
    }
    Drawable* d = add(kKindHr, 5, 30, 60, 0);
    EXPECT_EQ(paint(d, 0), kPaintNothing);
    EXPECT_TRUE(calls().empty());
}

// A focused link highlight takes the focus flags of the list's frame style (a page 0x1, a nested
// list of style 7 0x400001, of style 3 0x80001, of another style 0x801), a selected one adds
// 0x800000; an unfocused, unmarked one draws nothing; a marked one shows the marker at its end.
// The box is cut to the view's rows.
TEST_F(Paint, HighlightsTakeTheFocusFlagsOfTheFrameStyle) {
    const struct {
        uint16_t style;
        uint32_t paint;
        int16_t y, h;
        std::vector<Call> want;
    } cases[] = {
        {0, kPaintFocused, 10, 12, {{"box", 0, 4, 10, 50, 12, 0x1, 0}}},
        {7, kPaintFocused, 10, 12, {{"box", 0, 4, 10, 50, 12, 0x400001, 0}}},
        {3, kPaintFocused, 10, 12, {{"box", 0, 4, 10, 50, 12, 0x80001, 0}}},
        {9, kPaintFocused, 10, 12, {{"box", 0, 4, 10, 50, 12, 0x801, 0}}},
        {0, kPaintFocused | kPaintSelected, 10, 12, {{"box", 0, 4, 10, 50, 12, 0x800001, 0}}},
        {0, 0, 10, 12, {}},
        {0, kPaintFocused, -5, 12, {{"box", 0, 4, 0, 50, 7, 0x1, 0}}},
        {0, kPaintFocused, 95, 12, {{"box", 0, 4, 95, 50, 5, 0x1, 0}}},
        {0, kPaintFocused, 100, 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " paint " + std::to_string(c.paint) + " y " +
                     std::to_string(c.y));
        list_->frameStyle = c.style;
        Drawable* d = add(kKindHighlight, 4, c.y, 50, c.h);
        paint(d, c.paint);
        EXPECT_EQ(calls(), c.want) << text_of(calls());
    }
    list_->frameStyle = 0;
    Drawable* d = add(kKindHighlight, 4, 10, 50, 12);
    paint(d, kPaintMarked);
    ASSERT_EQ(calls().size(), 2u) << text_of(calls());
    EXPECT_EQ(calls()[0], (Call{"invalidate", 0, 4, 10, 50, 12, 0, 0}));
    EXPECT_EQ(calls()[1].op, "icon");
    EXPECT_EQ(calls()[1].a, 0);
}

// In the measuring pass no painter draws; hidden drawables draw nothing either; the kinds other
// painters own are left to them.
TEST_F(Paint, TheMeasuringPassAndHiddenDrawablesDrawNothing) {
    for (uint32_t kind : {kKindRadio, kKindCheckbox, kKindHr, kKindHighlight, kKindProgress}) {
        SCOPED_TRACE(kind);
        Drawable* d = add(kind, 1, 2, 30, 10);
        bool handled = false;
        EXPECT_EQ(paint(d, kPaintFocused, kPaintMeasure, &handled), kPaintNothing);
        EXPECT_TRUE(handled);
        EXPECT_TRUE(calls().empty()) << text_of(calls());
        d->attr.font |= kAttrHidden;
        EXPECT_EQ(paint(d, kPaintFocused, 0, &handled), kPaintNothing);
        EXPECT_TRUE(calls().empty()) << text_of(calls());
    }
    for (uint32_t kind : {kKindHiddenInput, kKindBgsound}) {
        bool handled = false;
        EXPECT_EQ(paint(add(kind, 0, 0, 5, 5), kPaintFocused, 0, &handled), kPaintNothing);
        EXPECT_TRUE(handled);
        EXPECT_TRUE(calls().empty());
    }
    for (uint32_t kind : {uint32_t(kKindText), uint32_t(kKindImg), uint32_t(kKindInput),
                          kKindBackground, uint32_t(kKindKeyGroup)}) {
        bool handled = true;
        EXPECT_EQ(paint(add(kind, 0, 0, 5, 5), kPaintFocused, 0, &handled), kPaintNothing);
        EXPECT_FALSE(handled) << kind;
        EXPECT_TRUE(calls().empty());
    }
}

// List items (kind 76): an option the layout gave a control's room shows a check box, or a
// radio button for a single choice (presentation 12), by its state; one without that room draws
// nothing over its text; a list marker draws its text in its place, an empty one nothing.
TEST_F(Paint, ListItemsShowTheirOptionsControlOrTheirMarker) {
    const struct {
        uint32_t select;
        int16_t width;
        uint8_t presentation, on;
        const char* marker;
        std::vector<Call> want;
    } cases[] = {
        {7, 12, 9, 0, nullptr, {{"icon", 6, 4, 30, 0, 0, 0, 0}}},
        {7, 12, 9, 1, nullptr, {{"icon", 5, 4, 30, 0, 0, 0, 0}}},
        {7, 12, 12, 1, nullptr, {{"icon", 3, 4, 30, 0, 0, 0, 0}}},
        {7, 12, 12, 0, nullptr, {{"icon", 4, 4, 30, 0, 0, 0, 0}}},
        {7, 0, 9, 1, nullptr, {}},
        {0, 8, 0, 0, "\xE2\x80\xA2", {{"text \xE2\x80\xA2", 3, 4, 30, 0, 0, 0, 0}}},
        {0, 14, 0, 0, "12.", {{"text 12.", 3, 4, 30, 0, 0, 0, 0}}},
        {0, 0, 0, 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.select) + " " + std::to_string(c.width) + " " +
                     std::to_string(c.presentation) + " " + (c.marker ? c.marker : "-"));
        Drawable* d = add(kKindItem, 4, 30, c.width, 17);
        d->selectElement = c.select;
        d->presentation = c.presentation;
        d->on = c.on;
        if (c.marker) d->text = ptr_word(GlueMemNewFromBytes(c.marker, int32_t(strlen(c.marker)) + 1));
        bool handled = false;
        const int32_t x = paint(d, 0, 0, &handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(x, c.want.empty() ? kPaintNothing : 4 + c.width);
        EXPECT_EQ(calls(), c.want) << text_of(calls());
        EXPECT_EQ(paint(d, 0, kPaintMeasure), kPaintNothing);
        EXPECT_TRUE(calls().empty());
    }
}

// What the list's painter was handed: the index and whether it was painted focused.
std::vector<std::pair<int32_t, int32_t>>& handed() {
    static std::vector<std::pair<int32_t, int32_t>> h;
    return h;
}
void rec_item(DrawList*, int32_t index, int32_t focused, int32_t) {
    handed().push_back({index, focused});
}
void rec_frame(DrawList*, uint32_t) {}
const DrawListPainter kRecordingList = {rec_item, rec_frame, nullptr};

// A soft-key group paints the drawables it covers with its own focus state, and they are painted
// through it only: never on their own in the list's pass nor when one of them is repainted alone.
// (The focus goes last in the list's pass.)
TEST_F(Paint, AKeyGroupPaintsWhatItCoversWithItsFocus) {
    Drawable* key = nullptr;
    {
        const int32_t at = list_->count;
        LayoutAddKey(list_, state_, 0x1234);
        key = DrawListLockItem(list_, at);
        DrawListUnlockItem(list_, at);
    }
    ASSERT_NE(key, nullptr);
    add(kKindText, 0, 0, 20, 12);
    add(kKindImg, 20, 0, 10, 12);
    KeyGroupClose(list_, state_, 0, 2);
    add(kKindText, 0, 14, 20, 12); // after the group
    ASSERT_EQ(list_->count, 4);
    ASSERT_TRUE(key->flags & kDrawFocusable);
    const DrawListPainter* was = DrawListGetPainter();
    DrawListSetPainter(&kRecordingList);
    const struct {
        int16_t focus;
        int32_t first, second;
        std::vector<std::pair<int32_t, int32_t>> want;
    } cases[] = {
        {0, -1, -1, {{3, 0}, {1, 1}, {2, 1}}}, // (the focus is painted last)
        {3, -1, -1, {{1, 0}, {2, 0}, {3, 1}}},
        {0, 0, 0, {{1, 1}, {2, 1}}},
        {0, 1, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.focus) + " " + std::to_string(c.first) + "," + std::to_string(c.second));
        list_->focus = c.focus;
        handed().clear();
        DrawListPaint(list_, c.first, c.second, nullptr, 0);
        EXPECT_EQ(handed(), c.want);
    }
    DrawListSetPainter(was);
}

} // namespace
