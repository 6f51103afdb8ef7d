// The layout engine on arbitrary compiled documents: opened as compiled WML and XHTML (the
// engine's vocabulary), each accepted one laid out in the modes of the card window, of other
// windows and of a measured popup, into views of the fuzzed width, and its root measured with
// ElementWidth; the card window's layout is made again reusing its blocks, and marquees and
// the focus ticker are stepped and painted (every clip taken off again), and the view is moved
// down the page and back (no marquee outside it keeps a step timer). Unknown tags, deep
// nesting and huge attribute values included, every layout ends, leaves the draw list's boxes
// inside 16-bit geometry and, freed, gives back every handle.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist_visible.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/nq_fuzz_core.h"

#include "tests/fuzz/fuzz_layout_glue.h"

namespace {

using nq_fuzz::check;

// A painter that only counts its clips: every clip a paint makes is taken off again.
int32_t gClipDepth;
void paint_item(DrawList*, int32_t, int32_t, int32_t) {}
void paint_clip(DrawList*, int32_t, int32_t, int32_t w, int32_t h) {
    check(w >= 0 && h >= 0);
    gClipDepth++;
}
void paint_unclip(DrawList*) {
    check(gClipDepth > 0);
    gClipDepth--;
}
const DrawListPainter kCounting = {.item = paint_item, .clip = paint_clip, .unclip = paint_unclip};

void paint(DrawList* list) {
    DrawListSetPainter(&kCounting);
    DrawListPaint(list, -1, -1, nullptr, 0);
    DrawListSetPainter(nullptr);
    check(gClipDepth == 0);
}

void lay_out(WBXMLDoc* doc, uint16_t mode, int16_t width) {
    DrawList* list = DrawListNew(width, 208);
    check(list != nullptr);
    LayoutNode root{WBXMLGetRoot(doc), 0, 0, 0};
    LayoutRequest r{};
    r.mode = mode;
    r.width = width;
    check(LayoutDocument(list, &root, doc, &r) == 1);
    if (mode == 0) { // a picture or style arrived: laid out again, its unchanged blocks reused
        r.reuseBlocks = 1;
        check(LayoutDocument(list, &root, doc, &r) == 1);
    }
    // Marquees step through their passes, and the list with them is painted and measured.
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool marquee = d && d->type == kKindMarquee;
        DrawListUnlockItem(list, i);
        for (int32_t step = 0; marquee && step < 64 && DrawListAnimate(list, 0, i) >= 0; step++) {
        }
        if (marquee) DrawListPaintGroup(list, i, 1);
    }
    // The focus ticker on the first focusable drawable, painted while it has moved.
    list->focus = list->count > 0 ? int16_t(list->count - 1) : -1;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool focusable = d && (d->flags & kDrawFocusable);
        DrawListUnlockItem(list, i);
        if (focusable) {
            list->focus = int16_t(i);
            break;
        }
    }
    list->flags |= kDrawListAnimating;
    if (DrawListStartTicker(list, list->focus, 233))
        for (int32_t step = 0; step < 64 && DrawListAnimate(list, 6, -1) >= 0; step++)
            if (step % 8 == 3) paint(list);
    // The view moves down the page a screen at a time and back: what leaves it stops (no marquee
    // outside it keeps a step timer), what comes into it starts.
    for (int32_t top : {208, 416, 20000, 0}) {
        list->scrollY = int16_t(top > list->pageHeight ? list->pageHeight : top);
        DrawListUpdateVisible(list);
        for (int32_t i = 0; i < list->count; i++) {
            const bool inView = DrawableInView(list, i, 0);
            MarqueePart* m = GetMarqueeData(DrawListLockItem(list, i));
            check(!m || !m->timer || inView);
            DrawListUnlockItem(list, i);
        }
    }
    paint(list);
    DrawListSuspend(list);
    check(list->pageHeight >= 0 && list->pageHeight <= 20000);
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        check(d && d->width >= 0 && d->height >= 0);
        DrawListUnlockItem(list, i);
    }
    DrawListFree(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 2 || size > 0xFFFF) return 0;
    int16_t width = int16_t(16 + data[0] % 400);
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, data + 1, int32_t(size - 1))) return 0;
    int32_t before = layout_standin_tracked();
    for (uint16_t mode : {0, 1, 3}) {
        // The page layout with handles moving at its allocations.
        FuzzMover mover;
        if (mode == 1) fuzz_moves_start(&mover);
        lay_out(&doc, mode, width);
        fuzz_moves_stop(&mover);
        check(NqMidIntegrityCheck());
    }
    LayoutNode root{WBXMLGetRoot(&doc), 0, 0, 0};
    ElementWidth(&root, &doc, kKindRoot, 7);
    check(layout_standin_tracked() == before);
    return 0;
}
