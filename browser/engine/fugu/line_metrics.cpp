// Line boxes (see line_metrics.h).
#include "browser/engine/fugu/line_metrics.h"

#include <cstring>

#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout.h"

namespace {

int16_t max16(int32_t a, int32_t b) {
    int32_t m = a > b ? a : b;
    return int16_t(m > 32767 ? 32767 : m < -32768 ? -32768 : m);
}

bool is_text(const Drawable* d) {
    return d->type == 23 || d->type == kKindText;
}

} // namespace

void LineMetricsReset(LineMetrics* m, int16_t minHeight) {
    memset(m, 0, sizeof *m);
    m->slot[0] = minHeight;
}

void LineMetricsAdd(LineMetrics* m, const Drawable* d, int32_t align, int16_t baselineDrop,
                    int16_t freeWidth) {
    m->slot[11] = freeWidth;
    if (!d || d->placement == 3 || d->placement == 4) return; // floats
    int16_t h = d->height;
    if (is_text(d)) {
        int16_t t = 0, a = 0;
        DrawAttDescentMetrics(&d->attr, nullptr, &t, &a);
        h = t;
        if (align == 0) {
            m->slot[3] = max16(m->slot[3], a);
            m->slot[4] = max16(m->slot[4], t - a);
            return;
        }
    }
    if (align == 0) {
        m->slot[4] = max16(m->slot[4], baselineDrop);
        m->slot[10] = max16(m->slot[10], h - baselineDrop);
        return;
    }
    static const uint8_t kSlot[8] = {10, 1, 7, 5, 9, 8, 6, 2};
    int32_t s = align >= 1 && align <= 7 ? kSlot[align] : 10;
    m->slot[s] = max16(m->slot[s], h);
}

int16_t LineCloseMetrics(const LineMetrics* m, LineBox* box) {
    memset(box, 0, sizeof *box);
    bool any = false;
    for (int32_t i = 1; i < 12; i++) any = any || m->slot[i] > 0;
    if (!any) return 0;
    const int32_t d = m->slot[3], depth = m->slot[4], e = d / 4;
    int32_t l = d;
    if (m->slot[10] > l) l = m->slot[10];
    if (m->slot[9] / 2 + e > l) l = m->slot[9] / 2 + e;
    if (e + m->slot[7] > l) l = e + m->slot[7];
    if (m->slot[6] - depth > l) l = m->slot[6] - depth;
    int32_t c = depth;
    if (m->slot[9] - m->slot[9] / 2 - e > c) c = m->slot[9] - m->slot[9] / 2 - e;
    if (m->slot[8] - e > c) c = m->slot[8] - e;
    if (m->slot[5] - d > c) c = m->slot[5] - d;
    if (l + c < m->slot[0]) {
        int32_t spare = m->slot[0] - (l + c);
        l += spare / 2;
        c += spare - spare / 2;
    }
    int32_t below = c > m->slot[1] - l ? c : m->slot[1] - l;
    int32_t above = l > m->slot[2] - below ? l : m->slot[2] - below;
    box->height = max16(above + below, 0);
    box->baseline = int16_t(above);
    box->textTop = int16_t(above - d);
    box->textBottom = int16_t(above + depth);
    box->quarter = int16_t(e);
    box->freeWidth = m->slot[11] < 0 ? 0 : m->slot[11];
    return box->height;
}

int16_t LineHeightOf(const LineMetrics* m) {
    LineBox box;
    if (!LineCloseMetrics(m, &box)) return 0;
    return int16_t(box.baseline + m->slot[4]);
}

int16_t LinePlaceOffset(const LineBox* b, int32_t align, int16_t h, int16_t a) {
    int32_t off;
    switch (align) {
    case 0: off = b->baseline - a; break;
    case 1: off = 0; break;
    case 2: off = b->baseline - b->quarter - h; break;
    case 3: off = b->textTop; break;
    case 4: off = b->baseline - b->quarter - h / 2; break;
    case 5: off = b->baseline - b->quarter; break;
    case 6: off = b->textBottom - h; break;
    case 7: off = b->height - h; break;
    default: off = 0; break;
    }
    return int16_t(off < 0 ? -1 : off);
}
