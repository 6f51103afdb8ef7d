// The UI context: its record, the window slots, entries into the manager, overlays, start-up
// settings and shutdown.
#include "browser/engine/wm/wm.h"
#include "browser/engine/wm/uipopup.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr const char kSource[] = "src/tovaro/src/wm/uicontxt";

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

bool entered(UIContext* ui) {
    if (ui && ui->nestingLevel > 0) return true;
    NqAssertFailed("(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_WMNestingLevel",
                   kSource, __LINE__);
    return false;
}

// Binds a window's document to where its deck's data now lies (null: unbinds).
void bind_document(UIWindow* w, const uint8_t* data) {
    w->doc.start = data;
    w->doc.strtable = data ? data + w->doc.strtableOffset : nullptr;
    w->doc.deck = data ? data + w->doc.deckOffset : nullptr;
}

void release_word(uint32_t* handle) {
    if (*handle) GlueMemRelease(mid(*handle));
    *handle = 0;
}

// The five cycle times of text entry and their defaults.
const struct {
    const char* key;
    const char* value;
} kCycleTimes[] = {{"ui:entry.cycletime.fast", "1000"},
                   {"ui:entry.cycletime.medium", "1500"},
                   {"ui:entry.cycletime.slow", "2000"},
                   {"ui:entry.cycletime.off", "32767"},
                   {"ui:entry.cycletime.current", "1500"}};

// The configuration is there once its default store is registered.
bool config_available() {
    bool found = false;
    NqConfigForEachStore(
        [](NqConfigStore* store, void* user) {
            if (store->IsDefault()) *static_cast<bool*>(user) = true;
            return true;
        },
        &found);
    return found;
}

} // namespace

UIContext* UIGetContext() {
    return browser_globals_ptr ? word_ptr<UIContext>(browser_globals_ptr->uiContext) : nullptr;
}

NqMID* UIContextCreate() {
    NqMID* m = GlueMemAlloc(int32_t(sizeof(UIContext)), 0);
    if (!m) return nullptr;
    auto* ui = static_cast<UIContext*>(GlueMemFixPtr(m));
    memset(ui, 0, sizeof *ui);
    ui->selfMID = ptr_word(m);
    ui->waitReason = -1;
    if (browser_globals_ptr) browser_globals_ptr->uiContext = ptr_word(ui);
    return m;
}

void UIContextEnter() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    if (++ui->nestingLevel != 1) return;
    for (int32_t i = 0; i < ui->numWindows; i++) {
        UIWindow* w = &ui->windows[i];
        if (w->deckMID) bind_document(w, static_cast<const uint8_t*>(GlueMemLockStable(mid(w->deckMID))));
    }
}

void UIContextLeave() {
    UIContext* ui = UIGetContext();
    if (!ui || ui->nestingLevel <= 0) return;
    if (ui->nestingLevel == 1) {
        for (int32_t i = 0; i < ui->numWindows; i++) {
            UIWindow* w = &ui->windows[i];
            if (!w->deckMID) continue;
            GlueMemUnlock(mid(w->deckMID));
            bind_document(w, nullptr);
        }
    }
    ui->nestingLevel--;
}

void UIEnterPublic() {
    UIContextEnter();
}

void UILeavePublic() {
    UIContextLeave();
}

uint32_t UIWindowOpen() {
    UIContext* ui = UIGetContext();
    if (!entered(ui)) return 0;
    if (ui->numWindows >= kUIMaxWindows) {
        // No fifth slot: the window is refused and the stack stays as it is.
        NqAssertFailed("!\"all window slots are used - cannot open a new window\"", kSource, __LINE__);
        DevDebugStop(4096, 0, __LINE__);
        return 0;
    }
    UIWindow* w = &ui->windows[ui->numWindows++];
    memset(w, 0, sizeof *w);
    w->id = ui->nextWindowId++;
    w->navZ = -1;
    return w->id;
}

int32_t UIWindowFindIndex(uint32_t id) {
    UIContext* ui = UIGetContext();
    for (int32_t i = 0; ui && i < ui->numWindows; i++)
        if (ui->windows[i].id == id) return i;
    NqAssertFailed("!\"Couldn't find window index for requested ID\"", kSource, __LINE__);
    return -1;
}

void UIWindowClose(uint32_t id) {
    UIContext* ui = UIGetContext();
    if (!entered(ui)) return;
    if (id == 0) {
        NqAssertFailed("\"no window has ID 0\"&&n!=0", kSource, __LINE__);
        return;
    }
    int32_t index = UIWindowFindIndex(id);
    if (index < 0) return; // reported; the stack stays intact
    UIWindow* w = &ui->windows[index];
    if (w->deckMID) {
        GlueMemUnlock(mid(w->deckMID));
        release_word(&w->deckMID);
    }
    if (w->statePending && w->pendingStateMID) {
        FuguObjectRelease(mid(w->pendingStateMID));
        release_word(&w->pendingStateMID);
    }
    for (int32_t i = index; i + 1 < ui->numWindows; i++)
        ui->windows[i] = ui->windows[i + 1];
    ui->numWindows--;
    memset(&ui->windows[ui->numWindows], 0, sizeof(UIWindow));
}

int32_t UIWindowIsOverlay(int32_t index) {
    UIContext* ui = UIGetContext();
    if (!ui || index < 0 || index >= ui->numWindows) return 0;
    uint32_t t = ui->windows[index].type;
    return t >= 2 && t <= 9;
}

void UIOverlayClose(int32_t index) {
    UIContext* ui = UIGetContext();
    if (!entered(ui)) return;
    if (!NQ_CHECK_MSG(index >= 0, "idx>=0")) return;
    if (!NQ_CHECK_MSG(index < ui->numWindows,
                      "idx<(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_numWindows"))
        return;
    if (!NQ_CHECK_MSG(UIWindowIsOverlay(index), "UIWindowIsOverlay(idx)")) return;
    UIWindow* w = &ui->windows[index];
    UIPopupReportClosed(w->type);
    if (w->type == 6 || w->type == 8) ui->symbolTableOpen = 0;
    if (w->type == kUIWindowSelect) {
        ui->selectOpen = 0;
        w->drawList = 0; // the select control's own list, owned by the card
    } else {
        ui->clearingContext = 0;
        if (w->drawList) DrawListFree(word_ptr<DrawList>(w->drawList));
        w->drawList = 0;
    }
    if (w->deckMID) {
        GlueMemUnlock(mid(w->deckMID));
        UIMemFree(mid(w->deckMID));
        w->deckMID = 0;
    }
    release_word(&w->docVarsMID);
    UIWindowClose(w->id);
}

int32_t UIOverlayCloseAll() {
    UIContext* ui = UIGetContext();
    if (!entered(ui)) return 0;
    int32_t closed = 0;
    for (int32_t i = 0; i < ui->numWindows;) {
        if (UIWindowIsOverlay(i)) {
            UIOverlayClose(i);
            closed = 1;
        } else {
            i++;
        }
    }
    return closed;
}

void UIOverlayCloseTop(int32_t resume) {
    UIContext* ui = UIGetContext();
    if (!entered(ui) || ui->numWindows == 0) return;
    if (!NQ_CHECK_MSG(UIWindowIsOverlay(ui->numWindows - 1), "UIWindowIsOverlay(idx)")) return;
    UIOverlayClose(ui->numWindows - 1);
    if (!resume || ui->numWindows == 0) return;
    BrowserPostEventEx(3, 0, 0);
    DrawListResume(UIWindowTopDrawList());
}

DrawList* UIWindowTopDrawList() {
    UIContext* ui = UIGetContext();
    if (!entered(ui) || ui->numWindows == 0) return nullptr;
    return word_ptr<DrawList>(ui->windows[ui->numWindows - 1].drawList);
}

WBXMLDoc* UIWindowTopDocument() {
    UIContext* ui = UIGetContext();
    if (!entered(ui) || ui->numWindows == 0) return nullptr;
    return &ui->windows[ui->numWindows - 1].doc;
}

int32_t UIWindowTopIsNotSymbolTable() {
    UIContext* ui = UIGetContext();
    return ui && ui->numWindows > 0 && ui->windows[ui->numWindows - 1].type != kUIWindowSymbols;
}

// --- public operations: each enters and leaves ----------------------------------------------

int32_t UICloseOverlays() {
    UIContextEnter();
    int32_t closed = UIOverlayCloseAll();
    UIContextLeave();
    return closed;
}

WBXMLDoc* UIGetCurrentDocument() {
    UIContextEnter();
    WBXMLDoc* doc = UIWindowTopDocument();
    UIContextLeave();
    return doc;
}

uint32_t UIGetTopContext() {
    UIContext* ui = UIGetContext();
    if (!NQ_CHECK_MSG(ui && ui->numWindows > 0,
                      "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_numWindows>0"))
        return 0;
    return ui->windows[ui->numWindows - 1].context;
}

uint32_t UIGetTopContextIfAny() {
    UIContext* ui = UIGetContext();
    return ui && ui->numWindows > 0 ? ui->windows[ui->numWindows - 1].context : 0;
}

WBXMLDoc* UIGetContextDocument(uint32_t context) {
    UIContext* ui = UIGetContext();
    UIContextEnter();
    WBXMLDoc* doc = nullptr;
    for (int32_t i = 0; ui && i < ui->numWindows && !doc; i++)
        if (ui->windows[i].context == context) doc = &ui->windows[i].doc;
    UIContextLeave();
    return doc;
}

uint32_t UIGetClearingContext() {
    UIContext* ui = UIGetContext();
    return ui ? ui->clearingContext : 0;
}

int32_t UILayoutIsBusy() {
    UIContext* ui = UIGetContext();
    return ui ? ui->layoutBusy : 0;
}

void UILayoutBegin() {
    if (UIContext* ui = UIGetContext()) ui->layoutBusy = 1;
}

void UILayoutEnd() {
    if (UIContext* ui = UIGetContext()) ui->layoutBusy = 0;
}

int32_t UILayoutAgainRequested() {
    UIContext* ui = UIGetContext();
    return ui ? ui->relayoutRequested : 0;
}

void UILayoutRequestAgain() {
    if (UIContext* ui = UIGetContext()) ui->relayoutRequested = 1;
}

int16_t UIGetSymbolMode() {
    UIContext* ui = UIGetContext();
    return ui ? ui->symbolMode : 0;
}

void UISetEntryCycleTime(int16_t milliseconds) {
    if (UIContext* ui = UIGetContext()) ui->entryCycleTime = milliseconds;
}

int16_t UIGetEntryCycleTime() {
    UIContext* ui = UIGetContext();
    return ui ? ui->entryCycleTime : 0;
}

void UISetScrollPixels(int32_t pixels) {
    UIContextEnter();
    if (browser_globals_ptr) browser_globals_ptr->scrollPixels = pixels;
    UIContextLeave();
}

void UISetScrollPixelsUnlocked(int32_t pixels) {
    if (browser_globals_ptr) browser_globals_ptr->scrollPixels = pixels;
}

int32_t UIGetScrollPixels() {
    return browser_globals_ptr ? browser_globals_ptr->scrollPixels : 0;
}

NqMID* UIGetContextHandle() {
    UIContext* ui = UIGetContext();
    if (!ui || !ui->handleMID) return nullptr;
    GlueMemRetain(mid(ui->handleMID));
    return mid(ui->handleMID);
}

void UIInit() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    UIMemInit(); // the page budget, from the engine region's free memory
    for (const auto& c : kCycleTimes) {
        if (!config_available()) break; // an engine without settings: the defaults below
        if (NqMID* found = BrowserConfigGet(c.key)) {
            GlueMemRelease(found);
            continue;
        }
        BrowserConfigSet(c.key, c.value, int32_t(strlen(c.value)) + 1, 0);
    }
    ui->entryCycleTime = int16_t(config_available() ? BrowserConfigGetIntDefault("ui:entry.cycletime.current", 1500) : 1500);
    if (config_available()) {
        BrowserConfigCommit("ui:");
        browser_globals_ptr->scrollPixels = BrowserConfigGetIntDefault("browser:scroll.pixels", 0);
    }
    NqMID* handle = GlueMemAlloc(4, 0);
    ui->handleMID = handle ? ptr_word(handle) : 0;
    ui->nextWindowId = 1;
    UIMemResetReserve(0);
    UIContextLeave();
}

void UIShutdown() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    release_word(&ui->handleMID);
    ui->clearingContext = 0;
    UIShow(nullptr, 0, 0);
    // Windows that are neither cards nor overlays go too.
    while (ui->numWindows > 0) {
        UIWindow* w = &ui->windows[ui->numWindows - 1];
        if (w->type != kUIWindowSelect && w->drawList) DrawListFree(word_ptr<DrawList>(w->drawList));
        w->drawList = 0;
        release_word(&w->docVarsMID);
        release_word(&w->softKeyMap);
        LayoutWindowFree(&w->layoutWindow);
        if (w->context) NavContextRelease(mid(w->context));
        w->context = 0;
        UIWindowClose(w->id);
    }
    if (ui->sysDrawList) DrawListFree(word_ptr<DrawList>(ui->sysDrawList));
    ui->sysDrawList = 0;
    // The record goes with its handle; the nesting level is not left again.
    NqMID* self = mid(ui->selfMID);
    browser_globals_ptr->uiContext = 0;
    browser_globals_ptr->wmContext = 0;
    GlueMemFree(self);
    UIMemShutdown();
}

// The engine's start and stop call the manager by these names.
NqMID* WmCreateContext() {
    return UIContextCreate();
}

void WmInit() {
    UIInit();
}

void WmShutdown() {
    UIShutdown();
}
