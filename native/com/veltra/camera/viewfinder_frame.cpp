// Frame formats and placement of the viewfinder.
#include "native/com/veltra/camera/viewfinder_frame.h"

namespace {

constexpr u8 clamp8(s32 v) {
    return u8(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Full-range YCbCr (the sensor's, as JFIF has it) to RGB565 through tables made at compile
// time: the red and blue chroma terms, and each channel's clamped field from -256 to 511.
struct YccTables {
    s16 r_cr[256] = {}, b_cb[256] = {};
    u16 r[768] = {}, g[768] = {}, b[768] = {};
    constexpr YccTables() {
        for (s32 i = 0; i < 256; i++) {
            r_cr[i] = s16((91881 * (i - 128) + 32768) >> 16);
            b_cb[i] = s16((116130 * (i - 128) + 32768) >> 16);
        }
        for (s32 v = -256; v < 512; v++) {
            u8 c = clamp8(v);
            r[v + 256] = u16((c >> 3) << 11);
            g[v + 256] = u16((c >> 2) << 5);
            b[v + 256] = u16(c >> 3);
        }
    }
};
constexpr YccTables kYcc;

u16 ycc_to_565(s32 y, s32 cb, s32 cr) {
    s32 g = y - ((22554 * (cb - 128) + 46802 * (cr - 128) - 32768) >> 16);
    return u16(kYcc.r[y + kYcc.r_cr[cr] + 256] | kYcc.g[g + 256] | kYcc.b[y + kYcc.b_cb[cb] + 256]);
}

} // namespace

u32 viewfinder_frame_bytes(u32 code, u32 width, u32 height) {
    u64 n = u64(width) * height;
    if (n > 0x10000000u) return 0;
    if (code == 4 || code == 7 || code == 8) return u32(n * 2);
    return 0;
}

bool viewfinder_frame_565(const u8* px, u32 size, u32 w, u32 h, u32 code, u16* out) {
    u32 need = viewfinder_frame_bytes(code, w, h);
    if (!need || size < need || !px || !out) return false;
    u32 n = w * h;
    if (code == 4) {
        for (u32 i = 0; i < n; i++)
            out[i] = u16(px[2 * i] | px[2 * i + 1] << 8);
        return true;
    }
    if (w % 2) return false;
    if (code == 7) {
        for (u32 i = 0; i < n; i += 2) {
            const u8* q = px + i * 2;
            out[i] = ycc_to_565(q[0], q[1], q[3]);
            out[i + 1] = ycc_to_565(q[2], q[1], q[3]);
        }
        return true;
    }
    // Code 8: U after the Y plane, V after U, each plane width/2 x height.
    const u8 *Y = px, *U = px + n, *V = U + n / 2;
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++) {
            u32 c = y * (w / 2) + x / 2;
            out[y * w + x] = ycc_to_565(Y[y * w + x], U[c], V[c]);
        }
    return true;
}

ViewfinderPlace viewfinder_place(u32 orientation, s32 w, s32 h, s32 cw, s32 ch, bool by_rect,
                                 s32 rx, s32 ry, s32 origin_x, s32 origin_y) {
    ViewfinderPlace p{};
    bool turned = orientation == 2 || orientation == 3;
    p.width = turned ? h : w;
    p.height = turned ? w : h;
    p.left = (by_rect ? rx : (cw - p.width) / 2) + origin_x;
    p.top = (by_rect ? ry : (ch - p.height) / 2) + origin_y;
    p.x = p.left;
    p.y = p.top;
    // The blitter's mirrored axis counts back from the anchor, so the anchor is the last column
    // or row of the placed box.
    if (orientation == 3) {
        p.flags = 6;
        p.x += h - 1;
    } else if (orientation == 2) {
        p.flags = 5;
        p.y += w - 1;
    }
    return p;
}
