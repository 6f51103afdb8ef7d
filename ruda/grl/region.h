// Clip regions (arrays of signed 16-bit values: count, reserved, bounding box, then y-bands of
// x-spans), the iterator every renderer walks them with, and damage boxes.
#pragma once

#include "ruda/grl/image.h"

enum : u32 { REGION_HEADER = 6 };

// Region iterator; lives on the caller's stack. Positions are element indices.
struct Fri {
    const s16* a;
    s32 end;
    s32 cursor;
    s32 band;
    s32 restart;
    s32 last;
    s32 first_x0, first_x1;
    s32 x_limit;
    s32 xmin, xmax;
    s32 x0, x1;
    s32 y, y_end;
    s32 spans;
    s32 band_spans_end;
};

void fri_init(Fri* it, u32 region_ref);
void fri_rewind(Fri* it);
bool fri_begin(Fri* it, u32 top_left, u32 bottom_right);
// fri_begin with unpacked limits (clamped to the 16-bit range).
bool fri_begin_rect(Fri* it, s32 x0, s32 y0, s32 x1, s32 y1);
bool fri_begin_all(Fri* it);
bool fri_band_seek(Fri* it, s32 ymin, s32 ymax);
bool fri_span_seek(Fri* it, s32 xmin, s32 xmax);
bool fri_span_next(Fri* it);
void fri_row_restart(Fri* it);
bool fri_row_next(Fri* it);
bool fri_next(Fri* it);
void fri_dump(Fri* it);
bool region_bounds(u32 region_ref, s16* x0, s16* y0, s16* x1, s16* y1);

struct GrlDamage;
using GrlDamageHook = void (*)(GrlDamage* box, s32 x0, s32 y0, s32 x1, s32 y1);

struct GrlDamage {
    s32 x0, x1, y0, y1;
    u32 hook; // GrlDamageHook, or 0
};

void damage_add(GrlDamage* box, s32 x0, s32 y0, s32 x1, s32 y1);
void damage_add_packed(GrlDamage* box, u32 top_left, u32 bottom_right);
void damage_reset(GrlDamage* box);
bool damage_is_empty(const GrlDamage* box);
