// Shifting a laid-out list when one drawable changes height (see drawlist_shift.h).
#include "browser/engine/fugu/drawlist_shift.h"

#include <vector>

#include "browser/engine/fugu/blockregion.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/table.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

int16_t clamp16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// From a page row on (the old bottom of a box around the changed drawable, or of the drawable
// itself), what lies there moves by delta.
struct Step {
    int32_t from;
    int32_t delta;
};

// How far page row y moves: by the step of the lowest row at or above it; rows above the changed
// drawable's old bottom stay.
int32_t moved_by(const std::vector<Step>& steps, int32_t y) {
    int32_t delta = 0;
    for (const Step& s : steps)
        if (y >= s.from) delta = s.delta;
    return delta;
}

// Whether a float of the list reaches down to its page end (it may cover what a shift moves
// under it).
bool float_reaches_end(DrawList* list) {
    const int32_t first = DrawListFirstFloat(list);
    for (int32_t i = first < 0 ? list->count : first; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        const bool reaches = d && (d->placement == 3 || d->placement == 4) &&
                             int32_t(d->y) + d->height >= list->pageHeight;
        DrawListUnlockItem(list, i);
        if (reaches) return true;
    }
    return false;
}

} // namespace

void DrawListShiftFrom(DrawList* list, int32_t index, int32_t last, int16_t dy, int16_t dHeight,
                       int32_t, int32_t, int16_t dScroll, int32_t) {
    if (!list || index < 0 || index >= list->count) return;
    if (last < index || last >= list->count) last = index;
    if (!dy && !dHeight && !dScroll && !float_reaches_end(list)) return;
    Drawable* changed = DrawListLockItem(list, index);
    if (!changed) {
        DrawListUnlockItem(list, index);
        return;
    }
    const int32_t top = changed->y;
    const int32_t oldBottom = top + changed->height - dy;
    DrawListUnlockItem(list, index);
    // The boxes around it, innermost first, grow: each hands on what it grew by to what lies
    // below its old bottom.
    std::vector<Step> steps{{oldBottom, dy}};
    int32_t delta = dy;
    for (int32_t i = index - 1; i >= 0 && delta; i--) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && (d->type == kKindBackground || d->type == kKindSpan)) {
            const int32_t before = int32_t(d->y) + d->height;
            int16_t grow = clamp16(delta);
            if (d->y <= top && before >= oldBottom) {
                BlockGrow(d, &grow, clamp16(top), clamp16(oldBottom), 0);
                delta = grow;
                steps.push_back({before, delta});
            }
        }
        DrawListUnlockItem(list, i);
    }
    // (Steps run from the innermost box's bottom down: their rows ascend.)
    int32_t focusMoved = 0;
    for (int32_t i = last + 1; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d) {
            const int32_t by = moved_by(steps, d->y);
            if (by) DrawableMoveY(d, clamp16(by));
            if (i == list->focus) focusMoved = by;
        }
        DrawListUnlockItem(list, i);
    }
    // The block regions: their tops and bottoms move as the rows there do.
    BlockRegions* b = &list->blocks;
    if (!(list->flags & kDrawListNonProgressive) && b->regions && b->numRegions) {
        auto* r = static_cast<BlockRegion*>(NqMidGetPtr(word_ptr<NqMID>(b->regions)));
        for (int32_t k = 0; r && k < b->numRegions; k++) {
            const int32_t rowTop = r[k].y, rowBottom = int32_t(r[k].y) + r[k].height;
            const int32_t ny0 = rowTop + moved_by(steps, rowTop);
            const int32_t ny1 = rowBottom + moved_by(steps, rowBottom);
            r[k].y = clamp16(ny0);
            r[k].height = clamp16(ny1 > ny0 ? ny1 - ny0 : 0);
        }
    }
    int32_t page = int32_t(list->pageHeight) + delta + dHeight;
    list->pageHeight = int16_t(page < 0 ? 0 : page > kMaxPageHeight ? kMaxPageHeight : page);
    int32_t scroll = int32_t(list->scrollY) + dScroll;
    if ((list->flags & kDrawListRelayout) && focusMoved) scroll += focusMoved;
    const int32_t most = int32_t(list->pageHeight) - list->height;
    if (scroll > most) scroll = most;
    if (scroll < 0) scroll = 0;
    list->scrollY = int16_t(scroll);
}
