// Marquees and tickers: the set-up read from a marquee's style, its steps on the engine timers
// of a fake clock through the interface manager's marquee timer and the top window's list, its
// passes and loops, the put-off while the interface timer runs, a timer the engine refuses, and
// the focus ticker that only multi-line links start on the manager's ticker.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/drawlist_visible.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/engine/fugu/layout_fixture.h"
#include "tests/browser/engine/test_pictures.h"

namespace {

uint32_t gNow;
uint32_t clock_ms() {
    return gNow;
}
uint32_t clock_day() {
    return 0;
}

class Marquee : public Layout {
  protected:
    void SetUp() override {
        Layout::SetUp();
        NqConfigAdminStart(); // the scroll settings
        // The interface manager's record, with one card window whose list is the test's.
        globals_ = BrowserGlobals{};
        browser_globals_ptr = &globals_;
        uiMID_ = UIContextCreate();
        ASSERT_NE(uiMID_, nullptr);
        UIGetContext()->nextWindowId = 1; // as the manager's start leaves it
        UIContextEnter();
        window_ = UIWindowOpen();
        UIContextLeave();
        ASSERT_NE(window_, 0u);
        UIGetContext()->windows[0].type = kUIWindowCard;
        gNow = 1000;
        TimerSetClocks(clock_ms, clock_day);
        TimerInit();
        TimerReset();
        glue_standin_timer_scheduled(&schedules_);
        setAt_ = gNow;
    }
    void TearDown() override {
        release(); // the marquees' timers go with their list
        EXPECT_EQ(TimerPending(), 0);
        TimerShutdown();
        TimerSetClocks(nullptr, nullptr);
        if (UIGetContext()) {
            show(nullptr);
            UIContextEnter();
            UIWindowClose(window_);
            UIContextLeave();
        }
        if (uiMID_) GlueMemFree(uiMID_);
        browser_globals_ptr = nullptr;
        NqConfigDelete("ui:scroll.time");
        NqConfigDelete("ui:scroll.dist");
        NqConfigAdminStop();
        Layout::TearDown();
    }
    // The card window shows the list (null: none).
    void show(DrawList* list) { UIGetContext()->windows[0].drawList = ptr_word(list); }
    // The interface timer (a key press) runs, or has come to its end.
    void interface_timer(bool running) {
        UIContext* ui = UIGetContext();
        if (running) {
            UIInterfaceTimerRestart();
            return;
        }
        TimerCancel(uint32_t(ui->uiTimer));
        UIInterfaceTimerFired();
    }
    // The fake clock moves ms milliseconds, one at a time, firing the due engine timers.
    void run_for(uint32_t ms) {
        for (uint32_t i = 0; i < ms; i++) {
            gNow++;
            int32_t count = 0;
            int32_t delay = glue_standin_timer_scheduled(&count);
            if (count != schedules_) {
                schedules_ = count;
                setAt_ = gNow - 1;
            }
            if (delay >= 0 && gNow - setAt_ >= uint32_t(delay)) TimerFire();
        }
    }
    // The index of the n-th marquee drawable, -1 none.
    int32_t marquee(int32_t n = 0) {
        for (int32_t i = 0; list_ && i < list_->count; i++) {
            Drawable* d = DrawListLockItem(list_, i);
            bool hit = d && d->type == kKindMarquee;
            DrawListUnlockItem(list_, i);
            if (hit && n-- == 0) return i;
        }
        return -1;
    }
    MarqueePart part(int32_t index) {
        MarqueePart copy{};
        if (MarqueePart* m = GetMarqueeData(DrawListLockItem(list_, index))) copy = *m;
        DrawListUnlockItem(list_, index);
        return copy;
    }
    int32_t schedules_ = 0;
    uint32_t setAt_ = 0;
    BrowserGlobals globals_{};
    NqMID* uiMID_ = nullptr;
    uint32_t window_ = 0;
};

TEST_F(Marquee, SetUpFromTheStyle) {
    struct Case {
        const char* time; // "ui:scroll.time", "" unset
        const char* markup;
        int32_t delay, step, behaviour, loops, direction;
    } cases[] = {
        // Nothing given: the UI settings' defaults, 6 px every 200 ms, endless.
        {"", "<marquee>m</marquee>", 200, 6, kMarqueeScroll, 0, 0},
        {"", "<marquee scrolldelay=\"5\">m</marquee>", 10, 6, kMarqueeScroll, 0, 0},
        {"", "<marquee scrolldelay=\"9\">m</marquee>", 10, 6, kMarqueeScroll, 0, 0},
        {"", "<marquee scrolldelay=\"85\" scrollamount=\"3\">m</marquee>", 85, 3, kMarqueeScroll, 0,
         0},
        {"150", "<marquee scrolldelay=\"0\">m</marquee>", 150, 6, kMarqueeScroll, 0, 0},
        {"100", "<marquee style=\"-wap-marquee-speed: slow\">m</marquee>", 200, 6, kMarqueeScroll,
         0, 0},
        {"100", "<marquee style=\"-wap-marquee-speed: fast\">m</marquee>", 50, 6, kMarqueeScroll, 0,
         0},
        {"100", "<marquee style=\"-wap-marquee-speed: normal\">m</marquee>", 100, 6, kMarqueeScroll,
         0, 0},
        // A slide without loop settings makes one pass; alternate and the style's names.
        {"", "<marquee behavior=\"slide\">m</marquee>", 200, 6, kMarqueeSlide, 1, 0},
        {"", "<marquee behavior=\"alternate\">m</marquee>", 200, 6, kMarqueeAlternate, 0, 0},
        {"", "<marquee behavior=\"bounce\">m</marquee>", 200, 6, kMarqueeScroll, 0, 0},
        {"", "<marquee style=\"-wap-marquee-style: slide\" behavior=\"alternate\">m</marquee>", 200,
         6, kMarqueeSlide, 1, 0},
        {"", "<marquee behavior=\"slide\" loop=\"3\">m</marquee>", 200, 6, kMarqueeSlide, 3, 0},
        // loop: "infinite" and negative counts run without end (0) unless displayed as a marquee.
        {"", "<marquee loop=\"infinite\">m</marquee>", 200, 6, kMarqueeScroll, 0, 0},
        {"", "<marquee loop=\"-1\">m</marquee>", 200, 6, kMarqueeScroll, 0, 0},
        {"", "<marquee loop=\"4\" style=\"-wap-marquee-loop: 2\">m</marquee>", 200, 6,
         kMarqueeScroll, 2, 0},
        {"", "<div style=\"display: -wap-marquee\">m</div>", 200, 6, kMarqueeScroll, 1, 0},
        {"", "<div style=\"display: -wap-marquee; -wap-marquee-loop: infinite\">m</div>", 200, 6,
         kMarqueeScroll, -1, 0},
        // Direction: the style's "ltr", else the attribute's "right".
        {"", "<marquee direction=\"right\">m</marquee>", 200, 6, kMarqueeScroll, 0, 1},
        {"", "<marquee direction=\"left\">m</marquee>", 200, 6, kMarqueeScroll, 0, 0},
        {"", "<marquee direction=\"right\" style=\"-wap-marquee-dir: rtl\">m</marquee>", 200, 6,
         kMarqueeScroll, 0, 0},
        {"", "<marquee style=\"-wap-marquee-dir: ltr\">m</marquee>", 200, 6, kMarqueeScroll, 0, 1},
    };
    for (const Case& c : cases) {
        if (*c.time)
            ASSERT_TRUE(NqConfigSetString("ui:scroll.time", c.time));
        else
            NqConfigDelete("ui:scroll.time");
        ASSERT_EQ(lay_out(page(c.markup)), 1) << c.markup;
        int32_t i = marquee();
        ASSERT_GE(i, 0) << c.markup;
        MarqueePart m = part(i);
        EXPECT_EQ(m.delay, c.delay) << c.markup;
        EXPECT_EQ(m.step, c.step) << c.markup;
        EXPECT_EQ(m.behaviour, c.behaviour) << c.markup;
        EXPECT_EQ(m.loops, c.loops) << c.markup;
        EXPECT_EQ(m.direction, c.direction) << c.markup;
        EXPECT_EQ(m.covered, 1) << c.markup; // its one text run
        release();
    }
}

TEST_F(Marquee, TheDefaultsMoveSixPixelsEveryTwoHundredMilliseconds) {
    ASSERT_EQ(lay_out(page("<p>above</p><marquee>running text</marquee>")), 1);
    int32_t i = marquee();
    ASSERT_GE(i, 0);
    show(list_); // the marquee timer steps the top window's list
    // The text starts just outside the right edge and moves left, one step per 200 ms.
    Drawable* d = DrawListLockItem(list_, i);
    Drawable* text = DrawListLockItem(list_, i - 1);
    ASSERT_TRUE(text->flags & kDrawInMarquee);
    const int32_t startOffset = text->x - (d->x + d->width);
    DrawListUnlockItem(list_, i - 1);
    DrawListUnlockItem(list_, i);
    EXPECT_EQ(part(i).savedOffset, startOffset);
    std::vector<int32_t> offsets;
    for (int k = 0; k < 4; k++) {
        run_for(199);
        offsets.push_back(part(i).savedOffset);
        run_for(1);
        offsets.push_back(part(i).savedOffset);
    }
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(offsets[2 * k], startOffset + 6 * k) << k; // nothing before the 200th ms
        EXPECT_EQ(offsets[2 * k + 1], startOffset + 6 * (k + 1)) << k;
    }
    EXPECT_NE(part(i).timer, 0u); // the next step is pending
}

TEST_F(Marquee, PassesEndSlidesAndCountedLoops) {
    struct Case {
        const char* markup;
        int32_t passes;      // -1: still running after many steps
        int32_t finalOffset; // the content's offset once stopped (kept unless -99)
    } cases[] = {
        {"<marquee behavior=\"slide\">slide</marquee>", 1, 0}, // rests at the left edge
        {"<marquee behavior=\"slide\" loop=\"2\">slide</marquee>", 2, 0},
        {"<marquee behavior=\"alternate\" loop=\"2\">bounce</marquee>", 2, -99},
        {"<marquee loop=\"2\">scroll</marquee>", 2, -99},
        {"<marquee>endless</marquee>", -1, -99},
        // Displayed as -wap-marquee: at the end its content is back in place.
        {"<div style=\"display: -wap-marquee\">once</div>", 1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(lay_out(page(c.markup)), 1) << c.markup;
        int32_t i = marquee();
        ASSERT_GE(i, 0) << c.markup;
        int32_t steps = 0, result = 0;
        while (steps < 400 && (result = DrawListAnimate(list_, 0, i)) >= 0)
            steps++;
        MarqueePart m = part(i);
        if (c.passes < 0) {
            EXPECT_EQ(steps, 400) << c.markup;
            EXPECT_EQ(m.running, 1) << c.markup;
        } else {
            EXPECT_EQ(result, -1) << c.markup;
            EXPECT_EQ(m.savedSteps, c.passes) << c.markup;
            EXPECT_EQ(m.running, 0) << c.markup;
            EXPECT_EQ(m.timer, 0u) << c.markup;
            if (c.finalOffset != -99) {
                EXPECT_EQ(m.savedOffset, c.finalOffset) << c.markup;
            }
            EXPECT_EQ(DrawListAnimate(list_, 0, i), -1) << c.markup; // a stopped one stays still
        }
        release();
    }
    EXPECT_EQ(TimerPending(), 0);
}

TEST_F(Marquee, AStepWhileTheInterfaceTimerRunsIsPutOffAndMovesNothing) {
    ASSERT_EQ(lay_out(page("<marquee>text</marquee>")), 1);
    int32_t i = marquee();
    interface_timer(true);
    ASSERT_NE(UIGetContext()->uiTimer, 0);
    int16_t before = part(i).savedOffset;
    EXPECT_EQ(DrawListAnimate(list_, 0, i), 0);
    EXPECT_EQ(part(i).savedOffset, before);
    uint32_t reArm = part(i).timer;
    EXPECT_NE(reArm, 0u); // the 200 ms re-arm is the marquee's own
    EXPECT_EQ(TimerRemaining(reArm), uint32_t(kMarqueeBusyDelay));
    interface_timer(false);
    EXPECT_EQ(UIGetContext()->uiTimer, 0);
    EXPECT_EQ(DrawListAnimate(list_, 0, i), 200);
    EXPECT_EQ(part(i).savedOffset, before + 6);
}

// A recording painter: the drawables painted, in order.
std::vector<int32_t> gPainted;
void record_item(DrawList*, int32_t index, int32_t, int32_t invalidateOnly) {
    if (!invalidateOnly) gPainted.push_back(index);
}
const DrawListPainter kRecorder = {record_item, nullptr, nullptr};

TEST_F(Marquee, ARefusedTimerLeavesTheMarqueeStillPaintedAndItsStopCancelsNothingElse) {
    // Ten marquees hold the engine's ten marquee timers; the eleventh is refused one.
    std::string body;
    for (int k = 0; k < 10; k++)
        body += "<marquee>m" + std::to_string(k) + "</marquee>";
    ASSERT_EQ(lay_out(page(body)), 1);
    DrawList* first = list_;
    list_ = nullptr;
    ASSERT_EQ(TimerPending(), 10);
    ASSERT_EQ(lay_out(page("<marquee>still</marquee>")), 1);
    int32_t i = marquee();
    ASSERT_GE(i, 0);
    EXPECT_EQ(part(i).timer, 0u);
    EXPECT_EQ(part(i).running, 0);
    EXPECT_EQ(TimerPending(), 10);
    // Still painted: the marquee paints its text.
    gPainted.clear();
    DrawListSetPainter(&kRecorder);
    DrawListPaint(list_, -1, -1, nullptr, 0);
    DrawListSetPainter(nullptr);
    EXPECT_NE(std::find(gPainted.begin(), gPainted.end(), i - 1), gPainted.end());
    // Its stop (and its release) cancels none of the others' timers.
    MarqueeStop(list_, i);
    release();
    EXPECT_EQ(TimerPending(), 10);
    list_ = first;
}

TEST_F(Marquee, OnlyAFocusedMultiLineLinkStartsTheTicker) {
    struct Case {
        const char* markup;
        int32_t started;
    } cases[] = {
        {"<p><a href=\"#x\">short</a></p>", 0},
        {"<p><a href=\"#x\">a link whose text runs over several lines of this narrow view</a></p>",
         1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(lay_out(page(c.markup), 1, 80), 1) << c.markup;
        show(list_);
        list_->flags |= 0x20; // the list's animations run
        int32_t link = -1;
        for (int32_t k = 0; k < list_->count && link < 0; k++) {
            Drawable* d = DrawListLockItem(list_, k);
            if (d && (d->flags & kDrawFocusable)) link = k;
            DrawListUnlockItem(list_, k);
        }
        ASSERT_GE(link, 0) << c.markup;
        list_->focus = int16_t(link);
        EXPECT_EQ(DrawListStartTicker(list_, link, 232), 0) << c.markup; // only the down key
        EXPECT_EQ(DrawListStartTicker(list_, link, 233), c.started) << c.markup;
        EXPECT_EQ(UITickerRunning(), c.started) << c.markup;
        if (c.started) {
            // The manager's ticker steps at the scroll time; a second start while it runs is none.
            EXPECT_EQ(TimerRemaining(uint32_t(UIGetContext()->tickerTimer)), 200u);
            EXPECT_EQ(DrawListStartTicker(list_, link, 233), 0) << c.markup;
            UITickerStop();
            // The ticker moves by the distance, starts over after the last line and ends.
            EXPECT_EQ(list_->tickerSteps, 0);
            int32_t steps = 0;
            while (steps < 2000 && DrawListAnimate(list_, 6, -1) >= 0)
                steps++;
            EXPECT_LT(steps, 2000);
            EXPECT_EQ(list_->tickerOffset, 0);
            EXPECT_EQ(list_->tickerLine, 0);
        } else {
            EXPECT_EQ(DrawListAnimate(list_, 6, -1), -1);
        }
        show(nullptr);
        release();
    }
}

// A painter recording each paint: the drawable, its x as painted, the clip it was painted in.
struct Paint {
    int32_t index, x, focused;
    bool clipped;
    int32_t cx, cy, cw, ch;
};
std::vector<Paint> gPaints;
std::vector<std::array<int32_t, 4>> gClips;
void paint_at(DrawList* list, int32_t index, int32_t focused, int32_t invalidateOnly) {
    if (invalidateOnly) return;
    Drawable* d = DrawListLockItem(list, index);
    Paint p{index, d ? d->x : 0, focused, !gClips.empty(), 0, 0, 0, 0};
    if (p.clipped) {
        p.cx = gClips.back()[0], p.cy = gClips.back()[1];
        p.cw = gClips.back()[2], p.ch = gClips.back()[3];
    }
    DrawListUnlockItem(list, index);
    gPaints.push_back(p);
}
void push_clip(DrawList*, int32_t x, int32_t y, int32_t w, int32_t h) {
    gClips.push_back({x, y, w, h});
}
void pop_clip(DrawList*) {
    ASSERT_FALSE(gClips.empty());
    gClips.pop_back();
}
const DrawListPainter kClipping = {.item = paint_at, .clip = push_clip, .unclip = pop_clip};

std::vector<Paint> paints_of(DrawList* list) {
    gPaints.clear();
    gClips.clear();
    DrawListSetPainter(&kClipping);
    DrawListPaint(list, -1, -1, nullptr, 0);
    DrawListSetPainter(nullptr);
    EXPECT_TRUE(gClips.empty()); // every clip is taken off again
    return gPaints;
}

TEST_F(Marquee, TheFocusedLinksTickerLineIsPaintedMovedByItsOffsetInsideItsHighlight) {
    ASSERT_EQ(lay_out(page("<p>before</p><p><a href=\"#x\">a link whose text runs over several "
                           "lines of this narrow view</a></p>"),
                      1, 80),
              1);
    ASSERT_TRUE(list_->flags & kDrawListAnimating); // a laid-out list animates
    // The link's highlights by line, and its pieces.
    std::vector<int32_t> lines, pieces;
    uint32_t link = 0;
    for (int32_t k = 0; k < list_->count; k++) {
        Drawable* d = DrawListLockItem(list_, k);
        if (d->type == kKindHighlight) {
            link = d->linkElement;
            lines.push_back(k);
        } else if (d->linkElement && d->linkElement == link) {
            pieces.push_back(k);
        } else if (d->linkElement) {
            pieces.push_back(k); // before its first highlight
        }
        DrawListUnlockItem(list_, k);
    }
    ASSERT_GE(lines.size(), 2u);
    ASSERT_FALSE(pieces.empty());
    list_->focus = int16_t(lines[0]);
    auto box = [&](int32_t k) {
        Drawable* d = DrawListLockItem(list_, k);
        std::array<int32_t, 4> b{d->x, d->y, d->width, d->height};
        DrawListUnlockItem(list_, k);
        return b;
    };
    struct Case {
        int16_t line, offset;
    } cases[] = {{0, 0}, {0, 12}, {1, 30}, {0, -30}};
    for (const Case& c : cases) {
        list_->tickerLine = c.line;
        list_->tickerOffset = c.offset;
        std::vector<Paint> paints = paints_of(list_);
        const auto band = box(lines[size_t(c.line)]);
        int32_t moved = 0;
        for (int32_t k : pieces) {
            const auto own = box(k);
            const bool onBand = own[1] < band[1] + band[3] && own[1] + own[3] > band[1];
            for (const Paint& p : paints) {
                if (p.index != k) continue;
                if (c.offset == 0 && c.line == 0) { // at rest: as laid out, unclipped
                    EXPECT_EQ(p.x, own[0]) << k;
                    EXPECT_FALSE(p.clipped) << k;
                    continue;
                }
                if (!onBand) {
                    EXPECT_EQ(p.x, own[0]) << k;
                    continue;
                }
                ASSERT_TRUE(p.clipped) << k << " at line " << c.line;
                const bool inBand = p.cy == band[1] && p.ch == band[3];
                if (inBand) {
                    moved++;
                    EXPECT_EQ(p.x, own[0] - c.offset) << k;
                    EXPECT_EQ(p.cx, band[0]) << k;
                    EXPECT_EQ(p.cw, band[2]) << k;
                } else {
                    // Its other lines where they are, in rows that leave the ticker's line out.
                    EXPECT_EQ(p.x, own[0]) << k;
                    EXPECT_TRUE(p.cy + p.ch <= band[1] || p.cy >= band[1] + band[3]) << k;
                }
            }
        }
        if (c.offset != 0 || c.line != 0) {
            EXPECT_GT(moved, 0) << c.line << "/" << c.offset;
        }
    }
    // Another focus: the link lies as laid out whatever the ticker words hold.
    list_->focus = -1;
    list_->tickerOffset = 12;
    for (const Paint& p : paints_of(list_))
        EXPECT_FALSE(p.clipped) << p.index;
}

TEST_F(Marquee, TheDownKeyOntoALongLinkStartsTheTickerAndAnotherFocusEndsIt) {
    ASSERT_EQ(lay_out(page("<p><a href=\"#a\">short</a></p><p><a href=\"#x\">a link whose text "
                           "runs over several lines of this narrow view</a></p>"),
                      1, 80),
              1);
    show(list_);
    auto focusable = [&](int32_t n) {
        for (int32_t k = 0; k < list_->count; k++) {
            Drawable* d = DrawListLockItem(list_, k);
            bool hit = d && (d->flags & kDrawFocusable);
            DrawListUnlockItem(list_, k);
            if (hit && n-- == 0) return k;
        }
        return -1;
    };
    const int32_t shortLink = focusable(0), longLink = focusable(1);
    ASSERT_GE(longLink, 0);
    struct Case {
        uint32_t key;
        int32_t focus, ticker;
    } cases[] = {
        {0xD3, longLink, 0},  // the other down key moves without a ticker
        {0xD2, shortLink, 0}, // up
        {0xE9, longLink, 1},  // the down key onto the long link
        {0xD2, shortLink, 0}, // a new focus ends it
    };
    for (const Case& c : cases) {
        list_->tickerOffset = 7; // as a running ticker leaves it
        BrowserEvent e{1, 0, c.key};
        EXPECT_EQ(DrawListHandleEvent(list_, &e, 0), 1);
        ASSERT_EQ(list_->focus, c.focus) << c.key;
        EXPECT_EQ(UITickerRunning(), c.ticker) << c.key;
        if (c.ticker) {
            EXPECT_EQ(list_->tickerSteps, 0);
            EXPECT_EQ(list_->tickerOffset, 0);
        } else {
            EXPECT_EQ(list_->tickerSteps, kHighlightTickerSteps) << c.key; // at rest
            EXPECT_EQ(list_->tickerOffset, 0) << c.key;
        }
    }
    // Suspended, the list's animations stop and the down key starts no ticker.
    DrawListSuspend(list_);
    EXPECT_FALSE(list_->flags & kDrawListAnimating);
    BrowserEvent down{1, 0, 0xE9};
    DrawListHandleEvent(list_, &down, 0);
    EXPECT_EQ(list_->focus, longLink);
    EXPECT_EQ(UITickerRunning(), 0);
    show(nullptr);
}

TEST_F(Marquee, ASuspendedListsMarqueesStayWhereTheyAreUntilItResumes) {
    ASSERT_EQ(lay_out(page("<marquee>text</marquee>")), 1);
    show(list_);
    const int32_t i = marquee();
    ASSERT_EQ(TimerPending(), 1);
    run_for(200);
    const int16_t at = part(i).savedOffset;
    DrawListSuspend(list_);
    EXPECT_EQ(TimerPending(), 0); // its step went with the suspension
    EXPECT_EQ(part(i).timer, 0u);
    EXPECT_EQ(DrawListAnimate(list_, 0, i), -1); // a step asked for moves nothing
    run_for(1000);
    EXPECT_EQ(part(i).savedOffset, at);
    DrawListResume(list_);
    EXPECT_EQ(TimerPending(), 1);
    run_for(200);
    EXPECT_EQ(part(i).savedOffset, at + 6); // on from where it stood
    show(nullptr);
}

TEST_F(Marquee, AMarqueesContentIsPaintedInsideItsBox) {
    ASSERT_EQ(lay_out(page("<div style=\"margin-left: 40px; margin-right: 40px\">"
                           "<marquee>text</marquee></div>")),
              1);
    const int32_t i = marquee();
    ASSERT_GE(i, 0);
    Drawable* d = DrawListLockItem(list_, i);
    const std::array<int32_t, 4> own{d->x, d->y, d->width, d->height};
    DrawListUnlockItem(list_, i);
    EXPECT_EQ(own[0], 40);
    bool text = false;
    for (const Paint& p : paints_of(list_)) {
        if (p.index != i - 1) continue;
        text = true;
        ASSERT_TRUE(p.clipped);
        const std::array<int32_t, 4> clip{p.cx, p.cy, p.cw, p.ch};
        EXPECT_EQ(clip, own);
    }
    EXPECT_TRUE(text);
}

TEST_F(Marquee, AKeyGroupPaintsItsPiecesWithItsFocusAndItsMarqueeInsideTheMarqueesBox) {
    DrawList* list = DrawListNew(176, 200);
    ASSERT_NE(list, nullptr);
    auto* state = new LayoutState{};
    state->drawList = ptr_word(list);
    state->leftEdge = 0, state->rightEdge = 176, state->curY = 5, state->lineWidth = 10;
    ASSERT_EQ(LayoutAddFocusSpan(77, list, state, 0), 0); // the span 0, the group 1
    auto add = [&](uint32_t kind, int16_t x, int16_t w) {
        uint32_t h = DrawableNew(state, kind, 0);
        EXPECT_NE(h, 0u);
        int32_t at = DrawListAppend(list, h);
        Drawable* d = DrawListLockItem(list, at);
        d->x = x, d->y = 5, d->width = w, d->height = 12;
        DrawListUnlockItem(list, at);
        return at;
    };
    const int32_t text = add(kKindText, 10, 30);
    const int32_t inside = add(kKindText, 40, 60);
    const int32_t box = add(kKindMarquee, 40, 40);
    state->lineWidth = 100, state->lineInfo[0] = 17, state->lineInfo[2] = 2;
    ASSERT_EQ(LayoutCloseKeyGroup(list, state), 77u);
    DrawListLockItem(list, inside)->flags |= kDrawInMarquee;
    DrawListUnlockItem(list, inside);
    MarqueePart* m = GetMarqueeData(DrawListLockItem(list, box));
    m->covered = 1;
    m->savedOffset = 10; // moved 10 pixels left
    DrawListUnlockItem(list, box);
    for (int32_t focused = 0; focused < 2; focused++) {
        list->focus = int16_t(focused ? 1 : -1);
        int32_t texts = 0, insides = 0;
        for (const Paint& p : paints_of(list)) {
            if (p.index == text) {
                texts++;
                EXPECT_EQ(p.focused, focused); // the group's focus state
                EXPECT_FALSE(p.clipped);
            } else if (p.index == inside) {
                insides++;
                EXPECT_EQ(p.x, 30);
                ASSERT_TRUE(p.clipped);
                EXPECT_EQ(p.cx, 40);
                EXPECT_EQ(p.cw, 40);
                EXPECT_EQ(p.cy, 5);
                EXPECT_EQ(p.ch, 12);
            }
        }
        EXPECT_EQ(texts, 1) << focused;
        EXPECT_EQ(insides, 1) << focused; // only through its marquee
    }
    DrawListFree(list);
    delete state;
}

} // namespace

namespace {

// The keys that move a page without links down and up.
void press(DrawList* list, uint32_t key) {
    BrowserEvent e{1, 0, key};
    DrawListHandleEvent(list, &e, 0);
}

} // namespace

// A marquee moves only while some of it is in the view: one laid out below it stands still and
// owns no timer, scrolling down stops the first and starts the second, scrolling back up the
// reverse; each moves on from where it stood.
TEST_F(Marquee, OnlyTheMarqueesInTheViewMove) {
    ASSERT_EQ(lay_out(page("<marquee>top</marquee><div style=\"height: 600px\">x</div>"
                           "<marquee>bottom</marquee>")),
              1);
    show(list_);
    const int32_t top = marquee(0), bottom = marquee(1);
    ASSERT_GE(bottom, 0);
    Drawable* b = DrawListLockItem(list_, bottom);
    const int32_t bottomY = b->y;
    DrawListUnlockItem(list_, bottom);
    ASSERT_GT(bottomY, list_->height);
    EXPECT_NE(part(top).timer, 0u);
    EXPECT_EQ(part(bottom).timer, 0u);
    EXPECT_EQ(TimerPending(), 1);
    const int16_t topAt = part(top).savedOffset, bottomAt = part(bottom).savedOffset;
    run_for(200);
    EXPECT_EQ(part(top).savedOffset, topAt + 6);
    EXPECT_EQ(part(bottom).savedOffset, bottomAt);
    for (int i = 0; i < 100 && list_->scrollY + list_->height <= bottomY; i++)
        press(list_, 0xE9);
    ASSERT_GT(list_->scrollY + list_->height, bottomY);
    ASSERT_GT(list_->scrollY, 40); // the top marquee is out of the view
    EXPECT_EQ(part(top).timer, 0u);
    EXPECT_NE(part(bottom).timer, 0u);
    EXPECT_EQ(TimerPending(), 1);
    run_for(400);
    EXPECT_EQ(part(top).savedOffset, topAt + 6);
    EXPECT_EQ(part(bottom).savedOffset, bottomAt + 12);
    for (int i = 0; i < 100 && list_->scrollY > 0; i++)
        press(list_, 0xE8);
    ASSERT_EQ(list_->scrollY, 0);
    EXPECT_NE(part(top).timer, 0u);
    EXPECT_EQ(part(bottom).timer, 0u);
    run_for(200);
    EXPECT_EQ(part(top).savedOffset, topAt + 12);
    EXPECT_EQ(part(bottom).savedOffset, bottomAt + 12);
    show(nullptr);
}

// Pictures out of the view pause: the list's start plays every picture, the view's update
// pauses the ones it does not show (their started marks cleared), and a scroll swaps them.
TEST_F(Marquee, PicturesLeavingTheViewPauseAndThoseEnteringItPlay) {
    std::string bytes = test_pictures::gif(8, 8, 2, 30);
    NqMID* m = GlueMemNewFromBytes(bytes.data(), int32_t(bytes.size()));
    uint32_t images[2] = {ICImageCreate(ptr_word(m), -1, -1, "image/gif"),
                          ICImageCreate(ptr_word(m), -1, -1, "image/gif")};
    ASSERT_NE(images[0], 0u);
    ASSERT_NE(images[1], 0u);
    DrawList* page = DrawListNew(100, 80);
    ASSERT_NE(page, nullptr);
    page->pageHeight = 300;
    const int16_t ys[2] = {10, 200};
    int32_t index[2];
    for (int k = 0; k < 2; k++) {
        uint32_t img = DrawableNew(nullptr, kKindImg, 0);
        ASSERT_NE(img, 0u);
        auto* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(img)));
        d->x = 10;
        d->y = ys[k];
        d->width = d->height = 8;
        GetImageData_(d)->context = images[k];
        index[k] = DrawListAppend(page, img);
        ASSERT_GE(index[k], 0);
    }
    auto started = [&](int k) {
        Drawable* item = DrawListLockItem(page, index[k]);
        bool on = item && (item->flags & kDrawAnimationStarted);
        DrawListUnlockItem(page, index[k]);
        return on;
    };
    DrawListStartAnimations(page);
    EXPECT_TRUE(started(0));
    EXPECT_TRUE(started(1));
    DrawListUpdateVisible(page);
    EXPECT_TRUE(started(0));
    EXPECT_FALSE(started(1)) << "below the view";
    page->scrollY = 150;
    DrawListUpdateVisible(page);
    EXPECT_FALSE(started(0)) << "above the view";
    EXPECT_TRUE(started(1));
    page->flags &= ~kDrawListAnimating; // not running: the update stops but starts nothing
    page->scrollY = 0;
    DrawListUpdateVisible(page);
    EXPECT_FALSE(started(0));
    EXPECT_FALSE(started(1));
    for (int k = 0; k < 2; k++) {
        GetImageData_(DrawListLockItem(page, index[k]))->context = 0; // the pictures are the test's
        DrawListUnlockItem(page, index[k]);
        ICImageRelease(images[k]);
    }
    DrawListFree(page);
    GlueMemRelease(m);
    EXPECT_EQ(ICImageContextCount(), 0);
}

// A covered list stops its blink ticks with its other animations and shows its blinking texts;
// resumed, the ticks start again. A list without blinking texts leaves another list's ticks be.
TEST_F(Marquee, ASuspendedListStopsItsBlinkTicks) {
    ASSERT_EQ(lay_out(page("<p><blink>on and off</blink></p>")), 1);
    show(list_);
    UIContext* ui = UIGetContext();
    DrawListResume(list_);
    ASSERT_NE(ui->blinkTimer, 0);
    DrawList* other = DrawListNew(100, 80);
    ASSERT_NE(other, nullptr);
    DrawListResume(other);
    DrawListSuspend(other);
    EXPECT_NE(ui->blinkTimer, 0) << "stopped by a list that does not blink";
    DrawListFree(other);
    run_for(kUIBlinkDelay); // one tick: the texts hidden
    ASSERT_FALSE(list_->blinkPhase & kBlinkPhaseOn);
    DrawListSuspend(list_);
    EXPECT_EQ(ui->blinkTimer, 0);
    EXPECT_EQ(TimerPending(), 0);
    EXPECT_TRUE(list_->blinkPhase & kBlinkPhaseOn) << "a stopped blink shows its texts";
    DrawListResume(list_);
    EXPECT_NE(ui->blinkTimer, 0);
    UIBlinkStop();
    show(nullptr);
}

// In view: any row of the box meets the view's rows, or with the line check at least one line of
// the default text (all of a box lower than that); a key group through the drawables it covers.
TEST_F(Marquee, WhatCountsAsInTheView) {
    DrawList* page = DrawListNew(100, 80);
    ASSERT_NE(page, nullptr);
    page->pageHeight = 400;
    page->scrollY = 100; // the view shows page rows 100..179
    TextAttr attr;
    DrawAttrInit(kKindText, 7, &attr);
    const int16_t line = DrawAttrLineHeight(&attr, 0);
    ASSERT_GT(line, 4);
    const struct {
        int16_t y, height;
        bool seen, seenByALine;
    } cases[] = {
        {100, 20, true, true},                // at the top
        {60, 40, false, false},               // ends where the view starts
        {60, 41, true, false},                // one row in view
        {int16_t(100 - 40 + line), 40, true, true}, // a whole line of it in view
        {176, 3, true, true},                 // lower than a line, all of it in view
        {178, 3, true, false},                // lower than a line, cut by the view's bottom
        {180, 10, false, false},              // below
        {120, 0, true, true},                 // no height: its row
    };
    for (const auto& c : cases) {
        uint32_t h = DrawableNew(nullptr, kKindImg, 0);
        ASSERT_NE(h, 0u);
        auto* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h)));
        d->y = c.y;
        d->height = c.height;
        d->width = 10;
        const int32_t i = DrawListAppend(page, h);
        ASSERT_GE(i, 0);
        EXPECT_EQ(DrawableInView(page, i, 0), c.seen) << c.y << " " << c.height;
        EXPECT_EQ(DrawableInView(page, i, 1), c.seenByALine) << c.y << " " << c.height;
    }
    // A key group above the view covering a drawable in it.
    uint32_t key = DrawableNew(nullptr, kKindKeyGroup, 0);
    uint32_t piece = DrawableNew(nullptr, kKindText, 0);
    ASSERT_TRUE(key && piece);
    auto* k = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(key)));
    k->y = 0;
    k->height = 10;
    auto* p = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(piece)));
    p->y = 120;
    p->height = 10;
    const int32_t ki = DrawListAppend(page, key);
    ASSERT_GE(DrawListAppend(page, piece), 0);
    EXPECT_FALSE(DrawableInView(page, ki, 0)) << "covering nothing";
    DrawableKeyGroup(DrawListLockItem(page, ki))->count = 1;
    DrawListUnlockItem(page, ki);
    EXPECT_TRUE(DrawableInView(page, ki, 0)) << "its piece is in view";
    DrawListFree(page);
}
