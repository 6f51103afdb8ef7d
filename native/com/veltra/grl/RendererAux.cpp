// The renderers' auxiliary natives: fixed-point sine and cosine over the kernel's sine table,
// the rotation arithmetic, the pixel base and texture refreshes, and the colour setters and
// getters of the three colour layouts.
#include "native/com/veltra/grl/renderer_calls.h"
#include "native/stub_preamble.h"
#include "ruda/port/lib/sine.h"

namespace {

// Any angle, reduced into 0..359 degrees.
s32 degrees(u32 word) {
    s32 a = s32(word) % 360;
    return a < 0 ? a + 360 : a;
}

// (v * s + r) >> 15 with r half of the step towards s's sign, the shift arithmetic.
s32 sine_mul(s32 v, s32 s) {
    s64 r = s >= 0 ? 0x4000 : -0x4000;
    return s32((s64(v) * s + r) >> 15);
}

u32* fields(u32* p) {
    return native_fields(native_object(p[0]));
}

} // namespace

// cos(a) = sin(a + 90), from 270 on sin(a - 270): the table has no entry 360.
NATIVE_METHOD("com/veltra/grl/Renderer", "cosMul", "(II)I", renderer_cosMul) {
    s32 a = degrees(p[1]);
    return native_return(p, u32(sine_mul(s32(p[0]), kSineTable[a < 270 ? a + 90 : a - 270])));
}

NATIVE_METHOD("com/veltra/grl/Renderer", "sinMul", "(II)I", renderer_sinMul) {
    return native_return(p, u32(sine_mul(s32(p[0]), kSineTable[degrees(p[1])])));
}

NATIVE_METHOD("com/veltra/grl/Renderer", "rotX", "(III)I", renderer_rotX) {
    return native_return(p, u32(fbr_fwd_x(p[0], s32(p[1]), s32(p[2]))));
}

NATIVE_METHOD("com/veltra/grl/Renderer", "rotY", "(III)I", renderer_rotY) {
    return native_return(p, u32(fbr_fwd_y(p[0], s32(p[1]), s32(p[2]))));
}

NATIVE_METHOD("com/veltra/grl/Renderer", "rotOffset", "(IIII)I", renderer_rotOffset) {
    return native_return(p, u32(fbr_fwd_offset(p[0], s32(p[1]), s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/grl/Renderer", "rotStepX", "(III)I", renderer_rotStepX) {
    return native_return(p, u32(fbr_inv_x(p[0], s32(p[1]), s32(p[2]))));
}

NATIVE_METHOD("com/veltra/grl/Renderer", "rotStepY", "(III)I", renderer_rotStepY) {
    return native_return(p, u32(fbr_inv_y(p[0], s32(p[1]), s32(p[2]))));
}

NATIVE_METHOD("com/veltra/grl/Renderer", "rotStepOffset", "(IIII)I", renderer_rotStepOffset) {
    return native_return(p, u32(fbr_inv_offset(p[0], s32(p[1]), s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/grl/Renderer565", "refreshBase16", "()V", renderer_refreshBase16) {
    return refresh_base(p, 2);
}

NATIVE_METHOD("com/veltra/grl/Renderer8888", "refreshBase32", "()V", renderer_refreshBase32) {
    return refresh_base(p, 4);
}

NATIVE_METHOD("com/veltra/grl/Renderer16Texture", "refreshTexture", "()V",
              renderer_refreshTexture) {
    Fbr* r = native_fields<Fbr>(native_object(p[0]));
    const GrlImage* t =
        r->xor_colour ? native_fields<GrlImage>(native_object(r->xor_colour)) : nullptr;
    if (!t || !t->pixels) {
        r->texels = 0;
        r->tex_w = r->tex_h = 0;
        return p;
    }
    r->texels = ptr_word(native_fields<u32>(native_object(t->pixels)) + t->offset);
    r->tex_w = t->scanline;
    r->tex_h = t->height;
    return p;
}

NATIVE_METHOD("com/veltra/grl/Renderer565", "setColor16", "(I)V", renderer_setColor16) {
    fields(p)[0] = rgb565_of(p[1]);
    fields(p)[2] = p[1] >> 24;
    return p;
}

NATIVE_METHOD("com/veltra/grl/Renderer565", "getColor16", "()I", renderer_getColor16) {
    return native_return(p, widen_565(fields(p)[0] & 0xFFFF));
}

NATIVE_METHOD("com/veltra/grl/Renderer565", "setBackground16", "(I)V", renderer_setBackground16) {
    fields(p)[1] = rgb565_of(p[1]);
    fields(p)[3] = p[1] >> 24;
    return p;
}

NATIVE_METHOD("com/veltra/grl/Renderer565", "getBackground16", "()I", renderer_getBackground16) {
    return native_return(p, widen_565(fields(p)[1] & 0xFFFF));
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "setColorARGB", "(I)V", renderer_setColorARGB) {
    fields(p)[0] = p[1];
    fields(p)[2] = p[1] >> 24;
    return p;
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "getColorARGB", "()I", renderer_getColorARGB) {
    return native_return(p, fields(p)[0]);
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "setBackgroundARGB", "(I)V",
              renderer_setBackgroundARGB) {
    fields(p)[1] = p[1];
    fields(p)[3] = p[1] >> 24;
    return p;
}

NATIVE_METHOD("com/veltra/grl/Renderer32", "getBackgroundARGB", "()I", renderer_getBackgroundARGB) {
    return native_return(p, fields(p)[1]);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "setColorRGB", "(I)V", renderer_setColorRGB) {
    fields(p)[0] = p[1];
    fields(p)[2] = p[1] >> 24;
    return p;
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "getColorRGB", "()I", renderer_getColorRGB) {
    return native_return(p, fields(p)[0] | 0xFF000000u);
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "setBackgroundRGB", "(I)V",
              renderer_setBackgroundRGB) {
    fields(p)[1] = p[1];
    fields(p)[3] = p[1] >> 24;
    return p;
}

NATIVE_METHOD("com/veltra/grl/Renderer32RGB", "getBackgroundRGB", "()I",
              renderer_getBackgroundRGB) {
    return native_return(p, fields(p)[1] | 0xFF000000u);
}
