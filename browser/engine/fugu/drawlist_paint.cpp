// Painting a draw list: the fragment jump, full and partial paints, the frame, suspension.
#include "browser/engine/fugu/drawlist.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/drawlist_animate.h"
#include "browser/engine/fugu/drawlist_visible.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/key_group.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

const DrawListPainter* gPainter;

struct Anchor {
    uint32_t element;
    uint32_t name; // handle of the name and its NUL
};

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

bool visible(const DrawList* list, Drawable* d) {
    if (!d || (d->attr.font & kAttrHidden) == kAttrHidden) return false;
    const ElementBox* box = DrawableBox(d);
    if (box && (box->flags & kBoxFixed)) return true; // stays in the view while it scrolls
    const SpanRect view{0, 0, list->width, list->height};
    return RectsOverlapY(d, list, &view);
}

bool is_back(uint32_t kind) {
    return kind == 4 || kind == kKindSpan;
}

void paint_item(DrawList* list, int32_t index, int32_t invalidateOnly);

} // namespace

// A soft-key group paints the drawables it covers (after it) with its own focus state; they are
// painted through it only.
void DrawListPaintKey(DrawList* list, int32_t index, int32_t count, int32_t focused,
                      int32_t invalidateOnly) {
    if (!list) return;
    for (int32_t i = index + 1; i <= index + count && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        const bool show = d && visible(list, d) && !(d->flags & kDrawInMarquee) &&
                          d->type != kKindBgsound && d->type != kKindKeyGroup;
        const bool marquee = d && d->type == kKindMarquee;
        DrawListUnlockItem(list, i);
        if (!show) continue;
        if (marquee && !invalidateOnly)
            DrawListPaintAnimated(list, i, focused);
        else if (invalidateOnly || !DrawListPaintTickerPiece(list, i))
            if (gPainter && gPainter->item) gPainter->item(list, i, focused, invalidateOnly);
    }
}

namespace {

void paint_item(DrawList* list, int32_t index, int32_t invalidateOnly) {
    Drawable* d = DrawListLockItem(list, index);
    if (d && (d->flags & kDrawKeyCovered)) {
        DrawListUnlockItem(list, index); // painted through its group
        return;
    }
    if (const KeyGroupData* k = DrawableKeyGroup(d)) {
        const int32_t count = k->count;
        DrawListUnlockItem(list, index);
        DrawListPaintKey(list, index, count, index == list->focus, invalidateOnly);
        return;
    }
    bool show = d && visible(list, d) && d->type != kKindBgsound;
    // A marquee paints the drawables inside it, moved by its ticker offset.
    if (show && !invalidateOnly && (d->flags & kDrawInMarquee)) show = false;
    if (show && !invalidateOnly && d->type == kKindMarquee) {
        DrawListUnlockItem(list, index);
        DrawListPaintAnimated(list, index, index == list->focus);
        return;
    }
    const ElementBox* box = show ? DrawableBox(d) : nullptr;
    bool picture = box && (box->image || box->context);
    // The focused link's pieces show where its ticker has moved them.
    if (show && !invalidateOnly && DrawListPaintTickerPiece(list, index)) show = false;
    if (show && gPainter && gPainter->item)
        gPainter->item(list, index, index == list->focus, invalidateOnly);
    if (picture && gPainter && gPainter->picture)
        gPainter->picture(list, index, box, invalidateOnly);
    DrawListUnlockItem(list, index);
}

// The named target's first drawable, or -1.
int32_t fragment_target(DrawList* list) {
    if (!list->anchors || !list->fragment) return -1;
    const char* want = static_cast<const char*>(NqMidGetPtr(mid(list->fragment)));
    int32_t wantSize = GlueGetMIDSize(mid(list->fragment));
    const auto* a = static_cast<const Anchor*>(NqMidGetPtr(mid(list->anchors)));
    int32_t n = GlueGetMIDSize(mid(list->anchors)) / int32_t(sizeof(Anchor));
    for (int32_t i = 0; i < n; i++) {
        if (GlueGetMIDSize(mid(a[i].name)) != wantSize) continue;
        if (memcmp(NqMidGetPtr(mid(a[i].name)), want, size_t(wantSize)) != 0) continue;
        for (int32_t j = 0; j < list->count; j++) {
            Drawable* d = DrawListLockItem(list, j);
            bool hit = d && d->element == a[i].element;
            DrawListUnlockItem(list, j);
            if (hit) return j;
        }
        return -1;
    }
    return -1;
}

// The target takes the focus when it can, else the next focusable drawable after it.
void jump_to_fragment(DrawList* list) {
    if (list->flags & kDrawListFocusPlaced) return;
    int32_t at = fragment_target(list);
    if (at < 0) return;
    for (int32_t j = at; j < list->count; j++) {
        Drawable* d = DrawListLockItem(list, j);
        bool focusable = d && (d->flags & kDrawFocusable);
        int16_t y = d ? d->y : 0;
        DrawListUnlockItem(list, j);
        if (j == at) {
            int32_t top = y;
            int32_t max = int32_t(list->pageHeight) - list->height;
            if (top > max) top = max;
            list->scrollY = int16_t(top > 0 ? top : 0);
            DrawListUpdateVisible(list);
        }
        if (focusable) {
            list->focus = list->current = int16_t(j);
            break;
        }
    }
    list->flags |= kDrawListFocusPlaced;
}

} // namespace

void DrawListSetPainter(const DrawListPainter* painter) {
    gPainter = painter;
}

const DrawListPainter* DrawListGetPainter() {
    return gPainter;
}

int16_t DrawListFrameThickness(uint16_t frameStyle) {
    return frameStyle == 0 ? 0 : frameStyle == 7 ? 3 : 2;
}

uint32_t DrawListPaintFrame(DrawList* list, int32_t focused, int32_t pressed, int32_t nested) {
    if (!list || list->frameStyle == 0) return 0;
    uint32_t flags;
    switch (list->frameStyle) {
    case 2:
    case 3:
    case 5:
        flags = 0x40000;
        break;
    case 7:
        if (!nested) return 0;
        flags = 0x200000;
        break;
    default:
        flags = 0x4;
        break;
    }
    if (focused) flags |= 0x1;
    if (pressed) flags |= 0x1000;
    if (gPainter && gPainter->frame) gPainter->frame(list, flags);
    UIRequestRepaint();
    return flags;
}

void DrawListPaint(DrawList* list, int32_t first, int32_t second, const void*,
                   int32_t invalidateOnly) {
    if (!list) return;
    jump_to_fragment(list);
    if (list->flags & kDrawListRunning) return;   // painting disabled
    if (!list->items || list->count == 0) return; // no paint arrays: nothing to paint
    if (first >= 0 && first < list->count) {
        paint_item(list, first, invalidateOnly);
        if (second != first && second >= 0 && second < list->count)
            paint_item(list, second, invalidateOnly);
        return;
    }
    if (invalidateOnly && (list->blinkPhase & kBlinkPass)) { // a blink tick: the blinking texts
        for (int32_t i = 0; i < list->count; i++)
            if (DrawListItemBlinks(list, i)) paint_item(list, i, 1);
        return;
    }
    if (!invalidateOnly) DrawListPaintFrame(list, 0, 0, 0);
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool back = d && is_back(d->type);
        DrawListUnlockItem(list, i);
        if (back) paint_item(list, i, invalidateOnly);
    }
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool back = d && is_back(d->type);
        DrawListUnlockItem(list, i);
        if (!back && i != list->focus) paint_item(list, i, invalidateOnly);
    }
    if (list->focus >= 0 && list->focus < list->count)
        paint_item(list, list->focus, invalidateOnly);
    if (!invalidateOnly) DrawListPaintScrollBar(list, list->flags);
}

bool DrawableBlinks(const Drawable* d) {
    if (!d || !(d->attr.flags & kStyleBlink)) return false;
    switch (d->type) {
    case kKindText:
    case kKindImg:
    case kKindObject:
    case kKindButton:
    case kKindReset:
    case kKindSubmit:
    case kKindButtonBox:
        return true;
    default:
        return false;
    }
}

bool DrawListItemBlinks(DrawList* list, int32_t index) {
    Drawable* d = DrawListLockItem(list, index);
    bool on = DrawableBlinks(d);
    DrawListUnlockItem(list, index);
    return on;
}

bool DrawListBlinkHidden(const DrawList* list, const Drawable* d) {
    return list && DrawableBlinks(d) && !(list->blinkPhase & kBlinkPhaseOn);
}

int32_t DrawListHasBlinking(DrawList* list) {
    for (int32_t i = 0; list && i < list->count; i++)
        if (DrawListItemBlinks(list, i)) return 1;
    return 0;
}

void DrawListStopBlinking(DrawList* list) {
    if (!DrawListHasBlinking(list)) return; // another list's blinking goes on
    UIBlinkStop();
    list->blinkPhase |= kBlinkPhaseOn;
}

void DrawListPaintScrollBar(DrawList* list, uint32_t flags) {
    if (!list) return;
    if (flags & 0x10) list->flags &= ~0x3u;
    // A focused select: its option list's paint bits go with the page's; while its list is
    // open the list's own indicator stands, the page's is left as it is and the select is
    // drawn again.
    bool openSelect = false;
    Drawable* focus = DrawListLockItem(list, list->focus);
    if (focus && focus->type == kKindSelect) {
        DrawList* options = focus->nested ? word_ptr<DrawList>(focus->nested) : nullptr;
        if (options && (flags & 0x10)) options->flags &= ~0x3u;
        openSelect = focus->listOpen && options;
    }
    DrawListUnlockItem(list, list->focus);
    if (openSelect) {
        DrawListPaint(list, list->focus, list->focus, nullptr, 1);
        return;
    }
    int32_t range = int32_t(list->pageHeight) - list->scrollY - list->height;
    if (range < 0) range = 0;
    // The glue's indicator repaints itself when what it shows changed.
    if (gPainter && gPainter->scroll) gPainter->scroll(list->pageHeight, list->scrollY, range);
}

namespace {

// The lists of a select's options are no cards: the card's timer is not theirs to keep.
bool holds_card_timer(const DrawList* list) {
    return list->mode != 5 && list->mode != 7;
}

void drop_saved_timer(DrawList* list) {
    NavCardTimerDrop(list->savedTimerContext);
    list->savedTimerContext = 0;
    list->savedTimer = 0;
}

} // namespace

void DrawListSuspend(DrawList* list) {
    if (!list) return;
    DrawListStopAnimations(list);
    DrawListStopObjects(list); // and so do the page's plug-ins (a background sound ends)
    // The card's timer waits with its card; a second suspension keeps the first one's time.
    if (holds_card_timer(list)) {
        uint32_t context = 0;
        if (int32_t left = NavCardTimerSuspend(&context)) {
            drop_saved_timer(list);
            list->savedTimer = left;
            list->savedTimerContext = context;
        }
    }
}

void DrawListResume(DrawList* list) {
    if (!list) return;
    DrawListStartAnimations(list);
    if (list->savedTimer) {
        NavCardTimerResume(list->savedTimerContext, list->savedTimer);
        list->savedTimer = 0;
        list->savedTimerContext = 0;
    }
    DrawListStartObjects(list);
    // The redisplay request, unless the list's progressive rendering is off.
    if (!(list->flags & kDrawListNonProgressive)) BrowserPostEventEx(100, 0, 0);
}

void DrawListReloadStyle(DrawList* list, WBXMLDoc* doc) {
    if (!list) return;
    if (list->style) CssStyleRelease(list->style);
    list->style = doc ? CssDocumentStyle(doc, 1, 0, list->mode) : 0;
    if (!(list->flags & kDrawListNonProgressive)) BrowserPostEventEx(100, 0, 0);
}

void DrawListSetFragment(DrawList* list, const char* name) {
    if (!list) return;
    if (list->fragment) GlueMemRelease(mid(list->fragment));
    list->fragment = 0;
    if (name && *name) {
        NqMID* m = GlueMemNewFromBytes(name, int32_t(strlen(name)) + 1);
        list->fragment = m ? ptr_word(m) : 0;
    }
}

void DrawListAddAnchor(DrawList* list, uint32_t element, const char* name) {
    if (!list || !name) return;
    NqMID* text = GlueMemNewFromBytes(name, int32_t(strlen(name)) + 1);
    if (!text) return;
    int32_t size = list->anchors ? GlueGetMIDSize(mid(list->anchors)) : 0;
    if (!list->anchors) {
        NqMID* m = GlueMemAlloc(int32_t(sizeof(Anchor)), 0);
        if (!m) {
            GlueMemRelease(text);
            return;
        }
        list->anchors = ptr_word(m);
    } else if (GlueMemResize(mid(list->anchors), size + int32_t(sizeof(Anchor)), 0) != 0) {
        GlueMemRelease(text);
        return;
    }
    auto* a =
        reinterpret_cast<Anchor*>(static_cast<uint8_t*>(NqMidGetPtr(mid(list->anchors))) + size);
    a->element = element;
    a->name = ptr_word(text);
}
