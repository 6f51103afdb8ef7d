// Block regions of the base card and the reuse of a previous layout's blocks (blockregion.h).
#include "browser/engine/fugu/blockregion.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

BlockRegionListener gListener;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

int16_t clamp16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

BlockRegion* records(uint32_t handle) {
    return handle ? static_cast<BlockRegion*>(NqMidGetPtr(mid(handle))) : nullptr;
}

uint32_t* handles(uint32_t handle) {
    return handle ? static_cast<uint32_t*>(NqMidGetPtr(mid(handle))) : nullptr;
}

bool active(const DrawList* list) {
    return list && !(list->flags & kDrawListNonProgressive) && (list->blocks.flags & 1);
}

bool region_kind(uint8_t kind) {
    switch (kind) {
    case kKindP:
    case kKindDiv:
    case kKindForm:
    case kKindBody:
    case kKindUl:
    case kKindOl:
    case kKindTable:
    case kKindTr:
    case kKindTd:
    case kKindCenter:
        return true;
    default:
        return false;
    }
}

// Where a region may open: outside tables (their cells are laid out by the grid's own passes),
// links and marquees, in a layout pass that draws.
bool may_open(const DrawList* list, const LayoutState* state, uint8_t kind) {
    return active(list) && region_kind(kind) && !state->tableDepth && !state->inTable &&
           !state->linkElement && !state->marqueeElement && !state->cellsEntered;
}

// Makes room for n more records.
bool grow(BlockRegions* b, int32_t n) {
    if (b->numRegions + n <= b->maxRegions) return true;
    int32_t want = b->numRegions + n + kBlockRegionStep;
    if (want > 65535) return false;
    if (!b->regions) {
        NqMID* m = GlueMemAlloc(want * int32_t(sizeof(BlockRegion)), 0);
        if (!m) return false;
        b->regions = UIMemTrack(ptr_word(m));
    } else if (GlueMemResize(mid(b->regions), want * int32_t(sizeof(BlockRegion)), 0) != 0) {
        return false;
    }
    b->maxRegions = uint16_t(want);
    return true;
}

// Opens a fresh region for the element at the next drawable; false when it cannot be recorded.
bool open_region(DrawList* list, LayoutState* state, const LayoutNode* element) {
    BlockRegions* b = &list->blocks;
    if (!grow(b, 1)) return false;
    BlockRegion* r = &records(b->regions)[b->numRegions];
    memset(r, 0, sizeof *r);
    r->flags = 1;
    r->drawableIndex = list->count;
    r->drawables = 0;
    r->count = 1;
    r->parent = b->curRegion;
    r->y = state->curY;
    r->element = uint32_t(element->desc);
    r->kind = element->kind;
    b->curRegion = int16_t(b->numRegions);
    b->numRegions++;
    return true;
}

// Whether a previous drawable may move into the new layout as it is: not a picture still
// loading, a form control or object (their values and records belong to the new layout), a
// marquee (its timer names its index) or a named target or access key (the page's tables).
bool movable(const Drawable* d) {
    if (!d) return false;
    if (d->flags & kDrawLoading) return false;
    switch (d->type) {
    case kKindInput:
    case kKindButton:
    case kKindCheckbox:
    case kKindRadio:
    case kKindReset:
    case kKindSubmit:
    case kKindFile:
    case kKindPhonenum:
    case kKindSelect:
    case kKindButtonBox:
    case kKindObject:
    case kKindMarquee:
    case kKindAccessKey:
    case kKindFragment:
        return false;
    default:
        return true;
    }
}

// The previous region that can be reused for the element, or -1. A region whose drawables are
// no longer all there (freed, or a list shrunk by a failed layout) is never used.
int32_t find_previous(DrawList* list, const LayoutNode* element) {
    BlockRegions* b = &list->blocks;
    const BlockRegion* prev = records(b->prevRegions);
    uint32_t* items = handles(b->prevItems);
    if (!prev || !items) return -1;
    for (int32_t i = b->nextPrev; i < b->prevNumRegions; i++) {
        if (prev[i].element != uint32_t(element->desc)) continue;
        const BlockRegion& h = prev[i];
        if (h.drawableIndex < b->currentDrawIndex || h.drawables == 0 ||
            int32_t(h.drawableIndex) + h.drawables > b->prevCount ||
            int32_t(i) + h.count > b->prevNumRegions)
            return -1;
        for (int32_t k = h.drawableIndex; k < h.drawableIndex + h.drawables; k++) {
            if (!items[k]) return -1;
            if (!movable(static_cast<const Drawable*>(NqMidGetPtr(mid(items[k]))))) return -1;
        }
        return i;
    }
    return -1;
}

void free_previous(BlockRegions* b, int32_t from, int32_t to) {
    uint32_t* items = handles(b->prevItems);
    for (int32_t k = from; items && k < to && k < b->prevCount; k++) {
        DrawableFree(items[k]);
        items[k] = 0;
    }
}

void drop_previous(BlockRegions* b) {
    free_previous(b, 0, b->prevCount);
    if (b->prevItems) GlueMemRelease(mid(b->prevItems));
    if (b->prevRegions) UIMemRelease(b->prevRegions);
    b->prevItems = b->prevRegions = 0;
    b->prevCount = b->prevNumRegions = 0;
    b->nextPrev = b->currentDrawIndex = 0;
}

} // namespace

void BlockRegionsSetListener(BlockRegionListener listener) {
    gListener = listener;
}

void BlockRegionsDetach(DrawList* list, uint32_t documentKey, uint32_t root, int32_t reuse,
                        BlockRegions* kept) {
    memset(kept, 0, sizeof *kept);
    if (!list) return;
    BlockRegions* b = &list->blocks;
    drop_previous(b); // a previous layout not finished with is not kept twice
    bool same = reuse && (b->flags & 1) && b->regions && b->document == documentKey &&
                list->rootElement == root && b->width == list->width && list->items;
    if (!same) return;
    kept->prevItems = list->items;
    kept->prevCount = list->count;
    kept->prevRegions = b->regions;
    kept->prevNumRegions = b->numRegions;
    list->items = 0;
    list->count = list->capacity = 0;
    b->regions = 0;
    b->numRegions = b->maxRegions = 0;
}

void BlockRegionsAttach(DrawList* list, const BlockRegions* kept, uint32_t documentKey) {
    if (!list) return;
    BlockRegions* b = &list->blocks;
    b->prevItems = kept->prevItems;
    b->prevCount = kept->prevCount;
    b->prevRegions = kept->prevRegions;
    b->prevNumRegions = kept->prevNumRegions;
    b->nextPrev = b->currentDrawIndex = 0;
    b->document = documentKey;
    b->width = list->width;
    b->reused = b->fresh = 0;
}

void BlockRegionsStart(DrawList* list, LayoutState* state, const LayoutNode* element) {
    if (!list || (list->flags & kDrawListNonProgressive)) return;
    BlockRegions* b = &list->blocks;
    b->curRegion = -1;
    b->numRegions = 0;
    b->flags |= 1;
    if (!grow(b, kBlockRegionStep) || !open_region(list, state, element)) {
        b->flags &= uint16_t(~1u); // no regions for this list: nothing is reused either
        drop_previous(b);
    }
    LineBreak(list, state, 0, 0, 1, 1, 0);
}

bool BlockRegionReuse(DrawList* list, LayoutState* state, const LayoutNode* element) {
    if (!may_open(list, state, element->kind)) return false;
    // The block starts on a line of its own, as its start would put it.
    bool lineOpen = state->lineWidth > 0 || state->lineInfo[2] > 0;
    if (lineOpen && element->kind == kKindTable) return false; // a table may stand in a line
    if (lineOpen) LineBreak(list, state, 0, 0, 0, 0, 0);
    BlockRegions* b = &list->blocks;
    int32_t hit = find_previous(list, element);
    if (hit >= 0 && grow(b, records(b->prevRegions)[hit].count)) {
        BlockRegion h = records(b->prevRegions)[hit];
        const int32_t dy = state->curY - h.y;
        free_previous(b, b->currentDrawIndex, h.drawableIndex); // blocks before it changed
        const int32_t newFirst = list->count;
        uint32_t* items = handles(b->prevItems);
        int32_t moved = 0;
        for (int32_t k = h.drawableIndex; k < h.drawableIndex + h.drawables; k++) {
            uint32_t handle = items[k];
            items[k] = 0;
            auto* d = static_cast<Drawable*>(NqMidGetPtr(mid(handle)));
            // Spans move their rows, backgrounds the top a fixed picture keeps.
            DrawableMoveY(d, clamp16(dy));
            if (DrawListAppend(list, handle) >= 0) moved++;
        }
        const int32_t newIndex = b->numRegions;
        BlockRegion* to = records(b->regions);
        const BlockRegion* from = records(b->prevRegions);
        for (int32_t k = 0; k < h.count; k++) {
            BlockRegion r = from[hit + k];
            r.drawableIndex = uint16_t(r.drawableIndex + (newFirst - h.drawableIndex));
            r.y = clamp16(r.y + dy);
            r.parent = k == 0 ? b->curRegion : int16_t(r.parent + (newIndex - hit));
            to[newIndex + k] = r;
        }
        b->numRegions = uint16_t(b->numRegions + h.count);
        state->curY = clamp16(state->curY + h.height);
        b->currentDrawIndex = uint16_t(h.drawableIndex + h.drawables);
        b->nextPrev = uint16_t(hit + h.count);
        if (b->reused < 65535) b->reused++;
        if (moved != h.drawables)
            NqAssertFailed("moved == curr->m_regionDrawables", __FILE__, __LINE__);
        return true;
    }
    if (open_region(list, state, element) && b->prevRegions && b->fresh < 65535) b->fresh++;
    return false;
}

void BlockRegionEnd(DrawList* list, LayoutState* state, const LayoutNode* element) {
    if (!active(list) || !region_kind(element->kind)) return;
    // A pass of progressive layout that ended its region closes the open elements only to
    // resume them later: their regions stay open.
    if (list->regions) {
        const auto* h = static_cast<const ProgressiveHeader*>(NqMidGetPtr(mid(list->regions)));
        if (h->flags & 4) return;
    }
    BlockRegions* b = &list->blocks;
    if (b->curRegion < 0 || b->curRegion >= b->numRegions) return;
    BlockRegion* r = &records(b->regions)[b->curRegion];
    if (r->element != uint32_t(element->desc)) return; // not the innermost open region
    r->height = clamp16(state->curY - r->y);
    r->drawables = uint16_t(list->count - r->drawableIndex);
    r->count = uint16_t(b->numRegions - b->curRegion);
    b->curRegion = r->parent;
}

void BlockRegionsFinish(DrawList* list) {
    if (!list) return;
    BlockRegions* b = &list->blocks;
    bool relayout = b->prevRegions || b->prevItems;
    // The document's region stays open to the end of the walk.
    for (int32_t guard = 0; b->curRegion >= 0 && b->curRegion < b->numRegions && guard < 65536;
         guard++) {
        BlockRegion* r = &records(b->regions)[b->curRegion];
        r->drawables = uint16_t(list->count - r->drawableIndex);
        r->count = uint16_t(b->numRegions - b->curRegion);
        if (r->height == 0) r->height = clamp16(list->pageHeight - r->y);
        b->curRegion = r->parent;
    }
    drop_previous(b);
    if (relayout && gListener) gListener(b->reused, b->fresh);
}

void BlockRegionsRelease(DrawList* list) {
    if (!list) return;
    BlockRegions* b = &list->blocks;
    drop_previous(b);
    if (b->regions) UIMemRelease(b->regions);
    memset(b, 0, sizeof *b);
    b->curRegion = -1;
}

int32_t BlockRegionOf(DrawList* list, int32_t index) {
    if (!list || index < 0) return -1;
    const BlockRegion* r = records(list->blocks.regions);
    int32_t found = -1;
    for (int32_t i = 0; r && i < list->blocks.numRegions; i++)
        if (index >= r[i].drawableIndex && index < r[i].drawableIndex + r[i].drawables) found = i;
    return found; // the last match is the innermost
}
