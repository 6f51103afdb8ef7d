// The window stack of the WML interface manager and card display on the running engine.
#include <algorithm>
#include <vector>

#include "browser/engine/browser/show/show.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_painter.h"
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/engine/wm/uievent.h"
#include "tests/browser/engine/show/show_fixture.h"

#include "ruda/klvn/devlayer/devlayer.h"

namespace {

std::string ids(UIContext* ui) {
    std::string s;
    for (int32_t i = 0; i < ui->numWindows; i++)
        s += (i ? " " : "") + std::to_string(ui->windows[i].id);
    return s;
}

class Windows : public ShowEngine {};

// Four slots with ids counted up from 1; a fifth window is refused and leaves the stack as it
// was; an unknown id closes nothing; a closed id is never given again.
TEST_F(Windows, SlotsIdsAndTheFifthWindow) {
    UIContextEnter();
    for (uint32_t want = 1; want <= 4; want++)
        EXPECT_EQ(UIWindowOpen(), want);
    new_asserts();
    EXPECT_EQ(UIWindowOpen(), 0u);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(ids(ui()), "1 2 3 4");
    EXPECT_EQ(ui()->windows[3].navZ, -1);
    UIWindowClose(99);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(ids(ui()), "1 2 3 4");
    UIWindowClose(0);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(ids(ui()), "1 2 3 4");
    UIWindowClose(2);
    EXPECT_EQ(UIWindowOpen(), 5u);
    EXPECT_EQ(ids(ui()), "1 3 4 5");
    EXPECT_EQ(UIWindowFindIndex(5), 3);
    new_asserts();
    EXPECT_EQ(UIWindowFindIndex(2), -1);
    EXPECT_EQ(new_asserts(), 1u);
    UIContextLeave();
    EXPECT_EQ(ui()->nestingLevel, 0);
    // Left open: the shutdown closes them.
    ui()->windows[1].drawList = ptr_word(DrawListNew(10, 10));
}

// Overlays over one card window: every overlay is closed from the bottom up, the card stays;
// the select list keeps its list (its card owns it).
TEST_F(Windows, OverlayCloseAll) {
    const struct {
        std::vector<uint32_t> popups;
        int32_t result;
    } kCases[] = {{{}, 0}, {{4}, 1}, {{3, 6, 4}, 1}, {{2, 9}, 1}};
    for (const auto& c : kCases) {
        UIContextEnter();
        uint32_t card = UIWindowOpen();
        ui()->windows[0].type = kUIWindowCard;
        ui()->windows[0].navZ = 0;
        DrawList* selectList = DrawListNew(100, 100);
        for (uint32_t type : c.popups) {
            UIWindowOpen();
            UIWindow* w = &ui()->windows[ui()->numWindows - 1];
            w->type = type;
            w->drawList = ptr_word(type == kUIWindowSelect ? selectList : DrawListNew(100, 100));
            if (type == kUIWindowSelect) ui()->selectOpen = 1;
            if (type == kUIWindowSymbols) ui()->symbolTableOpen = 1;
        }
        EXPECT_EQ(UIOverlayCloseAll(), c.result) << c.popups.size();
        EXPECT_EQ(ids(ui()), std::to_string(card));
        EXPECT_EQ(ui()->selectOpen, 0);
        EXPECT_EQ(ui()->symbolTableOpen, 0);
        EXPECT_EQ(selectList->self != 0, true); // still the card's
        DrawListFree(selectList);
        UIWindowClose(card);
        UIContextLeave();
    }
}

// The first entry locks the windows' decks and binds their documents; a nested entry neither
// locks again nor unbinds on its leave; the outer leave unlocks once.
TEST_F(Windows, NestedEnterLocksOnce) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    UIContextEnter();
    UIWindowOpen();
    UIWindow* w = &ui()->windows[0];
    GlueMemRetain(d);
    w->deckMID = ptr_word(d);
    const auto* data = static_cast<const uint8_t*>(NqMidGetPtr(d));
    ASSERT_TRUE(WmlDocOpen(&w->doc, data, GlueGetMIDSize(d)));
    GlueMemLockStable(d); // as the window took it while entered
    UIContextLeave();
    EXPECT_EQ(NqMidGetLocks(d), 0);
    EXPECT_EQ(w->doc.deck, nullptr);
    EXPECT_EQ(w->doc.start, nullptr);
    UIContextEnter();
    EXPECT_EQ(NqMidGetLocks(d), 1);
    const uint8_t* bound = w->doc.start;
    EXPECT_NE(bound, nullptr);
    EXPECT_EQ(w->doc.deck, bound + w->doc.deckOffset);
    UIContextEnter();
    EXPECT_EQ(ui()->nestingLevel, 2);
    EXPECT_EQ(NqMidGetLocks(d), 1);
    UIContextLeave();
    EXPECT_EQ(NqMidGetLocks(d), 1);
    EXPECT_EQ(w->doc.start, bound);
    UIContextLeave();
    EXPECT_EQ(NqMidGetLocks(d), 0);
    EXPECT_EQ(w->doc.start, nullptr);
    UIContextEnter();
    UIWindowClose(ui()->windows[0].id);
    UIContextLeave();
    EXPECT_EQ(GlueMemGetUseCount(d), 1);
}

// Operations that need the manager entered report it outside and do nothing.
TEST_F(Windows, OutsideTheManagerNothingOpens) {
    new_asserts();
    EXPECT_EQ(UIWindowOpen(), 0u);
    EXPECT_EQ(UIOverlayCloseAll(), 0);
    EXPECT_EQ(new_asserts(), 2u);
    EXPECT_EQ(ui()->numWindows, 0);
}

class CycleTimes : public ShowEngine {
  protected:
    void prepare() override {
        NqConfigDelete("ui:entry");
        if (preset_) NqConfigSetString("ui:entry.cycletime.current", preset_);
    }
    const char* preset_ = nullptr;
};

TEST_F(CycleTimes, MissingKeysGetTheirDefaults) {
    const struct {
        const char* key;
        const char* value;
    } kDefaults[] = {{"ui:entry.cycletime.fast", "1000"},
                     {"ui:entry.cycletime.medium", "1500"},
                     {"ui:entry.cycletime.slow", "2000"},
                     {"ui:entry.cycletime.off", "32767"},
                     {"ui:entry.cycletime.current", "1500"}};
    for (const auto& d : kDefaults) {
        char buf[16] = "";
        int32_t length = sizeof buf;
        ASSERT_TRUE(NqConfigGetStringBuf(d.key, buf, &length)) << d.key;
        EXPECT_STREQ(buf, d.value) << d.key;
    }
    EXPECT_EQ(UIGetEntryCycleTime(), 1500);
    EXPECT_EQ(ui()->nextWindowId, 1u);
    EXPECT_EQ(ui()->nestingLevel, 0);
}

class CycleTimesKept : public CycleTimes {
  protected:
    void prepare() override {
        preset_ = "800";
        CycleTimes::prepare();
    }
};

TEST_F(CycleTimesKept, AFoundValueIsKept) {
    char buf[16] = "";
    int32_t length = sizeof buf;
    ASSERT_TRUE(NqConfigGetStringBuf("ui:entry.cycletime.current", buf, &length));
    EXPECT_STREQ(buf, "800");
    EXPECT_EQ(UIGetEntryCycleTime(), 800);
}

class CardDisplay : public ShowEngine {};

// Card display over lists of history records: which windows open, close and are laid out.
TEST_F(CardDisplay, AFullScreenRecordHidesTheOnesBelow) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* a = context();
    NqMID* b = context();
    NqMID* c = context();
    NqMID* first = records({record(a, 3, d, card), record(b, 1, d, card)});
    UIShow(first, 2, 0);
    // The bottom window waits until it is the top; the dialog above it is laid out.
    EXPECT_EQ(events(), "open 1 3, open 2 1, layout 1, paint 1");
    EXPECT_EQ(ids(ui()), "1 2");
    EXPECT_EQ(ui()->windows[1].positionCode, kUIPosCentred);
    NqMID* second = records({record(a, 3, d, card), record(b, 1, d, card), record(c, 3, d, card)});
    UIShow(second, 3, 0);
    EXPECT_EQ(events(), "layout 0, close 2, paint 0");
    EXPECT_EQ(ids(ui()), "1");
    EXPECT_EQ(ui()->windows[0].context, ptr_word(c));
    EXPECT_EQ(ui()->windows[0].positionCode, kUIPosFullScreen);
    EXPECT_EQ(ui()->shownCount, 1);
}

// A card with blinking text starts the one-second blink timer when it is shown; a card without
// one stops it.
TEST_F(CardDisplay, ABlinkingCardRunsTheBlinkTimer) {
    uint32_t blinking = 0, still = 0, picture = 0;
    NqMID* b = deck("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>now <blink>flash</blink>"
                    "</p></body></html>", &blinking);
    NqMID* s = deck("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>calm</p></body></html>",
                    &still);
    NqMID* p =
        deck("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p><blink><img src=\"a.png\" "
             "alt=\"A\" width=\"8\" height=\"8\"/></blink></p></body></html>",
             &picture);
    // The page's root element stands for the card.
    for (auto [m, root] : {std::pair{b, &blinking}, std::pair{s, &still}, std::pair{p, &picture}}) {
        WBXMLDoc doc;
        ASSERT_TRUE(WmlDocOpen(&doc, static_cast<const uint8_t*>(NqMidGetPtr(m)), GlueGetMIDSize(m)));
        *root = uint32_t(WBXMLGetRoot(&doc));
    }
    NqMID* a = context();
    EXPECT_EQ(ui()->blinkTimer, 0);
    UIShow(records({record(a, 3, b, blinking)}), 1, 0);
    EXPECT_NE(ui()->blinkTimer, 0) << events();
    // Covered, the card's blinking stops with its animations; shown again, it goes on.
    UICardSuspend();
    EXPECT_EQ(ui()->blinkTimer, 0);
    UICardResume();
    EXPECT_NE(ui()->blinkTimer, 0);
    UIShow(records({record(a, 3, s, still)}), 1, 0);
    EXPECT_EQ(ui()->blinkTimer, 0) << events();
    // A blinking picture alone blinks too.
    UIShow(records({record(a, 3, p, picture)}), 1, 0);
    EXPECT_NE(ui()->blinkTimer, 0) << events();
}

// The same list again with its unchanged bit lays nothing out and repaints the kept window; a
// changed card is laid out again.
TEST_F(CardDisplay, TheSameListTwiceLaysNothingOut) {
    uint32_t one = 0, two = 0;
    NqMID* d = deck(kTwoCards, &one);
    deck(kTwoCards, &two, "two");
    NqMID* a = context();
    NqMID* list = records({record(a, 3, d, one, kUIRecordUnchanged)});
    UIShow(list, 1, 0);
    EXPECT_EQ(events(), "open 1 3, layout 0, paint 0");
    UIShow(list, 1, 0);
    EXPECT_EQ(events(), "paint 0");
    UIShow(records({record(a, 3, d, two)}), 1, 0);
    EXPECT_EQ(events(), "layout 0, paint 0");
    EXPECT_EQ(ui()->windows[0].cardWord, two);
}

// The same card shown again without a layout takes back the focus and scroll its card state
// recorded; after a reload (a counter above 0) it keeps what it has.
TEST_F(CardDisplay, ACardShownAgainTakesBackItsPosition) {
    std::string links;
    for (int i = 0; i < 40; i++) links += "<a href=\"#two\">link " + std::to_string(i) + "</a><br/>";
    uint32_t card = 0;
    NqMID* d = deck("<wml><card id=\"one\"><p>" + links + "</p></card><card id=\"two\"><p>x</p></card></wml>",
                    &card);
    NqMID* a = context();
    for (uint32_t reload : {0u, 1u}) {
        UIHistoryRecord r = record(a, 3, d, card, kUIRecordUnchanged);
        NqMID* list = records({r});
        UIShow(list, 1, 0);
        DrawList* dl = UICardGetDrawList();
        ASSERT_NE(dl, nullptr);
        ASSERT_GT(dl->pageHeight, dl->height);
        // The user went down to the tenth link and scrolled there; the card state records it.
        int32_t tenth = -1, seen = 0;
        for (int32_t i = 0; i < dl->count && tenth < 0; i++) {
            Drawable* it = DrawListLockItem(dl, i);
            if ((it->flags & kDrawFocusable) && ++seen == 10) tenth = i;
            DrawListUnlockItem(dl, i);
        }
        ASSERT_GE(tenth, 0);
        const int16_t first = dl->focus;
        Drawable* it = DrawListLockItem(dl, tenth);
        const int16_t scroll = int16_t(it->y - 20);
        DrawListUnlockItem(dl, tenth);
        dl->focus = dl->current = int16_t(tenth);
        dl->scrollY = scroll;
        dl->flags |= kDrawListFocusPlaced;
        UIContextEnter();
        uint32_t state = DrawVarsSaveCardState(dl, &ui()->windows[0].doc, 1);
        UIContextLeave();
        ASSERT_NE(state, 0u);
        // Elsewhere meanwhile; then the same record, unchanged, with the state.
        dl->focus = dl->current = first;
        dl->scrollY = 0;
        auto* recs = static_cast<UIHistoryRecord*>(NqMidGetPtr(list));
        recs[0].cardState = state;
        recs[0].reloadCounter = reload;
        events();
        UIShow(list, 1, 0);
        EXPECT_EQ(events(), "paint 0") << reload;
        EXPECT_EQ(dl->focus, reload ? first : tenth) << reload;
        EXPECT_EQ(dl->scrollY, reload ? 0 : scroll) << reload;
        recs[0].cardState = 0;
        DrawVarsFreeCardState(state);
        UIShow(nullptr, 0, 0);
        events();
    }
}

// Images for a window below a popup only mark it; the next show lays it out again.
TEST_F(CardDisplay, AnImageBelowAPopupWaitsForTheNextShow) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* a = context();
    NqMID* list = records({record(a, 3, d, card, kUIRecordUnchanged)});
    UIShow(list, 1, 0);
    events();
    UIContextEnter();
    UIWindowOpen();
    ui()->windows[1].type = kUIWindowSoftKeyMenu;
    UIContextLeave();
    UIContextImagesArrived(ptr_word(a));
    EXPECT_EQ(ui()->windows[0].needImages, 1u);
    EXPECT_EQ(events(), "");
    UIShow(list, 1, 0);
    // The popup goes, the window is laid out, and the whole stack is invalidated.
    EXPECT_EQ(events(), "layout 0, paint 0");
    EXPECT_EQ(ids(ui()), "1");
    EXPECT_EQ(ui()->windows[0].needImages, 0u);
}

// A page is complete once none of its pictures or style sheets is in flight; without a
// context, or for a context never shown, there is nothing to wait for.
TEST_F(CardDisplay, APageIsCompleteWhenNothingOfItIsInFlight) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* a = context();
    UIShow(records({record(a, 3, d, card, kUIRecordUnchanged)}), 1, 0);
    DrawList* list = UICardGetDrawList();
    EXPECT_EQ(UIContextLoadComplete(list, 0), 1);
    EXPECT_EQ(UIContextLoadComplete(list, ptr_word(context())), 1);
    ShowCounters* c = ShowCountersOf(ptr_word(a));
    ASSERT_NE(c, nullptr);
    const struct {
        uint16_t images, sheets;
        int32_t complete;
    } kCases[] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    for (const auto& k : kCases) {
        c->imageRequestCount = k.images;
        c->cssRequestCount = k.sheets;
        EXPECT_EQ(UIContextLoadComplete(list, ptr_word(a)), k.complete) << k.images << k.sheets;
    }
}

// The card shown again as it was ends the page's load once nothing of it is in flight: the
// page-load group closes and the context's load mark goes; a picture still on its way keeps
// them.
TEST_F(CardDisplay, TheSameCardShownAgainEndsItsLoadOnceComplete) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* a = context();
    NqMID* list = records({record(a, 3, d, card, kUIRecordUnchanged)});
    UIShow(list, 1, 0);
    ShowCounters* c = ShowCountersOf(ptr_word(a));
    ASSERT_NE(c, nullptr);
    for (uint16_t pending : {1, 0}) {
        SCOPED_TRACE(pending);
        c->imageRequestCount = pending;
        ASSERT_EQ(BrowserBeginLoad(), 1);
        NavContextLock(a)->flags |= kCtxLoadShown;
        NavContextUnlock(a);
        events();
        UIShow(list, 1, 0);
        EXPECT_EQ(events().find("layout"), std::string::npos) << "restored, not laid out";
        EXPECT_EQ(BrowserGetLoadGroup() != 0, pending != 0);
        EXPECT_EQ((NavContextLock(a)->flags & kCtxLoadShown) != 0, pending != 0);
        NavContextUnlock(a);
        if (BrowserGetLoadGroup()) BrowserCloseLoadGroup(1);
    }
}

// A popup closed by the clear key uncovers the card below with what arrived meanwhile: its
// pictures at once (the page's last one lays it out again in place), else its new style.
TEST_F(CardDisplay, ClosingAPopupGivesTheCardBelowWhatArrived) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* a = context();
    UIShow(records({record(a, 3, d, card, kUIRecordUnchanged)}), 1, 0);
    for (int32_t style = 0; style < 2; style++) {
        SCOPED_TRACE(style ? "style" : "pictures");
        UIContextEnter();
        UIWindowOpen();
        ui()->windows[1].type = kUIWindowSoftKeyMenu;
        UIContextLeave();
        if (style)
            UIContextStyleChanged(ptr_word(a));
        else
            UIContextImagesArrived(ptr_word(a));
        EXPECT_EQ(ui()->windows[0].needImages + ui()->windows[0].needStyle, 1u);
        events();
        BrowserEvent clear = {1, 1, 224};
        UIEventDispatch(&clear);
        EXPECT_EQ(ids(ui()), "1");
        EXPECT_EQ(ui()->windows[0].needImages, 0u);
        EXPECT_EQ(ui()->windows[0].needStyle, 0u);
        if (!style) {
            EXPECT_NE(events().find("layout 0"), std::string::npos);
        }
    }
}

// Pictures arriving for the top window: while some are still on their way the card waits with
// its placeholders; the last one lays the card out again in place, with them.
TEST_F(CardDisplay, TheLastPictureLaysTheTopCardOutAgain) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* a = context();
    UIShow(records({record(a, 3, d, card, kUIRecordUnchanged)}), 1, 0);
    events();
    ShowCounters* c = ShowCountersOf(ptr_word(a));
    ASSERT_NE(c, nullptr);
    const struct {
        uint16_t images, sheets;
        const char* events;
    } kCases[] = {{2, 0, ""}, {0, 1, ""}, {0, 0, "layout 0"}};
    for (const auto& k : kCases) {
        c->imageRequestCount = k.images;
        c->cssRequestCount = k.sheets;
        UIContextImagesArrived(ptr_word(a));
        std::string got = events();
        EXPECT_EQ(got.substr(0, std::string(k.events).size()), k.events) << k.images << k.sheets;
        if (!*k.events) {
            EXPECT_EQ(got.find("layout"), std::string::npos) << got;
        }
    }
}

// A resumed list asks for the redisplay (engine event 100) unless its progressive rendering is
// off; a style change reloads the top window's style and marks a window below a popup.
TEST_F(CardDisplay, ResumeAndStyleChangesAskForTheRedisplay) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* a = context();
    UIShow(records({record(a, 3, d, card)}), 1, 0);
    DrawList* list = UICardGetDrawList();
    ASSERT_NE(list, nullptr);
    const struct {
        uint32_t flags;
        int32_t repaint;
    } kCases[] = {{0, 1}, {kDrawListNonProgressive, 0}};
    for (const auto& c : kCases) {
        uint32_t kept = list->flags;
        list->flags |= c.flags;
        browser_globals_ptr->repaint = 0;
        DrawListResume(list);
        EXPECT_EQ(browser_globals_ptr->repaint, c.repaint) << c.flags;
        browser_globals_ptr->repaint = 0;
        UIContextStyleChanged(ptr_word(a));
        EXPECT_EQ(browser_globals_ptr->repaint, c.repaint) << c.flags;
        list->flags = kept;
    }
    UIContextEnter();
    UIWindowOpen();
    ui()->windows[1].type = kUIWindowSoftKeyMenu;
    UIContextLeave();
    browser_globals_ptr->repaint = 0;
    UIContextStyleChanged(ptr_word(a));
    EXPECT_EQ(ui()->windows[0].needStyle, 1u);
    EXPECT_EQ(browser_globals_ptr->repaint, 0);
    events();
    UIShow(records({record(a, 3, d, card, kUIRecordUnchanged)}), 1, 0);
    EXPECT_EQ(events(), "layout 0, paint 0");
}

// An empty list closes every window and paints nothing.
TEST_F(CardDisplay, AnEmptyListClosesEverything) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* a = context();
    NqMID* b = context();
    UIShow(records({record(a, 2, d, card), record(b, 1, d, card)}), 2, 0);
    events();
    UIShow(nullptr, 0, 0);
    EXPECT_EQ(events(), "close 1, close 2");
    EXPECT_EQ(ui()->numWindows, 0);
    EXPECT_EQ(ui()->shownCount, 0);
}

// A repaint of the whole stack with no full-screen window in it clears the view first: with
// no window at all, or only a dialog, nothing of what the view showed before stays outside the
// windows. A full-screen card covers the view itself and the stack paints from it.
TEST_F(CardDisplay, AStackWithoutAFullScreenWindowClearsTheView) {
    constexpr uint16_t kGrey = 0x8410; // what the view showed before
    int16_t viewW = 0, viewH = 0;
    TVDrawGetViewSize(&viewW, &viewH);
    std::vector<uint16_t> pixels(size_t(viewW * viewH), kGrey);
    hsGBitmap bitmap;
    bitmap.SetConfigAndSize(hsGBitmap::kConfig565, viewW, viewH);
    bitmap.SetPixels(pixels.data());
    NqCanvas canvas;
    canvas.setBitmap(&bitmap);
    uint32_t rgb = TVThemeColor(9) & 0xFFFFFF;
    uint16_t cleared =
        uint16_t(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb & 0xFF) >> 3));
    ASSERT_NE(cleared, kGrey);
    auto count = [&](uint16_t c) { return std::count(pixels.begin(), pixels.end(), c); };
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    NqMID* page = context();
    NqMID* dialog = context();
    const struct {
        const char* name;
        std::vector<UIHistoryRecord> list;
        bool clears;
    } cases[] = {
        {"no window", {}, true},
        {"a dialog alone", {record(dialog, 1, d, card)}, true},
        {"a card under the title", {record(page, 2, d, card)}, true},
        {"a full-screen card", {record(page, 3, d, card)}, false},
        {"a dialog over a full-screen card",
         {record(page, 3, d, card), record(dialog, 1, d, card)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIShow(c.list.empty() ? nullptr : records(c.list), int32_t(c.list.size()), 0);
        events();
        std::fill(pixels.begin(), pixels.end(), kGrey);
        TVDrawPainter()->setCanvas(&canvas);
        UIRepaintAll();
        TVDrawPainter()->setCanvas(nullptr);
        if (c.clears) {
            EXPECT_EQ(pixels[0], cleared); // the top left corner lies outside every window
            EXPECT_EQ(count(kGrey), 0);
        } else {
            EXPECT_EQ(count(cleared), 0);
        }
    }
    bitmap.SetPixels(nullptr);
}

// Five dialogs: four windows, the fifth reported and not shown; nothing is written past the
// slots.
TEST_F(CardDisplay, AFifthRecordOpensNoWindow) {
    uint32_t card = 0;
    NqMID* d = deck(kTwoCards, &card);
    std::vector<UIHistoryRecord> list;
    for (int32_t i = 0; i < 5; i++)
        list.push_back(record(context(), 1, d, card));
    new_asserts();
    UIShow(records(list), 5, 0);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(ids(ui()), "1 2 3 4");
    EXPECT_EQ(ui()->nextWindowId, 5u);
    for (int32_t i = 0; i < 4; i++)
        EXPECT_EQ(ui()->windows[i].navZ, i);
}

// The thread runs raised for the whole show and is back where it was afterwards, also when a
// deck cannot be read.
TEST_F(CardDisplay, ThePriorityIsRestoredOnEveryPath) {
    static int32_t during;
    static const UIShowListener kWatch{nullptr, nullptr,
                                       [](int32_t) { during = DevThreadGetPriority(); }, nullptr};
    UISetShowListener(&kWatch);
    uint32_t card = 0;
    NqMID* good = deck(kTwoCards, &card);
    NqMID* bad = GlueMemNewFromBytes("not a deck", 10);
    handles_.push_back(bad);
    int32_t saved = DevThreadGetPriority();
    DevHostSetPriority(14);
    int32_t before = DevThreadGetPriority();
    const struct {
        NqMID* deck;
        int32_t during; // -1: never laid out
    } kCases[] = {{good, 10}, {bad, -1}, {good, 10}};
    for (const auto& c : kCases) {
        during = -1;
        UIShow(records({record(context(), 3, c.deck, card)}), 1, 0);
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(DevThreadGetPriority(), before);
        EXPECT_EQ(ui()->layoutBusy, 0);
        EXPECT_EQ(ui()->nestingLevel, 0);
    }
    DevHostSetPriority(saved);
}

// Laying the shown card out again in place (a style sheet arrived) keeps what the user did: the
// focus placed on the third link and the scroll position come back; a focus never placed by the
// user stays on the first link. The card is longer than the view, so the scroll is one it can
// take.
TEST_F(CardDisplay, ARelayoutKeepsTheFocusAndTheScroll) {
    uint32_t card = 0;
    std::string more;
    for (int i = 0; i < 40; i++)
        more += "<br/>line " + std::to_string(i);
    NqMID* d = deck("<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                    "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml><card id=\"c\" title=\"Links\"><p>"
                    "<a href=\"#a\">first</a><br/><a href=\"#b\">second</a><br/><a href=\"#c\">third</a>" +
                        more + "</p></card></wml>",
                    &card);
    NqMID* a = context();
    UIShow(records({record(a, 3, d, card)}), 1, 0);
    DrawList* list = UICardGetDrawList();
    ASSERT_NE(list, nullptr);
    std::vector<int16_t> links;
    for (uint16_t i = 0; i < list->count; i++) {
        Drawable* dr = DrawListLockItem(list, i);
        if (dr && (dr->flags & kDrawFocusable)) links.push_back(int16_t(i));
        DrawListUnlockItem(list, i);
    }
    ASSERT_EQ(links.size(), 3u);
    const struct {
        bool placed;
        int16_t focus, scroll;
        int16_t wantFocus, wantScroll;
    } kCases[] = {{true, links[2], 7, links[2], 7}, {false, links[1], 0, links[0], 0}};
    for (const auto& c : kCases) {
        list->focus = list->current = c.focus;
        list->scrollY = c.scroll;
        if (c.placed) list->flags |= kDrawListFocusPlaced;
        else list->flags &= ~kDrawListFocusPlaced;
        events();
        UICardRelayout(ptr_word(a));
        EXPECT_EQ(events(), "layout 0, paint 0");
        list = UICardGetDrawList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->focus, c.wantFocus) << "placed " << c.placed;
        EXPECT_EQ(list->scrollY, c.wantScroll) << "placed " << c.placed;
        EXPECT_EQ(ui()->windows[0].statePending, 0u);
    }
}

// Each show leaves the top window's soft keys assigned: its soft-key map with its draw list, the
// top not being the symbol table; a show that leaves no window assigns none.
TEST_F(CardDisplay, TheTopCardsSoftKeysAreAssigned) {
    // The soft keys handed to the application are the top card's, after each show.
    const char* kDeck = "<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                        "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml>"
                        "<card id=\"a\"><do type=\"accept\" label=\"KeyA\"><go href=\"#b\"/></do><p>A</p></card>"
                        "<card id=\"b\"><do type=\"accept\" label=\"KeyB\"><go href=\"#a\"/></do><p>B</p></card></wml>";
    uint32_t cardA = 0, cardB = 0;
    NqMID* d = deck(kDeck, &cardA, "a");
    deck(kDeck, &cardB, "b");
    UIHistoryRecord a = record(context(), 3, d, cardA), b = record(context(), 1, d, cardB);
    const struct {
        std::vector<UIHistoryRecord> list;
        const char* label;
    } kCases[] = {{{a}, "KeyA"}, {{a, b}, "KeyB"}, {{a}, "KeyA"}};
    for (const auto& c : kCases) {
        UIShow(records(c.list), int32_t(c.list.size()), 0);
        EXPECT_EQ(glue_standin_soft_key_count(), 1) << c.label;
        const char* label = glue_standin_soft_key(0);
        EXPECT_STREQ(label ? label : "", c.label);
    }
    UIShow(nullptr, 0, 0);
}

} // namespace

namespace {

std::vector<NqMID*> gObjectLoads;
std::vector<std::string> gObjectReferers; // "" for none
NqMID* start_object(const RequestAction* record) {
    NqMID* referer = word_ptr<NqMID>(record->request.refererMID);
    gObjectReferers.push_back(referer ? static_cast<const char*>(NqMidGetPtr(referer)) : "");
    NqMID* action = GlueMemAlloc(int32_t(sizeof(RequestAction)), 0);
    memcpy(NqMidGetPtr(action), record, sizeof *record);
    gObjectLoads.push_back(action); // the network's reference, dropped at the test's end
    return action;
}

// The object record of the card's first object box, or 0.
uint32_t object_record(DrawList* list) {
    uint32_t record = 0;
    for (int32_t i = 0; list && i < list->count && !record; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->type == kKindObject)
            if (ObjectPart* op = GetObjectData(d)) record = op->pluginInfo;
        DrawListUnlockItem(list, i);
    }
    return record;
}

// Answers an object's load as the request layer does: headers, data, the end.
void answer(NqMID* action, int32_t status, const char* type, const char* body) {
    static_cast<RequestAction*>(NqMidGetPtr(action))->status = status;
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, MimeHeaderNameToId("Content-Type"), type);
    if (ObjectOnHeaders(action, status, headers)) {
        NqMID* data = GlueMemNewFromBytes(body, int32_t(strlen(body)));
        if (ObjectOnData(action, data)) ObjectOnDone(action, status);
        GlueMemRelease(data);
    }
    MimeHeaderFree(headers);
}

} // namespace

// The objects of a shown card belong to its context: the card's object is fetched once, the
// load joins the context's embedded loads, and when its data has come the card is laid out
// again with the object running (its text shown inline); a second showing of the page finds the
// data among the context's loads and asks for nothing. A load that fails lays the card out
// again too, the object then on its fallback.
TEST_F(CardDisplay, AnObjectsDataLaysItsCardOutAgain) {
    const struct {
        int32_t status;
        uint32_t state;
    } kCases[] = {{200, kPluginRunning}, {404, kPluginFailed}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.status);
        gObjectLoads.clear();
        gObjectReferers.clear();
        glue_standin_set_net(start_object, nullptr);
        uint32_t card = 0;
        NqMID* d = deck("<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                        "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml><card id=\"c\"><p>before</p>"
                        "<object data=\"http://h.example/o.txt\" type=\"text/plain\">alt</object></card></wml>",
                        &card);
        NqMID* a = context();
        NavContextPushContext(a, nullptr, GlueMemNewFromBytes("", 1), 0, 0, 0, 0);
        NavRootDoc doc{};
        doc.document.entityMID = ptr_word(GlueMemNewFromBytes("doc", 4));
        doc.kidsMID = ptr_word(ActionSetNew()); // the page's embedded loads
        RequestParams params{};
        params.urlMID = ptr_word(GlueMemNewFromBytes("http://h.example/", 18));
        NavContextPushActivation(a, &doc, &params, nullptr, nullptr, nullptr, nullptr, 0);
        NavContext* shownPage = NavContextLock(a); // the page the context shows
        shownPage->slave.result.responseUriMID = ptr_word(GlueMemNewFromBytes("http://h.example/page", 22));
        NavContextUnlock(a);
        UIShow(records({record(a, 3, d, card)}), 1, 0);
        EXPECT_EQ(events(), "open " + std::to_string(ui()->windows[0].id) + " 3, layout 0, paint 0");
        ASSERT_EQ(gObjectLoads.size(), 1u) << "the object is fetched once";
        EXPECT_EQ(gObjectReferers, std::vector<std::string>{"http://h.example/page"}) << "the page is the Referer";
        NavActivation shown{};
        ASSERT_TRUE(NavCurrentActivation(a, &shown));
        ASSERT_NE(shown.rootDoc.kidsMID, 0u);
        NqMID* url = GlueMemNewFromBytes("http://h.example/o.txt", 23);
        EXPECT_NE(ActionSetFind(word_ptr<NqMID>(shown.rootDoc.kidsMID), RequestCacheKey(kRequestGet, url, nullptr)),
                  nullptr)
            << "the load is among the context's embedded loads";
        GlueMemRelease(url);
        answer(gObjectLoads[0], c.status, "text/plain", "Object text");
        EXPECT_EQ(events(), "layout 0, paint 0") << "laid out again once the load ended";
        uint32_t record = object_record(UICardGetDrawList());
        PluginInfo* p = PluginInfoGet(record);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->state, c.state);
        if (c.status == 200) {
            ASSERT_NE(p->handle, 0u);
            EXPECT_STREQ(PluginTextOf(p->handle), "Object text");
            // Its box is its text's: one line of the text table's font, as wide as the text.
            DrawList* list = UICardGetDrawList();
            for (int32_t i = 0; i < list->count; i++) {
                Drawable* dr = DrawListLockItem(list, i);
                if (dr && dr->type == kKindObject) {
                    EXPECT_EQ(dr->width, text_w("Object text", 0)) << "the box of the running text";
                    EXPECT_EQ(dr->height, line_h(0));
                }
                DrawListUnlockItem(list, i);
            }
        }
        // The card laid out again from the top finds what the context fetched.
        UICardRelayout(ptr_word(a));
        EXPECT_EQ(gObjectLoads.size(), 1u) << "nothing asked for again";
        p = PluginInfoGet(object_record(UICardGetDrawList()));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->state, c.state);
        glue_standin_set_net(nullptr, nullptr);
        for (NqMID* m : gObjectLoads)
            RequestRelease(m);
        UIShow(nullptr, 0, 0);
        events();
        shownPage = NavContextLock(a);
        GlueMemRelease(word_ptr<NqMID>(shownPage->slave.result.responseUriMID));
        shownPage->slave.result.responseUriMID = 0;
        NavContextUnlock(a);
    }
}
