// The engine core's calls into the interface manager: every event the engine's dispatcher takes
// from its queues is offered here first, then the key state questions, the reset of the windows
// at a display restart, the settling of the windows when the display resumes and the card
// object kept with a history entry.
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

WmEventOverride g_override = nullptr;

// The topmost card window (type 1), or null.
UIWindow* top_card_window(UIContext* ui) {
    for (int32_t i = ui ? ui->numWindows - 1 : -1; i >= 0; i--)
        if (ui->windows[i].type == kUIWindowCard) return &ui->windows[i];
    return nullptr;
}

} // namespace

void WmSetEventOverride(WmEventOverride handler) {
    g_override = handler;
}

int32_t WmHandleEvent(const BrowserEvent* event) {
    if (g_override) return g_override(event);
    int32_t result = UIEventDispatch(event);
    // A key the manager reported as not consumed has had its answer: it leaves the queue as
    // not handled instead of being offered again at every step.
    return result == -1 ? 2 : result;
}

int32_t WmDefaultResult() {
    return UIEventLastChance(nullptr);
}

int32_t WmCommandKey(uint32_t key) {
    return UIKeyCommandState(int32_t(key));
}

int32_t WmKeyTimerRunning() {
    return UIKeyThrottleActive();
}

// A display restart: the popups laid over the cards go (the cards come back with the next show).
void WmResetWindows(int32_t, int32_t, int32_t) {
    UICloseOverlays();
}

// A card operation on the displayed context: its window's soft keys are given again and the
// stack repainted when it is the top one.
void WmCardOperation(NqMID* displayed, uint32_t) {
    if (!displayed || !UIGetContext()) return;
    if (!UIContextIsTop(ptr_word(displayed))) return;
    UICardRefreshSoftKeys();
    UIRepaintAll();
}

// The display resumes: the top card's list takes up its animations again.
void WmSettle() {
    if (UIGetContext()) UICardResume();
}

// The card object of a history entry: the top card window's state (focus, form values, kept
// pictures), or an empty one when no card is shown.
NqMID* WmNewCardObject() {
    UIContext* ui = UIGetContext();
    uint32_t made = 0;
    if (ui) {
        UIContextEnter();
        UIWindow* w = top_card_window(ui);
        if (w && w->drawList)
            made = DrawVarsSaveCardState(word_ptr<DrawList>(w->drawList), &w->doc, 0);
        UIContextLeave();
    }
    if (made) return word_ptr<NqMID>(made);
    NqMID* empty = GlueMemAlloc(int32_t(sizeof(LayoutSavedCard)), 0);
    if (empty) {
        memset(NqMidLock(empty), 0, sizeof(LayoutSavedCard));
        NqMidUnlock(empty);
    }
    return empty;
}
