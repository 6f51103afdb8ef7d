// Draw lists and drawables: the records, their handles and the bookkeeping of a layout's start
// and end.
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/drawlist_visible.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/fugu/blockregion.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

void release(uint32_t* handle) {
    if (*handle) GlueMemRelease(mid(*handle));
    *handle = 0;
}

// A handle's data read in place: the layout reads the items at every step of its walks over the
// list, and the drawables never move.
void* data_of(uint32_t handle) {
    const NqMID* m = mid(handle);
    return m && m->data ? word_ptr(m->data) : nullptr;
}

uint32_t* item_array(DrawList* list) {
    return static_cast<uint32_t*>(data_of(list->items));
}

} // namespace

namespace {
uint32_t g_floatEpoch = 0; // boxes made to float so far
} // namespace

void DrawListNoteFloat(DrawList*) {
    g_floatEpoch++;
}

uint32_t DrawListFloatEpoch() {
    return g_floatEpoch;
}

namespace {

bool floats(const Drawable* d) {
    return d && (d->placement == 3 || d->placement == 4);
}

} // namespace

int32_t DrawListFirstFloat(DrawList* list) {
    if (!list) return -1;
    bool known = list->floatEpoch == g_floatEpoch && list->firstFloat < int32_t(list->count);
    if (known && list->firstFloat >= 0) {
        // Still a float (the drawables of a list may have been replaced).
        const int32_t at = list->firstFloat;
        known = floats(DrawListLockItem(list, at));
        DrawListUnlockItem(list, at);
    }
    if (known) return list->firstFloat;
    int32_t first = -1;
    for (int32_t i = 0; i < list->count && first < 0; i++) {
        if (floats(DrawListLockItem(list, i))) first = i;
        DrawListUnlockItem(list, i);
    }
    list->firstFloat = int16_t(first);
    list->floatEpoch = g_floatEpoch;
    return first;
}

int32_t DrawListFloatsBottom(DrawList* list) {
    int32_t bottom = 0;
    const int32_t first = DrawListFirstFloat(list);
    for (int32_t i = first; first >= 0 && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (floats(d) && d->height > 0 && int32_t(d->y) + d->height > bottom) bottom = int32_t(d->y) + d->height;
        DrawListUnlockItem(list, i);
    }
    return bottom;
}

int32_t DrawListPageHeight(DrawList* list, int32_t y) {
    int32_t h = y > list->pageHeight ? y : list->pageHeight;
    const int32_t floatBottom = DrawListFloatsBottom(list);
    if (floatBottom > h) h = floatBottom;
    return h > kMaxPageHeight ? kMaxPageHeight : h;
}

DrawList* DrawListNew(int16_t width, int16_t height) {
    NqMID* m = GlueMemAlloc(int32_t(sizeof(DrawList)), 0);
    if (!m) return nullptr;
    GlueMemFix(m);
    auto* list = static_cast<DrawList*>(NqMidGetPtr(m));
    memset(list, 0, sizeof *list);
    list->width = width;
    list->height = height;
    list->current = -1;
    list->focus = -1;
    list->self = ptr_word(m);
    list->tickerSteps = 4; // no ticker yet: a new one first waits
    list->blinkPhase = kBlinkPhaseOn; // blinking texts shown until the first blink tick
    list->floatEpoch = DrawListFloatEpoch();
    list->firstFloat = -1;
    // The clip record (clip.h): no selection, no search.
    list->clip.firstFound[0] = list->clip.firstFound[1] = -1;
    list->clip.selStart[0] = list->clip.selStart[1] = -1;
    list->clip.selEnd[0] = list->clip.selEnd[1] = -1;
    list->clip.strings = 1;
    return list;
}

void DrawListClear(DrawList* list) {
    if (!list) return;
    uint32_t* items = item_array(list);
    for (uint16_t i = 0; items && i < list->count; i++)
        DrawableFree(items[i]);
    release(&list->items);
    list->count = list->capacity = 0;
    BlockRegionsRelease(list);
    release(&list->variables);
    release(&list->fieldValues);
    if (list->style) CssStyleRelease(list->style);
    list->style = 0;
    release(&list->work);
    if (list->anchors) {
        auto* a = static_cast<uint32_t*>(NqMidGetPtr(mid(list->anchors)));
        int32_t n = GlueGetMIDSize(mid(list->anchors)) / 8;
        for (int32_t i = 0; i < n; i++)
            release(&a[i * 2 + 1]);
    }
    release(&list->anchors);
    release(&list->fragment);
    ObjectStartStateClear(); // the stopped instances' count and a held refresh go with it
    release(&list->clip.find);
    ProgressiveRelease(list);
}

void DrawListFree(DrawList* list) {
    if (!list) return;
    DrawListClear(list);
    // A card timer kept for a resume that never comes.
    NavCardTimerDrop(list->savedTimerContext);
    list->savedTimerContext = 0;
    UISoftKeysClear(list->softKeys);
    GlueMemFree(mid(list->self));
}

void DrawListBeginLayout(DrawList* list, uint16_t mode, const LayoutRequest* request,
                         uint32_t extraFlags) {
    DrawListClear(list);
    list->mode = mode;
    if (mode != 0 && request) {
        list->width = request->width;
        if (request->height) list->height = request->height;
        list->viewY = int16_t(request->originY);
    }
    list->current = -1;
    list->focus = -1;
    list->pageHeight = 0;
    list->scrollY = 0;
    list->stopReported = 0;
    list->flags = kDrawListRunning;
    NqMID* work = GlueMemAlloc(128, 0);
    list->work = work ? ptr_word(work) : 0;
    if (mode == 0 && !BrowserConfigGetBool("browser:disable.title"))
        list->flags |= kDrawListTitleWanted;
    list->extraFlags = extraFlags;
    list->listKind = request ? request->listKind : 0;
    list->params = request ? request->passValue : 0;
}

namespace {

void focus_first(DrawList* list) {
    for (uint16_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool focusable = d && (d->flags & kDrawFocusable);
        DrawListUnlockItem(list, i);
        if (focusable) {
            list->focus = list->current = int16_t(i); // the first one: a fragment may move it
            return;
        }
    }
}

} // namespace

bool DrawListRestorePosition(DrawList* list, uint32_t cardState, WBXMLDoc*) {
    if (!list) return false;
    const LayoutSavedCard* saved =
        cardState && NqMidGetSize(mid(cardState)) >= int32_t(sizeof(LayoutSavedCard))
            ? static_cast<const LayoutSavedCard*>(NqMidGetPtr(mid(cardState)))
            : nullptr;
    // The focus goes back by index only to a list of the same controls, onto the same
    // element; a record of another layout, or one without a focus, leaves the first focusable
    // item.
    const int32_t at = saved ? saved->focusIndex : -1;
    bool same = saved && saved->focusKind >= 2 && at >= 0 && at < list->count;
    int16_t itemY = 0;
    if (same) {
        Drawable* f = DrawListLockItem(list, at);
        same = f && (f->flags & kDrawFocusable) && f->element == saved->focusElement &&
               DrawVarsCardStateFits(saved, list) &&
               (!saved->cardElement || saved->controls == DrawListControlCount(list));
        if (f) itemY = f->y;
        DrawListUnlockItem(list, at);
    }
    if (!same) {
        focus_first(list);
        return false;
    }
    if (list->focus != at) ObjectFocusChanged(list, list->focus, at);
    list->focus = list->current = int16_t(at);
    // The focused item keeps its place in the view: it stood focusY - viewY from the page top
    // with the view at scrollY; when it moved, the view moves with it. A position beyond what
    // the content allows takes its nearest end.
    int32_t y = int32_t(saved->scrollY) + itemY - (saved->focusY - list->viewY);
    int32_t top = int32_t(list->pageHeight) - list->height;
    if (y > top) y = top;
    list->scrollY = int16_t(y > 0 ? y : 0);
    list->flags |= kDrawListFocusPlaced;
    DrawListUpdateVisible(list);
    return true;
}

void DrawListFinishLayout(DrawList* list, LayoutNode*, LayoutState* state, uint32_t savedState,
                          int32_t, int32_t) {
    list->pageHeight = int16_t(DrawListPageHeight(list, state->curY));
    if (savedState) {
        DrawListRestorePosition(list, savedState, nullptr);
        return;
    }
    focus_first(list);
}

int32_t DrawListAppend(DrawList* list, uint32_t drawable) {
    if (!list || !drawable) return -1;
    if (list->count == list->capacity) {
        if (list->capacity > 65535 - 32) {
            DrawableFree(drawable);
            return -1;
        }
        int32_t bytes = int32_t(list->capacity + 32) * 4;
        if (!list->items) {
            NqMID* m = GlueMemAlloc(bytes, 0);
            if (!m) {
                DrawableFree(drawable);
                return -1;
            }
            list->items = ptr_word(m);
        } else if (GlueMemResize(mid(list->items), bytes, 0) != 0) {
            DrawableFree(drawable);
            return -1;
        }
        list->capacity = uint16_t(list->capacity + 32);
    }
    item_array(list)[list->count] = drawable;
    if (const Drawable* d = static_cast<const Drawable*>(NqMidGetPtr(mid(drawable))))
        if ((d->placement == 3 || d->placement == 4) &&
            (list->firstFloat < 0 || list->count < list->firstFloat))
            list->firstFloat = int16_t(list->count);
    return list->count++;
}

void DrawListTruncate(DrawList* list, int32_t count) {
    if (!list || count < 0) return;
    uint32_t* items = item_array(list);
    while (items && list->count > count) {
        list->count--;
        DrawableFree(items[list->count]);
        items = item_array(list);
    }
}

Drawable* DrawListLockItem(DrawList* list, int32_t index) {
    if (!list || index < 0 || index >= list->count) return nullptr;
    return static_cast<Drawable*>(data_of(item_array(list)[index]));
}

void DrawListUnlockItem(DrawList*, int32_t) {} // drawables are fixed

uint32_t DrawListLastKind(DrawList* list) {
    if (!list || !list->count) return 0;
    Drawable* d = DrawListLockItem(list, list->count - 1);
    uint32_t kind = d ? d->type : 0;
    DrawListUnlockItem(list, list->count - 1);
    return kind;
}

int16_t DrawListMaxRowHeight(DrawList* list) {
    int16_t h = 0;
    for (int32_t i = 0; list && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->height > h) h = d->height;
        DrawListUnlockItem(list, i);
    }
    return h;
}

void DrawListSetCurrent(DrawList* list, int32_t index, int32_t) {
    if (list) list->current = int16_t(index);
}


uint32_t DrawableNew(LayoutState*, uint32_t kind, uint32_t) {
    int32_t size = int32_t(sizeof(Drawable)) + DrawableTailSize(kind);
    NqMID* m = GlueMemAlloc(size, 0); // zeroed
    if (!m) return 0;
    auto* d = static_cast<Drawable*>(NqMidGetPtr(m));
    d->type = kind;
    d->parentIndex = -1;
    GlueMemFix(m); // drawables stay where they are while the list holds them
    return UIMemTrack(ptr_word(m));
}

void DrawableFree(uint32_t drawable) {
    if (!drawable) return;
    auto* d = static_cast<Drawable*>(NqMidGetPtr(mid(drawable)));
    if (d) {
        ObjectFree(d, 0); // a picture's or object box's own parts (nothing for other kinds)
        release(&d->text);
        release(&d->name);
        release(&d->value);
        release(&d->format);
        TextRunFree(d);
        DrawableReleaseParts(d);
        if (d->nested) {
            DrawListFree(word_ptr<DrawList>(d->nested));
            d->nested = 0;
        }
    }
    GlueMemUnlock(mid(drawable));
    UIMemRelease(drawable);
}
