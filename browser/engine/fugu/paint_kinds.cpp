// The paint dispatch by kind for decorations and controls (see paint_kinds.h).
#include "browser/engine/fugu/paint_kinds.h"

#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_painter.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

void glue_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t colour) {
    TVDrawBox(x, y, w, h, flags, colour);
}

// The glue draws the check box and radio button shapes as special widgets of its own numbers.
void glue_icon(int32_t number, uint32_t flags, int32_t x, int32_t y) {
    int32_t type = 0;
    switch (number) {
    case 3:
        type = kSpecialRadioOn;
        break;
    case 4:
        type = kSpecialRadioOff;
        break;
    case 5:
        type = kSpecialCheckboxOn;
        break;
    case 6:
        type = kSpecialCheckboxOff;
        break;
    default:
        if (number >= kSpecialFirstImage && number <= kSpecialLastImage) type = number;
        break;
    }
    if (type) TVDrawSpecial(type, flags, x, y);
}

void glue_invalidate(int32_t x, int32_t y, int32_t w, int32_t h) {
    TVDrawInvalidateRect(x, y, w, h);
}

void glue_text(const char* text, int32_t length, const TextAttr* attr, int32_t x, int32_t y) {
    TVDrawText(text, length, attr, x, y, 0);
}

void glue_picture(uint32_t instance, int32_t x, int32_t y, int32_t w, int32_t h) {
    ICImageDraw(instance, x, y, w, h);
}

const KindPaintOps kGlueOps = {glue_box, glue_icon, glue_invalidate, glue_text, glue_picture};
const KindPaintOps* g_ops = &kGlueOps;

// The glue's size of an icon (the special widget it is drawn as).
void icon_size(int32_t number, int16_t* w, int16_t* h) {
    int32_t type = number == 3   ? kSpecialRadioOn
                   : number == 4 ? kSpecialRadioOff
                   : number == 5 ? kSpecialCheckboxOn
                   : number == 6 ? kSpecialCheckboxOff
                                 : number;
    *w = *h = 0;
    TVDrawSpecialSize(type, w, h, nullptr);
}

// A link's text piece (its highlight answers for it).
bool link_piece(const Drawable* d) {
    return (d->flags & kDrawLink) && d->type != kKindHighlight;
}

int32_t highlight_paint(DrawList* list, Drawable* d, int32_t x, int32_t y, uint32_t paint) {
    const bool focused = (paint & kPaintFocused) != 0;
    if ((paint & kPaintMarked) && !focused) {
        // A marked highlight shows the marker at its right end and nothing else.
        g_ops->invalidate(x, y, d->width, d->height);
        int16_t w = 0, h = 0;
        icon_size(0, &w, &h);
        g_ops->icon(0, 0, x + d->width - w, y);
        return x + d->width;
    }
    // The box within the view's rows.
    int32_t top = y, bottom = y + d->height;
    if (list && top < 0) top = 0;
    if (list && bottom > list->height) bottom = list->height;
    if (bottom <= top) return kPaintNothing;
    if (focused || (paint & kPaintSelected)) {
        uint32_t flags = focused ? FrameStyleFocusFlags(list ? list->frameStyle : 0) : 0;
        if (paint & kPaintSelected) flags |= 0x800000;
        g_ops->box(x, top, d->width, bottom - top, flags, 0);
    } else if (paint & kPaintInvalidate) {
        g_ops->invalidate(x, top, d->width, bottom - top);
    }
    return x + d->width;
}

int32_t rule_paint(Drawable* d, int32_t x, int32_t y, uint32_t paint) {
    // (The layout has already moved a centred or right-aligned rule within its line.)
    const RulePart* rp = GetRuleData(d);
    // (The rules' icon class gives no margin in this system's glue.)
    const int32_t margin = 0;
    const uint32_t flags = (paint & kPaintInvalidate) ? ((paint & 0xFFFF) | 0x10000) : 0x10008;
    const int32_t h = d->height - 2 * margin;
    if (d->width <= 0 || h <= 0) return kPaintNothing;
    g_ops->box(x, y + 2 * margin, d->width, h, flags, rp ? rp->color : 0);
    return x + d->width;
}

int32_t control_paint(Drawable* d, int32_t x, int32_t y, uint32_t paint) {
    const int32_t icon = ControlIconNumber(d);
    if (icon < 0) return kPaintNothing;
    uint32_t flags = 0;
    if (d->flags & kDrawDisabled) flags |= 0x1000000;
    if (link_piece(d)) flags |= 0x400000;
    if (paint & kPaintFocused) flags |= 0x8;
    if (paint & kPaintPressed) flags |= 0x200;
    if (paint & kPaintInvalidate) g_ops->invalidate(x, y, d->width, d->height);
    g_ops->icon(icon, flags, x, y);
    return x + d->width;
}

// A list item: an option's control where layout gave it the room, else its marker's picture at
// its natural size or its marker's text (an option without a control, a picture that did not
// decode and an empty marker draw nothing).
int32_t item_paint(Drawable* d, int32_t x, int32_t y, uint32_t paint) {
    if (ControlIconNumber(d) >= 0) return control_paint(d, x, y, paint);
    if (d->selectElement) return kPaintNothing;
    if (const MarkerPart* part = GetMarkerData(d); part && part->picture) {
        if (!part->context || !g_ops->picture) return kPaintNothing;
        int16_t w = 0, h = 0;
        ICImageGetSize(0, part->picture, &w, &h, ContentTypeToString(part->contentType));
        if (w <= 0 || h <= 0) return kPaintNothing;
        if (paint & kPaintInvalidate) g_ops->invalidate(x, y, d->width, d->height);
        g_ops->picture(part->context, x, y, w, h);
        return x + d->width;
    }
    if (!d->text || !g_ops->text) return kPaintNothing;
    NqMID* m = word_ptr<NqMID>(d->text);
    const char* text = static_cast<const char*>(NqMidGetPtr(m));
    const int32_t size = text ? NqMidGetSize(m) : 0;
    int32_t n = 0;
    while (n < size && text[n]) n++;
    if (n <= 0) return kPaintNothing;
    if (paint & kPaintInvalidate) g_ops->invalidate(x, y, d->width, d->height);
    g_ops->text(text, n, &d->attr, x, y);
    return x + d->width;
}

} // namespace

void KindPaintSetOps(const KindPaintOps* ops) {
    g_ops = ops ? ops : &kGlueOps;
}

uint32_t FrameStyleColorFlags(uint16_t frameStyle) {
    switch (frameStyle) {
    case 0:
        return 0;
    case 2:
    case 3:
    case 5:
        return 0x80000;
    case 7:
        return 0x400000;
    default:
        return 0x800;
    }
}

uint32_t FrameStyleFocusFlags(uint16_t frameStyle) {
    return FrameStyleColorFlags(frameStyle) | 0x1;
}

int32_t ControlIconNumber(const Drawable* d) {
    if (!d) return -1;
    if (d->type == kKindRadio) return d->on ? 3 : 4;
    if (d->type == kKindCheckbox) return d->on ? 5 : 6;
    if (d->type == kKindItem && d->selectElement && d->width >= kOptionControlSize)
        return d->presentation == 12 ? (d->on ? 3 : 4) : (d->on ? 5 : 6);
    return -1;
}

int32_t DrawablePaintKind(DrawList* list, Drawable* d, int32_t x, int32_t y, uint32_t paint,
                          uint16_t mode, bool* handled) {
    bool mine = false;
    if (d) {
        switch (d->type) {
        case kKindHighlight:
        case kKindHr:
        case kKindProgress:
        case kKindCheckbox:
        case kKindRadio:
        case kKindItem:
        case kKindHiddenInput:
        case kKindHiddenSubmit:
        case kKindHiddenReset:
        case kKindBgsound:
            mine = true;
            break;
        default:
            break;
        }
    }
    if (handled) *handled = mine;
    if (!mine || mode == kPaintMeasure || (d->attr.font & kAttrHidden) == kAttrHidden)
        return kPaintNothing;
    switch (d->type) {
    case kKindHighlight:
        return highlight_paint(list, d, x, y, paint);
    case kKindHr:
        return rule_paint(d, x, y, paint);
    case kKindProgress:
        // The glue's progress entry draws nothing: the bar's place is all there is.
        return x + d->width;
    case kKindCheckbox:
    case kKindRadio:
        return control_paint(d, x, y, paint);
    case kKindItem:
        return item_paint(d, x, y, paint);
    default:
        return kPaintNothing; // hidden inputs, background sounds
    }
}
