// Card display: the history records of the shown contexts turned into card windows, each card
// laid out into its window's draw list, and the windows painted bottom-up.
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/engine/wm/wm.h"
#include "browser/engine/wm/softkeys.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/reload_focused.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_phone.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr const char kSource[] = "src/tovaro/src/wm/uicard";
const UIShowListener* gListener;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

void release_word(uint32_t* handle) {
    if (*handle) GlueMemRelease(mid(*handle));
    *handle = 0;
}

void retain_word(uint32_t handle) {
    if (handle) GlueMemRetain(mid(handle));
}

DrawList* list_of(const UIWindow* w) {
    return word_ptr<DrawList>(w->drawList);
}

int16_t position_code(uint32_t kind) {
    switch (kind) {
    case 1: return kUIPosCentred;
    case 2: return kUIPosBelowTitle;
    case 3: return kUIPosFullScreen;
    default:
        NqAssertFailed("\"unknown window type\"&&0", kSource, __LINE__);
        return 0;
    }
}

// Empties a window's draw list completely (marked as being cleared for its context).
void clear_list(UIContext* ui, UIWindow* w) {
    ui->clearingContext = w->context;
    if (DrawList* list = list_of(w)) DrawListClear(list);
    ui->clearingContext = 0;
}

// Closes a card window whose record is gone: its list, variables, soft keys and context go
// with it.
void close_card_window(UIContext* ui, int32_t index) {
    UIWindow* w = &ui->windows[index];
    uint32_t id = w->id;
    DrawListStopObjects(list_of(w)); // records its history keeps stay, their instances stopped
    clear_list(ui, w);
    if (w->drawList) DrawListFree(list_of(w));
    w->drawList = 0;
    LayoutWindowFree(&w->layoutWindow);
    release_word(&w->docVarsMID);
    release_word(&w->softKeyMap);
    if (w->context) NavContextRelease(mid(w->context));
    w->context = 0;
    UIWindowClose(id);
    if (gListener && gListener->windowClosed) gListener->windowClosed(id);
}

int32_t run_layout(UIContext* ui, int32_t index, uint32_t docVars, uint32_t cardState, uint32_t style,
                   uint32_t liveList);

// Lays a window out afresh from its history record: 0 when the layout could not complete
// (the record's card state is kept for the next one), -1 when nothing could be laid out.
int32_t layout_window(UIContext* ui, int32_t index, const UIHistoryRecord* r, int32_t n) {
    UIWindow* w = &ui->windows[index];
    // Another page in the window: the objects of the one left stop (those its history keeps
    // would play on); the same page laid out again keeps them running.
    if (w->deckMID != r->deck || w->cardWord != r->cardWord || w->context != r->context)
        DrawListStopObjects(list_of(w));
    clear_list(ui, w);
    if (ui->shownCount == n && n == 1) UIMemResetReserve(0);
    release_word(&w->docVarsMID);
    release_word(&w->softKeyMap);
    // The record's deck in place of the old one, locked while the manager is entered.
    if (w->deckMID != r->deck) {
        retain_word(r->deck);
        if (w->deckMID) {
            GlueMemUnlock(mid(w->deckMID));
            GlueMemRelease(mid(w->deckMID));
        }
        w->deckMID = r->deck;
        if (w->deckMID) GlueMemLockStable(mid(w->deckMID));
    }
    memset(&w->doc, 0, sizeof w->doc);
    int32_t opened = 0;
    if (w->deckMID) {
        const auto* data = static_cast<const uint8_t*>(NqMidGetPtr(mid(w->deckMID)));
        opened = data && WmlDocOpen(&w->doc, data, GlueGetMIDSize(mid(w->deckMID)));
        if (opened) w->doc.varList = mid(r->docVars);
    }
    w->type = kUIWindowCard;
    w->cardWord = r->cardWord;
    w->softKeyMap = r->softKeyMap;
    retain_word(w->softKeyMap);
    w->docVarsMID = r->docVars;
    retain_word(w->docVarsMID);
    if (w->context != r->context) {
        if (w->context) NavContextRelease(mid(w->context));
        w->context = r->context;
        if (w->context) NavContextRetain(mid(w->context));
    }
    w->scrollState = 0;
    w->positionCode = position_code(r->kind);
    if (!opened) return -1;
    int16_t viewW = 0, viewH = 0;
    TVDrawGetViewSize(&viewW, &viewH);
    if (!w->drawList) {
        DrawList* list = DrawListNew(int16_t(viewW - 16), int16_t(viewH - 8));
        if (!list) return -1;
        w->drawList = ptr_word(list);
    }
    if (!w->layoutWindow) {
        NqMID* lw = GlueMemAlloc(int32_t(sizeof(LayoutWindow)), 0);
        if (!lw) return -1;
        w->layoutWindow = ptr_word(lw);
    }
    return run_layout(ui, index, r->docVars, r->cardState, 0, 0);
}

// Lays window index out into its draw list: the document variables, the card state to restore
// (the window's kept one first), a computed style to reuse (one reference passes) and the live
// values of the card's controls (or 0). 0 when the layout could not complete (the card state is
// kept for the next one), 1 when it did.
int32_t run_layout(UIContext* ui, int32_t index, uint32_t docVars, uint32_t cardState, uint32_t style,
                   uint32_t liveList) {
    UIWindow* w = &ui->windows[index];
    // The layout runs in the budget's reserve mode with the bottom deck counted.
    UIMemClearLow();
    UIMemSetReserveMode(1);
    UIMemSetExtraUsage(
        ui->windows[0].deckMID ? uint32_t(GlueGetMIDSize(mid(ui->windows[0].deckMID))) : 0);
    LayoutNode card{int32_t(w->cardWord), 0, 0, 0};
    LayoutRequest request{};
    request.mode = 0;
    request.window = w->layoutWindow;
    request.variables = docVars;
    request.savedState = w->statePending ? w->pendingStateMID : cardState;
    request.styleSheet = style;
    request.fieldValues = liveList;
    // The soft-key map: the slots the layout binds the card's elements to.
    if (!w->softKeyMap) {
        if (NqMID* m = GlueMemAlloc(int32_t(kSoftKeyEntries * sizeof(WBXMLDesc)), 0)) {
            memset(NqMidGetPtr(m), 0, kSoftKeyEntries * sizeof(WBXMLDesc));
            w->softKeyMap = ptr_word(m);
        }
    }
    request.softKeyElements = w->softKeyMap;
    // The card's objects belong to its context: their loads join the context's embedded ones,
    // and the card is laid out again when they end.
    NavActivation shown{};
    uint32_t kids = w->context && NavCurrentActivation(mid(w->context), &shown) ? shown.rootDoc.kidsMID : 0;
    ObjectWindowOwner(w->layoutWindow, w->context, kids);
    int32_t result = LayoutDocument(list_of(w), &card, &w->doc, &request);
    UIMemSetReserveMode(0);
    w->laidOut++;
    if (gListener && gListener->cardLaidOut) gListener->cardLaidOut(index);
    if (result == 0) {
        if (cardState && !w->statePending) {
            w->statePending = 1;
            w->pendingStateMID = cardState;
            GlueMemRetain(mid(cardState));
            FuguObjectRetain(mid(cardState));
        }
        return 0;
    }
    if (w->statePending && w->pendingStateMID) {
        FuguObjectRelease(mid(w->pendingStateMID));
        release_word(&w->pendingStateMID);
    }
    w->statePending = 0;
    return 1;
}

// Opens a card window for record z: at the bottom for the first one, else on top. The slot
// index, or -1 when the four slots are in use (nothing new is shown).
int32_t open_card_window(UIContext* ui, int32_t z, const UIHistoryRecord* r) {
    int32_t index;
    if (z == 0) {
        if (ui->numWindows >= kUIMaxWindows) {
            NqAssertFailed("!\"all window slots are used - cannot open a new window\"", kSource,
                           __LINE__);
            DevDebugStop(4096, 0, __LINE__);
            return -1;
        }
        for (int32_t i = ui->numWindows; i > 0; i--)
            ui->windows[i] = ui->windows[i - 1];
        ui->numWindows++;
        memset(&ui->windows[0], 0, sizeof(UIWindow));
        ui->windows[0].id = ui->nextWindowId++;
        index = 0;
    } else {
        if (!UIWindowOpen()) return -1;
        index = ui->numWindows - 1;
    }
    ui->windows[index].navZ = int16_t(z);
    if (gListener && gListener->windowOpened)
        gListener->windowOpened(ui->windows[index].id, int32_t(r->kind), r->context);
    return index;
}

} // namespace

void UISetShowListener(const UIShowListener* listener) {
    gListener = listener;
}

void UIShow(NqMID* list, int32_t count, uint32_t imageCount) {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    ui->layoutBusy = 1;
    ui->relayoutRequested = 0;
    DevThreadBoostPriority();
    int32_t closedPopups = UIOverlayCloseAll();
    const auto* records = list && count > 0 ? static_cast<const UIHistoryRecord*>(GlueMemLock(list)) : nullptr;
    if (!records) count = 0;
    if (records && GlueGetMIDSize(list) < count * int32_t(sizeof(UIHistoryRecord)))
        count = GlueGetMIDSize(list) / int32_t(sizeof(UIHistoryRecord));
    int32_t start = 0;
    for (int32_t i = 0; i < count; i++)
        if (records[i].kind == 3) start = i;
    int32_t n = count - start;
    auto rec = [&](int32_t z) { return &records[start + z]; };
    int32_t paintFrom = -1;
    int32_t restored = 0, laidOut = 0, closed = 0;
    int32_t bigZ = -1;
    // The windows that exist: kept, closed or laid out again.
    for (int32_t i = 0; i < ui->numWindows;) {
        UIWindow* w = &ui->windows[i];
        if (w->navZ == -1) {
            i++;
            continue;
        }
        NQ_ASSERT_MSG(w->navZ == bigZ + 1,
                      "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_windows[idx].uictx_navZ==bigZ+1");
        int32_t z = w->navZ;
        bigZ = z;
        if (z >= n) {
            close_card_window(ui, i);
            closed++;
            if (i > 0 && paintFrom < 0) paintFrom = i - 1;
            continue;
        }
        const UIHistoryRecord* r = rec(z);
        if (z < n - 1 && w->context == r->context && w->laidOut) {
            if (i == ui->numWindows - 1) DrawListSuspend(list_of(w)); // another goes above it
            i++;
            continue;
        }
        bool top = z == n - 1;
        bool relayout = !w->laidOut || w->context != r->context || w->needImages || w->needStyle ||
                        (top && (!(r->flags & kUIRecordUnchanged) || imageCount != w->imageCount));
        if (top) w->imageCount = imageCount;
        if (relayout) {
            if (layout_window(ui, i, r, n) != 0 && paintFrom < 0) paintFrom = i;
            laidOut++;
        } else if (ui->shownCount > n) {
            DrawListResume(list_of(w)); // the top again
            if (paintFrom < 0) paintFrom = i;
        } else if ((r->flags & kUIRecordUnchanged) && ui->shownCount == n) {
            DrawListResume(list_of(w));
            if (paintFrom < 0) paintFrom = i;
            if (DrawList* dl = list_of(w)) {
                dl->flags &= ~kDrawListFocusPlaced;
                // Shown again as it was: the focus and scroll its state recorded (not after a
                // reload, which starts the card afresh).
                if (r->reloadCounter == 0 && r->cardState)
                    DrawListRestorePosition(dl, r->cardState, &w->doc);
            }
            restored++;
            UIContextLoadProgress(list_of(&ui->windows[i]), ui->windows[i].context);
        }
        w = &ui->windows[i];
        w->needImages = w->needStyle = 0;
        i++;
    }
    // New windows for the records above the highest one shown.
    for (int32_t z = bigZ + 1; z < n; z++) {
        int32_t index = open_card_window(ui, z, rec(z));
        if (index < 0) break;
        if (z == 0 && n > 1) continue; // laid out once it becomes the top
        if (z == n - 1) ui->windows[index].imageCount = imageCount;
        if (layout_window(ui, index, rec(z), n) != 0 && paintFrom < 0) paintFrom = index;
        laidOut++;
    }
    if (records) GlueMemUnlock(list);
    DevThreadRestorePriority();
    ui->layoutBusy = 0;
    if (ui->numWindows > 0) { // the top window's soft keys
        UIWindow* top = &ui->windows[ui->numWindows - 1];
        UISoftKeysAssign(top->softKeyMap, list_of(top), &top->doc, nullptr, UIWindowTopIsNotSymbolTable());
        // A card with blinking drawables started the blink timer with its animations; one
        // without stops the timer a card shown before left running.
        if (!DrawListHasBlinking(list_of(top))) UIBlinkStop();
    }
    ui->shownCount = int16_t(n);
    // A page laid out in place of another, or a window gone, leaves pixels its boxes never
    // covered: the whole view is drawn again, not only where the new boxes lie.
    if ((closedPopups || paintFrom >= 0) && (laidOut > 0 || closed > 0)) {
        int16_t viewW = 0, viewH = 0;
        TVDrawGetViewSize(&viewW, &viewH);
        TVDrawInvalidateRect(0, 0, viewW, viewH);
    }
    if (closedPopups) UICardPaint(nullptr, -1, -1, nullptr, 1);
    else if (paintFrom >= 0 && paintFrom < ui->numWindows)
        UICardPaint(list_of(&ui->windows[paintFrom]), -1, -1, nullptr, 1);
    (void)restored;
    UIMemCheckpoint();
    UIContextLeave();
}

void UICardRelayout(uint32_t context) {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    if (!NQ_CHECK_MSG(ui->numWindows > 0,
                      "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_numWindows"))
        return;
    UIContextEnter();
    int32_t index = ui->numWindows - 1;
    UIWindow* w = &ui->windows[index];
    DrawList* list = list_of(w);
    if (!context || w->context != context || !list || !w->laidOut) {
        UIContextLeave();
        return;
    }
    // The list's computed style passes to the layout, which builds it again when its sheets
    // changed; the list is emptied without it. What the user did on the card so far (focus,
    // scroll, the controls' values) is saved first and handed to the new layout.
    uint32_t style = list->style;
    list->style = 0;
    uint32_t made = w->statePending ? 0 : DrawVarsSaveCardState(list, &w->doc, 1);
    uint32_t cardState = w->statePending ? w->pendingStateMID : made;
    NqMID* live = StrNewEmptyMID();
    DrawVarsCommitList(list, &w->doc, &live, nullptr, 0, nullptr);
    clear_list(ui, w);
    run_layout(ui, index, w->docVarsMID, cardState, style, ptr_word(live));
    DrawVarsFreeCardState(made); // a layout that did not complete keeps its own reference
    if (live) GlueMemRelease(live);
    w = &ui->windows[index];
    w->needImages = w->needStyle = 0;
    // Boxes may have moved: the whole view is drawn again, not only where the new ones lie.
    int16_t viewW = 0, viewH = 0;
    TVDrawGetViewSize(&viewW, &viewH);
    TVDrawInvalidateRect(0, 0, viewW, viewH);
    UICardPaint(list_of(w), -1, -1, nullptr, 1);
    UIContextLeave();
}

DrawList* UICardGetDrawList() {
    UIContextEnter();
    DrawList* list = UIWindowTopDrawList();
    UIContextLeave();
    return list;
}

void UICardPaint(DrawList* dl, int32_t first, int32_t second, const void*, int32_t invalidateOnly) {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    int32_t from = -1;
    for (int32_t i = ui->numWindows - 1; i >= 0; i--) {
        const UIWindow* w = &ui->windows[i];
        if ((dl && list_of(w) == dl) || w->positionCode == kUIPosFullScreen) {
            from = i;
            break;
        }
    }
    if (from < 0) {
        // No window covers the view from below: what lies outside the windows (a card below
        // the title, a dialog, or no window at all) would keep the pixels of what was shown
        // before, so the view is cleared and the stack painted from its bottom.
        int16_t viewW = 0, viewH = 0;
        TVDrawGetViewSize(&viewW, &viewH);
        TVDrawBox(0, 0, viewW, viewH, 0, 0);
        from = 0;
    }
    for (int32_t i = from; i < ui->numWindows; i++) {
        const UIWindow* w = &ui->windows[i];
        if (w->positionCode == 0) continue;
        DrawList* list = list_of(w);
        if (list == dl) DrawListPaint(list, first, second, nullptr, invalidateOnly);
        else DrawListPaint(list, -1, -1, nullptr, invalidateOnly);
        if (gListener && gListener->windowPainted) gListener->windowPainted(i);
    }
    UIContextLeave();
}

void UIRepaintAll() {
    UICardPaint(nullptr, -1, -1, nullptr, 0);
}

int32_t UIContextIsTop(uint32_t context) {
    if (!NQ_CHECK_MSG(context != 0, "iMID != ((void *)0)")) return 0;
    return UIGetTopContextIfAny() == context;
}

int32_t UIContextImagesArrived(uint32_t context) {
    UIContext* ui = UIGetContext();
    if (!ui) return 0;
    UIContextEnter();
    int32_t result = 0;
    bool relayout = false;
    for (int32_t i = 0; i < ui->numWindows; i++) {
        UIWindow* w = &ui->windows[i];
        if (w->navZ < 0 || w->context != context) continue;
        if (i == ui->numWindows - 1) {
            w->needImages = 0;
            // Each picture takes its waiting box as it comes, so a slow page fills in piece by
            // piece.
            result = DrawListRefreshImages(list_of(w), &w->doc, w->layoutWindow);
            // Once the page's last picture and sheet came, the card is laid out again in place
            // with them (its focus, scroll and values kept); until then it shows placeholders.
            const ShowCounters* c = ShowCountersOf(context);
            relayout = w->laidOut && c && c->imageRequestCount == 0 && c->cssRequestCount == 0;
            UIRequestRepaint();
        } else {
            w->needImages = 1; // laid out again at the next show
        }
    }
    if (relayout) UICardRelayout(context);
    UIMemCheckpoint();
    UIContextLeave();
    return result;
}

void UIContextChanged(uint32_t context, int32_t images, int32_t style, int32_t images2) {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    for (int32_t i = 0; i < ui->numWindows; i++) {
        UIWindow* w = &ui->windows[i];
        if (w->navZ < 0 || w->context != context) continue;
        if (images || images2) w->needImages = 1;
        else if (style) w->needStyle = 1;
    }
}

void UIContextStyleChanged(uint32_t context) {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    for (int32_t i = 0; i < ui->numWindows; i++) {
        UIWindow* w = &ui->windows[i];
        if (w->navZ < 0 || w->context != context) continue;
        if (i == ui->numWindows - 1) {
            DrawListReloadStyle(list_of(w), &w->doc);
            w->needStyle = 0;
        } else {
            w->needStyle = 1; // laid out again at the next show
        }
    }
    UIContextLeave();
}

int32_t UIContextLoadComplete(const DrawList* list, uint32_t context) {
    if (!context) return 1;
    if (list && !ProgressiveDone(list)) return 0;
    // The context's counters, without making a record for a context never shown.
    ShowState* s = ShowGetState();
    for (int32_t i = 0; s && i < kShowMaxCounters; i++) {
        const ShowCounters& c = s->counters[i];
        if (c.context == context) return c.imageRequestCount > 0 || c.cssRequestCount > 0 ? 0 : 1;
    }
    return 1;
}

void UIContextLoadProgress(const DrawList* list, uint32_t context) {
    if (!context || !UIContextLoadComplete(list, context)) return;
    // A page shown again whole: its load ends here, as a fetched one's ends with its last part.
    NqMID* ctx = word_ptr<NqMID>(context);
    if (NavContext* c = NavContextLock(ctx)) {
        c->flags &= uint8_t(~kCtxLoadShown);
        NavContextUnlock(ctx);
    }
    TVPhoneRaiseBrowser(2);
    browser_items_skipped = 0;
    BrowserEndLoad(0);
    UIEventFlushRedraw();
}

void UICardRefreshTop() {
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows <= 0) return;
    UIContextEnter();
    UIWindow* w = &ui->windows[ui->numWindows - 1];
    if (w->needStyle) {
        DrawListReloadStyle(list_of(w), &w->doc);
        w->needStyle = 0;
    } else if (w->needImages && w->navZ >= 0) {
        UIContextImagesArrived(w->context); // attaches them and clears the mark
    }
    UIContextLeave();
}

// The card gives up the images still pending: the context's image counters start again (its
// sheet requests still run and are counted as they end).
void UICardDropPendingImages(DrawList*, uint32_t context) {
    if (ShowCounters* c = context ? ShowCountersOf(context) : nullptr)
        c->imageCount = c->imageRequestCount = 0;
}

void UICardForget() {}

void UICardSuspend() {
    UIContextEnter();
    DrawListSuspend(UIWindowTopDrawList());
    UIContextLeave();
}

void UICardResume() {
    UIContextEnter();
    DrawListResume(UIWindowTopDrawList());
    UIContextLeave();
}

uint32_t UICardFocusedElementAt(int32_t which) {
    UIContext* ui = UIGetContext();
    if (which != 0 || !ui || ui->numWindows <= 0) return 0;
    DrawList* list = list_of(&ui->windows[0]);
    if (!list || list->focus < 0 || list->focus >= list->count) return 0;
    int32_t at = list->focus;
    Drawable* d = DrawListLockItem(list, at);
    if (const KeyGroupData* k = d ? DrawableKeyGroup(d) : nullptr; k && k->count > 0) {
        DrawListUnlockItem(list, at);
        at++; // the group stands for the first piece it covers
        d = DrawListLockItem(list, at);
    }
    const uint32_t element = d ? d->element : 0;
    DrawListUnlockItem(list, at);
    return element;
}

void UICardFocusedImageInfo(int32_t* sizeOut, int16_t* heightOut, int16_t* widthOut) {
    int32_t size = 0;
    int16_t height = 0, width = 0;
    DrawList* list = UIWindowTopDrawList();
    const int32_t at = list ? DrawListPictureOfFocus(list, list->focus, true) : -1;
    if (at >= 0) {
        Drawable* d = DrawListLockItem(list, at);
        ImagePart* ip = d ? GetImageData_(d) : nullptr;
        if (ip && ip->imageMID) {
            size = GlueGetMIDSize(word_ptr<NqMID>(ip->imageMID));
            ICImageGetSize(ip->context, ip->imageMID, &width, &height, nullptr);
        } else if (d && d->type == kKindObject && d->plugin) {
            const auto* info = static_cast<const PluginInfo*>(NqMidGetPtr(word_ptr<NqMID>(d->plugin)));
            size = info && info->length > 0 ? info->length : 0;
        }
        DrawListUnlockItem(list, at);
    }
    if (sizeOut) *sizeOut = size;
    if (heightOut) *heightOut = height;
    if (widthOut) *widthOut = width;
}
