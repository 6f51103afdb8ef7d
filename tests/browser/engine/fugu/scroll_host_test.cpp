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
        NqMID* state = GlueMemAlloc(int32_t(sizeof(LayoutSavedCard)), 0);
        auto* saved = static_cast<LayoutSavedCard*>(NqMidGetPtr(state));
        memset(saved, 0, sizeof *saved);
        saved->focusIndex = 0;
        saved->scrollY = c.saved;
        LayoutRequest r{};
        r.savedState = ptr_word(state);
        ASSERT_NE(lay_out(c.markup, 0, 176, &r), -1);
        int32_t top = int32_t(list_->pageHeight) - list_->height;
        if (top < 0) top = 0;
        ASSERT_EQ(top > 0, c.longPage) << list_->pageHeight;
        int32_t want = c.saved < 0 ? 0 : c.saved > top ? top : c.saved;
        EXPECT_EQ(list_->scrollY, want) << c.saved << " page " << list_->pageHeight;
        EXPECT_EQ(list_->focus, 0);
        GlueMemRelease(state);
        release();
    }
}

} // namespace
