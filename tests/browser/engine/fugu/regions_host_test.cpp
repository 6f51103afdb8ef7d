// Long pages laid out region by region (one engine event 100 each) and the keys and engine
// events of a laid-out card's draw list.
#include <functional>

#include "browser/engine/browser/browser.h"
#include "browser/engine/wm/uicard_hooks.h"
#include "browser/engine/wm/wm.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/engine/fugu/layout_fixture.h"

namespace {

struct Region {
    int32_t index, top, bottom;
};
std::vector<Region> g_regions;
std::vector<std::pair<uint16_t, uint32_t>> g_posts;

void on_region(int32_t index, int32_t top, int32_t bottom) {
    g_regions.push_back({index, top, bottom});
}
void on_post(uint16_t type, uint32_t code) {
    g_posts.push_back({type, code});
}

// The item actions the list asked of the interface manager: {index, action}.
std::vector<std::pair<int32_t, int32_t>> g_actions;
void on_action(DrawList*, int32_t index, int32_t action) {
    g_actions.push_back({index, action});
}
int32_t last_action(int32_t* action) {
    *action = g_actions.empty() ? 0 : g_actions.back().second;
    return g_actions.empty() ? -2 : g_actions.back().first;
}

// An interface manager without an engine around it (no queues), whose interface timer runs
// while it lives: the layout's regions wait for the keys.
class ManagerTimer {
  public:
    ManagerTimer() {
        saved_ = browser_globals_ptr;
        browser_globals_ptr = &globals_;
        context_ = UIContextCreate();
        UIGetContext()->uiTimer = 1;
    }
    ~ManagerTimer() {
        GlueMemRelease(context_);
        browser_globals_ptr = saved_;
    }

  private:
    BrowserGlobals globals_{};
    BrowserGlobals* saved_;
    NqMID* context_;
};

int32_t posts_of(uint16_t type) {
    int32_t n = 0;
    for (const auto& p : g_posts) n += p.first == type;
    return n;
}

std::string paragraphs(int n, const std::string& extra = "") {
    std::string s;
    for (int i = 0; i < n; i++) s += "<p>paragraph " + std::to_string(i) + extra + "</p>";
    return s;
}

class Regions : public Layout {
  protected:
    void SetUp() override {
        Layout::SetUp();
        g_regions.clear();
        g_posts.clear();
        LayoutSetRegionListener(on_region);
        LayoutSetEventListener(on_post);
        g_actions.clear();
        UISetItemActionObserver(on_action);
    }
    void TearDown() override {
        LayoutSetRegionListener(nullptr);
        LayoutSetEventListener(nullptr);
        UISetItemActionObserver(nullptr);
        Layout::TearDown();
    }
    // The first pass only (the events 100 are served by the test).
    int32_t first_pass(const std::string& markup) {
        regions = false;
        int32_t r = lay_out(markup, 0);
        regions = true;
        return r;
    }
    int32_t event(uint16_t type, uint32_t code = 0) {
        BrowserEvent e{type, 0, code};
        return DrawListHandleEvent(list_, &e, 0);
    }
    int32_t key(uint32_t code) { return event(1, code); }
    // Serves events 100 until none is pending: how many were served.
    int32_t serve() {
        int32_t n = 0;
        while (!ProgressiveDone(list_) && n < 100) {
            event(kEventContinueLayout, list_->self);
            n++;
        }
        return n;
    }
    std::vector<int16_t> text_ys() {
        std::vector<int16_t> ys;
        for (const Box& b : of_kind(kKindText)) ys.push_back(b.y);
        return ys;
    }
};

TEST_F(Regions, ShortPageIsOneRegionAndPostsNothing) {
    ASSERT_EQ(first_pass(page(paragraphs(3))), 1);
    EXPECT_TRUE(ProgressiveDone(list_));
    ASSERT_EQ(g_regions.size(), 1u);
    EXPECT_EQ(g_regions[0].index, 0);
    EXPECT_EQ(posts_of(kEventContinueLayout), 0);
    EXPECT_EQ(of_kind(kKindText).size(), 3u);
}

// Regions follow one another, one event each, at most 20, and together lay the page out as a
// layout in one pass does.
TEST_F(Regions, LongPagesComeRegionByRegion) {
    for (int n : {60, 400}) {
        SCOPED_TRACE(n);
        g_regions.clear();
        g_posts.clear();
        ASSERT_EQ(lay_out(page(paragraphs(n)), 1), 1);
        const std::vector<int16_t> whole = text_ys();
        ASSERT_EQ(whole.size(), size_t(n));
        ASSERT_EQ(first_pass(page(paragraphs(n))), 1);
        EXPECT_FALSE(ProgressiveDone(list_));
        EXPECT_LT(of_kind(kKindText).size(), size_t(n)); // the first screen only
        EXPECT_EQ(posts_of(kEventContinueLayout), 1);
        int32_t served = serve();
        EXPECT_EQ(posts_of(kEventContinueLayout), int32_t(g_regions.size()) - 1);
        EXPECT_EQ(served, int32_t(g_regions.size()) - 1);
        ASSERT_LE(g_regions.size(), 20u);
        ASSERT_GE(g_regions.size(), 2u);
        for (size_t i = 0; i < g_regions.size(); i++) {
            EXPECT_EQ(g_regions[i].index, int32_t(i));
            if (i) {
                EXPECT_EQ(g_regions[i].top, g_regions[i - 1].bottom) << i;
            }
        }
        if (n == 400) {
            EXPECT_EQ(g_regions.size(), 20u);
        }
        EXPECT_EQ(text_ys(), whole);
        EXPECT_EQ(list_->complete, 1);
    }
}

// A key between two regions sees only complete regions and its focus survives the rest.
TEST_F(Regions, KeysAreServedBetweenRegions) {
    std::string body;
    for (int i = 0; i < 40; i++)
        body += "<p><a href=\"#l" + std::to_string(i) + "\">link " + std::to_string(i) + "</a></p>";
    ASSERT_EQ(first_pass(page(body)), 1);
    ASSERT_FALSE(ProgressiveDone(list_));
    const int32_t count = list_->count;
    const int16_t first = list_->current;
    ASSERT_GE(first, 0);
    // A UI timer runs: the region waits, the key is served.
    int16_t moved;
    {
        ManagerTimer timer;
        EXPECT_EQ(UITimerPending(), 1);
        EXPECT_EQ(event(kEventContinueLayout), 1);
        EXPECT_EQ(list_->count, count);
        EXPECT_EQ(key(0xD3), 1);
        EXPECT_GT(list_->current, first);
        EXPECT_LT(list_->current, count);
        moved = list_->current;
    }
    EXPECT_EQ(UITimerPending(), 0);
    serve();
    EXPECT_TRUE(ProgressiveDone(list_));
    EXPECT_GT(list_->count, count);
    EXPECT_EQ(list_->current, moved);
}

// Low engine memory ends the regions with one report; the page stays paintable and scrolls.
TEST_F(Regions, LowMemoryEndsTheRegionsWithAReport) {
    ASSERT_EQ(first_pass(page(paragraphs(200))), 1);
    ASSERT_FALSE(ProgressiveDone(list_));
    event(kEventContinueLayout);
    layout_standin_set_budget(5);
    serve();
    layout_standin_set_budget(-1);
    EXPECT_TRUE(ProgressiveDone(list_));
    EXPECT_EQ(posts_of(115), 1);
    EXPECT_EQ(list_->complete, 0);
    for (const Box& b : boxes()) {
        EXPECT_GE(b.y, 0);
        EXPECT_LE(b.y, list_->pageHeight);
    }
    EXPECT_EQ(key(0xF3), 1);
    EXPECT_EQ(list_->scrollY, list_->pageHeight - list_->height);
    EXPECT_GT(list_->scrollY, 0);
}

// A region count at or below the current index is reported and ends the page's regions: no
// region is written past the block.
TEST_F(Regions, ABrokenRegionCountEndsTheWork) {
    ASSERT_EQ(first_pass(page(paragraphs(200))), 1);
    auto* h = static_cast<ProgressiveHeader*>(NqMidGetPtr(word_ptr<NqMID>(list_->regions)));
    h->count = h->current;
    const int32_t count = list_->count;
    new_asserts();
    EXPECT_EQ(event(kEventContinueLayout), 1);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_TRUE(ProgressiveDone(list_));
    EXPECT_EQ(list_->count, count);
    EXPECT_EQ(serve(), 0);
}

TEST_F(Regions, KeysOfTheDrawList) {
    EXPECT_EQ(DrawListHandleEvent(nullptr, nullptr, 0), 2);
    struct Case {
        const char* name;
        std::string markup;
        uint32_t key;
        int32_t result;
        std::function<void(DrawList*)> check;
    };
    const Case cases[] = {
        {"page down on a short page", page(paragraphs(2)), 0xE2, 1,
         [](DrawList* l) { EXPECT_EQ(l->scrollY, 0); }},
        {"page down: the view less a line", page(paragraphs(60)), 0xE2, 1,
         [](DrawList* l) {
             // Line: the default font's ascent and descent, its gap 2, the line gap 2.
             EXPECT_EQ(l->scrollY, l->height + 2 - (line_h() + 2));
         }},
        {"bottom without focusable items", page(paragraphs(60)), 0xF3, 1,
         [](DrawList* l) {
             EXPECT_EQ(l->current, -1);
             EXPECT_EQ(l->scrollY, l->pageHeight - l->height);
         }},
        {"top after bottom", page(paragraphs(60) + "<p><a href=\"#x\">end</a></p>"), 0xF3, 1,
         [](DrawList* l) {
             EXPECT_GE(l->current, 0); // the link at the end is in view
             BrowserEvent top{1, 0, 0xF2};
             EXPECT_EQ(DrawListHandleEvent(l, &top, 0), 1);
             EXPECT_EQ(l->scrollY, 0);
             EXPECT_EQ(l->current, -1);
         }},
        {"group of one keeps it", page("<p><a href=\"#a\">one</a></p><p><a href=\"#b\">two</a></p>"),
         0xED, 1,
         [](DrawList* l) { EXPECT_GE(l->current, 0); }},
        {"a command key is not the list's (229 closes only an open list)", page(paragraphs(60)), 229,
         0, [](DrawList* l) { EXPECT_EQ(l->scrollY, 0); }},
        {"down scrolls a line when nothing is in reach", page(paragraphs(60)), 0xD3, 1,
         [](DrawList* l) { EXPECT_EQ(l->scrollY, line_h() + 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(lay_out(c.markup, 0), 1);
        const int16_t before = list_->current;
        EXPECT_EQ(key(c.key), c.result);
        if (c.key == 0xED) {
            EXPECT_EQ(list_->current, before);
        }
        c.check(list_);
    }
}

TEST_F(Regions, AccessKeyActivatesItsLink) {
    ASSERT_EQ(lay_out(card("<p><a href=\"a.wml\" accesskey=\"1\">one</a> <a href=\"b.wml\" accesskey=\"2\">two</a>"
                           "</p>"),
                      0),
              1);
    int32_t action;
    EXPECT_EQ(key('2'), 1);
    int32_t index = last_action(&action);
    ASSERT_GE(index, 0);
    EXPECT_EQ(action, 3);
    EXPECT_EQ(index, list_->current);
    // The link's focus stop: the highlight after its text.
    ASSERT_GE(index, 1);
    EXPECT_EQ(boxes()[size_t(index)].kind, kKindHighlight);
    EXPECT_EQ(boxes()[size_t(index) - 1].text, "two");
    EXPECT_EQ(key('9'), 0); // bound to nothing
    // Down to nothing further, then activation of the current link.
    EXPECT_EQ(key(0xD2), 1);
    const int16_t now = list_->current;
    ASSERT_GE(now, 1);
    EXPECT_EQ(boxes()[size_t(now)].kind, kKindHighlight);
    EXPECT_EQ(boxes()[size_t(now) - 1].text, "one");
    EXPECT_EQ(key(0xD4), 1);
    EXPECT_EQ(last_action(&action), now);
    EXPECT_EQ(action, 3);
}

// Digits in an open popup choose the option of that number; '0' none.
TEST_F(Regions, PopupDigitsChooseOptions) {
    ASSERT_EQ(lay_out(card("<p><select name=\"s\"><option value=\"a\">A</option><option value=\"b\">B"
                           "</option><option value=\"c\">C</option></select></p>"),
                      0),
              1);
    int32_t select = -1;
    for (int32_t i = 0; i < list_->count; i++)
        if (boxes()[size_t(i)].kind == kKindSelect) select = i;
    ASSERT_GE(select, 0);
    list_->current = int16_t(select);
    Drawable* d = DrawListLockItem(list_, select);
    ASSERT_EQ(d->selectMode, 5);
    auto on = [&]() {
        std::string s;
        auto* options = word_ptr<DrawList>(d->nested);
        for (int32_t i = 0; i < options->count; i++) {
            Drawable* o = DrawListLockItem(options, i);
            if (o->type == kKindItem) s += o->on ? '1' : '0';
        }
        return s;
    };
    const std::string initial = on();
    EXPECT_EQ(key(0xD4), 1); // opens
    EXPECT_EQ(d->listOpen, 1);
    EXPECT_EQ(key('0'), 0); // no option 0
    EXPECT_EQ(on(), initial);
    EXPECT_EQ(d->listOpen, 1);
    EXPECT_EQ(key(0xEB), -1); // clear while open
    EXPECT_EQ(key('3'), 0);   // chosen and closed
    EXPECT_EQ(on(), "001");
    EXPECT_EQ(d->listOpen, 0);
    EXPECT_EQ(UICardPresentation(), 1);
}

} // namespace
