// The interface manager's share of the engine's events: every event the dispatcher takes from
// its queues is offered here first and routed to the clipboard, the layout's event hook, the
// focused card, the popup on top or the soft keys, or declined for the user agent. Also the
// repaint request, the check of the focused form's text inputs before a task runs and the key
// state questions of the application.
#include "browser/engine/wm/uievent.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/script/script_bridge.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawlist_visible.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/reload_focused.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uipopup.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kMessageInvalidEntry = 5140; // "Invalid entry. Please try again."

UIWindow* top_window() {
    UIContext* ui = UIGetContext();
    return ui && ui->numWindows > 0 ? &ui->windows[ui->numWindows - 1] : nullptr;
}

DrawList* top_list() {
    UIWindow* w = top_window();
    return w && w->drawList ? word_ptr<DrawList>(w->drawList) : nullptr;
}

bool top_is_card() {
    UIWindow* w = top_window();
    return w && w->type == kUIWindowCard;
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

struct Focused {
    bool exists = false, inView = false, focusable = false, active = false;
    uint32_t kind = 0;
    uint32_t form = 0;
    WBXMLDesc link = 0; // the link element of a link drawable
};

// The top list's focused drawable, read while locked.
Focused focused() {
    Focused f;
    DrawList* list = top_list();
    if (!list || list->focus < 0) return f;
    Drawable* d = DrawListLockItem(list, list->focus);
    if (d) {
        f.exists = true;
        f.kind = d->type;
        f.form = d->form;
        f.focusable = (d->flags & kDrawFocusable) != 0;
        f.link =
            (d->flags & kDrawLink) ? WBXMLDesc(d->linkElement ? d->linkElement : d->element) : 0;
        f.inView = d->y + (d->height > 0 ? d->height : 1) > list->scrollY &&
                   d->y < list->scrollY + list->height;
        // An active control: a select whose option list is open, or an input being edited.
        f.active = d->type == kKindSelect && d->listOpen;
    }
    DrawListUnlockItem(list, list->focus);
    return f;
}

// The top card's focused link in view, or 0.
WBXMLDesc focused_link_in_view() {
    Focused f = focused();
    return f.inView ? f.link : 0;
}

// The first child element of `element` that is a task, and its kind by name (0 none).
const char* first_task(WBXMLDoc* doc, WBXMLDesc element) {
    static const char* const kTasks[] = {"go", "spawn", "prev", "refresh", "noop", "exit", "throw"};
    const char* found = nullptr;
    deck_each_child(doc, element, [&](WBXMLDesc c) {
        for (const char* t : kTasks)
            if (deck_tag_is(doc, c, t)) {
                found = t;
                return true;
            }
        return false;
    });
    return found;
}

// Whether a window's context is in a modal state (a script dialog waits for its answer).
bool modal_context() {
    return NavScriptDialogOpen() != 0;
}

void assign_top(const BrowserEvent* event) {
    if (UIWindow* w = top_window())
        UISoftKeysAssign(w->softKeyMap, top_list(), &w->doc, event, UIWindowTopIsNotSymbolTable());
}

// Whether the top card's text is being selected or searched (the clipboard's states 1-4).
bool clip_active() {
    DrawList* list = top_list();
    return list && list->clip.state != 0;
}

// The layout's event hook on the top list: 1 when it took the event, 2 without a list.
int32_t layout_hook(const BrowserEvent* event) {
    UIWindow* w = top_window();
    DrawList* list = top_list();
    if (!list) return 2;
    return DrawListHandleEvent(list, event, w ? w->context : 0);
}

UIEventObserver g_observer = nullptr;

} // namespace

void UISetEventObserver(UIEventObserver observer) {
    g_observer = observer;
}

void UIEventRequestRedraw() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    ui->redrawPending = 1;
    UIContextLeave();
}

void UIEventFlushRedraw() {
    UIContext* ui = UIGetContext();
    if (!ui) return;
    UIContextEnter();
    if (ui->redrawPending) {
        ui->redrawPending = 0;
        UIRepaintAll();
    }
    UIContextLeave();
}

void UIPostRepaint() {
    BrowserPostEventEx(3, 0, 0);
}

void UIPostRepaintPublic() {
    UIContextEnter();
    UIPostRepaint();
    UIContextLeave();
}

void UICardRefreshSoftKeys() {
    UIContextEnter();
    assign_top(nullptr);
    UIContextLeave();
}

uint32_t UIGetTopSoftKeyMap() {
    UIWindow* w = top_window();
    return w ? w->softKeyMap : 0;
}

int32_t UIFindInvalidInput() {
    DrawList* list = top_list();
    if (!list) return -1;
    const uint32_t form = focused().form;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool bad = false;
        if (d && d->type == kKindInput && d->form == form && d->required) {
            const char* v = d->value
                                ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(d->value)))
                                : nullptr;
            bad = !v || !v[0];
        }
        DrawListUnlockItem(list, i);
        if (bad) return i;
    }
    return -1;
}

void UIFocusInput(int32_t index) {
    DrawList* list = top_list();
    if (!list || index < 0 || index >= list->count) return;
    Drawable* d = DrawListLockItem(list, index);
    int16_t y = d ? d->y : 0, h = d ? d->height : 0;
    DrawListUnlockItem(list, index);
    list->focus = list->current = int16_t(index);
    list->flags |= kDrawListFocusPlaced;
    // Into view: the input's top at the view's top when it lies outside it.
    if (y < list->scrollY || y + h > list->scrollY + list->height) {
        int32_t most = int32_t(list->pageHeight) - list->height;
        int32_t to = y < 0 ? 0 : y;
        if (to > most) to = most > 0 ? most : 0;
        list->scrollY = int16_t(to);
        DrawListUpdateVisible(list);
    }
    BrowserPostEventEx(117, uint32_t(kMessageInvalidEntry), 0);
    if (UIContext* ui = UIGetContext()) ui->redrawPending = 1;
}

int32_t UISetInputText(const char* indexText, const char* value) {
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows <= 0) return 0;
    UIContextEnter();
    int32_t index = -1;
    if (indexText && *indexText >= '0' && *indexText <= '9') {
        index = 0;
        for (const char* p = indexText; *p >= '0' && *p <= '9' && index < 100000000; p++)
            index = index * 10 + (*p - '0');
    }
    DrawList* list = top_list();
    if (list && index >= 0 && index < list->count) {
        Drawable* d = DrawListLockItem(list, index);
        if (d && d->type == kKindInput) {
            const char* text = value ? value : "";
            NqMID* copy = GlueMemNewFromBytes(text, int32_t(strlen(text)) + 1);
            if (copy) {
                if (d->value) GlueMemRelease(word_ptr<NqMID>(d->value));
                d->value = ptr_word(copy);
            }
        }
        DrawListUnlockItem(list, index);
        ui->redrawPending = 1;
    }
    UIContextLeave();
    return 1;
}

int32_t UISpecialContextOnTop() {
    UIWindow* w = top_window();
    if (!w || !w->context) return 0;
    static const int32_t kSlots[] = {0, 10, 5, 6, 2};
    for (int32_t slot : kSlots)
        if (ptr_word(NavContextGetChild(slot)) == w->context) return 1;
    return 0;
}

int32_t UITextEntryKeyState() {
    return 0; // no inline text entry in this build
}

int32_t UIKeyCommandState(int32_t key) {
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows <= 0) return -1;
    if (key != 235) return -1; // the inline text entry would answer; there is none here
    UIContextEnter();
    int32_t answer = 1;
    if (focused().active || modal_context() || UISpecialContextOnTop() || ui->selectOpen ||
        ui->waiting)
        answer = 0;
    UIContextLeave();
    return answer;
}

int32_t UIOpenSoftKeyMenu() {
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows <= 0) return 0;
    UIContextEnter();
    int32_t opened = 0;
    UIWindow* w = top_window();
    if (UIPopupKeyMenu()) {
        opened = 1;
    } else if (w->type == kUIWindowSoftKeyMenu) {
        UIPopupKey(213);
        opened = 1;
    } else if (DrawList* list = top_list();
               list && UISoftKeysFilter(list->softKeys, list, &w->doc) >= 3) {
        UISoftKeyMenuOpen();
        opened = 1;
    }
    UIContextLeave();
    return opened;
}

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
            const auto* e =
                h ? static_cast<const UISoftKeyEntry*>(NqMidGetPtr(word_ptr<NqMID>(h))) : nullptr;
            if (e && (e->flags & kSoftKeyVisible) && !(e->flags & kSoftKeyFree) && ++count == n)
                slot = s;
        }
    }
    return UISoftKeyExecute(slot, link, activate);
}

int32_t UIEventKey(int32_t key, int32_t fresh) {
    UIWindow* w = top_window();
    if (!NQ_CHECK_MSG(w != nullptr,
                      "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_numWindows>0"))
        return 0;
    if (key == 244 && UIPopupKey(212)) return 1;
    if (fresh == 1) return 0;
    WBXMLDesc link = 0;
    int32_t activate = 0;
    if (key == 212) {
        if (UIPopupKey(212)) return 1;
        Focused f = focused();
        if (f.link && f.inView) {
            link = f.link;
            if (f.kind == kKindSubmit || f.kind == kKindButtonBox) {
                activate = 1;
            } else {
                const char* task = first_task(&w->doc, link);
                if (!task || !strcmp(task, "go") || !strcmp(task, "spawn")) {
                    activate = 1;
                } else {
                    BrowserPostEventEx(1, 181, 0); // the user agent runs the focused element's task
                    return 1;
                }
            }
        }
    }
    if (key == 213) {
        DrawList* list = top_list();
        int32_t visible = list ? UISoftKeysFilter(list->softKeys, list, &w->doc) : 0;
        if (UIPopupKeyMenu()) return 1;
        if (w->type == kUIWindowSoftKeyMenu) {
            UIPopupKey(213);
            return 1;
        }
        // More than two soft keys shown: the second key opens the menu of the further ones.
        if (visible > 2) {
            UISoftKeyMenuOpen();
            return 1;
        }
    }
    UIActivateSoftKey(0, key - 211, link, activate);
    return 1;
}

namespace {

// The menu key (235, or select on the title line): declined with the key reported as not
// consumed while a context is modal; else handed to the menu hook (which only reads the page).
int32_t menu_key(int32_t key) {
    if (modal_context()) {
        TVReportKeyHandled(uint32_t(key), 0);
        return -1;
    }
    UIEventFlushRedraw();
    return 1;
}

struct Route {
    int32_t result = 0;
    bool finish = false;
};

Route key_switch(const BrowserEvent* event) {
    Route r;
    const int32_t code = int32_t(event->code);
    const int32_t key = code & 0xFF;
    UIContext* ui = UIGetContext();
    if ((key >= 212 && key <= 222) || key == 244) {
        r.result = UIEventKey(key, code >= 0 ? 1 : 0);
        r.finish = r.result == 1;
    } else if (key == '#' || key == '*' || (key >= '0' && key <= '9')) {
        r.result = 1;
        r.finish = true;
        if (UIPopupKey(212)) return r;
        if (!focused_link_in_view()) return r;
        int32_t bad = UIFindInvalidInput();
        if (bad >= 0)
            UIFocusInput(bad);
        else
            UIEventKey(212, 0);
    } else if (key == 210 || key == 211 || key == 226 || key == 227) {
        r.result = 1;
        r.finish = true;
    } else if (key == 224) { // clear: a popup closes, a card goes back
        if (!ui || ui->numWindows <= 0) return r;
        uint32_t type = top_window()->type;
        if (type == 6 || type == 8) {
            NQ_CHECK_MSG(
                ui->numWindows > 1,
                "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_numWindows>1");
            UIOverlayCloseTop(1);
        } else if (type >= 2 && type <= 9) {
            UIOverlayCloseTop(1);
        } else {
            BrowserPostEventEx(1, 229, 1);
        }
        r.result = 1;
        r.finish = true;
    } else if (key == 229 && popup_on_top()) {
        UIOverlayCloseTop(1);
        r.result = 1;
        r.finish = true;
    }
    return r;
}

Route route(const BrowserEvent* event) {
    Route r;
    const uint16_t type = event->type;
    const int32_t code = int32_t(event->code);
    const int32_t key = code & 0xFF;
    UIContext* ui = UIGetContext();
    // Types that do their own close.
    if (type == 42 && code == 1) { // reload the focused picture
        UIWindow* w = top_window();
        DrawList* list = top_list();
        ShowState* show = ShowGetState();
        // A picture that came back at once is shown as an arriving one is.
        if (w && list && DrawListReloadFocused(list, &w->doc, w->layoutWindow) == 2 && show &&
            show->shownContext)
            BrowserPostEvent(53, show->shownContext);
        r.result = 1;
        return r;
    }
    if (type == 103 || type == 46 || type == 104 || type == 100) {
        r.result = layout_hook(event);
        if (type != 100) assign_top(nullptr);
        UIEventFlushRedraw();
        return r;
    }
    if (type == 53) {
        ShowState* show = ShowGetState();
        if (show && code && uint32_t(code) == show->shownContext)
            UIContextImagesArrived(uint32_t(code));
        r.result = 1;
        return r;
    }
    if (type == 54 && code) {
        NqMID* m = word_ptr<NqMID>(uint32_t(code));
        uint32_t words[4] = {0, 0, 0, 0};
        if (GlueGetMIDSize(m) >= int32_t(sizeof words)) memcpy(words, NqMidGetPtr(m), sizeof words);
        UIContextChanged(words[0], int32_t(words[1]), int32_t(words[2]), int32_t(words[3]));
        GlueMemRelease(m);
        r.result = 1;
        return r;
    }
    // The clipboard and find in page see a card's events first: the handler the glue installs
    // as the draw lists' event hook (keys and characters reach it through the layout's hook).
    if (type != 1 && type != 2 && type != 14 && top_is_card() && layout_hook(event) == 1) {
        r.result = 1;
        r.finish = true;
        return r;
    }
    if (type == 1 && key >= 212 && key <= 222 && code >= 0) { // the user agent acts next
        layout_hook(event);
        r.finish = true;
        return r;
    }
    if (type == 3) { // repaint; a running wait is shown again with the reason it started with
        UICardPaint(nullptr, -1, -1, nullptr, 1);
        UIWaitRepaint();
        assign_top(nullptr);
        UIEventFlushRedraw();
        r.result = 1;
        return r;
    }
    // An open popup chooses with select and its menu key before its list moves.
    if (type == 1 && popup_key_on_top() && (key == 212 || key == 244 || key == 181)) {
        r.result = UIPopupKey(key);
        r.finish = r.result == 1;
        return r;
    }
    if (type == 1 && popup_key_on_top() && key == 213) {
        r.result = UIPopupKeyMenu();
        r.finish = r.result == 1;
        return r;
    }
    // Select on a focused reset button resets its form only.
    if (type == 1 && (key == 212 || key == 244) && top_is_card()) {
        Focused f = focused();
        if (f.exists && f.focusable && f.inView && f.kind == kKindReset) {
            DrawListResetForm(top_list(), f.form, &top_window()->doc);
            UICardPaint(top_list(), -1, -1, nullptr, 1);
            r.result = 1;
            r.finish = true;
            return r;
        }
    }
    // Select acts on the focused control or object through the hook; on a focused link, or
    // with nothing focused in view, it takes the default handling (the link, the soft keys).
    // While text is selected or found the clipboard takes the keys (select marks, copies or
    // finds the next match) through the same hook.
    bool selectsCard = false;
    if (type == 1 && (key == 212 || key == 244) && top_is_card() && !clip_active()) {
        Focused f = focused();
        selectsCard = !f.exists || !f.focusable || !f.inView || (f.link && f.kind != kKindSelect);
    }
    if ((type == 1 || type == 2 || type == 14) && !selectsCard) {
        NQ_CHECK_MSG(ui->numWindows > 0,
                     "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_numWindows>0");
        if (layout_hook(event) == 1) {
            r.result = 1;
            r.finish = true;
            return r;
        }
    }
    if (type == 1 && key == 235) {
        if (focused().active) return r;
        r.result = menu_key(key);
        return r;
    }
    if ((key == 244 || (key == 212 && code < 0)) && type == 1) {
        DrawList* list = top_list();
        if (list && (list->flags & kDrawListTitleWanted) && list->focus == 0) {
            r.result = menu_key(key);
            return r;
        }
    }
    switch (type) {
    case 110:
        r.result = menu_key(key);
        return r;
    case 4: // a soft-key slot chosen in the application
        UISoftKeyExecute(code, 0, 0);
        r.result = 1;
        return r;
    case 16: // the draw list's command entry: taken without effect
        r.result = 1;
        return r;
    case 129: // a plug-in's instance reports: its object fails and shows its fallback
        r.result = ObjectHandleEvent(type, uint32_t(code), top_is_card() ? top_list() : nullptr);
        if (r.result == 1) {
            UICardPaint(top_list(), -1, -1, nullptr, 1);
            r.finish = true;
        }
        return r;
    case 2: // a digit character comes back as its key
        if (code >= '0' && code <= '9') {
            BrowserPostEventEx(1, uint32_t(code), 0);
            r.result = 1;
        } else {
            r.finish = true;
        }
        return r;
    case 1:
        return key_switch(event);
    default:
        return r;
    }
}

} // namespace

int32_t UIEventDispatch(const BrowserEvent* event) {
    UIContext* ui = UIGetContext();
    if (!event || !ui) return 0;
    if (event->type == 7 || event->type == 8) {
        LayoutResetState(); // also empties the cached default font measurements
        return 0;
    }
    if (ui->numWindows <= 0) return 0;
    UIContextEnter();
    Route r = route(event);
    if (r.finish && top_window()) {
        assign_top(event);
        UIEventFlushRedraw();
    }
    UIEventFlushRedraw();
    UICardRefreshTop(); // a popup the event closed uncovers the card below
    UIContextLeave();
    if (g_observer) g_observer(event, r.result);
    return r.result;
}

int32_t UIEventLastChance(const BrowserEvent*) {
    return 2;
}
