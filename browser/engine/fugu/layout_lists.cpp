// The view area of a card's list, the selected states of a select's options and the option walk.
#include "browser/engine/fugu/layout_lists.h"

#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/drawlist_view.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// Scroll bars take no room in this product, and the view has no margin.
constexpr int16_t kScrollBarWidth = 0, kScrollBarHeight = 0, kViewMargin = 0;

int16_t at_least_0(int32_t v) {
    return int16_t(v < 0 ? 0 : v > 32767 ? 32767 : v);
}

// Appends the states of the matching options of `list` (and of its selects' lists) to out,
// at most `room` of them: the number appended.
int32_t collect(DrawList* list, uint32_t select, uint8_t* out, int32_t room, int32_t depth) {
    if (!list || depth > 4) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (!d) continue;
        if (d->type == kKindItem && d->selectElement == select) {
            if (out && n < room) {
                uint32_t on =
                    SelectFollowsCursor(d->presentation) ? (list->current == i) : (d->on != 0);
                memcpy(out + 4 * n, &on, 4);
            }
            n++;
        } else if (d->type == kKindSelect && d->nested) {
            int32_t got = collect(word_ptr<DrawList>(d->nested), select,
                                  out ? out + 4 * n : nullptr, room - n, depth + 1);
            n += got;
        }
        DrawListUnlockItem(list, i);
    }
    return n;
}

} // namespace

void CardViewArea(int16_t* width, int16_t* height, uint16_t mode, int16_t givenWidth,
                  int16_t givenHeight) {
    int16_t vw = 0, vh = 0;
    TVDrawGetViewSize(&vw, &vh);
    int32_t w = vw, h = vh;
    if (mode != 0) {
        const int32_t frame = DrawListFrameThickness(mode);
        w = int32_t(givenWidth) - 2 * frame;
        h = int32_t(givenHeight ? givenHeight : vh) - 2 * frame;
        if (mode == 3) h -= LayoutIconRowHeight();
    }
    w -= kScrollBarWidth + 2 * kViewMargin;
    h -= kScrollBarHeight + 2 * kViewMargin;
    if (width) *width = at_least_0(w);
    if (height) *height = at_least_0(h);
}

NqMID* SelectCollectStates(DrawList* list, uint32_t select) {
    const int32_t n = collect(list, select, nullptr, 0, 0);
    if (n <= 0) return nullptr;
    NqMID* m = GlueMemAlloc(4 * n, 0);
    if (!m) return nullptr;
    auto* out = static_cast<uint8_t*>(NqMidGetPtr(m));
    memset(out, 0, size_t(4 * n));
    collect(list, select, out, n, 0);
    return m;
}

void OptionIterInit(OptionIter* iter, WBXMLDoc* doc, int32_t select) {
    if (!iter) return;
    iter->doc = doc;
    iter->node = select;
    // -1: the select is entered by the first step; 0: an empty select gives nothing.
    iter->depth =
        doc && WBXMLDescKind(select) == kWBXMLElement && WBXMLDescHasContent(select) ? -1 : 0;
}

int32_t OptionIterNext(OptionIter* iter) {
    if (!iter || !iter->doc || iter->depth == 0) return 0;
    if (iter->depth < 0) { // entering the select
        iter->node = WBXMLNextNode(iter->doc, iter->node);
        iter->depth = 1;
    } else {
        // Past the option given last (into it when it has content).
        if (WBXMLDescKind(iter->node) == kWBXMLElement && WBXMLDescHasContent(iter->node))
            iter->depth++;
        iter->node = WBXMLNextNode(iter->doc, iter->node);
    }
    for (;;) {
        const int32_t node = iter->node;
        switch (WBXMLDescKind(node)) {
        case kWBXMLEnd:
            if (--iter->depth <= 0) {
                iter->depth = 0;
                return 0; // out of the select (or the body ended)
            }
            break;
        case kWBXMLElement: {
            const char* tag = LayoutTagName(iter->doc, node);
            if (tag && !strcasecmp(tag, "option")) return node;
            if (WBXMLDescHasContent(node)) iter->depth++;
            break;
        }
        default:
            break;
        }
        iter->node = WBXMLNextNode(iter->doc, node);
    }
}

void DrawListFitViewHeight(DrawList* list, int16_t height) {
    if (!list) return;
    int16_t w = 0, h = 0;
    CardViewArea(&w, &h, list->frameStyle, 50, 0);
    list->height = height < h ? height : h;
    DrawListFitLines(list, 0);
}
