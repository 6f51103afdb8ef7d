// Triangles to pixels: edge functions over the bounding box with the top-left fill rule at pixel
// centres, attributes interpolated over 1/w, then the fragment operations.
#include "kits/m3g/m3g_raster.h"

#include <cmath>

namespace {

float channel(u32 rgb, int shift) {
    return float((rgb >> shift) & 0xFF) / 255.0f;
}

// 0 for anything below 0 and for NaN.
float clamp01(float v) {
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

void unpack565(u16 p, float* rgb) {
    rgb[0] = float(p >> 11) / 31.0f;
    rgb[1] = float((p >> 5) & 63) / 63.0f;
    rgb[2] = float(p & 31) / 31.0f;
}

u16 pack565(const float* rgb) {
    u32 r = u32(clamp01(rgb[0]) * 31.0f + 0.5f);
    u32 g = u32(clamp01(rgb[1]) * 63.0f + 0.5f);
    u32 b = u32(clamp01(rgb[2]) * 31.0f + 0.5f);
    return u16(r << 11 | g << 5 | b);
}

float wrap(float c, bool repeat) {
    if (!std::isfinite(c)) return 0;
    if (repeat) return c - std::floor(c);
    return clamp01(c);
}

void texel(const M3gImage2D* img, s32 x, s32 y, float* rgba) {
    u32 at = u32(y) * img->pitch + u32(x);
    unpack565(img->colour[at], rgba);
    rgba[3] = float(img->alpha[at]) / 255.0f;
}

// Edge function: positive on the inside of a clockwise (in y-down pixels) edge a→b.
float edge(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// The top-left rule for a triangle wound with positive area: pixels exactly on a top or left
// edge belong to it, those on a bottom or right edge to the neighbour.
bool top_left(float ax, float ay, float bx, float by) {
    return (ay == by && bx < ax) || by < ay;
}

} // namespace

void m3g_sampleTexture(const M3gRasterTexture& t, float s, float tc, float* rgba) {
    const M3gImage2D* img = t.image;
    s32 w = s32(img->width), h = s32(img->height);
    s = wrap(s, t.repeat_s) * float(w);
    tc = wrap(tc, t.repeat_t) * float(h);
    if (!t.linear) {
        s32 x = s32(s), y = s32(tc);
        texel(img, x < w ? x : w - 1, y < h ? y : h - 1, rgba);
        return;
    }
    float fx = s - 0.5f, fy = tc - 0.5f;
    s32 x0 = s32(std::floor(fx)), y0 = s32(std::floor(fy));
    float ax = fx - float(x0), ay = fy - float(y0);
    auto at = [&](s32 x, s32 y, float* out) {
        if (t.repeat_s)
            x = ((x % w) + w) % w;
        else
            x = x < 0 ? 0 : (x >= w ? w - 1 : x);
        if (t.repeat_t)
            y = ((y % h) + h) % h;
        else
            y = y < 0 ? 0 : (y >= h ? h - 1 : y);
        texel(img, x, y, out);
    };
    float c[4][4];
    at(x0, y0, c[0]);
    at(x0 + 1, y0, c[1]);
    at(x0, y0 + 1, c[2]);
    at(x0 + 1, y0 + 1, c[3]);
    for (int i = 0; i < 4; i++)
        rgba[i] = (c[0][i] * (1 - ax) + c[1][i] * ax) * (1 - ay) +
                  (c[2][i] * (1 - ax) + c[3][i] * ax) * ay;
}

void m3g_shadeFragment(const M3gRasterState& st, s32 x, s32 y, float z, const float* attr) {
    u32 at = u32(y) * st.stride + u32(x);
    if (st.depth_test && z > st.depth[at]) return;
    float c[4] = {clamp01(attr[M3G_ATTR_R]), clamp01(attr[M3G_ATTR_G]), clamp01(attr[M3G_ATTR_B]),
                  clamp01(attr[M3G_ATTR_A])};
    for (u32 u = 0; u < kM3gTextureUnits; u++) {
        const M3gRasterTexture& t = st.texture[u];
        if (!t.image) continue;
        float tx[4];
        m3g_sampleTexture(t, attr[M3G_ATTR_S0 + 2 * u], attr[M3G_ATTR_T0 + 2 * u], tx);
        u32 format = t.image->format;
        bool colour = format != M3G_ALPHA;
        bool alpha = format == M3G_ALPHA || format == M3G_LUMINANCE_ALPHA || format == M3G_RGBA;
        if (!alpha) tx[3] = 1;
        float bc[3] = {channel(t.blend_color, 16), channel(t.blend_color, 8),
                       channel(t.blend_color, 0)};
        switch (t.function) {
        case M3G_FUNC_REPLACE:
            if (colour)
                for (int i = 0; i < 3; i++)
                    c[i] = tx[i];
            if (alpha) c[3] = tx[3];
            break;
        case M3G_FUNC_MODULATE:
            if (colour)
                for (int i = 0; i < 3; i++)
                    c[i] *= tx[i];
            c[3] *= tx[3];
            break;
        case M3G_FUNC_DECAL:
            for (int i = 0; i < 3; i++)
                c[i] = c[i] * (1 - tx[3]) + tx[i] * tx[3];
            break;
        case M3G_FUNC_BLEND:
            if (colour)
                for (int i = 0; i < 3; i++)
                    c[i] = c[i] * (1 - tx[i]) + bc[i] * tx[i];
            c[3] *= tx[3];
            break;
        case M3G_FUNC_ADD:
            if (colour)
                for (int i = 0; i < 3; i++)
                    c[i] = clamp01(c[i] + tx[i]);
            c[3] *= tx[3];
            break;
        default:
            break;
        }
    }
    if (st.fog) {
        float d = attr[M3G_ATTR_FOG], f;
        if (st.fog_mode == M3G_FOG_LINEAR)
            f = st.fog_far == st.fog_near ? 1 : (st.fog_far - d) / (st.fog_far - st.fog_near);
        else
            f = std::exp(-st.fog_density * d);
        f = clamp01(f);
        for (int i = 0; i < 3; i++)
            c[i] = f * c[i] + (1 - f) * st.fog_color[i];
    }
    if (c[3] < st.alpha_threshold) return;
    if (st.color_write) {
        float d[3];
        unpack565(st.pixels[at], d);
        float out[3];
        for (int i = 0; i < 3; i++) {
            switch (st.blending) {
            case M3G_BLEND_ALPHA:
                out[i] = c[i] * c[3] + d[i] * (1 - c[3]);
                break;
            case M3G_BLEND_ALPHA_ADD:
                out[i] = d[i] + c[i] * c[3];
                break;
            case M3G_BLEND_MODULATE:
                out[i] = c[i] * d[i];
                break;
            case M3G_BLEND_MODULATE_X2:
                out[i] = 2 * c[i] * d[i];
                break;
            default:
                out[i] = c[i];
                break;
            }
        }
        st.pixels[at] = pack565(out);
    }
    if (st.depth_write) st.depth[at] = z;
}

void m3g_rasterTriangle(const M3gRasterState& st, const M3gRasterVertex* a,
                        const M3gRasterVertex* b, const M3gRasterVertex* c) {
    const M3gRasterVertex* corners[3] = {a, b, c};
    for (const M3gRasterVertex* v : corners)
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return;
    float area = edge(a->x, a->y, b->x, b->y, c->x, c->y);
    if (!(std::fabs(area) > 0) || !std::isfinite(area)) return;
    const M3gRasterVertex* last = st.flat ? c : nullptr;
    float offset = 0;
    if (st.depth_factor != 0 || st.depth_units != 0) {
        float dzdx = ((b->z - a->z) * (c->y - a->y) - (c->z - a->z) * (b->y - a->y)) / area;
        float dzdy = ((b->x - a->x) * (c->z - a->z) - (c->x - a->x) * (b->z - a->z)) / area;
        offset = st.depth_factor * std::fmax(std::fabs(dzdx), std::fabs(dzdy)) +
                 st.depth_units * kM3gDepthStep;
        if (!std::isfinite(offset)) offset = 0;
    }
    if (area < 0) {
        const M3gRasterVertex* t = b;
        b = c;
        c = t;
        area = -area;
    }
    float minx = std::fmin(a->x, std::fmin(b->x, c->x));
    float maxx = std::fmax(a->x, std::fmax(b->x, c->x));
    float miny = std::fmin(a->y, std::fmin(b->y, c->y));
    float maxy = std::fmax(a->y, std::fmax(b->y, c->y));
    // Pixel (x, y) has its centre at x + .5; the box covers the centres inside the extent.
    float fx0 = std::fmax(std::ceil(minx - 0.5f), float(st.clip[0]));
    float fx1 = std::fmin(std::floor(maxx - 0.5f), float(st.clip[2] - 1));
    float fy0 = std::fmax(std::ceil(miny - 0.5f), float(st.clip[1]));
    float fy1 = std::fmin(std::floor(maxy - 0.5f), float(st.clip[3] - 1));
    if (!(fx0 <= fx1 && fy0 <= fy1)) return; // outside the target: the box is empty
    s32 x0 = s32(fx0), x1 = s32(fx1), y0 = s32(fy0), y1 = s32(fy1);
    bool tl0 = top_left(b->x, b->y, c->x, c->y);
    bool tl1 = top_left(c->x, c->y, a->x, a->y);
    bool tl2 = top_left(a->x, a->y, b->x, b->y);
    float inv_area = 1.0f / area;
    float attr[M3G_ATTR_COUNT];
    for (s32 y = y0; y <= y1; y++) {
        float py = float(y) + 0.5f;
        for (s32 x = x0; x <= x1; x++) {
            float px = float(x) + 0.5f;
            float w0 = edge(b->x, b->y, c->x, c->y, px, py);
            float w1 = edge(c->x, c->y, a->x, a->y, px, py);
            float w2 = edge(a->x, a->y, b->x, b->y, px, py);
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
            w0 *= inv_area;
            w1 *= inv_area;
            w2 *= inv_area;
            float z = w0 * a->z + w1 * b->z + w2 * c->z + offset;
            z = z < 0 ? 0 : z > 1 ? 1 : z;
            float p0 = w0, p1 = w1, p2 = w2;
            if (st.perspective) {
                p0 *= a->inv_w;
                p1 *= b->inv_w;
                p2 *= c->inv_w;
                float s = p0 + p1 + p2;
                if (s > 0) {
                    p0 /= s;
                    p1 /= s;
                    p2 /= s;
                }
            }
            for (u32 i = 0; i < M3G_ATTR_COUNT; i++)
                attr[i] = p0 * a->attr[i] + p1 * b->attr[i] + p2 * c->attr[i];
            if (last)
                for (u32 i = M3G_ATTR_R; i <= M3G_ATTR_A; i++)
                    attr[i] = last->attr[i];
            m3g_shadeFragment(st, x, y, z, attr);
        }
    }
}
