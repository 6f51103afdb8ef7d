// The draw list's painter: each drawable of the shown card drawn through the drawing glue, on
// the page view's canvas while a paint is in progress, else its rectangle marked. Texts are
// drawn line by line where layout put each line; pictures through their decoded instance, a picture
// without one as its placeholder icon; fields and buttons as framed boxes with their value or
// label. Element backgrounds (blocks and inline boxes) are painted with their colour, picture and
// borders by the box painter.
#include <cstring>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/paint_block.h"
#include "browser/engine/fugu/paint_image.h"
#include "browser/engine/fugu/paint_kinds.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The text of a handle and its length (without a closing NUL), or nothing.
const char* handle_text(uint32_t handle, int32_t* length) {
    *length = 0;
    if (!handle) return nullptr;
    NqMID* m = word_ptr<NqMID>(handle);
    const char* p = static_cast<const char*>(NqMidGetPtr(m));
    int32_t size = GlueGetMIDSize(m);
    if (!p || size <= 0) return nullptr;
    int32_t n = 0;
    while (n < size && p[n])
        n++;
    *length = n;
    return p;
}

void draw_text_of(uint32_t handle, const TextAttr* attr, int32_t x, int32_t y) {
    int32_t n;
    if (const char* t = handle_text(handle, &n))
        if (n > 0) TVDrawText(t, n, attr, x, y, 0);
}

// Every line of a text run where layout put it; false for a drawable without lines.
bool draw_run_lines(const DrawList* list, const Drawable* d) {
    int32_t n = TextRunLineCount(d);
    if (n <= 0) return false;
    std::vector<char> line;
    for (int32_t i = 0; i < n; i++) {
        const DispText* dt = TextRunDispText(d);
        int32_t bytes = dt ? VdStringLength(&dt->str) : 0;
        // A broken byte becomes three bytes of U+FFFD.
        line.resize(size_t(bytes) * 3 + 4);
        int32_t lx = 0, ly = 0;
        int32_t len = TextRunLineAt(d, i, &lx, &ly, line.data(), int32_t(line.size()));
        if (len > 0)
            TVDrawText(line.data(), len, &d->attr, lx - list->viewX,
                       ly - list->scrollY - list->viewY, 0);
    }
    return true;
}

void paint_item(DrawList* list, int32_t index, int32_t focused, int32_t invalidateOnly);

void frame_link_lines(DrawList* list, uint32_t link) {
    if (!link) return;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* h = DrawListLockItem(list, i);
        if (h && h->type == kKindHighlight && h->linkElement == link)
            DrawablePaintKind(list, h, h->x - list->viewX, h->y - list->scrollY - list->viewY,
                              kPaintFocused, 0, nullptr);
        DrawListUnlockItem(list, i);
    }
    // The link's pieces (texts, pictures) over its frames.
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* t = DrawListLockItem(list, i);
        bool piece = t && t->type != kKindHighlight && t->linkElement == link;
        DrawListUnlockItem(list, i);
        // A piece the ticker has moved is painted as the ticker shows it.
        if (piece && !DrawListPaintTickerPiece(list, i)) paint_item(list, i, 0, 0);
    }
}

void paint_item(DrawList* list, int32_t index, int32_t focused, int32_t invalidateOnly) {
    Drawable* d = DrawListLockItem(list, index);
    if (!d) return;
    int32_t x = d->x - list->viewX, y = d->y - list->scrollY - list->viewY;
    if (invalidateOnly) {
        TVDrawInvalidateRect(x, y, d->width, d->height);
        DrawListUnlockItem(list, index);
        return;
    }
    // Rules, progress boxes, check boxes and radio buttons have painters of their own.
    bool handled = false;
    if (d->type != kKindHighlight)
        DrawablePaintKind(list, d, x, y, focused ? uint32_t(kPaintFocused) : 0u, 0, &handled);
    if (handled) {
        DrawListUnlockItem(list, index);
        return;
    }
    switch (d->type) {
    case kKindText:
        if (focused && (d->flags & kDrawFocusable)) TVDrawBox(x, y, d->width, d->height, 0x1, 0);
        if (DrawListBlinkHidden(list, d)) break; // a blinking text in its dark phase
        if (!draw_run_lines(list, d)) draw_text_of(d->text, &d->attr, x, y);
        break;
    case kKindImg:
    case kKindObject:
    case kKindButton:
    case kKindReset:
    case kKindSubmit:
    case kKindButtonBox:
        // Pictures, objects (their plug-in's content or the placeholder) and image-like buttons;
        // a blinking one in its dark phase leaves its rectangle for the paint that shows it.
        ImagePaint(list, d, x, y,
                   (focused ? uint32_t(kPaintFocused) : 0u) |
                       (DrawListBlinkHidden(list, d) ? uint32_t(kImagePaintBlinkDark) : 0u),
                   0);
        break;
    case kKindHighlight:
        // The focused link is framed on every line it takes.
        if (focused) frame_link_lines(list, d->linkElement);
        break;
    case kKindInput:
    case kKindSelect: {
        uint32_t flags = 0x4 | (focused ? 0x1u : 0u) | (d->flags & kDrawDisabled ? 0x40u : 0u);
        TVDrawBox(x, y, d->width, d->height, flags, 0);
        TVDrawClip(x + 1, y + 1, d->width - 2, d->height - 2);
        draw_text_of(d->value, &d->attr, x + 3, y + 2);
        TVDrawRestore();
        break;
    }
    case kKindBackground:
    case kKindSpan:
        BlockPaint(list, d, DrawableBox(d), x, y);
        break;
    default:
        break; // markers of targets and keys: not drawn here
    }
    DrawListUnlockItem(list, index);
}

void paint_frame(DrawList* list, uint32_t flags) {
    TVDrawBox(0, 0, list->width, list->height, flags, 0);
}

// Clips of marquees and tickers, given in page pixels, on the view's canvas.
void clip_to(DrawList* list, int32_t x, int32_t y, int32_t w, int32_t h) {
    TVDrawClip(x - list->viewX, y - list->scrollY - list->viewY, w, h);
}

void unclip(DrawList*) {
    TVDrawRestore();
}

// Slots in the draw list's order; the picture slot stays empty here (a box's picture is painted
// with its colour and borders, before them).
// The page view's scroll bars take the visible part of the content.
void paint_scroll(int32_t content, int32_t offset, int32_t range) {
    int32_t visible = content - offset - range;
    auto clamp = [](int32_t v) { return int16_t(v < 0 ? 0 : v > 32767 ? 32767 : v); };
    TVDrawScrollChanged(clamp(content), clamp(offset), clamp(visible));
}

const DrawListPainter kPainter = {.item = paint_item,
                                  .frame = paint_frame,
                                  .scroll = paint_scroll,
                                  .clip = clip_to,
                                  .unclip = unclip};

} // namespace

const DrawListPainter* TVDrawListPainter() {
    return &kPainter;
}
