// The scroll position a card takes back from its saved state after a layout: always within
// 0..(content height - view height).
#include "tests/browser/engine/fugu/layout_fixture.h"

namespace {

class SavedScroll : public Layout {};

TEST_F(SavedScroll, ClampedToTheContent) {
    std::string lines;
    for (int i = 0; i < 60; i++)
        lines += "<a href=\"#c\">line " + std::to_string(i) + "</a><br/>";
    const struct {
        std::string markup;
        int16_t saved;
        bool longPage;
    } kCases[] = {
        {card("<p><a href=\"#c\">one</a></p>"), 5000, false}, // shorter than the view: 0
        {card("<p><a href=\"#c\">one</a></p>"), -40, false},
        {card("<p>" + lines + "</p>"), 30000, true},        // the last full view
        {card("<p>" + lines + "</p>"), -1, true},
        {card("<p>" + lines + "</p>"), 100, true},          // within: kept
    };
    for (const auto& c : kCases) {
        // The state a card saves with its first link focused (the link's highlight).
        ASSERT_NE(lay_out(c.markup, 0, 176), -1);
        const int16_t focus = list_->focus;
        ASSERT_GE(focus, 0);
        Drawable* f = DrawListLockItem(list_, focus);
        const uint32_t element = f->element;
        const int16_t focusY = int16_t(f->y + list_->viewY);
        DrawListUnlockItem(list_, focus);
        release();
        NqMID* state = GlueMemAlloc(int32_t(sizeof(LayoutSavedCard)), 0);
        auto* saved = static_cast<LayoutSavedCard*>(NqMidGetPtr(state));
        memset(saved, 0, sizeof *saved);
        saved->focusIndex = focus;
        saved->focusKind = 2;
        saved->focusElement = element;
        saved->focusY = focusY;
        saved->scrollY = c.saved;
        LayoutRequest r{};
        r.savedState = ptr_word(state);
        ASSERT_NE(lay_out(c.markup, 0, 176, &r), -1);
        int32_t top = int32_t(list_->pageHeight) - list_->height;
        if (top < 0) top = 0;
        ASSERT_EQ(top > 0, c.longPage) << list_->pageHeight;
        int32_t want = c.saved < 0 ? 0 : c.saved > top ? top : c.saved;
        EXPECT_EQ(list_->scrollY, want) << c.saved << " page " << list_->pageHeight;
        EXPECT_EQ(list_->focus, focus);
        GlueMemRelease(state);
        release();
    }
}

} // namespace

namespace {

// A card shown again takes its focus and scroll back from its state: onto the same element,
// the focused item where it stood in the view; a state without a focus, of another element, of
// an index past the list or of an item that cannot take the focus leaves the first focusable
// one.
TEST_F(SavedScroll, RestoredWhenTheCardShowsAgain) {
    std::string lines;
    for (int i = 0; i < 60; i++)
        lines += "<a href=\"#c\">line " + std::to_string(i) + "</a><br/>";
    ASSERT_NE(lay_out(card("<p>" + lines + "</p>"), 0, 176), -1);
    std::vector<int16_t> links;
    for (int32_t i = 0; i < list_->count; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (d->flags & kDrawFocusable) links.push_back(int16_t(i));
        DrawListUnlockItem(list_, i);
    }
    ASSERT_GE(links.size(), 20u);
    const int16_t first = links[0], target = links[12];
    Drawable* t = DrawListLockItem(list_, target);
    const uint32_t element = t->element;
    const int16_t itemY = t->y;
    DrawListUnlockItem(list_, target);
    int16_t text = -1; // a drawable that cannot take the focus
    for (int32_t i = 0; i < list_->count && text < 0; i++) {
        Drawable* d = DrawListLockItem(list_, i);
        if (!(d->flags & kDrawFocusable)) text = int16_t(i);
        DrawListUnlockItem(list_, i);
    }
    ASSERT_GE(text, 0);
    const struct {
        const char* name;
        uint8_t kind;
        int16_t index;
        uint32_t element;
        int16_t moved; // how far the item stood higher when the state was saved
        bool restored;
        int16_t focus, scroll;
    } kCases[] = {
        {"same place", 2, target, element, 0, true, target, 150},
        {"in edit", 3, target, element, 0, true, target, 150},
        {"the item moved down 20", 2, target, element, 20, true, target, 170},
        {"no focus saved", 0, target, element, 0, false, first, 0},
        {"first focusable asked", 1, target, element, 0, false, first, 0},
        {"another element", 2, target, element + 1, 0, false, first, 0},
        {"past the list", 2, int16_t(list_->count), element, 0, false, first, 0},
        {"not focusable", 2, text, 0, 0, false, first, 0},
    };
    for (const auto& c : kCases) {
        NqMID* state = GlueMemAlloc(int32_t(sizeof(LayoutSavedCard)), 0);
        auto* saved = static_cast<LayoutSavedCard*>(NqMidGetPtr(state));
        memset(saved, 0, sizeof *saved);
        saved->focusIndex = c.index;
        saved->focusKind = c.kind;
        saved->focusElement = c.element;
        saved->scrollY = 150;
        saved->focusY = int16_t(itemY - c.moved + list_->viewY);
        list_->focus = list_->current = -1;
        list_->scrollY = 0;
        list_->flags &= ~uint32_t(kDrawListFocusPlaced);
        EXPECT_EQ(DrawListRestorePosition(list_, ptr_word(state), nullptr), c.restored) << c.name;
        EXPECT_EQ(list_->focus, c.focus) << c.name;
        EXPECT_EQ(list_->scrollY, c.scroll) << c.name;
        EXPECT_EQ((list_->flags & kDrawListFocusPlaced) != 0, c.restored) << c.name;
        GlueMemRelease(state);
    }
    // A handle too small for a card state restores nothing.
    NqMID* small = GlueMemAlloc(4, 0);
    EXPECT_FALSE(DrawListRestorePosition(list_, ptr_word(small), nullptr));
    EXPECT_EQ(list_->focus, first);
    GlueMemRelease(small);
    EXPECT_FALSE(DrawListRestorePosition(list_, 0, nullptr));
}

} // namespace
