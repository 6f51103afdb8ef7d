// Sources are read through their format's pixel getter; destinations are written directly (no
// clip, no damage).
#include "ruda/grl/draw/filters.h"

#include "ruda/grl/fbr/engine.h"
#include "ruda/grl/pixfmt.h"
#include "ruda/port/print/print.h"

using namespace fbr;

namespace {

struct Target {
    GrlImage* img;
    bool wide; // 32-bit RGB, else RGB565
    ImageView v;
    Target(GrlImage* i, bool w) : img(i), wide(w), v(view_of(i)) {}
    bool ok(s32 x, s32 y) const {
        return x >= 0 && y >= 0 && x < img->width && y < img->height &&
               v.ok(s64(y) * img->scanline + x);
    }
    void put(s32 x, s32 y, u32 r, u32 g, u32 b) const {
        s64 i = s64(y) * img->scanline + x;
        if (wide)
            const_cast<u32*>(v.at<u32>())[i] = r << 16 | g << 8 | b;
        else
            const_cast<u16*>(v.at<u16>())[i] =
                u16((r << 8 & 0xF800) | (g << 3 & 0x07E0) | (b >> 3));
    }
    void put_raw(s32 x, s32 y, const GrlImage* src, s32 sx, s32 sy) const {
        s64 i = s64(y) * img->scanline + x;
        ImageView sv = view_of(src);
        s64 j = s64(sy) * src->scanline + sx;
        if (!sv.ok(j)) return;
        if (wide)
            const_cast<u32*>(v.at<u32>())[i] = sv.at<u32>()[j];
        else
            const_cast<u16*>(v.at<u16>())[i] = sv.at<u16>()[j];
    }
};

// A source pixel that the getter may read: inside the image and its array.
bool source_ok(const GrlImage* src, s32 x, s32 y) {
    if (x < 0 || y < 0 || x >= src->width || y >= src->height) return false;
    ImageView sv = view_of(src);
    return sv.ok(s64(y) * src->scanline + x);
}

FbrPixelGetter getter_of(const GrlImage* src) {
    return src->format < PIXFMT_COUNT ? fbr_pixel_getters[src->format] : nullptr;
}

u32 transform(const GrlImage* src, GrlImage* dst, const s32* m, const s32* rect, bool wide) {
    FbrPixelGetter get = getter_of(src);
    if (!get || !dst->pixels) return 0;
    s64 det = s64(m[0]) * m[3] - s64(m[1]) * m[2];
    if (det == 0) return 0;
    Target t(dst, wide);
    // The rectangle is limited to the destination image.
    FbrRect d = intersect(FbrRect{rect[0], rect[1], rect[2], rect[3]},
                          FbrRect{0, 0, dst->width, dst->height});
    bool same = src->format == dst->format;
    for (s32 y = d.y0; y < d.y1; y++)
        for (s32 x = d.x0; x < d.x1; x++) {
            s64 T = s64(x) * 256 - m[4], R = s64(y) * 256 - m[5];
            s64 sx = (m[3] * T - m[2] * R) / det;
            s64 sy = (m[0] * R - m[1] * T) / det;
            if (m[0] < 0 || m[1] < 0) sx--;
            if (m[2] < 0 || m[3] < 0) sy--;
            if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) continue;
            if (!t.ok(x, y) || !source_ok(src, s32(sx), s32(sy))) continue;
            if (same) {
                t.put_raw(x, y, src, s32(sx), s32(sy));
            } else {
                u32 a, r, g, b;
                get(src, s32(sx), s32(sy), &a, &r, &g, &b);
                t.put(x, y, r, g, b);
            }
        }
    return 1;
}

u32 convolve(const GrlImage* src, GrlImage* dst, s32 kw, s32 kh, const s32* k, u32 edge,
             bool wide) {
    FbrPixelGetter get = getter_of(src);
    if (!get) {
        stdio_printf("could not get pixel getter for %d!", int(src->format));
        return 0;
    }
    if (kw <= 0 || kh <= 0 || !k) return 1;
    Target t(dst, wide);
    s32 ox = (kw >> 2) + 1, oy = (kh >> 2) + 1;
    s32 w = dst->width, h = dst->height;
    for (s32 y = 0; y < h; y++)
        for (s32 x = 0; x < w; x++) {
            if (!t.ok(x, y)) continue;
            bool border = x < ox || x > w + ox - kw || y < oy || y > h + oy - kh;
            u32 a, r, g, b;
            if (border) {
                if (edge != 0)
                    t.put(x, y, 0, 0, 0);
                else if (source_ok(src, x, y)) {
                    get(src, x, y, &a, &r, &g, &b);
                    t.put(x, y, r, g, b);
                }
                continue;
            }
            s64 sr = 0, sg = 0, sb = 0;
            s32 ki = kw * kh - 1;
            for (s32 j = 0; j < kh; j++)
                for (s32 i = 0; i < kw; i++, ki--) {
                    s32 sx = x - ox + i, sy = y - oy + j;
                    if (!source_ok(src, sx, sy)) continue;
                    get(src, sx, sy, &a, &r, &g, &b);
                    sr += s64(r) * k[ki];
                    sg += s64(g) * k[ki];
                    sb += s64(b) * k[ki];
                }
            auto clamp = [](s64 v) -> u32 {
                return v < 0 ? 0 : (v >= 0x1000000 ? 255 : u32(v >> 16));
            };
            t.put(x, y, clamp(sr), clamp(sg), clamp(sb));
        }
    return 1;
}

template <typename E>
u32 lookup(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset, bool wide,
           const char* message) {
    u32 n = grl_ref_length(tables);
    const u32* refs = grl_deref<const u32>(tables);
    if ((n != 1 && n != 3) || !refs) {
        kprintf("%s", message);
        return 0;
    }
    FbrPixelGetter get = getter_of(src);
    if (!get) {
        stdio_printf("could not get pixel getter for %d!", int(src->format));
        return 0;
    }
    const E* tab[3];
    s32 len[3];
    for (u32 i = 0; i < 3; i++) {
        u32 ref = refs[n == 1 ? 0 : i];
        tab[i] = grl_deref<const E>(ref);
        len[i] = s32(grl_ref_length(ref));
        if (!tab[i] || len[i] <= 0) return 0;
    }
    Target t(dst, wide);
    for (s32 y = 0; y < dst->height; y++)
        for (s32 x = 0; x < dst->width; x++) {
            if (!t.ok(x, y) || !source_ok(src, x, y)) continue;
            u32 a, c[3];
            get(src, x, y, &a, &c[0], &c[1], &c[2]);
            for (int i = 0; i < 3; i++) {
                s32 index = (s32(c[i]) < len[i] - 1 ? s32(c[i]) : len[i] - 1) - offset;
                if (index < 0) index = 0;
                // An offset below 0 could push the index past the table: it stops at the end.
                if (index > len[i] - 1) index = len[i] - 1;
                c[i] = u32(tab[i][index]) & 0xFF;
            }
            t.put(x, y, c[0], c[1], c[2]);
        }
    return 1;
}

} // namespace

u32 fbr_16_transform(const GrlImage* src, GrlImage* dst, const s32* m, const s32* rect) {
    return transform(src, dst, m, rect, false);
}
u32 fbr_32RGB_transform(const GrlImage* src, GrlImage* dst, const s32* m, const s32* rect) {
    return transform(src, dst, m, rect, true);
}
u32 fbr_16_convolve(const GrlImage* src, GrlImage* dst, s32 kw, s32 kh, const s32* k, u32 edge) {
    return convolve(src, dst, kw, kh, k, edge, false);
}
u32 fbr_32RGB_convolve(const GrlImage* src, GrlImage* dst, s32 kw, s32 kh, const s32* k, u32 edge) {
    return convolve(src, dst, kw, kh, k, edge, true);
}
u32 fbr_16_lookup(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset) {
    return lookup<u16>(src, dst, tables, offset, false,
                       "unexpected table array in fbr_16_lookup\n");
}
u32 fbr_32RGB_lookup(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset) {
    return lookup<u16>(src, dst, tables, offset, true,
                       "unexpected table array in fbr_32RGB_lookup\n");
}
u32 fbr_16_lookup8(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset) {
    return lookup<u8>(src, dst, tables, offset, false, "unexpected table array in fbr_16_lookup\n");
}
u32 fbr_32RGB_lookup8(const GrlImage* src, GrlImage* dst, u32 tables, s32 offset) {
    return lookup<u8>(src, dst, tables, offset, true,
                      "unexpected table array in fbr_32RGB_lookup\n");
}
