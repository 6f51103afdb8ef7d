// What the layout engine tells the interface manager while it lays a card out: the card
// laid-out mark around a layout, the end of a card's layout pass, the card's presentation, the
// questions whether a manager timer runs or a key waits, repaint requests and item actions.
#include "browser/engine/wm/uicard_hooks.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/wm.h"
#include "ruda/arm/cpu.h"

namespace {

UIItemActionObserver gActionObserver;
int32_t gPresentation; // as the last layout or option list told it

UIWindow* top_window(UIContext* ui) {
    return ui && ui->numWindows > 0 ? &ui->windows[ui->numWindows - 1] : nullptr;
}

} // namespace

void UICardLayoutBegin() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    ui->cardLaidOut = 0;
    UIContextLeave();
}

void UICardLayoutEnd() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    ui->cardLaidOut = 1;
    UIContextLeave();
}

int32_t UICardIsLaidOut() {
    UIContext* ui = UIGetContext();
    return ui && ui->cardLaidOut ? 1 : 0;
}

// A card's layout pass is over (at once, or when its last progressive region is laid out): the
// top card's soft keys are given again and the card is repainted. A show that is laying the
// window out does both itself when it is done.
void UICardLayoutDone(DrawList* list, uint32_t) {
    UIContext* ui = UIGetContext();
    if (!ui || !list) return;
    UIContextEnter();
    UIWindow* w = top_window(ui);
    if (w && !ui->layoutBusy && word_ptr<DrawList>(w->drawList) == list) {
        UISoftKeysAssign(w->softKeyMap, list, &w->doc, nullptr, UIWindowTopIsNotSymbolTable());
        UIRequestRepaint();
    }
    UIContextLeave();
}

void UICardSetPresentation(int32_t code) {
    gPresentation = code;
}

int32_t UICardPresentation() {
    return gPresentation;
}

int32_t UITimerPending() {
    UIContext* ui = UIGetContext();
    return ui && (ui->uiTimer || ui->keyThrottle) ? 1 : 0;
}

// A key waiting in the engine's key queue asks the layout to let the device decide whether it
// goes on (a long page is then left laid out as far as it got).
int32_t UIInterruptPending() {
    BrowserGlobals* g = browser_globals_ptr;
    const EventQueue* keys = g ? word_ptr<EventQueue>(g->keyQueue) : nullptr;
    return keys && keys->count > 0 ? 1 : 0;
}

// Painting from here would run inside the paint of the list that asks (DrawListPaintFrame):
// the repaint is posted instead, and the engine serves any number of them as one.
void UIRequestRepaint() {
    if (browser_globals_ptr) UIPostRepaint();
}

void UIItemAction(DrawList* list, int32_t index, int32_t action) {
    if (gActionObserver) gActionObserver(list, index, action);
    UIContext* ui = UIGetContext();
    UIWindow* w = top_window(ui);
    if (!w || w->type != kUIWindowCard || word_ptr<DrawList>(w->drawList) != list || index < 0 ||
        action != 3)
        return;
    Drawable* d = DrawListLockItem(list, index);
    WBXMLDesc link = d ? WBXMLDesc(d->linkElement ? d->linkElement : d->element) : 0;
    DrawListUnlockItem(list, index);
    if (!link) return;
    UIContextEnter();
    UISoftKeyExecute(1, link, 1); // the item's own link, as select on it would run it
    UIContextLeave();
}

void UISetItemActionObserver(UIItemActionObserver observer) {
    gActionObserver = observer;
}
