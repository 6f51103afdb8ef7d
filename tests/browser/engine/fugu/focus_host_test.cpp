// Focus moves and scrolling by key over draw lists built through the drawable API: the next
// focusable drawable in view takes the focus, down on the last one scrolls by the scroll step
// ("browser:scroll.pixels": one line for 0, half the view for -1, the view less a line for -2),
// the scroll ends at the page's end with the focus kept, and up comes back to the top.
#include "tests/browser/engine/fugu/layout_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/browser.h"

namespace {

class Focus : public Layout {
  protected:
    void SetUp() override {
        Layout::SetUp();
        memset(&globals_, 0, sizeof globals_);
        saved_ = browser_globals_ptr;
        if (!browser_globals_ptr) browser_globals_ptr = &globals_;
    }
    void TearDown() override {
        if (browser_globals_ptr == &globals_) browser_globals_ptr = saved_;
        Layout::TearDown();
    }
    // A view 100 high over a page 420 high: links at y 0, 30 and 60, plain text below to 400.
    void build() {
        release();
        list_ = DrawListNew(176, 100);
        for (int16_t y = 0; y <= 400; y += 30) {
            uint32_t h = DrawableNew(nullptr, kKindText, 0);
            ASSERT_NE(h, 0u);
            int32_t index = DrawListAppend(list_, h);
            ASSERT_GE(index, 0);
            Drawable* d = DrawListLockItem(list_, index);
            d->y = y;
            d->height = 20;
            if (y <= 60) d->flags |= kDrawFocusable | kDrawLink;
            DrawListUnlockItem(list_, index);
        }
        list_->pageHeight = 420;
        list_->focus = list_->current = 0;
        list_->scrollY = 0;
    }
    int32_t key(uint32_t code) {
        BrowserEvent e{1, 0, code};
        return DrawListHandleEvent(list_, &e, 0);
    }
    BrowserGlobals globals_;
    BrowserGlobals* saved_ = nullptr;
};

constexpr uint32_t kDown = 211, kUp = 210;

TEST_F(Focus, DownMovesThenScrollsByTheStep) {
    build();
    ASSERT_EQ(key(kDown), 1);
    EXPECT_EQ(list_->focus, 1);
    ASSERT_EQ(key(kDown), 1);
    EXPECT_EQ(list_->focus, 2);
    EXPECT_EQ(list_->scrollY, 0);
    // The last focusable drawable: the page scrolls by one line, the focus stays on it.
    ASSERT_EQ(key(kDown), 1);
    const int16_t line = list_->scrollY;
    EXPECT_GT(line, 0);
    EXPECT_LT(line, 50);
    EXPECT_EQ(list_->focus, 2);
    // Scrolled to the end: the scroll stops at the page less the view and stays there.
    for (int i = 0; i < 100; i++)
        key(kDown);
    EXPECT_EQ(list_->scrollY, 320);
    key(kDown);
    EXPECT_EQ(list_->scrollY, 320);
    EXPECT_GE(list_->focus, -1);
    EXPECT_LE(list_->focus, list_->count);
    // Up comes back to the top and the links take the focus again.
    for (int i = 0; i < 100; i++)
        key(kUp);
    EXPECT_EQ(list_->scrollY, 0);
    EXPECT_EQ(list_->focus, 0);
}

TEST_F(Focus, ScrollStepSettings) {
    build();
    ASSERT_EQ(key(kDown), 1);
    ASSERT_EQ(key(kDown), 1);
    ASSERT_EQ(key(kDown), 1);
    const int16_t line = list_->scrollY; // the step of setting 0
    const struct {
        int32_t pixels;
        int32_t step;
    } kCases[] = {{0, line}, {-1, 50}, {-2, 100 - line}, {7, 7}, {-9, line}};
    for (const auto& c : kCases) {
        build();
        browser_globals_ptr->scrollPixels = c.pixels;
        list_->focus = list_->current = 2; // the last focusable drawable
        ASSERT_EQ(key(kDown), 1);
        EXPECT_EQ(list_->scrollY, c.step) << c.pixels;
        // A nested (framed) list always scrolls by one line.
        build();
        list_->frameStyle = 7;
        list_->focus = list_->current = 2;
        key(kDown);
        EXPECT_EQ(list_->scrollY, line) << c.pixels << " nested";
    }
    browser_globals_ptr->scrollPixels = 0;
}

// An opening select's option list: over the box and downward when there is room below,
// ending at the box's bottom near the view's bottom, from the view's top when it is taller
// than the space above the box.
TEST_F(Focus, SelectListPlacedWithinTheView) {
    const struct {
        int16_t boxY, optionsHeight, scrollY;
        int16_t origin;
    } kCases[] = {
        {10, 40, 0, 11},    // room below: the list covers the box and extends down
        {70, 40, 0, 46},    // near the bottom: it ends at the box's bottom (70 + 20 - 44)
        {50, 80, 0, 2},     // taller than the space above the box: from the top
        {110, 40, 100, 11}, // the box's place in the view counts, not on the page
    };
    for (const auto& c : kCases) {
        release();
        list_ = DrawListNew(176, 100);
        list_->pageHeight = 400;
        list_->scrollY = c.scrollY;
        DrawList* options = DrawListNew(100, c.optionsHeight);
        uint32_t h = DrawableNew(nullptr, kKindSelect, 0);
        ASSERT_NE(h, 0u);
        int32_t index = DrawListAppend(list_, h);
        Drawable* d = DrawListLockItem(list_, index);
        d->y = c.boxY;
        d->height = 20;
        d->flags |= kDrawFocusable;
        d->nested = ptr_word(options);
        d->selectMode = 5;
        DrawListUnlockItem(list_, index);
        list_->focus = list_->current = int16_t(index);
        ASSERT_EQ(key(212), 1);
        d = DrawListLockItem(list_, index);
        EXPECT_EQ(d->listOpen, 1) << c.boxY;
        d->nested = 0;
        d->listOpen = 0;
        DrawListUnlockItem(list_, index);
        EXPECT_EQ(options->viewY, list_->viewY + c.origin) << c.boxY << " " << c.optionsHeight;
        DrawListFree(options);
    }
}

// A reset takes the page values back for the controls of its own form only.
TEST_F(Focus, ResetRestoresOneFormOnly) {
    ASSERT_EQ(lay_out(page("<form action=\"/a\"><p><input name=\"q\" value=\"one\"/>"
                           "<input type=\"checkbox\" name=\"c\" value=\"v\" checked=\"checked\"/>"
                           "<input type=\"reset\"/></p></form>"
                           "<form action=\"/b\"><p><input name=\"q\" value=\"two\"/></p></form>")),
              1);
    std::vector<int32_t> inputs;
    int32_t box = -1, reset = -1;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d->type == kKindInput) inputs.push_back(i);
        if (d->type == kKindCheckbox) box = i;
        if (d->type == kKindReset) reset = i;
        DrawListUnlockItem(list_, i);
    }
    ASSERT_EQ(inputs.size(), 2u);
    ASSERT_GE(box, 0);
    ASSERT_GE(reset, 0);
    auto text = [&](int32_t i) {
        Drawable* d = DrawListLockItem(list_, i);
        std::string t =
            d->value ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(d->value))) : "";
        DrawListUnlockItem(list_, i);
        return t;
    };
    auto set_text = [&](int32_t i, const char* t) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d->value) GlueMemRelease(word_ptr<NqMID>(d->value));
        d->value = ptr_word(GlueMemNewFromBytes(t, int32_t(strlen(t)) + 1));
        DrawListUnlockItem(list_, i);
    };
    ASSERT_EQ(text(inputs[0]), "one");
    ASSERT_EQ(text(inputs[1]), "two");
    set_text(inputs[0], "typed");
    set_text(inputs[1], "typed too");
    Drawable* d = DrawListLockItem(list_, box);
    d->on = 0;
    DrawListUnlockItem(list_, box);
    d = DrawListLockItem(list_, reset);
    uint32_t form = d->form;
    DrawListUnlockItem(list_, reset);
    ASSERT_NE(form, 0u);
    EXPECT_EQ(DrawListResetForm(list_, form, &doc_), 2);
    EXPECT_EQ(text(inputs[0]), "one");
    EXPECT_EQ(text(inputs[1]), "typed too");
    d = DrawListLockItem(list_, box);
    EXPECT_EQ(d->on, 1);
    DrawListUnlockItem(list_, box);
    EXPECT_EQ(DrawListResetForm(list_, 0, &doc_), 0); // no form: nothing
}

} // namespace
