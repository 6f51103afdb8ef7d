// The interface manager's share of the engine's events: keys of the shown card, soft keys
// chosen in the application, repaints, and the soft keys given again after each.
#include "browser/engine/wm/uievent.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uipopup.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

UIWindow* top_window() {
    UIContext* ui = UIGetContext();
    return ui && ui->numWindows > 0 ? &ui->windows[ui->numWindows - 1] : nullptr;
}

DrawList* top_list() {
    UIWindow* w = top_window();
    return w && w->drawList ? word_ptr<DrawList>(w->drawList) : nullptr;
}

// The top card's focused link (its element), or 0 when the focus is on none or out of view.
WBXMLDesc focused_link_in_view() {
    DrawList* list = top_list();
    if (!list || list->focus < 0) return 0;
    Drawable* d = DrawListLockItem(list, list->focus);
    if (!d) return 0;
    WBXMLDesc link = (d->flags & kDrawLink) ? WBXMLDesc(d->linkElement ? d->linkElement : d->element) : 0;
    bool inView = d->y + d->height > list->scrollY && d->y < list->scrollY + list->height;
    DrawListUnlockItem(list, list->focus);
    return inView ? link : 0;
}

bool popup_on_top() {
    UIWindow* w = top_window();
    return w && w->type >= 2 && w->type <= 9;
}

// A popup whose own key handling chooses in it (types 3 to 8).
bool popup_key_on_top() {
    UIWindow* w = top_window();
    return w && w->type >= 3 && w->type <= 8;
}

void assign_top(const BrowserEvent* event) {
    if (UIWindow* w = top_window())
        UISoftKeysAssign(w->softKeyMap, top_list(), &w->doc, event, UIWindowTopIsNotSymbolTable());
}

} // namespace

int32_t UIActivateSoftKey(int32_t fromMenu, int32_t n, WBXMLDesc link, int32_t activate) {
    DrawList* list = top_list();
    UIWindow* w = top_window();
    if (!list || !w) return 0;
    UISoftKeysFilter(list->softKeys, list, &w->doc);
    int32_t slot = 0;
    if (!fromMenu && n == 1) {
        slot = 1;
    } else {
        // The n-th shown key among slots 2-21: a number beyond them chooses none.
        int32_t count = fromMenu ? 0 : 1;
        for (int32_t s = 2; !slot && s < kSoftKeyEntries; s++) {
            uint32_t h = list->softKeys[s];
            const auto* e = h ? static_cast<const UISoftKeyEntry*>(NqMidGetPtr(word_ptr<NqMID>(h))) : nullptr;
            if (e && (e->flags & kSoftKeyVisible) && !(e->flags & kSoftKeyFree) && ++count == n) slot = s;
        }
    }
    return UISoftKeyExecute(slot, link, activate);
}

int32_t UIEventKey(int32_t key, int32_t fresh) {
    if (fresh == 1 || !top_window()) return 0;
    WBXMLDesc link = 0;
    int32_t activate = 0;
    if (key == 212 && (link = focused_link_in_view()) != 0) activate = 1;
    if (key == 213) {
        DrawList* list = top_list();
        // More than two keys shown go to the soft-key menu.
        if (list && UISoftKeysFilter(list->softKeys, list, &top_window()->doc) > 3) {
            UISoftKeyMenuOpen();
            return 1;
        }
    }
    UIActivateSoftKey(0, key - 211, link, activate);
    return 1;
}

int32_t UIEventDispatch(const BrowserEvent* event) {
    if (!event || !top_window()) return 0;
    UIContextEnter();
    int32_t result = 0;
    bool finish = false;
    const int32_t code = int32_t(event->code);
    const int32_t key = code & 0xFF;
    switch (event->type) {
    case 3: // repaint; a running wait is shown again with the reason it started with
        UIWaitRepaint();
        UICardPaint(nullptr, -1, -1, nullptr, 1);
        assign_top(nullptr);
        result = 1;
        break;
    case 4: // a soft-key slot chosen in the application
        UISoftKeyExecute(code, 0, 0);
        result = 1;
        break;
    case 2: // a digit character comes back as its key
        if (code >= '0' && code <= '9') {
            BrowserPostEventEx(1, uint32_t(code), 0);
            result = 1;
        } else {
            finish = true;
        }
        break;
    case 1:
        if (popup_key_on_top() && (key == 212 || key == 244 || key == 181)) { // chosen in a popup
            result = UIPopupKey(key);
        } else if (popup_key_on_top() && key == 213) {
            result = UIPopupKeyMenu();
        } else if (key >= 212 && key <= 222 && code >= 0) { // the user agent sees it first
            finish = true;
        } else if ((key >= 212 && key <= 222) || key == 244) {
            result = UIEventKey(key, code >= 0 ? 1 : 0);
            finish = result == 1;
        } else if (key == '#' || key == '*' || (key >= '0' && key <= '9')) {
            if (focused_link_in_view()) UIEventKey(212, 0);
            result = 1;
            finish = true;
        } else if (key == 210 || key == 211 || key == 226 || key == 227) {
            result = 1;
            finish = true;
        } else if (key == 224) { // clear: a popup closes, a card goes back
            if (popup_on_top()) UIOverlayCloseTop(1);
            else BrowserPostEventEx(1, 229, 0);
            result = 1;
            finish = true;
        } else if (key == 229 && popup_on_top()) {
            UIOverlayCloseTop(1);
            result = 1;
            finish = true;
        } else if (key == 235) { // menu
            result = 1;
        }
        break;
    default:
        break;
    }
    if (finish && top_window()) assign_top(event);
    UIContextLeave();
    return result;
}

int32_t UIEventLastChance(const BrowserEvent*) {
    return 2;
}
