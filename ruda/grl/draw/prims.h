// Scan conversion shared by the renderer kinds: patterned fills, lines as runs of rectangles,
// polygons (even-odd), triangles, filled elliptic arcs and elliptic arc outlines. A kind supplies
// only its painter: how one pixel of the colour (or texel) is put.
#pragma once

#include "ruda/grl/fbr/engine.h"
#include "native/com/veltra/grl/freetype/glyph_lookup.h"
#include "ruda/port/lib/sine.h"
#include "ruda/port/mem/heap.h"

namespace fbr {

inline s32 sin_deg(s32 d) {
    return kSineTable[d];
}
inline s32 cos_deg(s32 d) {
    return d < 270 ? kSineTable[d + 90] : kSineTable[d - 270];
}
// v scaled by a sine-table entry, rounded away from zero.
inline s32 sine_scale(s32 v, s32 s) {
    s64 p = s64(v) * s;
    return s32((p + (s >= 0 ? 0x4000 : -0x4000)) >> 15);
}

// The colour of the renderer at its alpha (clear mode: 0), for colour and XOR kinds.
template <typename D> struct ColourPaint {
    D d;
    u32 v, w;
    explicit ColourPaint(const Fbr* r) : d(r) {
        bool clear = r->mode == FBR_MODE_CLEAR;
        if (r->alpha >= 255) {
            v = clear ? 0 : r->colour;
            w = kRaw;
        } else {
            v = clear ? 0 : D::colour(r->colour);
            w = r->alpha;
        }
    }
    bool visible() const { return w != 0; }
    void run(s32 y, s32 x0, s32 x1) const {
        auto* p = d.at(x0, y);
        if (w == kRaw)
            d.fill(p, x1 - x0, v);
        else
            for (s32 x = x0; x < x1; x++)
                d.apply(p++, v, w);
    }
    // Rows y0 .. y1 - 1 of [x0, x1): one run of pixels where the rows follow each other in
    // memory.
    void rows(s32 y0, s32 y1, s32 x0, s32 x1) const {
        s64 n = s64(y1 - y0) * (x1 - x0);
        if (w == kRaw && x1 - x0 == d.stride && n <= 0x7FFFFFFF) {
            d.fill(d.at(x0, y0), s32(n), v);
            return;
        }
        for (s32 y = y0; y < y1; y++)
            run(y, x0, x1);
    }
    void pixel(s32 x, s32 y) const { d.apply(d.at(x, y), v, w); }
};

// The texel under each pixel, weighted by its alpha and the renderer's.
struct TexturePaint {
    Dest16 d;
    const Fbr* r;
    explicit TexturePaint(const Fbr* rr) : d(rr), r(rr) {}
    bool visible() const { return r->alpha != 0; }
    void pixel(s32 x, s32 y) const {
        u32 t;
        if (texel_at(r, x, y, &t)) d.apply(d.at(x, y), t, fbr_weight(t >> 24, r->alpha));
    }
    void run(s32 y, s32 x0, s32 x1) const {
        for (s32 x = x0; x < x1; x++)
            pixel(x, y);
    }
    void rows(s32 y0, s32 y1, s32 x0, s32 x1) const {
        for (s32 y = y0; y < y1; y++)
            run(y, x0, x1);
    }
};

inline FbrRect rect_of(s32 x, s32 y, s32 w, s32 h) {
    s64 x1 = s64(x) + w, y1 = s64(y) + h;
    auto lim = [](s64 v) { return s32(v > 0x7FFFFFFF ? 0x7FFFFFFF : v); };
    return FbrRect{x, y, lim(x1), lim(y1)};
}

template <typename P> void fill(const Fbr* r, const P& paint, s32 x, s32 y, s32 w, s32 h) {
    if (!paint.visible()) return;
    clip_walk_rows(r, rect_of(x, y, w, h),
                   [&](s32 y0, s32 y1, s32 x0, s32 x1) { paint.rows(y0, y1, x0, x1); });
}

template <typename P>
void fill_pattern(const Fbr* r, const P& paint, s32 x, s32 y, s32 w, s32 h, u32 p) {
    if (p == 0) return fill(r, paint, x, y, w, h);
    if (!paint.visible()) return;
    clip_walk(r, rect_of(x, y, w, h), false, [&](s32 yy, s32 x0, s32 x1) {
        if (p < 0x10000) {
            for (s32 xx = x0; xx < x1; xx++)
                if (u32(xx) & p) paint.pixel(xx, yy);
        } else if (u32(yy) & (p >> 16)) {
            paint.run(yy, x0, x1);
        }
    });
}

// One row [x0, x1) clipped, reported as one row high, painted.
template <typename P> void clipped_row(const Fbr* r, const P& paint, s32 y, s32 x0, s32 x1) {
    clip_walk(r, FbrRect{x0, y, x1, y + 1}, true,
              [&](s32 yy, s32 a, s32 b) { paint.run(yy, a, b); });
}

template <typename P>
void line(const Fbr* r, const P& paint, s32 x0, s32 y0, s32 x1, s32 y1, u32 p) {
    auto abs = [](s32 v) { return v < 0 ? -v : v; };
    if (y0 == y1) return fill_pattern(r, paint, x0 < x1 ? x0 : x1, y0, abs(x1 - x0) + 1, 1, p);
    if (x0 == x1) return fill_pattern(r, paint, x0, y0 < y1 ? y0 : y1, 1, abs(y1 - y0) + 1, p);
    s32 dx = abs(x1 - x0), dy = abs(y1 - y0);
    if (dx < dy) {
        if (y1 < y0) {
            s32 t = x0;
            x0 = x1;
            x1 = t;
            t = y0;
            y0 = y1;
            y1 = t;
        }
        s32 xs = x1 > x0 ? 1 : -1, x = x0, y = y0, err = 0;
        while (x != x1) {
            s32 oy = y;
            while (err < dy && y < y1) {
                err += dx;
                y++;
            }
            if (y != oy) fill_pattern(r, paint, x, oy, 1, y - oy, p);
            x += xs;
            err -= dy;
        }
        if (y1 >= y) fill_pattern(r, paint, x, y, 1, y1 - y + 1, p);
    } else {
        if (x1 < x0) {
            s32 t = x0;
            x0 = x1;
            x1 = t;
            t = y0;
            y0 = y1;
            y1 = t;
        }
        s32 ys = y1 > y0 ? 1 : -1, x = x0, y = y0, err = 0;
        while (y != y1) {
            s32 ox = x;
            while (err < dx && x < x1) {
                err += dy;
                x++;
            }
            if (x != ox) fill_pattern(r, paint, ox, y, x - ox, 1, p);
            y += ys;
            err -= dx;
        }
        if (x1 >= x) fill_pattern(r, paint, x, y, x1 - x + 1, 1, p);
    }
}

// An edge from its upper to its lower end point, rows [y0, y1] inclusive.
struct FbrEdge {
    s32 x0, y0, x1, y1;
};

inline s32 edge_x(const FbrEdge& e, s32 y) {
    s64 dy = e.y1 - e.y0;
    if (dy == 0) return e.x0;
    s64 num = s64(y - e.y0) * (e.x1 - e.x0) * 2 + (e.x1 >= e.x0 ? dy : -dy);
    return s32(e.x0 + num / (2 * dy));
}

template <typename P>
void fbr_triangle_fill(const Fbr* r, const P& paint, s32 x0, s32 y0, s32 x1, s32 y1, s32 x2,
                       s32 y2) {
    if (!paint.visible()) return;
    s32 px[3] = {x0, x1, x2}, py[3] = {y0, y1, y2};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2 - i; j++)
            if (py[j] > py[j + 1]) {
                s32 t = py[j];
                py[j] = py[j + 1];
                py[j + 1] = t;
                t = px[j];
                px[j] = px[j + 1];
                px[j + 1] = t;
            }
    FbrEdge lng{px[0], py[0], px[2], py[2]}, top{px[0], py[0], px[1], py[1]},
        bot{px[1], py[1], px[2], py[2]};
    for (s32 y = py[0]; y <= py[2]; y++) {
        s32 a = edge_x(lng, y), lo = a, hi = a;
        auto take = [&](const FbrEdge& e) {
            s32 l = e.y0 == e.y1 ? (e.x0 < e.x1 ? e.x0 : e.x1) : edge_x(e, y);
            s32 h = e.y0 == e.y1 ? (e.x0 < e.x1 ? e.x1 : e.x0) : l;
            if (l < lo) lo = l;
            if (h > hi) hi = h;
        };
        if (y <= py[1]) take(top);
        if (y >= py[1]) take(bot);
        if (py[0] == py[2]) {
            for (int i = 0; i < 3; i++) {
                if (px[i] < lo) lo = px[i];
                if (px[i] > hi) hi = px[i];
            }
        }
        clipped_row(r, paint, y, lo, hi + 1);
    }
}

template <typename P>
void fbr_polygon_fill(const Fbr* r, const P& paint, const s32* xs, const s32* ys, s32 n, s32 dx,
                      s32 dy) {
    if (n < 3 || !paint.visible()) return;
    if (n == 3)
        return fbr_triangle_fill(r, paint, xs[0] + dx, ys[0] + dy, xs[1] + dx, ys[1] + dy,
                                 xs[2] + dx, ys[2] + dy);
    FbrEdge local[10];
    FbrEdge* edges = local;
    if (n > 10) {
        edges = static_cast<FbrEdge*>(emalloc(u32(n) * sizeof(FbrEdge)));
        if (is_error_ptr(edges)) return;
    }
    s32 ne = 0, ymin = ys[0] + dy, ymax = ymin, xmin = xs[0] + dx, xmax = xmin;
    for (s32 i = 0; i < n; i++) {
        s32 xa = xs[i] + dx, ya = ys[i] + dy;
        if (xa < xmin) xmin = xa;
        if (xa > xmax) xmax = xa;
        if (ya < ymin) ymin = ya;
        if (ya > ymax) ymax = ya;
    }
    // The vertical direction of side i (+1 down, -1 up, 0 flat).
    auto dir = [&](s32 i) {
        s32 a = ys[i % n], b = ys[(i + 1) % n];
        return a < b ? 1 : (a > b ? -1 : 0);
    };
    for (s32 i = 0; i < n; i++) {
        s32 d = dir(i);
        if (d == 0) continue;
        s32 xa = xs[i] + dx, ya = ys[i] + dy, xb = xs[(i + 1) % n] + dx, yb = ys[(i + 1) % n] + dy;
        FbrEdge e = d > 0 ? FbrEdge{xa, ya, xb, yb} : FbrEdge{xb, yb, xa, ya};
        // The side that meets this one at its lower end, flat sides passed over: going on in the
        // same direction, the shared vertex counts once.
        if (d > 0) {
            s32 k = i + 1;
            while (dir(k) == 0 && k < i + n)
                k++;
            if (dir(k) > 0) e.y1--;
        } else {
            s32 k = i - 1 + n;
            while (dir(k) == 0 && k > i)
                k--;
            if (dir(k) < 0) e.y1--;
        }
        if (e.y1 >= e.y0) edges[ne++] = e;
    }
    if (ymin == ymax) {
        clipped_row(r, paint, ymin, xmin, xmax + 1);
    } else {
        FbrRect box = intersect(FbrRect{xmin, ymin, xmax + 1, ymax + 1}, clip_box(r));
        s32 cross_local[10];
        s32* cross = cross_local;
        s32* heap_cross = nullptr;
        if (ne > 10) {
            heap_cross = static_cast<s32*>(emalloc(u32(ne) * sizeof(s32)));
            cross = is_error_ptr(heap_cross) ? nullptr : heap_cross;
        }
        for (s32 y = box.y0; cross && y < box.y1; y++) {
            s32 k = 0;
            for (s32 i = 0; i < ne; i++)
                if (y >= edges[i].y0 && y <= edges[i].y1) {
                    s32 x = edge_x(edges[i], y), j = k++;
                    while (j > 0 && cross[j - 1] > x) {
                        cross[j] = cross[j - 1];
                        j--;
                    }
                    cross[j] = x;
                }
            for (s32 i = 0; i + 1 < k; i += 2)
                clipped_row(r, paint, y, cross[i], cross[i + 1] + 1);
        }
        if (cross && cross == heap_cross) efree(heap_cross);
    }
    if (edges != local) efree(edges);
}

// Angles brought to a start in 0..359 and a sweep 1..360 (a negative extent starts at its end).
struct Sweep {
    s32 start, sweep;
    bool full;
};
inline Sweep sweep_of(s32 start, s32 extent) {
    Sweep s{};
    if (extent >= 360 || extent <= -360) {
        s.full = true;
        s.sweep = 360;
        return s;
    }
    s32 a = extent < 0 ? start + extent : start;
    s.start = ((a % 360) + 360) % 360;
    s.sweep = extent < 0 ? -extent : extent;
    return s;
}

// Whether offset (dx, dy) from the centre (dy downwards) lies in the sector of an ellipse with
// half axes a, b: the radii to the start and end angles bound it.
struct Sector {
    bool full;
    s64 sx, sy, ex, ey;
    s32 sweep;
    Sector(const Sweep& s, s32 a, s32 b) : full(s.full), sweep(s.sweep) {
        s32 e = (s.start + s.sweep) % 360;
        s64 ra = a > 0 ? a : 1, rb = b > 0 ? b : 1;
        sx = cos_deg(s.start) * ra;
        sy = sin_deg(s.start) * rb;
        ex = cos_deg(e) * ra;
        ey = sin_deg(e) * rb;
    }
    bool inside(s32 dx, s32 dy) const {
        if (full) return true;
        s64 px = dx, py = -dy;
        s64 cs = sx * py - sy * px; // start to point, counter-clockwise
        s64 ce = px * ey - py * ex; // point to end
        if (sweep <= 180) return cs >= 0 && ce >= 0;
        return cs >= 0 || ce >= 0;
    }
};

// Half width of the ellipse row dy: the largest dx with dx^2 b^2 + dy^2 a^2 <= a^2 b^2.
inline s32 ellipse_half_width(s32 a, s32 b, s32 dy) {
    if (b == 0) return dy == 0 ? a : -1;
    s64 aa = s64(a) * a, bb = s64(b) * b, lim = aa * bb - s64(dy) * dy * aa;
    if (lim < 0) return -1;
    // The integer square root of lim / bb, from a floating estimate made exact.
    s64 x = s64(__builtin_sqrt(double(lim) / double(bb)));
    if (x > a) x = a;
    while (x > 0 && x * x * bb > lim)
        x--;
    while (x < a && (x + 1) * (x + 1) * bb <= lim)
        x++;
    return s32(x);
}

template <typename P>
void fbr_arc_fill(const Fbr* r, const P& paint, s32 x, s32 y, s32 w, s32 h, s32 start, s32 extent) {
    if (extent == 0 || w < 0 || h < 0 || !paint.visible()) return;
    s32 a = w / 2, b = h / 2, cx = x + a, cy = y + b;
    Sector sec(sweep_of(start, extent), a, b);
    // Only rows and columns that the clip can show are looked at, however large the ellipse.
    FbrRect c = clip_box(r);
    s32 dy0 = c.y0 - cy > -b ? c.y0 - cy : -b, dy1 = c.y1 - 1 - cy < b ? c.y1 - 1 - cy : b;
    for (s32 dy = dy0; dy <= dy1; dy++) {
        s32 hw = ellipse_half_width(a, b, dy);
        if (hw < 0) continue;
        s32 lo = c.x0 - cx > -hw ? c.x0 - cx : -hw, hi = c.x1 - 1 - cx < hw ? c.x1 - 1 - cx : hw;
        s32 run = 0;
        bool in = false;
        for (s32 dx = lo; dx <= hi + 1; dx++) {
            bool now = dx <= hi && sec.inside(dx, dy);
            if (now && !in) run = dx;
            if (!now && in) line(r, paint, cx + run, cy + dy, cx + dx - 1, cy + dy, 0);
            in = now;
        }
    }
}

template <typename P>
void fbr_ellipse_outline(const Fbr* r, const P& paint, s32 x, s32 y, s32 w, s32 h, s32 start,
                         s32 extent, u32 p) {
    if (extent == 0 || w < 0 || h < 0 || !paint.visible()) return;
    if (w <= 1 || h <= 1) {
        line(r, paint, x, y, x + w, y, p);
        line(r, paint, x, y + h, x + w, y + h, p);
        line(r, paint, x, y, x, y + h, p);
        line(r, paint, x + w, y, x + w, y + h, p);
        return;
    }
    s32 a = w / 2, b = h / 2, cx = x + a, cy = y + b;
    Sector sec(sweep_of(start, extent), a, b);
    s64 aa = s64(a) * a, bb = s64(b) * b;
    auto plot4 = [&](s32 dx, s32 dy, u32 pat) {
        s32 pts[4][2] = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}};
        for (int i = 0; i < 4; i++) {
            bool dup = false;
            for (int j = 0; j < i; j++)
                dup |= pts[j][0] == pts[i][0] && pts[j][1] == pts[i][1];
            if (!dup && sec.inside(pts[i][0], pts[i][1]))
                fill_pattern(r, paint, cx + pts[i][0], cy + pts[i][1], 1, 1, pat);
        }
    };
    // Flat region: one point per column while the slope stays below 1, the pattern on x.
    for (s32 dx = 0; dx <= a; dx++) {
        s32 dy = ellipse_half_width(b, a, dx);
        if (dy < 0) break;
        if (bb * dx > aa * dy) break;
        plot4(dx, dy, p);
    }
    // Steep region: one point per row, the pattern on y.
    for (s32 dy = 0; dy <= b; dy++) {
        s32 dx = ellipse_half_width(a, b, dy);
        if (dx < 0) break;
        if (bb * dx <= aa * dy) break;
        plot4(dx, dy, p << 16);
    }
}

// Text through cached glyphs: mono glyphs through the kind's 1-bit mask source, gray glyphs
// through its 8-bit coverage source, the underline as the kind's fill. The pen moves by the
// rotated advance.
template <typename D, typename P, typename Mono, typename Gray>
void text(Fbr* r, const D& dst, const P& paint, u32 font, const u16* chars, s32 count, u32 position,
          bool anti_alias, u32 flags, bool underline, Mono mono, Gray gray) {
    s32 px = grl_unpack_x(position), py = grl_unpack_y(position);
    for (s32 i = 0; i < count; i++) {
        GlyphRecord* g =
            anti_alias ? ftsize_gray_glyph(font, chars[i]) : ftsize_mono_glyph(font, chars[i]);
        if (!g || is_error_ptr(g)) continue;
        if (g->width) {
            ImageView im;
            im.pixels = g->bitmap();
            im.length = s64(g->pitch) * g->rows;
            im.width = g->width;
            im.height = g->rows;
            bool grey = g->pixel_mode == 2;
            im.scanline = grey ? g->pitch : g->pitch * 8;
            s32 gx = px + fbr_fwd_x(flags, g->left, -g->top);
            s32 gy = py + fbr_fwd_y(flags, g->left, -g->top);
            FbrRect s{0, 0, g->width, g->rows};
            if (grey)
                blit_view(r, im, s, gx, gy, flags, dst, gray(im));
            else
                blit_view(r, im, s, gx, gy, flags, dst, mono(im));
        }
        if (underline) {
            FbrRect u;
            fbr_rotated_rect(&u, flags, FbrRect{g->left, 1, g->left + g->advance_x, 2}, px, py);
            fill(r, paint, u.x0, u.y0, u.x1 - u.x0, u.y1 - u.y0);
        }
        px += fbr_fwd_x(flags, g->advance_x, g->advance_y);
        py += fbr_fwd_y(flags, g->advance_x, g->advance_y);
    }
}

} // namespace fbr
