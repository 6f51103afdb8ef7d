// Damage boxes: the rectangle a renderer changed, or a hook that receives every addition.
#include "ruda/grl/region.h"

void damage_add(GrlDamage* box, s32 x0, s32 y0, s32 x1, s32 y1) {
    if (!box) return;
    if (box->hook) {
        word_fn<void(GrlDamage*, s32, s32, s32, s32)>(box->hook)(box, x0, y0, x1, y1);
        return;
    }
    if (x0 < box->x0) box->x0 = x0;
    if (x1 > box->x1) box->x1 = x1;
    if (y0 < box->y0) box->y0 = y0;
    if (y1 > box->y1) box->y1 = y1;
}

void damage_add_packed(GrlDamage* box, u32 top_left, u32 bottom_right) {
    damage_add(box, grl_unpack_x(top_left), grl_unpack_y(top_left), grl_unpack_x(bottom_right),
               grl_unpack_y(bottom_right));
}

void damage_reset(GrlDamage* box) {
    if (!box) return;
    box->x0 = box->y0 = 2147483647;
    box->x1 = box->y1 = -2147483647 - 1;
}

bool damage_is_empty(const GrlDamage* box) {
    return !(box->x1 > box->x0 && box->y1 > box->y0);
}
