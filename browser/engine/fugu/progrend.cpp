// Progressive layout in regions. A region ends only before a block element outside tables,
// lists and links and while nothing is kept from wrapping, once it is at least a view high; the
// state there is copied whole into the list with copies of the snapshots of the elements open
// at that point, so the next region resumes the walk exactly there, closes those elements when
// their content ends and continues with what follows them. Regions are laid out in order, each
// once, one per engine event 100: a key arriving between two events only ever sees regions that
// are complete.
#include "browser/engine/fugu/progrend.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

LayoutRegionListener g_regions = nullptr;
LayoutEventListener g_events = nullptr;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

ProgressiveHeader* header(const DrawList* list) {
    return list && list->regions ? static_cast<ProgressiveHeader*>(NqMidGetPtr(mid(list->regions)))
                                 : nullptr;
}

ProgressiveRegion* regions(ProgressiveHeader* h) {
    return h && h->regionBlock ? static_cast<ProgressiveRegion*>(NqMidGetPtr(mid(h->regionBlock)))
                               : nullptr;
}

void progrend_assert(const char* expression, int32_t line) {
    NqAssertFailed(expression, "src/tovaro/src/fugu/progrend", line);
}

bool breaks_before(uint8_t kind) {
    switch (kind) {
    case kKindP: case kKindDiv: case kKindForm: case kKindBody: case kKindUl: case kKindOl:
    case kKindTable: case kKindTr: case kKindTd: case kKindCenter:
        return true;
    default:
        return false;
    }
}

void release_context(ProgressiveRegion* r) {
    if (!r->context) return;
    auto* snaps = static_cast<uint32_t*>(NqMidGetPtr(mid(r->context)));
    for (uint16_t i = 0; i < r->contextCount; i++) {
        auto* s = static_cast<LayoutSnapshot*>(NqMidGetPtr(mid(snaps[i])));
        if (s && s->box.colWidths) GlueMemRelease(mid(s->box.colWidths));
        UIMemRelease(snaps[i]);
    }
    GlueMemRelease(mid(r->context));
    r->context = 0;
    r->contextCount = 0;
}

// Copies of the snapshots open now, outermost first: false when memory is short.
bool keep_context(ProgressiveRegion* r, const LayoutState* state) {
    int32_t n = state->ancestors.count;
    NqMID* block = GlueMemAlloc(n > 0 ? n * 4 : 4, 0);
    if (!block) return false;
    r->context = ptr_word(block);
    r->contextCount = 0;
    for (int32_t i = 0; i < n; i++) {
        uint32_t h = ptr_word(MemListGetItem(&state->ancestors, i));
        uint32_t copy = UIMemCopy(h);
        if (!copy) {
            release_context(r);
            return false;
        }
        UIMemTrack(copy);
        auto* s = static_cast<LayoutSnapshot*>(NqMidGetPtr(mid(copy)));
        if (s->box.colWidths) GlueMemRetain(mid(s->box.colWidths));
        static_cast<uint32_t*>(NqMidGetPtr(block))[i] = copy;
        r->contextCount = uint16_t(i + 1);
    }
    return true;
}

void notify_region(const ProgressiveRegion& r, int32_t index) {
    if (g_regions) g_regions(index, r.top, int32_t(r.top) + r.height);
}

// The state a pending region starts from: the copy in the list, its open elements pushed.
bool resume_state(DrawList* list, ProgressiveHeader* h, ProgressiveRegion* r, LayoutState* out) {
    if (!h->savedState) return false;
    *out = *static_cast<const LayoutState*>(NqMidGetPtr(mid(h->savedState)));
    MemListInit(&out->ancestors, 5);
    out->doc = ptr_word(GlueMemFixPtr(mid(h->doc)));
    out->drawList = ptr_word(list);
    out->style = list->style;
    auto* snaps = r->context ? static_cast<uint32_t*>(NqMidGetPtr(mid(r->context))) : nullptr;
    for (uint16_t i = 0; snaps && i < r->contextCount; i++) {
        uint32_t copy = UIMemCopy(snaps[i]);
        if (!copy || !HandleListPush(&out->ancestors, UIMemTrack(copy))) {
            if (copy) UIMemRelease(copy);
            return false;
        }
        auto* s = static_cast<LayoutSnapshot*>(NqMidGetPtr(mid(copy)));
        if (s->box.colWidths) GlueMemRetain(mid(s->box.colWidths));
    }
    return true;
}

void drop_ancestors(LayoutState* state) {
    while (!MemListIsEmpty(&state->ancestors)) {
        uint32_t snap = HandleListPop(&state->ancestors);
        auto* s = static_cast<LayoutSnapshot*>(NqMidGetPtr(mid(snap)));
        if (s && s->box.colWidths) GlueMemRelease(mid(s->box.colWidths));
        UIMemRelease(snap);
    }
}

int32_t focusable_count(DrawList* list) {
    int32_t n = 0;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && (d->flags & kDrawFocusable)) n++;
        DrawListUnlockItem(list, i);
    }
    return n;
}

void finish(DrawList* list, ProgressiveHeader* h) {
    h->flags &= uint8_t(~(1 | 4));
    if (h->savedCard) {
        FuguObjectRelease(mid(h->savedCard));
        GlueMemRelease(mid(h->savedCard));
        h->savedCard = 0;
    }
    DrawListStartAnimations(list); // no pass left: marquees move
}

} // namespace

void LayoutSetRegionListener(LayoutRegionListener listener) {
    g_regions = listener;
}

void LayoutSetEventListener(LayoutEventListener listener) {
    g_events = listener;
}

void LayoutPostEvent(uint16_t type, uint32_t code) {
    if (browser_globals_ptr) BrowserPostEventEx(type, code, 1);
    if (g_events) g_events(type, code);
}

void ProgressiveBegin(DrawList* list, LayoutState* state, LayoutNode* node) {
    if (!list || list->mode != 0 || (list->flags & kDrawListNonProgressive)) return;
    ProgressiveRelease(list);
    NqMID* hm = GlueMemAlloc(int32_t(sizeof(ProgressiveHeader)), 0);
    NqMID* block = GlueMemAlloc(int32_t(sizeof(ProgressiveRegion)) * kMaxRegions, 0);
    NqMID* doc = GlueMemNewFromBytes(LayoutDoc(state), int32_t(sizeof(WBXMLDoc)));
    if (!hm || !block || !doc) {
        if (hm) GlueMemRelease(hm);
        if (block) GlueMemRelease(block);
        if (doc) GlueMemRelease(doc);
        return; // laid out in one pass
    }
    auto* h = static_cast<ProgressiveHeader*>(NqMidGetPtr(hm));
    memset(h, 0, sizeof *h);
    memset(NqMidGetPtr(block), 0, sizeof(ProgressiveRegion) * kMaxRegions);
    h->capacity = kMaxRegions;
    h->count = 1;
    h->current = 0;
    h->regionBlock = ptr_word(block);
    h->doc = ptr_word(doc);
    if (state->savedState) {
        h->savedCard = state->savedState;
        FuguObjectRetain(mid(h->savedCard));
        GlueMemRetain(mid(h->savedCard));
    }
    ProgressiveRegion& r = regions(h)[0];
    r.flags = 8;
    r.parent = -1;
    r.start = node->desc;
    r.startKind = node->kind;
    r.top = state->curY;
    r.firstItem = list->count;
    list->regions = ptr_word(hm);
}

int32_t ProgressiveCheckBreak(DrawList* list, LayoutState* state, LayoutNode* node) {
    ProgressiveHeader* h = header(list);
    if (!h || !state || !node) return 0;
    if (h->flags & 4) return 1; // this pass's region has ended: nothing more in it
    if (h->count >= h->capacity || h->current >= h->count) return 0;
    if (!breaks_before(node->kind) || state->tableDepth || state->noWrap || state->inTable ||
        state->listDepth || state->linkElement || state->marqueeElement || state->box.colWidths ||
        state->listMID || state->listImage)
        return 0;
    ProgressiveRegion* rs = regions(h);
    ProgressiveRegion& cur = rs[h->current];
    if (int32_t(state->curY) - cur.top < list->height) return 0;
    LineBreak(list, state, 0, 0, 0, 0, 0);
    ProgressiveRegion& next = rs[h->count];
    memset(&next, 0, sizeof next);
    if (!keep_context(&next, state)) return 0; // short of memory: this region goes on
    NqMID* saved = h->savedState ? mid(h->savedState) : GlueMemAlloc(int32_t(sizeof(LayoutState)), 0);
    if (!saved) {
        release_context(&next);
        return 0;
    }
    auto* copy = static_cast<LayoutState*>(NqMidGetPtr(saved));
    *copy = *state;
    memset(&copy->ancestors, 0, sizeof copy->ancestors);
    memset(copy->accessKeys.name, 0, sizeof copy->accessKeys.name); // released after each pass
    h = header(list);
    rs = regions(h);
    h->savedState = ptr_word(saved);
    rs[h->current].itemCount = uint16_t(list->count - rs[h->current].firstItem);
    rs[h->current].height = int16_t(state->curY - rs[h->current].top);
    ProgressiveRegion& made = rs[h->count];
    made.flags = 1;
    made.parent = -1;
    made.start = node->desc;
    made.startKind = node->kind;
    made.top = state->curY;
    made.firstItem = list->count;
    h->count++;
    h->flags |= 1 | 4;
    return 1;
}

int32_t ProgressiveFirstRegion(DrawList* list, LayoutState* state, LayoutNode* node) {
    int32_t result = LayoutElementContent(node, list, state, nullptr, nullptr, 0, nullptr);
    ProgressiveHeader* h = header(list);
    if (!h) return result;
    ProgressiveRegion* rs = regions(h);
    if (!(h->flags & 1)) {
        rs[0].itemCount = uint16_t(list->count - rs[0].firstItem);
        rs[0].height = int16_t(state->curY - rs[0].top);
        notify_region(rs[0], 0);
        finish(list, h);
        return result;
    }
    notify_region(rs[0], 0);
    h->flags &= uint8_t(~4);
    h->current = 1;
    LayoutPostEvent(kEventContinueLayout, list->self);
    return result;
}

namespace {
int32_t progressive_layout(DrawList* list, int16_t* curY) {
    if (curY) *curY = 0;
    ProgressiveHeader* h = header(list);
    if (!h || !(h->flags & 1)) return 0;
    if (UITimerPending()) return 0; // keys first; the region waits for the next event
    const LayoutState* saved = h->savedState
                                   ? static_cast<const LayoutState*>(NqMidGetPtr(mid(h->savedState)))
                                   : nullptr;
    const uint32_t window = saved ? saved->window : 0;
    if (UIMemIsLow()) {
        ProgressiveStop(list, window, 1);
        return 0;
    }
    if (h->count <= h->current) {
        progrend_assert("0", 772);
        ProgressiveStop(list, window, 0);
        return 0;
    }
    ProgressiveRegion region = regions(h)[h->current];
    const int32_t index = h->current;
    LayoutState state;
    if (!resume_state(list, h, &region, &state)) {
        drop_ancestors(&state);
        ProgressiveStop(list, window, 1);
        return 0;
    }
    regions(h)[index].flags = uint8_t((region.flags & ~1) | 8);
    release_context(&regions(h)[index]);
    const int32_t focusBefore = focusable_count(list);
    const int16_t heightBefore = list->pageHeight;
    const int16_t top = state.curY;
    // The walk from the region's start: its siblings, then what follows each open element.
    WBXMLDoc* doc = LayoutDoc(&state);
    LayoutNode n{region.start, region.startKind, 0, 0};
    bool first = true, broke = false;
    int32_t ok = 1;
    for (;;) {
        if (n.kind == kKindNone) {
            if (MemListIsEmpty(&state.ancestors)) break;
            LayoutNode closed{};
            LayoutEndElement(HandleListPop(&state.ancestors), &closed, &state, list);
            closed.expanded = 0;
            LayoutNode next;
            NextSiblingElement(&next, &closed, doc, state.style, state.ancestors);
            n = next;
            continue;
        }
        if (!first && ProgressiveCheckBreak(list, &state, &n)) {
            broke = true;
            break;
        }
        first = false;
        if (n.kind == kKindText && LayoutTextIsBlank(&n, doc)) {
            // skipped as the walk does
        } else {
            ok = LayoutElementContent(&n, list, &state, nullptr, nullptr, 0, nullptr);
            if (!ok) break;
        }
        LayoutNode next;
        NextSiblingElement(&next, &n, doc, state.style, state.ancestors);
        n = next;
        if (state.curY > kMaxPageHeight) {
            ok = 0;
            break;
        }
    }
    drop_ancestors(&state);
    h = header(list);
    ProgressiveRegion& done = regions(h)[index];
    if (!broke) {
        LineBreak(list, &state, 0, 0, 0, 0, 0);
        done.itemCount = uint16_t(list->count - done.firstItem);
        done.height = int16_t(state.curY - done.top);
    }
    list->pageHeight = int16_t(DrawListPageHeight(list, state.curY));
    LayoutResolveAccessKeys(list, &state);
    LayoutReleasePending(&state.accessKeys);
    h = header(list);
    if (h->savedState) {
        auto* keep = static_cast<LayoutState*>(NqMidGetPtr(mid(h->savedState)));
        memcpy(keep->accessKeys.target, list->accessKeys, sizeof keep->accessKeys.target);
    }
    notify_region(regions(h)[index], index);
    h->flags &= uint8_t(~4);
    h->current = uint8_t(index + 1);
    if (curY) *curY = int16_t(state.curY - top);
    int32_t result = 1;
    if (list->pageHeight != heightBefore) result |= 4;
    if (focusable_count(list) != focusBefore) result |= 2;
    if (!ok) {
        ProgressiveStop(list, state.window, UIMemIsLow() ? 1 : 0);
        list->complete = 0;
    } else if (h->current < h->count) {
        LayoutPostEvent(kEventContinueLayout, list->self);
    } else {
        finish(list, h);
        list->complete = 1;
        if (list->focus < 0) DrawListFinishLayout(list, &n, &state, 0, 0, 0);
    }
    return result;
}
} // namespace

// A region keeps the measures of its short texts while it is laid out (as a layout does).
int32_t ProgressiveLayout(DrawList* list, int16_t* curY) {
    TVDrawMeasureCacheBegin();
    int32_t result = progressive_layout(list, curY);
    TVDrawMeasureCacheEnd();
    return result;
}

void ProgressiveStop(DrawList* list, uint32_t window, int32_t report) {
    if (!list) return;
    if (report && !list->stopReported) {
        list->stopReported = 1;
        LayoutPostEvent(115, 8965);
    }
    ProgressiveHeader* h = header(list);
    if (h) finish(list, h);
    UICardLayoutDone(list, window);
}

int32_t ProgressiveDone(const DrawList* list) {
    ProgressiveHeader* h = header(list);
    return !h || !(h->flags & 1);
}

void ProgressiveRelease(DrawList* list) {
    ProgressiveHeader* h = header(list);
    if (!h) return;
    ProgressiveRegion* rs = regions(h);
    for (int32_t i = 0; rs && i < h->capacity; i++) release_context(&rs[i]); // whatever the count says
    finish(list, h);
    if (h->savedState) GlueMemRelease(mid(h->savedState));
    if (h->regionBlock) GlueMemRelease(mid(h->regionBlock));
    if (h->doc) GlueMemRelease(mid(h->doc));
    GlueMemRelease(mid(list->regions));
    list->regions = 0;
}
