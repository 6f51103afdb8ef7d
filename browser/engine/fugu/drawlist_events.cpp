// DrawListHandleEvent and SelectHandleEvent: the keys and engine events of a card's draw list.
// Focus moves between focusable items in list order while they are in view and the list
// scrolls by a line when none is; pages scroll by the view less a line; the scroll position
// stays within 0 and the page height less the view. Only complete items are ever read: the
// list holds no item of a region still being laid out between two events.
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawlist_visible.h"
#include "browser/engine/fugu/blockregion.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

DrawListEventHook g_eventHook = nullptr; // the glue's selection, clipboard and find handler

enum : uint8_t {
    kKeyPrev = 0xD2,
    kKeyNext = 0xD3,
    kKeyActivate = 0xD4,
    kKeyCancel = 0xD5,
    kKeyClose = 0xE0,
    kKeyPageDown = 0xE2,
    kKeyPageUp = 0xE3,
    kKeyCloseList = 0xE5,
    kKeyPrevOther = 0xE8,
    kKeyNextOther = 0xE9,
    kKeyClear = 0xEB,
    kKeyGroup = 0xED,
    kKeyTop = 0xF2,
    kKeyBottom = 0xF3,
    kKeySelect = 0xF4,
};
constexpr int16_t kLineGap = 2;

struct Item {
    bool exists = false, focusable = false;
    uint32_t kind = 0;
    int16_t y = 0, h = 0;
    uint32_t group = 0;
};

Item item(DrawList* list, int32_t i) {
    Item it;
    Drawable* d = DrawListLockItem(list, i);
    if (d) {
        it.exists = true;
        it.focusable = (d->flags & kDrawFocusable) != 0;
        it.kind = d->type;
        it.y = d->y;
        it.h = d->height;
        it.group = d->linkElement ? d->linkElement : d->element;
    }
    DrawListUnlockItem(list, i);
    return it;
}

int16_t max_scroll(const DrawList* list) {
    int32_t m = int32_t(list->pageHeight) - list->height;
    return int16_t(m > 0 ? m : 0);
}

bool in_view(const DrawList* list, const Item& it) {
    return it.y < list->scrollY + list->height && it.y + (it.h > 0 ? it.h : 1) > list->scrollY;
}

int16_t line_step(const DrawList* list) {
    TextAttr attr;
    DrawAttrInit(kKindText, 7, &attr);
    (void)list;
    return int16_t(DrawAttrLineHeight(&attr, 0) + kLineGap);
}

bool set_scroll(DrawList* list, int32_t y) {
    int16_t m = max_scroll(list);
    int16_t v = int16_t(y < 0 ? 0 : y > m ? m : y);
    if (v == list->scrollY) return false;
    list->scrollY = v;
    DrawListUpdateVisible(list); // what left the view stops, what came in starts
    return true;
}

void set_focus(DrawList* list, int32_t index) {
    ObjectFocusChanged(list, list->focus, index); // objects hear that they lost or got it
    list->current = list->focus = int16_t(index);
    list->flags |= kDrawListFocusPlaced; // the user moved it: no fragment jump after this
}

// Keeps the current item when it is in view, else takes the first focusable one in view.
void replace_focus(DrawList* list) {
    if (list->current >= 0 && in_view(list, item(list, list->current))) return;
    for (int32_t i = 0; i < list->count; i++) {
        Item it = item(list, i);
        if (it.focusable && in_view(list, it)) {
            set_focus(list, i);
            return;
        }
    }
    set_focus(list, -1);
}

// The scroll step of a key that finds nothing focusable left in view: "browser:scroll.pixels"
// (the engine's scroll step), one line when it is 0 and for a nested list, half the view for
// -1, the view less a line for -2.
int16_t scroll_step(const DrawList* list) {
    const int16_t line = line_step(list);
    const int32_t pixels = browser_globals_ptr ? browser_globals_ptr->scrollPixels : 0;
    int32_t step = pixels;
    if (pixels == 0 || list->frameStyle != 0 || pixels < -2)
        step = line;
    else if (pixels == -1)
        step = list->height / 2;
    else if (pixels == -2)
        step = list->height - line;
    return int16_t(step < 1 ? 1 : step > 0x7FFF ? 0x7FFF : step);
}

// Whether an item counts as visible for the focus: it overlaps the view by at least the
// smaller of its height and one line.
bool focus_visible(const DrawList* list, const Item& it) {
    int32_t top = it.y > list->scrollY ? it.y : list->scrollY;
    int32_t bottom = it.y + it.h;
    int32_t viewBottom = list->scrollY + list->height;
    if (bottom > viewBottom) bottom = viewBottom;
    int32_t need = it.h < line_step(list) ? it.h : line_step(list);
    if (need < 1) need = 1;
    return bottom - top >= need;
}

// The next focusable item in view from the current one in the direction (false: none).
bool focus_next_in_view(DrawList* list, bool down) {
    int32_t from = list->current;
    for (int32_t i = down ? from + 1
                          : (from < 0 || from > list->count ? list->count - 1 : from - 1);
         down ? i < list->count : i >= 0; i += down ? 1 : -1) {
        Item it = item(list, i);
        if (!it.focusable) continue;
        if (!focus_visible(list, it)) return false;
        set_focus(list, i);
        // Bring all of it into view.
        if (down && it.y + it.h > list->scrollY + list->height)
            set_scroll(list, it.y + it.h - list->height > it.y ? it.y : it.y + it.h - list->height);
        if (!down && it.y < list->scrollY) set_scroll(list, it.y);
        return true;
    }
    return false;
}

// After a scroll: a focused item that left the view gives the focus to a visible one.
void keep_focus_visible(DrawList* list, bool down) {
    Item cur = item(list, list->current);
    if (!cur.exists || focus_visible(list, cur)) return;
    for (int32_t i = 0; i < list->count; i++) {
        int32_t k = down ? i : list->count - 1 - i;
        Item it = item(list, k);
        if (it.focusable && focus_visible(list, it)) {
            set_focus(list, k);
            return;
        }
    }
}

// One step down (or up): the next focusable item in view, else the list scrolls by the scroll
// step (to its end when less is left) and takes a focusable item that came into view; at the
// end of the page the focus stays.
bool move(DrawList* list, bool down) {
    if (focus_next_in_view(list, down)) return true;
    const int16_t step = scroll_step(list);
    const int32_t remaining = down ? max_scroll(list) - list->scrollY : list->scrollY;
    if (remaining <= 0) return false;
    set_scroll(list, list->scrollY + (down ? 1 : -1) * (remaining < step ? remaining : step));
    if (!focus_next_in_view(list, down)) keep_focus_visible(list, down);
    return true;
}

int32_t access_slot(uint32_t key) {
    if (key >= '0' && key <= '9') return int32_t(key - '0');
    if (key == '*') return 10;
    if (key == '#') return 11;
    return -1;
}

int32_t access_key(DrawList* list, uint32_t key) {
    int32_t slot = access_slot(key);
    if (slot < 0) return 0;
    uint32_t target = list->accessKeys[slot];
    if (target <= 1) return 0;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool match =
            d && (d->flags & kDrawFocusable) && (d->element == target || d->linkElement == target);
        DrawListUnlockItem(list, i);
        if (match) {
            set_focus(list, i);
            if (!in_view(list, item(list, i))) set_scroll(list, item(list, i).y);
            UIItemAction(list, i, 3);
            return 1;
        }
    }
    return 0;
}

// The options of an open select's list (kind item), in order.
int32_t option_index(DrawList* options, int32_t number) {
    int32_t n = 0;
    for (int32_t i = 0; i < options->count; i++) {
        Drawable* o = DrawListLockItem(options, i);
        bool option = o && o->type == kKindItem;
        DrawListUnlockItem(options, i);
        if (option && ++n == number) return i;
    }
    return -1;
}

void choose_option(DrawList* options, int32_t index) {
    for (int32_t i = 0; i < options->count; i++) {
        Drawable* o = DrawListLockItem(options, i);
        if (o && o->type == kKindItem) o->on = i == index ? 1 : 0;
        DrawListUnlockItem(options, i);
    }
    options->current = int16_t(index);
}

} // namespace

int32_t SelectHandleEvent(Drawable* select, const BrowserEvent* event, int32_t* changed,
                          int32_t* closed, int32_t* chosen, int32_t* scrolled, uint32_t context) {
    if (changed) *changed = 0;
    if (closed) *closed = 0;
    if (chosen) *chosen = 0;
    if (scrolled) *scrolled = 0;
    if (!select || select->type != kKindSelect || !select->listOpen || !select->nested || !event ||
        event->type != 1)
        return 0;
    auto* options = word_ptr<DrawList>(select->nested);
    const uint32_t key = event->code & 0xFF;
    auto close = [&](bool choose) {
        if (choose && options->current >= 0) {
            choose_option(options, options->current);
            if (chosen) *chosen = 1;
            if (changed) *changed = 1;
        }
        select->listOpen = 0;
        if (closed) *closed = 1;
        UICardSetPresentation(1);
    };
    if (key == kKeyActivate || key == kKeySelect) {
        close(true);
        return 1;
    }
    if (key == kKeyClose || key == kKeyCloseList) {
        close(false);
        return 1;
    }
    if (key >= '1' && key <= '9') {
        int32_t i = option_index(options, int32_t(key - '0'));
        if (i < 0) return 1; // no such option: taken, nothing chosen
        options->current = int16_t(i);
        close(true);
        return 1;
    }
    if (key == kKeyCancel && options->current < 0) return 1;
    // The rest moves within the options.
    int32_t r = DrawListHandleEvent(options, event, context);
    return r == 1 ? 1 : 0;
}

void SelectPlaceOptions(DrawList* list, Drawable* select) {
    if (!list || !select || !select->nested) return;
    auto* options = word_ptr<DrawList>(select->nested);
    const int32_t popup = options->height + 2 * 2;  // the list and its frame, 2 a side
    const int32_t boxY = select->y - list->scrollY; // the box's place in the view
    int32_t origin;
    if (list->height - boxY - select->height > popup)
        origin = boxY + 1; // over the box and downward
    else if (popup >= boxY)
        origin = 2; // from the top of the view
    else
        origin = boxY + select->height - popup; // ending at the box's bottom
    options->viewY = int16_t(list->viewY + origin);
}

void DrawListSetEventHook(DrawListEventHook hook) {
    g_eventHook = hook;
}

int32_t DrawListHandleEvent(DrawList* list, const BrowserEvent* event, uint32_t context) {
    if (!list) return 2;
    if (!event) return 0;
    // A card's events go to the selection and find handler first (never an option list's).
    if (g_eventHook && list->frameStyle == 0 && g_eventHook(list, event)) return 1;
    switch (event->type) {
    case kEventContinueLayout: {
        int32_t r = ProgressiveLayout(list, nullptr);
        // The last region of a relayout ends the reuse of the previous one.
        if ((r & 1) && ProgressiveDone(list)) BlockRegionsFinish(list);
        if ((r & 2) || ProgressiveDone(list)) UIRequestRepaint();
        return 1;
    }
    case 46: {
        list->flags &= ~uint32_t(kDrawListFocusPlaced);
        int16_t w, h;
        TVDrawGetViewSize(&w, &h);
        list->width = w;
        list->height = h;
        if (list->mode == 0) list->flags |= kDrawListRelayout;
        set_scroll(list, list->scrollY);
        UIRequestRepaint();
        return 1;
    }
    case 103:
        UIRequestRepaint();
        LayoutPostEvent(kEventContinueLayout, list->self);
        return 1;
    case 104:
        if (list->scrollY > max_scroll(list)) {
            set_scroll(list, list->scrollY);
            UIRequestRepaint();
        }
        return 1;
    case 1:
        break;
    default:
        return 0;
    }
    const uint32_t key = event->code & 0xFF;
    list->flags &= ~uint32_t(3);
    Drawable* cur = DrawListLockItem(list, list->current);
    const bool focusable = cur && (cur->flags & kDrawFocusable);
    const bool open = cur && cur->type == kKindSelect && cur->listOpen;
    DrawListUnlockItem(list, list->current);
    if (key == kKeyClear && open) {
        TVReportKeyHandled(kKeyClear, 1);
        return -1;
    }
    if (focusable && open) {
        int32_t changed, closed, chosen, scrolled;
        if (SelectHandleEvent(DrawListLockItem(list, list->current), event, &changed, &closed,
                              &chosen, &scrolled, context)) {
            UIRequestRepaint();
            return closed ? 0 : 1;
        }
        return 0;
    }
    if (focusable && (key == kKeyActivate || key == kKeySelect)) {
        Drawable* d = DrawListLockItem(list, list->current);
        if (d && d->type == kKindSelect && d->nested && d->selectMode == 5) {
            d->listOpen = 1; // the popup opens over the card
            SelectPlaceOptions(list, d);
            UICardSetPresentation(3);
        } else if (ObjectActivateItem(d)) {
            // a running object takes the activation itself
        } else {
            UIItemAction(list, list->current, 3);
        }
        DrawListUnlockItem(list, list->current);
        return 1;
    }
    if (focusable && key == kKeyCancel) return 1;
    switch (key) {
    case kKeyActivate:
    case kKeySelect:
        UIItemAction(list, -1, 0);
        return 1;
    case kKeyPrev:
    case kKeyPrevOther:
    case kKeyNext:
    case kKeyNextOther: {
        const int16_t before = list->focus;
        if (!move(list, key == kKeyNext || key == kKeyNextOther)) TVReportKeyHandled(key, 1);
        // A new focus ends the old one's ticker; the down key onto a long link starts one.
        if (list->focus != before) {
            DrawListResetTicker(list);
            DrawListStartTicker(list, list->focus, int32_t(key));
        }
        UIRequestRepaint();
        return 1;
    }
    case kKeyPageDown:
    case kKeyPageUp: {
        int16_t page = int16_t(list->height + kLineGap - line_step(list));
        if (page < 1) page = 1;
        set_scroll(list, list->scrollY + (key == kKeyPageDown ? page : -page));
        replace_focus(list);
        UIRequestRepaint();
        return 1;
    }
    case kKeyTop:
    case kKeyBottom: {
        bool top = key == kKeyTop;
        set_scroll(list, top ? 0 : max_scroll(list));
        set_focus(list, top ? -1 : list->count);
        int32_t found = -1;
        for (int32_t i = top ? 0 : list->count - 1; top ? i < list->count : i >= 0;
             i += top ? 1 : -1) {
            Item it = item(list, i);
            if (it.focusable && in_view(list, it)) {
                found = i;
                break;
            }
        }
        set_focus(list, found);
        UIRequestRepaint();
        return 1;
    }
    case kKeyGroup: {
        if (list->current < 0) return 0;
        const uint32_t group = item(list, list->current).group;
        // The next focusable item of the group after the current one, round the list.
        for (int32_t round = 0, i = list->current + 1; round <= list->count; round++, i++) {
            if (i >= list->count) i = 0;
            Item it = item(list, i);
            if (it.focusable && it.group == group) {
                set_focus(list, i);
                if (!in_view(list, it)) set_scroll(list, it.y);
                UIRequestRepaint();
                return 1;
            }
        }
        return 1;
    }
    default:
        break;
    }
    if (access_slot(key) >= 0) return access_key(list, key);
    return 0;
}
