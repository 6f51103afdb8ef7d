// The painter of pictures, objects and image-like buttons (see paint_image.h).
#include "browser/engine/fugu/paint_image.h"

#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/paint_block.h"
#include "browser/engine/fugu/paint_kinds.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

void glue_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t colour) {
    TVDrawBox(x, y, w, h, flags, colour);
}
void glue_icon(int32_t number, uint32_t flags, int32_t x, int32_t y) {
    TVDrawSpecial(number, flags, x, y);
}
// The image glue answers 0 for a picture drawn whole, 1 for one drawn as far as its data goes.
bool glue_image(uint32_t instance, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t result = ICImageDraw(instance, x, y, w, h);
    return result == 0 || result == 1;
}
void glue_text(uint32_t handle, const TextAttr* attr, int32_t x, int32_t y) {
    NqMID* m = handle ? word_ptr<NqMID>(handle) : nullptr;
    const char* t = m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    int32_t n = 0;
    while (t && n < NqMidGetSize(m) && t[n])
        n++;
    if (n > 0) TVDrawText(t, n, attr, x, y, 0);
}
void glue_clip(int32_t x, int32_t y, int32_t w, int32_t h) {
    TVDrawClip(x, y, w, h);
}
void glue_restore() {
    TVDrawRestore();
}
void glue_invalidate(int32_t x, int32_t y, int32_t w, int32_t h) {
    TVDrawInvalidateRect(x, y, w, h);
}

const ImagePaintOps kGlueOps = {glue_box,  glue_icon,    glue_image,     glue_text,
                                glue_clip, glue_restore, glue_invalidate};
const ImagePaintOps* g_ops = &kGlueOps;

bool image_like(uint32_t kind) {
    return kind == kKindButton || kind == kKindReset || kind == kKindSubmit ||
           kind == kKindButtonBox;
}

bool painted_here(uint32_t kind) {
    return kind == kKindImg || kind == kKindObject || image_like(kind);
}

// The width of a display text in its attributes.
int16_t text_width(uint32_t handle, const TextAttr* attr) {
    NqMID* m = handle ? word_ptr<NqMID>(handle) : nullptr;
    const char* t = m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    int32_t n = 0;
    while (t && n < NqMidGetSize(m) && t[n])
        n++;
    int16_t w = 0;
    if (n > 0) TVDrawMeasureText(t, n, attr, &w, nullptr, nullptr);
    return w;
}

struct Rect {
    int32_t x, y, w, h;
};

} // namespace

void ImagePaintSetOps(const ImagePaintOps* ops) {
    g_ops = ops ? ops : &kGlueOps;
}

uint32_t ImagePaintFlags(const Drawable* d, uint32_t paintFlags) {
    static const struct {
        bool fromDrawable;
        uint32_t bit, flag;
    } kFlags[] = {
        {true, kDrawDisabled, 0x1000000},
        {true, 0x100, 0x4},
        {false, kPaintFocused, 0x8},
        {true, 0x8, 0x400000},
        {false, 0x100, 0x100000},
        {false, 0x80, 0x1000},
        {false, 0x8, 0x20},
    };
    if (!d) return 0;
    uint32_t f = image_like(d->type) ? 0x40u : 0u;
    for (const auto& k : kFlags)
        if ((k.fromDrawable ? uint32_t(d->flags) : paintFlags) & k.bit) f |= k.flag;
    return f;
}

int32_t ImagePaint(DrawList* list, Drawable* d, int32_t x, int32_t y, uint32_t paintFlags,
                   uint16_t mode, int16_t line, int32_t* later) {
    if (!d || !painted_here(d->type) || mode == kPaintMeasure ||
        (d->attr.font & kAttrHidden) == kAttrHidden)
        return kPaintNothing;
    ImagePart* ip = GetImageData_(d);
    if (!ip) return kPaintNothing;
    // A picture of a no-wrap group is drawn with the line it was placed on.
    if (ip->lineIndex != 0 && ip->lineIndex != (line > 0 ? line : 1)) return kPaintNothing;
    // Deferred, or blinking in the dark phase: only its rectangle, for the paint that shows it.
    if ((paintFlags & kImagePaintDeferred) ||
        ((paintFlags & kImagePaintBlinkDark) && (d->attr.flags & kStyleBlink))) {
        if (later) *later = 1;
        if (g_ops->invalidate) g_ops->invalidate(x, y, d->width, d->height);
        return kPaintNothing;
    }
    const bool focused = (paintFlags & kPaintFocused) && (d->flags & kDrawFocusable);
    const bool pressed = (paintFlags & kPaintPressed) != 0;
    // The box: the drawable's rectangle less its margins.
    const Rect box = {x + ip->margin[kSideLeft], y + ip->margin[kSideTop],
                      d->width - ip->margin[kSideLeft] - ip->margin[kSideRight],
                      d->height - ip->margin[kSideTop] - ip->margin[kSideBottom]};
    if (box.w <= 0 || box.h <= 0) return box.x + (box.w > 0 ? box.w : 0);
    // A button's look: the control box (focused: the focus colour; disabled: a frame only).
    if (image_like(d->type))
        g_ops->box(box.x, box.y, box.w, box.h,
                   0x4 | (focused || pressed ? 0x1u : 0u) | (d->flags & kDrawDisabled ? 0x40u : 0u),
                   0);
    // Borders: a focused link takes the focus colour on every side.
    const int16_t* bw = ip->borderWidth;
    if (bw[kSideTop] || bw[kSideBottom] || bw[kSideLeft] || bw[kSideRight]) {
        uint32_t colours[4] = {ip->borderColor[kSideTop], ip->borderColor[kSideBottom],
                               ip->borderColor[kSideLeft], ip->borderColor[kSideRight]};
        if (focused && (d->flags & kDrawLink))
            for (uint32_t& c : colours)
                c = TVWidgetColorForFlags(1) & 0xFFFFFF;
        const int16_t widths[4] = {bw[kSideTop], bw[kSideBottom], bw[kSideLeft], bw[kSideRight]};
        BoxBorderPaint(box.x, box.y, box.w, box.h, widths, colours, 0x2 | 0x10 | 0x4 | 0x8);
    }
    // Inside the borders and paddings.
    const Rect inner = {
        box.x + bw[kSideLeft] + ip->padding[kSideLeft],
        box.y + bw[kSideTop] + ip->padding[kSideTop],
        box.w - bw[kSideLeft] - bw[kSideRight] - ip->padding[kSideLeft] - ip->padding[kSideRight],
        box.h - bw[kSideTop] - bw[kSideBottom] - ip->padding[kSideTop] - ip->padding[kSideBottom]};
    const int32_t edge = box.x + box.w;
    if (ip->context && !ip->iconKind) { // the decoded picture (a button's inside its frame)
        const int32_t f = image_like(d->type) ? 2 : 0;
        const Rect pic = {inner.x + f, inner.y + f, inner.w - 2 * f, inner.h - 2 * f};
        if (pic.w > 0 && pic.h > 0 && !g_ops->image(ip->context, pic.x, pic.y, pic.w, pic.h))
            return edge;
        if (focused) g_ops->box(box.x, box.y, box.w, box.h, 0x20 | 0x1, 0);
        return edge;
    }
    const uint32_t record = ObjectGetPluginInfo(d);
    const ObjectPart* op = GetObjectData(d);
    if (op && !op->showAsImage && ObjectShowsInstance(record) && !ObjectIsLoading(record)) {
        // The object's instance draws its content inside a two-pixel focus frame.
        const int32_t f = focused ? 2 : 0;
        if (focused) g_ops->box(box.x, box.y, box.w, box.h, 0x20 | 0x2, 0);
        g_ops->clip(box.x + f, box.y + f, box.w - 2 * f, box.h - 2 * f);
        ObjectDraw(record, inner.x, inner.y, inner.w, inner.h, list ? list->viewX : 0,
                   list ? list->scrollY : 0);
        g_ops->restore();
        return edge;
    }
    // The placeholder: its frame, the icon at the top left when it fits, the alternative text
    // (a button's label) after it when both fit, over the focus background when focused.
    if (focused && !image_like(d->type)) g_ops->box(box.x, box.y, box.w, box.h, 0x1, 0);
    int32_t frame = image_like(d->type) ? 2 : 0;
    if (ip->boxFlags & kBoxOnePixelFrame) {
        g_ops->box(box.x, box.y, box.w, box.h, 0x4 | (focused ? 0x1u : 0u), 0);
        frame = 2;
    } else if (ip->iconKind) {
        frame = 1;
    }
    int32_t textX = inner.x + frame;
    const int32_t right = inner.x + inner.w - frame;
    if (ip->iconKind && ip->iconWidth <= inner.w - 2 * frame &&
        ip->iconHeight <= inner.h - 2 * frame) {
        g_ops->icon(ip->iconKind, (d->flags & kDrawLoading) ? 0x200u : 0u, textX, inner.y + frame);
        textX += ip->iconWidth + kIconTextGap;
    }
    if (d->text && textX + text_width(d->text, &d->attr) <= right) {
        g_ops->clip(box.x, box.y, box.w, box.h);
        g_ops->text(d->text, &d->attr, textX, inner.y + frame);
        g_ops->restore();
    }
    return edge;
}
