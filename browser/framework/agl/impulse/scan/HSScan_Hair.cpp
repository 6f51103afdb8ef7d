// Hairlines: one-pixel lines stepped along their major axis, their anti-aliased form with two
// weighted pixels per step, paths of them, and the clipping of their ends.
#include <new>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGEdge.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/scan/hsGAntiClipBlitters.h"
#include "browser/framework/agl/utils/hsGCurve.h"
#include "browser/framework/agl/utils/path/hsPath.h"

void hsGAntiRectClipBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    if (y < fClip.top || y >= fClip.bottom) return;
    int32_t l = x > fClip.left ? x : fClip.left;
    int32_t r = x + width < fClip.right ? x + width : fClip.right;
    if (l >= r) return;
    fTarget->fCoverage = fCoverage ? fCoverage + (l - x) : nullptr;
    fTarget->BlitH(y, l, r - l);
    fTarget->fCoverage = nullptr;
}

void hsGAntiRegionClipBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    hsGRegionRowSpans(*fClip, y, x, x + width, [&](int32_t l, int32_t r) {
        fTarget->fCoverage = fCoverage ? fCoverage + (l - x) : nullptr;
        fTarget->BlitH(y, l, r - l);
    });
    fTarget->fCoverage = nullptr;
}

namespace {

int32_t iabs(int32_t v) {
    return v < 0 ? -v : v;
}

hsGFixed slope_of(int32_t num, int32_t den) {
    if (num == int16_t(num)) return hsGFixed((int64_t(num) << 16) / den);
    return nq_math_fixed_div(num, den);
}

void hair_line(hsGPoint p0, hsGPoint p1, hsGBlitter* blitter, bool direct) {
    int32_t x0 = p0.x >> 10, y0 = p0.y >> 10, x1 = p1.x >> 10, y1 = p1.y >> 10;
    int32_t dx = iabs(x1 - x0), dy = iabs(y1 - y0);
    if (dx == 0 && dy == 0) {
        blitter->BlitH(p0.y >> 16, p0.x >> 16, 1);
        return;
    }
    if (dy == 0) {
        int32_t a = (x0 < x1 ? x0 : x1) + 32, b = (x0 < x1 ? x1 : x0) + 32;
        if ((a >> 6) < (b >> 6)) blitter->BlitH(p0.y >> 16, a >> 6, (b >> 6) - (a >> 6));
        return;
    }
    if (dx == 0) {
        int32_t a = (y0 < y1 ? y0 : y1) + 32, b = (y0 < y1 ? y1 : y0) + 32;
        if ((a >> 6) < (b >> 6)) blitter->BlitRect(a >> 6, p0.x >> 16, 1, (b >> 6) - (a >> 6));
        return;
    }
    bool xMajor = dy < dx;
    int32_t ma0 = xMajor ? x0 : y0, ma1 = xMajor ? x1 : y1;
    int32_t mi0 = xMajor ? y0 : x0, mi1 = xMajor ? y1 : x1;
    if (ma1 < ma0) {
        int32_t t = ma0;
        ma0 = ma1;
        ma1 = t;
        t = mi0;
        mi0 = mi1;
        mi1 = t;
    }
    hsGFixed slope = slope_of(mi1 - mi0, ma1 - ma0);
    int64_t minor = (int64_t(mi0) << 10) + ((int64_t(slope) * (((ma0 & ~63) | 32) - ma0)) >> 6);
    int32_t first = ma0 >> 6, end = (ma1 + 63) >> 6;
    uint32_t value = 0;
    const hsGBitmap* device = direct ? blitter->GetSolidColor(&value) : nullptr;
    int32_t bpp = device ? device->BitsPerPixel() : 0;
    if (device && (bpp == 32 || bpp == 16)) {
        // Solid colour straight into the device (its bounds hold the line: no clip here).
        for (int32_t i = first; i < end; i++, minor += slope) {
            int32_t m = int32_t(minor >> 16);
            int32_t x = xMajor ? i : m, y = xMajor ? m : i;
            if (x < 0 || y < 0 || x >= device->Width() || y >= device->Height()) continue;
            uint8_t* row = device->RowAddr(y);
            if (bpp == 32)
                reinterpret_cast<uint32_t*>(row)[x] = value;
            else
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value);
        }
        return;
    }
    for (int32_t i = first; i < end; i++, minor += slope) {
        int32_t m = int32_t(minor >> 16);
        if (xMajor)
            blitter->BlitH(m, i, 1);
        else
            blitter->BlitH(i, m, 1);
    }
}

uint8_t frac8(int32_t f) {
    return uint8_t((f << 2) | (f >> 4));
}

// One pixel (or two side by side) with its coverage bytes.
void cover(hsGBlitter* b, int32_t y, int32_t x, const uint8_t* cov, int32_t n) {
    b->fCoverage = cov;
    b->BlitH(y, x, n);
}

void anti_hair_line(hsGPoint p0, hsGPoint p1, hsGBlitter* blitter) {
    int32_t x0 = p0.x >> 10, y0 = p0.y >> 10, x1 = p1.x >> 10, y1 = p1.y >> 10;
    int32_t dx = iabs(x1 - x0), dy = iabs(y1 - y0);
    if (dx == 0 && dy == 0) return;
    bool xMajor = dy == 0 || (dx != 0 && dy < dx);
    // Along the major axis: a0 < a1; the minor axis m0, m1.
    int32_t a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
    int32_t m0 = xMajor ? y0 : x0, m1 = xMajor ? y1 : x1;
    if (a1 < a0) {
        int32_t t = a0;
        a0 = a1;
        a1 = t;
        t = m0;
        m0 = m1;
        m1 = t;
    }
    hsGFixed slope = (m1 == m0) ? 0 : nq_math_fixed_div(m1 - m0, a1 - a0);
    // The minor position (16.16) at the first step's centre, measured from the pixel centre.
    int64_t minor = (int64_t(m0) << 10) + ((int64_t(slope) * (((a0 & ~63) | 32) - a0)) >> 6) - 0x8000;
    int32_t first = a0 >> 6, last = a1 >> 6;
    uint8_t cov[2];
    for (int32_t i = first; i <= last; i++, minor += slope) {
        int32_t share;
        if (i == first)
            share = (i == last ? (a1 & 63) : 64) - (a0 & 63);
        else if (i == last)
            share = a1 & 63;
        else
            share = 64;
        // A sloped line's last step is drawn only when it has a share; a straight one's always.
        if (i == last && i != first && share == 0 && slope != 0) break;
        int32_t m = int32_t(minor >> 16);
        int32_t w = int32_t(minor >> 8) & 255;
        if (slope == 0) w = frac8(int32_t(((int64_t(m0) - 32) & 63)));
        if (slope == 0) m = int32_t((int64_t(m0) - 32) >> 6);
        int32_t hi = 255 - w, lo = w;
        if (share != 64) {
            hi = (hi * share) >> 6;
            lo = (lo * share) >> 6;
        }
        cov[0] = uint8_t(hi);
        cov[1] = uint8_t(lo);
        if (xMajor) {
            cover(blitter, m, i, &cov[0], 1);
            cover(blitter, m + 1, i, &cov[1], 1);
        } else {
            cover(blitter, i, m, cov, 2);
        }
    }
    blitter->fCoverage = nullptr;
}

// Clips a line for a routine; false when nothing is left to draw. *use receives the blitter.
bool clip_line(hsGPoint* p0, hsGPoint* p1, hsGRegion* clip, int32_t grow, bool anti, hsGBlitter* blitter,
               hsGRectClipBlitter* rc, hsGRegionClipBlitter* gc, hsGAntiRectClipBlitter* arc,
               hsGAntiRegionClipBlitter* agc, hsGBlitter** use, bool* direct) {
    *use = blitter;
    *direct = true;
    if (!clip) return true;
    if (clip->IsEmpty()) return false;
    auto rnd = [](hsGFixed v) { return int32_t((int64_t(v) + 0x8000) >> 16); };
    int32_t l = rnd(p0->x), r = rnd(p1->x), t = rnd(p0->y), b = rnd(p1->y);
    hsGIRect box = {(l < r ? l : r) - grow, (t < b ? t : b) - grow, (l < r ? r : l) + grow, (t < b ? b : t) + grow};
    if (clip->Contains(box)) return true;
    const hsGIRect& cb = clip->Bounds();
    hsGRect rect = {int32_t(uint32_t(cb.left) << 16), int32_t(uint32_t(cb.top) << 16),
                    int32_t(uint32_t(cb.right) << 16), int32_t(uint32_t(cb.bottom) << 16)};
    hsGPoint a = *p0, c = *p1;
    bool ok0 = HSScan::ClipLineEnd(*p1, rect, &a);
    bool ok1 = HSScan::ClipLineEnd(*p0, rect, &c);
    if (!ok0 && !ok1) return false;
    *p0 = a;
    *p1 = c;
    *direct = false;
    if (clip->IsRect())
        *use = anti ? static_cast<hsGBlitter*>(::new (arc) hsGAntiRectClipBlitter(blitter, cb))
                    : static_cast<hsGBlitter*>(::new (rc) hsGRectClipBlitter(blitter, cb));
    else
        *use = anti ? static_cast<hsGBlitter*>(::new (agc) hsGAntiRegionClipBlitter(blitter, clip))
                    : static_cast<hsGBlitter*>(::new (gc) hsGRegionClipBlitter(blitter, clip));
    return true;
}

// Room for one clipping wrapper on the stack.
union ClipRoom {
    ClipRoom() {}
    ~ClipRoom() {}
    hsGRectClipBlitter rc;
    hsGRegionClipBlitter gc;
    hsGAntiRectClipBlitter arc;
    hsGAntiRegionClipBlitter agc;
};

void line(hsGPoint p0, hsGPoint p1, hsGRegion* clip, hsGBlitter* blitter, bool anti) {
    ClipRoom room;
    hsGBlitter* use;
    bool direct;
    if (!clip_line(&p0, &p1, clip, anti ? 2 : 1, anti, blitter, &room.rc, &room.gc, &room.arc, &room.agc, &use,
                   &direct))
        return;
    if (anti)
        anti_hair_line(p0, p1, use);
    else
        hair_line(p0, p1, use, direct);
    // The wrappers hold no resources; their storage simply goes.
}

// Walks a monotonic curve piece set up in an edge, drawing its line pieces.
void walk(hsGEdge& e, hsGRegion* clip, hsGBlitter* blitter, bool anti) {
    int64_t x = e.fCurveX, y = e.fCurveY;
    auto to32 = [](int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v); };
    while (e.fCurveCount != 0) {
        int64_t nx, ny;
        if (e.fCurveCount > 0) {
            if (e.fCurveCount == 1) {
                nx = e.fEndX;
                ny = e.fEndY;
            } else {
                nx = x + (e.fD1X >> e.fShift);
                ny = y + (e.fD1Y >> e.fShift);
                e.fD1X += e.fD2X;
                e.fD1Y += e.fD2Y;
            }
            e.fCurveCount--;
        } else {
            if (e.fCurveCount == -1) {
                nx = e.fEndX;
                ny = e.fEndY;
            } else {
                nx = x + (e.fD1X >> e.fShift);
                ny = y + (e.fD1Y >> e.fShift);
                e.fD1X += e.fD2X >> e.fShift;
                e.fD1Y += e.fD2Y >> e.fShift;
                e.fD2X += e.fD3X;
                e.fD2Y += e.fD3Y;
            }
            e.fCurveCount++;
        }
        line(hsGPoint{to32(x), to32(y)}, hsGPoint{to32(nx), to32(ny)}, clip, blitter, anti);
        x = nx;
        y = ny;
    }
}

} // namespace

bool HSScan::ClipLineEnd(const hsGPoint& anchor, const hsGRect& r, hsGPoint* pt) {
    hsGFixed x = pt->x, y = pt->y;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    int64_t best = -1;
    auto candidate = [&](int64_t d, int64_t dd) {
        if (d < dd) {
            int64_t t = (d << 16) / dd;
            if (t > best) best = t;
        }
    };
    int64_t ax = int64_t(anchor.x) - x, ay = int64_t(anchor.y) - y;
    int64_t DX = ax < 0 ? -ax : ax, DY = ay < 0 ? -ay : ay;
    if (x < r.left) candidate(int64_t(r.left) - x, DX);
    if (x >= r.right) candidate(int64_t(x) - r.right, DX);
    if (y < r.top) candidate(int64_t(r.top) - y, DY);
    if (y >= r.bottom) candidate(int64_t(y) - r.bottom, DY);
    if (best < 0) return false;
    int64_t nx = x + ((ax * best) >> 16), ny = y + ((ay * best) >> 16);
    pt->Set(int32_t(nx), int32_t(ny));
    return nx >= int64_t(r.left) - 256 && nx <= int64_t(r.right) + 256 && ny >= int64_t(r.top) - 256 &&
           ny <= int64_t(r.bottom) + 256;
}

void HSScan::HairLine(const hsGPoint& p0, const hsGPoint& p1, hsGRegion* clip, hsGBlitter* blitter) {
    if (!blitter) hsGThrowBadState();
    line(p0, p1, clip, blitter, false);
}

void HSScan::AntiHairLine(const hsGPoint& p0, const hsGPoint& p1, hsGRegion* clip, hsGBlitter* blitter) {
    if (!blitter) hsGThrowBadState();
    line(p0, p1, clip, blitter, true);
}

void HSScan::HairPath(const hsPath& path, hsGRegion* clip, hsGBlitter* blitter, bool anti) {
    if (!blitter) hsGThrowBadState();
    if (path.IsEmpty() || (clip && clip->IsEmpty())) return;
    hsPath::Iter it(path, false);
    hsGPoint pts[4];
    hsPath::Verb v;
    while ((v = it.Next(pts)) != hsPath::kDone_Verb) {
        if (v == hsPath::kLine_Verb) {
            line(pts[0], pts[1], clip, blitter, anti);
        } else if (v == hsPath::kQuad_Verb) {
            hsGPoint cut[3];
            hsGPoint pieces[2][3];
            int n = 1;
            if (hsGCurve::ChopQuadAtYExtrema(pts, cut)) {
                pieces[0][0] = pts[0];
                pieces[0][1] = cut[0];
                pieces[0][2] = cut[1];
                pieces[1][0] = cut[1];
                pieces[1][1] = cut[2];
                pieces[1][2] = pts[2];
                n = 2;
            } else {
                for (int i = 0; i < 3; i++)
                    pieces[0][i] = pts[i];
            }
            for (int k = 0; k < n; k++) {
                hsGEdge e;
                e.SetQuad(pieces[k]);
                walk(e, clip, blitter, anti);
            }
        } else if (v == hsPath::kCubic_Verb) {
            hsGPoint cut[8];
            int cuts = hsGCurve::ChopCubicAtYExtrema(pts, cut);
            hsGPoint all[10];
            all[0] = pts[0];
            for (int i = 0; i < 3 * cuts + 2; i++)
                all[1 + i] = cuts ? cut[i] : pts[1 + i];
            all[3 * cuts + 3] = pts[3];
            for (int k = 0; k <= cuts; k++) {
                hsGEdge e;
                e.SetCubic(&all[3 * k]);
                walk(e, clip, blitter, anti);
            }
        }
    }
}
