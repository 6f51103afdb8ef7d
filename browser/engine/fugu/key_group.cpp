// Inline soft-key groups and focus spans (see key_group.h).
#include "browser/engine/fugu/key_group.h"

#include "browser/engine/css/css.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

int16_t clamp(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

Drawable* drawable_of(uint32_t h) {
    return h ? static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h))) : nullptr;
}

// The page's link colour when it sets one, else the state's text colour.
uint32_t group_colour(const LayoutState* s) {
    if (s->linkColours[0] & kLinkColourGiven) return s->linkColours[0] & 0xFFFFFF;
    return s->textAttr.color & 0xFFFFFF;
}

} // namespace

KeyGroupData* DrawableKeyGroup(Drawable* d) {
    if (!d || d->type != kKindKeyGroup) return nullptr;
    return reinterpret_cast<KeyGroupData*>(reinterpret_cast<uintptr_t>(d) + sizeof(Drawable));
}

int16_t LayoutAddKey(DrawList* list, LayoutState* s, uint32_t element) {
    uint32_t h = DrawableNew(s, kKindKeyGroup, 0);
    Drawable* d = drawable_of(h);
    if (!d) return 0;
    d->element = element;
    d->x = clamp(int32_t(s->leftEdge) + s->lineWidth);
    d->y = s->curY;
    d->width = d->height = 0;
    d->attr = s->textAttr;
    KeyGroupData* k = DrawableKeyGroup(d);
    k->action = element;
    k->focusColour = group_colour(s);
    if (s->linkColours[0] & kLinkColourGiven) s->textAttr.flags |= kStyleColourSet;
    // The element's own focus colour (its ":focus" colour) wins.
    char v[32];
    uint32_t own = 0;
    int32_t found = 0;
    if (element && s->doc && LayoutProperty(s, int32_t(element), kCssFocus, v, sizeof v) &&
        DrawAttColor(v, &found, &own)) {
        k->focusColour = own & 0xFFFFFF;
        s->textAttr.flags |= kStyleColourSet;
    }
    d->attr.linkColor = k->focusColour;
    if (!list || DrawListAppend(list, h) < 0) DrawableFree(h);
    return 0;
}

int32_t LayoutAddFocusSpan(uint32_t element, DrawList* list, LayoutState* s, int32_t) {
    if (!list) return -1;
    uint32_t h = DrawableNew(s, kKindSpan, 0);
    Drawable* d = drawable_of(h);
    if (!d) return -1;
    d->element = element;
    d->attr = s->textAttr;
    // The group after it takes the focus; the span only shows it.
    ElementBox* box = DrawableBox(d);
    box->owner = element;
    box->background = TVWidgetColorForFlags(1) & 0xFFFFFF;
    box->colourFlags |= 1;
    for (uint32_t& c : box->borderColor)
        c = kBorderColorNotGiven;
    SpanOpen(d, s);
    const int32_t index = DrawListAppend(list, h);
    if (index < 0) {
        DrawableFree(h);
        return -1;
    }
    LayoutAddKey(list, s, element);
    return index;
}

void KeyGroupClose(DrawList* list, LayoutState* s, int32_t keyIndex, int32_t count) {
    if (!list || keyIndex < 0 || keyIndex >= list->count) return;
    if (count > list->count - keyIndex - 1) count = list->count - keyIndex - 1;
    if (count < 0) count = 0;
    int32_t top = kMaxPageHeight, left = kMaxPageHeight, bottom = -1, right = -1;
    bool allText = true;
    uint8_t placement = 0;
    for (int32_t i = keyIndex + 1; i <= keyIndex + count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d) {
            d->flags = uint16_t((d->flags & ~kDrawFocusable) | kDrawKeyCovered);
            if (d->placement == 3 || d->placement == 4) placement = d->placement;
            if (d->type != kKindText) allText = false;
            if (d->width > 0 || d->height > 0) {
                if (d->x < left) left = d->x;
                if (d->y < top) top = d->y;
                if (d->x + d->width > right) right = d->x + d->width;
                if (d->y + d->height > bottom) bottom = d->y + d->height;
            }
        }
        DrawListUnlockItem(list, i);
    }
    Drawable* key = DrawListLockItem(list, keyIndex);
    if (KeyGroupData* k = DrawableKeyGroup(key)) {
        k->count = uint16_t(count);
        k->zero = 0;
        k->several = count > 1 && !allText;
        if (placement) key->placement = placement;
        if (right < 0) {
            // Nothing it covers shows: an empty group where the state stands, never focused.
            key->flags = uint16_t((key->flags & ~kDrawFocusable) | kDrawKeyEmpty);
            key->x = clamp(int32_t(s ? s->leftEdge + s->lineWidth : 0));
            key->y = s ? s->curY : key->y;
            key->width = key->height = 0;
        } else {
            key->x = clamp(left);
            key->y = clamp(top);
            key->width = clamp(right - left);
            key->height = clamp(bottom - top);
            key->flags = uint16_t((key->flags & ~kDrawKeyEmpty) | kDrawFocusable);
        }
    }
    DrawListUnlockItem(list, keyIndex);
}

uint32_t LayoutCloseKeyGroup(DrawList* list, LayoutState* s) {
    if (!list || list->count <= 0) return 0;
    int32_t k = list->count - 1;
    for (; k >= 1; k--) {
        Drawable* d = DrawListLockItem(list, k);
        const bool key = d && d->type == kKindKeyGroup;
        DrawListUnlockItem(list, k);
        if (key) break;
    }
    if (k < 1) {
        // No group past the first drawable: the first one covers the rest when it is a group.
        Drawable* d = DrawListLockItem(list, 0);
        const bool key = d && d->type == kKindKeyGroup;
        DrawListUnlockItem(list, 0);
        if (key) KeyGroupClose(list, s, 0, list->count - 1);
        return 0;
    }
    KeyGroupClose(list, s, k, list->count - k - 1);
    Drawable* d = DrawListLockItem(list, k);
    const uint32_t element = d ? DrawableKeyGroup(d)->action : 0;
    DrawListUnlockItem(list, k);
    // A focus span opened with the group ends with it.
    Drawable* before = DrawListLockItem(list, k - 1);
    const bool focusSpan = before && before->type == kKindSpan && before->element == element;
    DrawListUnlockItem(list, k - 1);
    if (focusSpan) BlockEndLine(list, s, k, s ? s->curY : 0);
    return element;
}
