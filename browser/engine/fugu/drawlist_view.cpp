// What the interface manager asks of a draw list on its timers and popups: the blink tick, one
// animation step of a drawable's image, the placing of a nested list's view on the screen by
// its position code, its height fitted to whole lines, the height of the icon row over a
// nested list and the width of the soft-key choice box.
#include "browser/engine/fugu/drawlist_view.h"

#include <cstring>

#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawlist_animate.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int16_t kFrameGap = 0;

int16_t non_negative(int32_t v) {
    return int16_t(v < 0 ? 0 : v);
}

// The size of built-in icon `number` as its picture decodes (0 x 0 when it does not).
void icon_size(int32_t number, int16_t* width, int16_t* height) {
    *width = *height = 0;
    if (uint32_t icon = LayoutIconImage(nullptr, number, 0, 0)) {
        ICImageGetSize(0, icon, width, height, "image/bmp");
        GlueMemRelease(word_ptr<NqMID>(icon));
    }
}

} // namespace

void DrawListBlink(DrawList* list) {
    if (!list) return;
    list->blinkPhase ^= kBlinkPhaseOn;
    list->blinkPhase |= kBlinkPass;
    DrawListPaint(list, -1, -1, nullptr, 1);
    list->blinkPhase &= uint8_t(~kBlinkPass);
}

void DrawListAnimateImage(DrawList* list, int32_t index) {
    if (!list || !(list->flags & kDrawListAnimating)) return;
    Drawable* d = DrawListLockItem(list, index);
    if (!d) return;
    uint32_t instance = DrawableImageContext(d);
    DrawListUnlockItem(list, index);
    if (instance) ICImageResume(instance); // the image's handler schedules its next frame
}

void DrawListInitView(DrawList* list, int16_t positionCode) {
    if (!list) return;
    int16_t screenW = 0, screenH = 0;
    TVDrawGetViewSize(&screenW, &screenH);
    const int32_t W = screenW, H = screenH, w = list->width, h = list->height;
    const int32_t f = DrawListFrameThickness(list->frameStyle) + kFrameGap;
    int32_t x = f, y = f;
    switch (positionCode) {
    case 2:
        x = W - w - f;
        break;
    case 3:
        y = H - h;
        break;
    case 4:
        x = W - w - f;
        y = H - h - f;
        break;
    case 5:
        y = f + LayoutIconRowHeight();
        break;
    case 6:
        x = (W - w) / 2;
        y = (H - h) / 2;
        break;
    case 8:
        x = (W - w) / 2;
        y = H - h - f;
        break;
    default:
        break; // 0, 1, 7 and 9 and above: at the frame's inner corner
    }
    list->viewX = non_negative(x);
    list->viewY = non_negative(y);
}

void DrawListFitLines(DrawList* list, int32_t lines) {
    if (!list || list->frameStyle == 0) return;
    constexpr int32_t kLineGap = 2;
    int32_t line = 0;
    if (list->frameStyle == 7) {
        for (int32_t i = 0; i < list->count; i++) {
            const Drawable* d = DrawListLockItem(list, i);
            if (d && d->type == kKindHighlight && d->height > line) line = d->height;
            DrawListUnlockItem(list, i);
        }
    } else {
        TextAttr attr;
        DrawAttrInit(kKindText, uint8_t(list->mode), &attr);
        line = DrawAttrLineHeight(&attr, 0);
    }
    int32_t pitch = line + kLineGap, view = list->height, content = list->pageHeight;
    if (lines > 0 && lines * pitch < view) {
        view = lines * pitch - kLineGap;
        content -= kLineGap;
    } else if (view >= content) {
        view = content;
    } else {
        view -= view % pitch + kLineGap;
    }
    list->height = non_negative(view);
    list->pageHeight = non_negative(content);
}

int16_t SoftKeyBoxWidth(int32_t style) {
    int32_t w;
    if (style == 6) {
        int16_t iw = 0, ih = 0;
        icon_size(527, &iw, &ih);
        w = iw + 6;
    } else {
        TextAttr attr;
        DrawAttrInit(kKindText, 4, &attr);
        int16_t label = 0;
        const char* text = TVGetResource(6677);
        TVDrawMeasureText(text, int32_t(strlen(text)), &attr, &label, nullptr, nullptr);
        w = 2 * DrawAttrLineHeight(&attr, 0);
        if (label > w) w = label;
    }
    w = (w + 1) & ~1;                      // an even width
    return int16_t(4 * w + 2 * 2 + 2 * 0); // four columns, the frame, no margin
}

int16_t LayoutIconRowHeight() {
    int16_t w = 0, h = 0;
    icon_size(500, &w, &h);
    return int16_t(h + 2 * 3); // the icon and its margins above and below
}

namespace {

constexpr int32_t kTextEdit = 21013, kTextDone = 21014, kTextPick = 21015, kTextUnpick = 21016,
                  kTextSelect = 21017;

NqMID* resource_text(int32_t number) {
    const char* t = TVGetResource(number);
    return t ? GlueMemNewFromBytes(t, int32_t(strlen(t)) + 1) : nullptr;
}

NqMID* text_copy(const char* t) {
    return GlueMemNewFromBytes(t, int32_t(strlen(t)) + 1);
}

} // namespace

NqMID* DrawListFocusLabel(DrawList* list, int32_t which, WBXMLDoc* doc) {
    if (!list || which != 0 || list->focus < 0 || list->focus >= list->count) return nullptr;
    Drawable* d = DrawListLockItem(list, list->focus);
    if (!d || !(d->flags & kDrawFocusable)) {
        DrawListUnlockItem(list, list->focus);
        return nullptr;
    }
    const uint32_t type = d->type, flags = d->flags;
    const uint32_t element = d->element, ownText = d->text;
    const bool on = d->on != 0, editing = (d->fieldFlags & kFieldEditing) != 0;
    DrawListUnlockItem(list, list->focus);
    if (type == kKindImg) return text_copy("");
    if (type != kKindInput && type != kKindObject && doc && element) {
        char title[64];
        if (WBXMLGetAttributeByName(doc, WBXMLDesc(element), "title", title, sizeof title) > 0 &&
            title[0])
            return text_copy(title);
    }
    switch (type) {
    case kKindInput: return resource_text(editing ? kTextDone : kTextEdit);
    case kKindCheckbox: return resource_text(on ? kTextUnpick : kTextPick);
    case kKindRadio:
    case kKindItem: return resource_text(kTextPick);
    case kKindHighlight:
        if (!(flags & kDrawLink)) return nullptr;
        break;
    default: break;
    }
    if (list->mode == 4 && ownText) {
        NqMID* m = word_ptr<NqMID>(ownText);
        int32_t n = GlueGetMIDSize(m);
        const char* p = n > 0 ? static_cast<const char*>(GlueMemLockStable(m)) : nullptr;
        NqMID* copy = p && memchr(p, 0, size_t(n)) ? text_copy(p) : nullptr;
        if (p) GlueMemUnlock(m);
        if (copy) return copy;
    }
    return resource_text(kTextSelect);
}
