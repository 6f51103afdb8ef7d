// The region iterator and region bounds. Every read stays inside [header, end): a count beyond
// the array (when the reference gives the array's length) or a band whose spans run past the end
// ends the iteration instead of reading on.
#include "ruda/grl/region.h"

#include "ruda/port/print/print.h"

namespace {

constexpr s32 kMin16 = -32768;
constexpr s32 kMax16 = 32767;

s32 clamp16(s32 v) {
    return v < kMin16 ? kMin16 : (v > kMax16 ? kMax16 : v);
}
s32 max_s32(s32 a, s32 b) {
    return a > b ? a : b;
}
s32 min_s32(s32 a, s32 b) {
    return a < b ? a : b;
}

// Elements of the band at position b (header and spans), or 0 when it does not fit.
s32 band_size(const Fri* it, s32 b) {
    if (b + 3 > it->end) return 0;
    s32 n = it->a[b + 2];
    if (n < 0 || b + 3 + 2 * n > it->end) return 0;
    return 3 + 2 * n;
}

} // namespace

void fri_init(Fri* it, u32 region_ref) {
    *it = Fri{};
    it->a = grl_deref<const s16>(region_ref);
    s64 length = grl_ref_limit(region_ref);
    s32 count = (it->a && length != 0) ? it->a[0] : 0;
    if (length >= 0 && count > length) count = s32(length);
    // A count below the header's size is an empty region (nothing past the count is read).
    it->end = count < s32(REGION_HEADER) ? 0 : count;
    it->cursor = it->band = REGION_HEADER;
}

void fri_rewind(Fri* it) {
    it->cursor = it->band = REGION_HEADER;
}

bool fri_band_seek(Fri* it, s32 ymin, s32 ymax) {
    for (s32 b = it->band;;) {
        s32 size = band_size(it, b);
        if (size == 0) {
            it->band = it->end;
            return false;
        }
        s32 y0 = it->a[b], y1 = it->a[b + 1];
        if (y1 <= ymin) {
            b += size;
            continue;
        }
        if (y0 >= ymax) {
            it->band = b;
            return false;
        }
        if (max_s32(y0, ymin) >= min_s32(y1, ymax)) { // an upside-down band delivers nothing
            b += size;
            continue;
        }
        it->y = max_s32(y0, ymin);
        it->y_end = min_s32(y1, ymax);
        it->spans = it->a[b + 2];
        it->cursor = b + 3;
        it->band_spans_end = b + size;
        it->band = b + size;
        return true;
    }
}

bool fri_span_seek(Fri* it, s32 xmin, s32 xmax) {
    s32 s = it->cursor;
    // (A span that is empty inside the limits, as only a broken band has, is passed over too.)
    while (s < it->band_spans_end &&
           (it->a[s + 1] <= xmin || max_s32(it->a[s], xmin) >= min_s32(it->a[s + 1], xmax)) &&
           it->a[s] < xmax)
        s += 2;
    if (s >= it->band_spans_end || it->a[s] >= xmax) return false;
    it->first_x0 = max_s32(it->a[s], xmin);
    it->first_x1 = min_s32(it->a[s + 1], xmax);
    s32 last = s;
    while (last + 2 < it->band_spans_end && it->a[last + 2] < xmax)
        last += 2;
    it->last = last;
    it->x_limit = min_s32(it->a[last + 1], xmax);
    if (last == s) it->first_x1 = it->x_limit;
    it->x0 = it->first_x0;
    it->x1 = it->first_x1;
    it->cursor = it->restart = s + 2;
    it->xmin = xmin;
    it->xmax = xmax;
    return true;
}

bool fri_begin_rect(Fri* it, s32 x0, s32 y0, s32 x1, s32 y1) {
    x0 = clamp16(x0);
    y0 = clamp16(y0);
    x1 = clamp16(x1);
    y1 = clamp16(y1);
    if (x1 <= x0 || y1 <= y0) return false;
    for (;;) {
        if (!fri_band_seek(it, y0, y1)) return false;
        if (fri_span_seek(it, x0, x1)) return true;
    }
}

bool fri_begin(Fri* it, u32 top_left, u32 bottom_right) {
    return fri_begin_rect(it, grl_unpack_x(top_left), grl_unpack_y(top_left),
                          grl_unpack_x(bottom_right), grl_unpack_y(bottom_right));
}

bool fri_begin_all(Fri* it) {
    for (;;) {
        if (!fri_band_seek(it, -2147483647 - 1, 2147483647)) return false;
        if (fri_span_seek(it, -2147483647 - 1, 2147483647)) return true;
    }
}

// Spans of a well-formed band already lie inside the limits; they are cut to them anyway, so
// that a band whose spans are out of order never leads a renderer outside its rectangle.
bool fri_span_next(Fri* it) {
    while (it->cursor <= it->last) {
        s32 x0 = it->a[it->cursor];
        s32 x1 = it->cursor == it->last ? it->x_limit : it->a[it->cursor + 1];
        it->cursor += 2;
        it->x0 = max_s32(x0, it->xmin);
        it->x1 = min_s32(x1, it->xmax);
        if (it->x1 > it->x0) return true;
    }
    return false;
}

void fri_row_restart(Fri* it) {
    it->cursor = it->restart;
    it->x0 = it->first_x0;
    it->x1 = it->first_x1;
}

bool fri_row_next(Fri* it) {
    it->y++;
    if (it->y >= it->y_end) return false;
    fri_row_restart(it);
    return true;
}

bool fri_next(Fri* it) {
    return fri_span_next(it) || fri_row_next(it);
}

void fri_dump(Fri* it) {
    kprintf("fri %p:\n", static_cast<const void*>(it));
    for (s32 b = REGION_HEADER;;) {
        s32 size = band_size(it, b);
        if (size == 0) break;
        kprintf(" y=%d:%d", it->a[b], it->a[b + 1]);
        for (s32 s = b + 3; s < b + size; s += 2)
            kprintf(" %d:%d", it->a[s], it->a[s + 1]);
        kprintf("\n");
        b += size;
    }
    fri_rewind(it);
}

bool region_bounds(u32 region_ref, s16* x0, s16* y0, s16* x1, s16* y1) {
    const s16* a = grl_deref<const s16>(region_ref);
    *x0 = a[2];
    *y0 = a[3];
    *x1 = a[4];
    *y1 = a[5];
    return true;
}
