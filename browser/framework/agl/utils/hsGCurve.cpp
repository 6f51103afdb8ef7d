// Bezier curve cuts in 16.16 fixed point.
#include "browser/framework/agl/utils/hsGCurve.h"

namespace {

inline int32_t wsub(int32_t a, int32_t b) {
    return hsGSub(a, b);
}

// numer / denom in 16.16 when it lies strictly inside (0, 1): the division rounds the
// magnitude half up, as nq_math_fixed_div does.
int valid_unit_divide64(int64_t numer, int64_t denom, hsGFixed* t) {
    if (numer < 0) {
        numer = -numer;
        denom = -denom;
    }
    if (denom == 0 || numer == 0 || numer >= denom) return 0;
    // 0 < numer < denom: below 2^47 the scaled dividend fits 64 bits.
    int64_t q64;
    if (numer < (int64_t(1) << 46) && denom < (int64_t(1) << 61)) {
        q64 = ((numer << 16) + denom / 2) / denom;
        if (q64 <= 0 || q64 > 0xFFFF) return 0;
        *t = hsGFixed(q64);
        return 1;
    }
    __int128 q = (((__int128)numer << 16) + denom / 2) / denom;
    if (q <= 0 || q > 0xFFFF) return 0;
    *t = hsGFixed(q);
    return 1;
}

typedef unsigned __int128 u128;

uint64_t sqrt128(u128 v) {
    u128 root = 0, rem = 0;
    for (int i = 63; i >= 0; i--) {
        rem = (rem << 2) | ((v >> (2 * i)) & 3);
        u128 trial = (root << 2) | 1;
        root <<= 1;
        if (rem >= trial) {
            rem -= trial;
            root |= 1;
        }
    }
    return uint64_t(root);
}

inline hsGFixed& coord(hsGPoint& p, bool y) {
    return y ? p.y : p.x;
}
inline hsGFixed coord(const hsGPoint& p, bool y) {
    return y ? p.y : p.x;
}

int chop_cubic_at_extrema(const hsGPoint src[4], hsGPoint dst[8], bool y) {
    hsGFixed t[2];
    int n = hsGCurve::FindCubicExtrema(coord(src[0], y), coord(src[1], y), coord(src[2], y),
                                       coord(src[3], y), t);
    if (n == 0) return 0;
    hsGPoint cut[7];
    hsGCurve::ChopCubicAt(src, t[0], cut);
    for (int i = 0; i < 5; i++)
        dst[i] = cut[i + 1];
    coord(dst[2], y) = coord(dst[3], y) = coord(dst[1], y);
    if (n == 2) {
        hsGPoint tail[4] = {dst[2], dst[3], dst[4], src[3]};
        hsGFixed u = nq_math_fixed_div(t[1] - t[0], kFixedOne - t[0]);
        hsGCurve::ChopCubicAt(tail, u, cut);
        for (int i = 0; i < 5; i++)
            dst[i + 3] = cut[i + 1];
        coord(dst[3], y) = coord(dst[1], y);
        coord(dst[5], y) = coord(dst[6], y) = coord(dst[4], y);
    }
    return n;
}

int chop_quad_at_extrema(const hsGPoint src[3], hsGPoint dst[3], bool y) {
    hsGFixed t;
    if (!hsGCurve::FindQuadExtrema(coord(src[0], y), coord(src[1], y), coord(src[2], y), &t))
        return 0;
    hsGPoint cut[5];
    hsGCurve::ChopQuadAt(src, t, cut);
    for (int i = 0; i < 3; i++)
        dst[i] = cut[i + 1];
    coord(dst[0], y) = coord(dst[2], y) = coord(dst[1], y);
    return 1;
}

} // namespace

int hsGCurve::ValidUnitDivide(hsGFixed numer, hsGFixed denom, hsGFixed* t) {
    return valid_unit_divide64(numer, denom, t);
}

int hsGCurve::FindCubicExtrema(hsGFixed a, hsGFixed b, hsGFixed c, hsGFixed d, hsGFixed t[2]) {
    if ((a <= b && b <= c && c <= d) || (a >= b && b >= c && c >= d)) return 0;
    // The derivative over 3: A t^2 + B t + C, exact in 64 bits.
    int64_t A = -(int64_t(a) - 3 * int64_t(b) + 3 * int64_t(c) - int64_t(d));
    int64_t B = -2 * (2 * int64_t(b) - int64_t(a) - int64_t(c));
    int64_t C = int64_t(b) - int64_t(a);
    if (A == 0) return valid_unit_divide64(-C, B, &t[0]);
    __int128 disc = (__int128)B * B - 4 * (__int128)A * C;
    if (disc < 0) return 0;
    int64_t r = int64_t(sqrt128(u128(disc)));
    if (r == 0) return valid_unit_divide64(-B, 2 * A, &t[0]);
    int64_t Q = B < 0 ? -(B - r) / 2 : -(B + r) / 2;
    int n = 0;
    n += valid_unit_divide64(Q, A, &t[n]);
    n += valid_unit_divide64(C, Q, &t[n]);
    if (n == 2) {
        if (t[0] > t[1]) {
            hsGFixed s = t[0];
            t[0] = t[1];
            t[1] = s;
        } else if (t[0] == t[1]) {
            n = 1;
        }
    }
    return n;
}

int hsGCurve::FindQuadExtrema(hsGFixed a, hsGFixed b, hsGFixed c, hsGFixed* t) {
    return valid_unit_divide64(int64_t(a) - b, int64_t(a) - 2 * int64_t(b) + c, t);
}

void hsGCurve::ChopCubicAt(const hsGPoint src[4], hsGFixed t, hsGPoint dst[7]) {
    hsGPoint ab = Lerp(src[0], src[1], t), bc = Lerp(src[1], src[2], t),
             cd = Lerp(src[2], src[3], t);
    hsGPoint abc = Lerp(ab, bc, t), bcd = Lerp(bc, cd, t);
    hsGPoint abcd = Lerp(abc, bcd, t);
    hsGPoint p0 = src[0], p3 = src[3];
    dst[0] = p0;
    dst[1] = ab;
    dst[2] = abc;
    dst[3] = abcd;
    dst[4] = bcd;
    dst[5] = cd;
    dst[6] = p3;
}

void hsGCurve::ChopQuadAt(const hsGPoint src[3], hsGFixed t, hsGPoint dst[5]) {
    hsGPoint ab = Lerp(src[0], src[1], t), bc = Lerp(src[1], src[2], t);
    hsGPoint p0 = src[0], p2 = src[2];
    dst[0] = p0;
    dst[1] = ab;
    dst[2] = Lerp(ab, bc, t);
    dst[3] = bc;
    dst[4] = p2;
}

int hsGCurve::ChopCubicAtYExtrema(const hsGPoint src[4], hsGPoint dst[8]) {
    return chop_cubic_at_extrema(src, dst, true);
}

int hsGCurve::ChopCubicAtXExtrema(const hsGPoint src[4], hsGPoint dst[8]) {
    return chop_cubic_at_extrema(src, dst, false);
}

int hsGCurve::ChopQuadAtYExtrema(const hsGPoint src[3], hsGPoint dst[3]) {
    return chop_quad_at_extrema(src, dst, true);
}

int hsGCurve::ChopQuadAtXExtrema(const hsGPoint src[3], hsGPoint dst[3]) {
    return chop_quad_at_extrema(src, dst, false);
}

void hsGCurve::QuadToCubic(const hsGPoint src[3], hsGPoint dst[4]) {
    const hsGFixed kTwoThirds = 43690;
    hsGPoint p0 = src[0], p1 = src[1], p2 = src[2];
    dst[0] = p0;
    dst[1].Set(hsGAdd(p0.x, nq_math_fixed_mul(kTwoThirds, wsub(p1.x, p0.x))),
               hsGAdd(p0.y, nq_math_fixed_mul(kTwoThirds, wsub(p1.y, p0.y))));
    dst[2].Set(hsGAdd(p2.x, nq_math_fixed_mul(kTwoThirds, wsub(p1.x, p2.x))),
               hsGAdd(p2.y, nq_math_fixed_mul(kTwoThirds, wsub(p1.y, p2.y))));
    dst[3] = p2;
}

void hsGCurve::ChopQuadBetween(const hsGPoint src[3], hsGFixed t0, hsGFixed t1,
                               hsGPoint dst[3]) {
    if (!(0 <= t0 && t0 < t1 && t1 <= kFixedOne)) hsGThrowBadState();
    hsGPoint cut[5];
    ChopQuadAt(src, t0, cut);
    hsGPoint tail[3] = {cut[2], cut[3], cut[4]};
    hsGFixed u = nq_math_fixed_div(t1 - t0, kFixedOne - t0);
    ChopQuadAt(tail, u, cut);
    dst[0] = cut[0];
    dst[1] = cut[1];
    dst[2] = cut[2];
}

void hsGCurve::ChopCubicBetween(const hsGPoint src[4], hsGFixed t0, hsGFixed t1,
                                hsGPoint dst[4]) {
    if (!(0 <= t0 && t0 <= t1 && t0 <= 0xFFFF && t1 <= kFixedOne)) hsGThrowBadState();
    hsGPoint cut[7];
    ChopCubicAt(src, t0, cut);
    hsGPoint tail[4] = {cut[3], cut[4], cut[5], cut[6]};
    hsGFixed u = nq_math_fixed_div(t1 - t0, kFixedOne - t0);
    ChopCubicAt(tail, u, cut);
    for (int i = 0; i < 4; i++)
        dst[i] = cut[i];
}

int hsGCurve::IntersectSegments(const hsGPoint a[2], const hsGPoint b[2], hsGPoint* out) {
    int64_t dax = wsub(a[1].x, a[0].x), day = wsub(a[1].y, a[0].y);
    int64_t dbx = wsub(b[1].x, b[0].x), dby = wsub(b[1].y, b[0].y);
    int64_t ox = wsub(b[0].x, a[0].x), oy = wsub(b[0].y, a[0].y);
    int64_t denom = dax * dby - day * dbx;
    int64_t sn = ox * dby - oy * dbx;
    int64_t un = ox * day - oy * dax;
    if (denom < 0) {
        denom = -denom;
        sn = -sn;
        un = -un;
    }
    if (!(sn > 0 && sn < denom && un > 0 && un < denom)) return 0;
    nq_s64 n = nq_s64_make(sn), d = nq_s64_make(denom);
    hsGFract s = nq_math_s64_fract_div(&n, &d);
    out->Set(hsGAdd(a[0].x, nq_math_fract_mul(int32_t(dax), s)),
             hsGAdd(a[0].y, nq_math_fract_mul(int32_t(day), s)));
    return 1;
}
