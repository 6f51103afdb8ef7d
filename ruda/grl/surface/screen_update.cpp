// The screen update: a damaged rectangle of an off-screen image copied into the screen target
// renderer at its offset, then pushed to the primary display. The first update ends the boot
// image sequence.
#include "ruda/grl/surface/screen_update.h"

#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/splash/splash.h"

namespace {

Fbr* g_target;
s32 g_x, g_y;
u32 g_flags;
bool g_updated;

} // namespace

void grl_set_screen_target(Fbr* target, s32 x, s32 y, u32 flags) {
    g_target = target;
    g_x = x;
    g_y = y;
    g_flags = flags;
}

void grl_screen_update(const GrlImage* source, GrlDamage* box) {
    if (!box) return;
    if (!g_updated) {
        g_updated = true;
        bootseq_stop();
    }
    if (g_target && source && box->x0 < box->x1 && box->y0 < box->y1) {
        // A region of one rectangle: count, reserved, bounds, one band with one span.
        s16 region[11] = {
            11,           0, s16(box->x0), s16(box->y0), s16(box->x1), s16(box->y1), s16(box->y0),
            s16(box->y1), 1, s16(box->x0), s16(box->x1)};
        GrlRef ref = {ptr_word(region), 11u << 5};
        fbr_16_16_blit(g_target, source, ptr_word(&ref), grl_pack(g_x, g_y), g_flags);
    }
    GrlDisplay* d = grl_primary_display;
    if (d && d->update) d->update(d, box);
    damage_reset(box);
}
