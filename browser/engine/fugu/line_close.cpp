// Closing a line: the metrics of the drawables on it (text runs by their style, pictures and
// objects by their height and vertical alignment, form controls by the text they show), the
// line's height and baseline from them, and each of those drawables moved down to its place on
// the line. Floats, backgrounds, spans, highlights and markers keep their rows; soft-key groups
// on the line reach down to its bottom.
#include <cstdint>
#include <vector>

#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/fugu/line_metrics.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/text_run.h"

namespace {

enum Role : uint8_t { kRoleNone, kRoleText, kRoleBox, kRoleControl };

Role role_of(const Drawable* d) {
    if (d->placement == 3 || d->placement == 4) return kRoleNone; // floats
    switch (d->type) {
    case kKindText:
        return kRoleText;
    case kKindImg:
    case kKindObject:
        return kRoleBox;
    case kKindInput:
    case kKindButton:
    case kKindReset:
    case kKindSubmit:
    case kKindSelect:
    case kKindButtonBox:
        return kRoleControl;
    default:
        return kRoleNone;
    }
}

bool on_line(const Drawable* d, Role r, int16_t y) {
    if (r == kRoleText) return TextRunOnLine(d, y);
    return r != kRoleNone && d->y == y && d->height > 0;
}

int16_t max16(int32_t a, int32_t b) {
    int32_t m = a > b ? a : b;
    return int16_t(m > 32767 ? 32767 : m);
}

} // namespace

void LineMetricsAddControl(LineMetrics* m, const Drawable* d, int16_t freeWidth) {
    m->slot[11] = freeWidth;
    int16_t t = 0, a = 0;
    DrawAttDescentMetrics(&d->attr, nullptr, &t, &a);
    m->slot[3] = max16(m->slot[3], a);
    m->slot[4] = max16(m->slot[4], d->height - a);
}

int16_t LineCloseLine(DrawList* list, LayoutState* state) {
    if (!list || list->count <= 0) return 0;
    const int16_t y = state->curY;
    const int32_t first = state->lineInfo[1] > 0 ? state->lineInfo[1] : 0;
    // Backwards from the last drawable: what this line holds. Before the line's first item only
    // a run that reached this line can be on it; the walk ends at the first text or box that
    // is not.
    std::vector<int32_t> held;
    for (int32_t i = list->count - 1; i >= 0; i--) {
        Drawable* d = DrawListLockItem(list, i);
        bool in = false, stop = false;
        if (d) {
            Role r = role_of(d);
            in = on_line(d, r, y);
            stop = !in && i < first && r != kRoleNone;
        }
        DrawListUnlockItem(list, i);
        if (stop) break;
        if (in) held.push_back(i);
    }
    if (held.empty()) return 0;
    LineMetrics m;
    // The line's minimum height (a line-height taller than the text): the spare height is split
    // above and below the text. The 2-pixel leading a text line keeps below its glyphs stays
    // out of the split, so that a line of the text's own height keeps its text at the top.
    LineMetricsReset(&m, int16_t(state->lineHeight > kLineGap ? state->lineHeight - kLineGap : 0));
    for (int32_t i : held) {
        Drawable* d = DrawListLockItem(list, i);
        if (d) {
            if (role_of(d) == kRoleControl)
                LineMetricsAddControl(&m, d, 0);
            else
                LineMetricsAdd(&m, d, d->valign, 0, 0);
        }
        DrawListUnlockItem(list, i);
    }
    LineBox box;
    const int16_t height = LineCloseMetrics(&m, &box);
    if (!height) return 0;
    for (int32_t i : held) {
        Drawable* d = DrawListLockItem(list, i);
        if (d) {
            int16_t h = d->height, a = d->height, off = -1;
            switch (role_of(d)) {
            case kRoleText:
                DrawAttCapMetrics(&d->attr, nullptr, &h, &a);
                off = LinePlaceOffset(&box, d->valign, h, a);
                if (off > 0) TextRunShiftLine(d, y, off);
                break;
            case kRoleControl: {
                int16_t t = 0;
                DrawAttDescentMetrics(&d->attr, nullptr, &t, &a);
                off = LinePlaceOffset(&box, d->valign, h, a);
                if (off > 0) d->y = int16_t(d->y + off);
                break;
            }
            case kRoleBox:
                off = LinePlaceOffset(&box, d->valign, h, a);
                if (off > 0) d->y = int16_t(d->y + off);
                break;
            default:
                break;
            }
        }
        DrawListUnlockItem(list, i);
    }
    // Spans that ended on the line reach down to its bottom.
    const int32_t bottom = int32_t(y) + height;
    int32_t spans = first;
    if (state->lineInfo[kLineFirstSpanEnded] > 0 && state->lineInfo[kLineFirstSpanEnded] - 1 < spans)
        spans = state->lineInfo[kLineFirstSpanEnded] - 1;
    SpanLineGrown(list, spans, y, int16_t(bottom > 32767 ? 32767 : bottom));
    // Soft-key groups standing on the line reach down to its bottom.
    for (int32_t i = list->count - 1; i >= first; i--) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->type == kKindKeyGroup && d->y >= y && d->y < bottom)
            d->height = int16_t(bottom - d->y);
        DrawListUnlockItem(list, i);
    }
    return height;
}
