// Shapes made of curves: ovals and circles, rounded rectangles, arcs and TrueType outlines.
#include "browser/framework/agl/utils/path/hsPath.h"

namespace {

inline hsGFixed half_sum(hsGFixed a, hsGFixed b) {
    return hsGFixed((int64_t(a) + b) >> 1);
}

inline hsGPoint midpoint(const hsGPoint& a, const hsGPoint& b) {
    return hsGPoint{half_sum(a.x, b.x), half_sum(a.y, b.y)};
}

constexpr hsGFixed kHalfRoot2Half = 23170; // sqrt(2) / 4
constexpr hsGFixed kTanEighthHalf = 13573; // tan(pi / 8) / 2
constexpr hsGFixed kCubicCircle = 36194;   // 4 (sqrt(2) - 1) / 3
constexpr hsGFract kRadiansPerDegree = 18740330;
constexpr hsGFixed k360 = 0x1680000;

} // namespace

void hsPath::AddOval(const hsGRect& oval, bool ccw) {
    const hsGFixed l = oval.left, t = oval.top, r = oval.right, b = oval.bottom;
    const hsGFixed w = hsGSub(r, l), ht = hsGSub(b, t);
    const hsGFixed cx = half_sum(l, r), cy = half_sum(t, b);
    const hsGFixed e = nq_math_fixed_mul(w, kHalfRoot2Half), g = nq_math_fixed_mul(ht, kHalfRoot2Half);
    const hsGFixed h = nq_math_fixed_mul(w, kTanEighthHalf), k = nq_math_fixed_mul(ht, kTanEighthHalf);
    // Upwards (towards the top) is -1 when drawn clockwise on a y-down screen.
    const hsGFixed up = ccw ? -1 : 1;
    auto vy = [&](hsGFixed d) { return up > 0 ? hsGSub(cy, d) : hsGAdd(cy, d); };
    auto ny = [&](hsGFixed d) { return up > 0 ? hsGAdd(cy, d) : hsGSub(cy, d); };
    const hsGFixed first = up > 0 ? t : b, second = up > 0 ? b : t;
    NeedPoints(17);
    const hsGPoint pts[16] = {
        {l, vy(k)},                 {hsGSub(cx, e), vy(g)},
        {hsGSub(cx, h), first},     {cx, first},
        {hsGAdd(cx, h), first},     {hsGAdd(cx, e), vy(g)},
        {r, vy(k)},                 {r, cy},
        {r, ny(k)},                 {hsGAdd(cx, e), ny(g)},
        {hsGAdd(cx, h), second},    {cx, second},
        {hsGSub(cx, h), second},    {hsGSub(cx, e), ny(g)},
        {l, ny(k)},                 {l, cy},
    };
    static const uint8_t kQuads[8] = {kQuad_Verb, kQuad_Verb, kQuad_Verb, kQuad_Verb,
                                      kQuad_Verb, kQuad_Verb, kQuad_Verb, kQuad_Verb};
    MoveTo(l, cy);
    AppendVerbs(kQuads, 8, pts, 16);
    Close();
}

void hsPath::AddCircle(hsGFixed cx, hsGFixed cy, hsGFixed radius) {
    hsGFixed r = radius < 0 ? hsGSub(0, radius) : radius;
    if (r <= 8) return; // also the magnitude of INT32_MIN
    hsGRect oval = {hsGSub(cx, r), hsGSub(cy, r), hsGAdd(cx, r), hsGAdd(cy, r)};
    AddOval(oval, false);
}

void hsPath::AddRoundRect(const hsGRect& rect, hsGFixed rx, hsGFixed ry) {
    if (rx < 0) rx = 0;
    if (ry < 0) ry = 0;
    const int64_t a = 2 * int64_t(rx), b = 2 * int64_t(ry);
    const int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
    if (a >= w && b >= h) {
        AddOval(rect, false);
        return;
    }
    if (a <= 8 || b <= 8) {
        AddRect(rect, false);
        return;
    }
    const hsGFixed c = hsGFixed((w < a ? w : a) / 2), d = hsGFixed((h < b ? h : b) / 2);
    const hsGFixed cc = hsGSub(c, nq_math_fixed_mul(c, kCubicCircle));
    const hsGFixed dd = hsGSub(d, nq_math_fixed_mul(d, kCubicCircle));
    const hsGFixed l = rect.left, t = rect.top, r = rect.right, bt = rect.bottom;
    NeedPoints(17);
    const hsGPoint pts[16] = {
        {hsGSub(r, cc), t},  {r, hsGAdd(t, dd)},  {r, hsGAdd(t, d)},   {r, hsGSub(bt, d)},
        {r, hsGSub(bt, dd)}, {hsGSub(r, cc), bt}, {hsGSub(r, c), bt},  {hsGAdd(l, c), bt},
        {hsGAdd(l, cc), bt}, {l, hsGSub(bt, dd)}, {l, hsGSub(bt, d)},  {l, hsGAdd(t, d)},
        {l, hsGAdd(t, dd)},  {hsGAdd(l, cc), t},  {hsGAdd(l, c), t},   {hsGSub(r, c), t},
    };
    static const uint8_t kVerbs[8] = {kCubic_Verb, kLine_Verb, kCubic_Verb, kLine_Verb,
                                      kCubic_Verb, kLine_Verb, kCubic_Verb, kLine_Verb};
    MoveTo(hsGSub(r, c), t);
    AppendVerbs(kVerbs, 8, pts, 16);
    Close();
}

void hsPath::AddArc(const hsGRect& oval, hsGFixed start, hsGFixed sweep, bool throughCentre) {
    bool reverse = false;
    int64_t st = start, sw = sweep;
    if (sw < 0) {
        sw = -sw;
        st -= sw;
        reverse = true;
    }
    if (sw >= k360) {
        AddOval(oval, false);
        return;
    }
    st %= k360;
    const int32_t n = int32_t(((sw + 0x2CFFFF) >> 16) / 45);
    if (n < 1) return;
    const hsGFixed startR = nq_math_fract_mul(hsGFixed(st), kRadiansPerDegree);
    const hsGFixed sweepR = nq_math_fract_mul(hsGFixed(sw), kRadiansPerDegree);
    const hsGFixed step = sweepR / n;
    const hsGFixed radius = nq_math_fixed_div(kFixedOne, nq_math_cos(step / 2));

    // At most 8 segments: the start, n controls, the end and the centre.
    hsGPoint pts[11];
    int32_t count = 0;
    hsGFixed c;
    hsGFixed s = nq_math_sincos(startR, &c);
    pts[count++].Set(s, -c);
    for (int32_t k = 1; k <= n; k++) {
        s = nq_math_sincos(startR + step / 2 + (k - 1) * step, &c);
        pts[count++].Set(nq_math_fixed_mul(s, radius), -nq_math_fixed_mul(c, radius));
    }
    s = nq_math_sincos(startR + sweepR, &c);
    pts[count++].Set(s, -c);
    if (reverse) {
        for (int32_t i = 0, j = count - 1; i < j; i++, j--) {
            hsGPoint p = pts[i];
            pts[i] = pts[j];
            pts[j] = p;
        }
    }
    if (throughCentre) pts[count++].Set(0, 0);

    const hsGFixed hw = hsGFixed((int64_t(oval.right) - oval.left) >> 1);
    const hsGFixed hh = hsGFixed((int64_t(oval.bottom) - oval.top) >> 1);
    hsGMatrix m;
    m.SetScale(hw, hh, 0, 0);
    m.PostTranslate(hsGAdd(oval.left, hw), hsGAdd(oval.top, hh));
    m.MapPoints(count, pts, pts, hsGMatrix::kUnknown_Type);

    NeedPoints(1 + 2 * n + (throughCentre ? 1 : 0));
    hsGPoint quads[16];
    uint8_t verbs[8];
    for (int32_t k = 1; k <= n; k++) {
        quads[2 * k - 2] = pts[k];
        quads[2 * k - 1] = k < n ? midpoint(pts[k], pts[k + 1]) : pts[n + 1];
        verbs[k - 1] = kQuad_Verb;
    }
    MoveTo(pts[0].x, pts[0].y);
    AppendVerbs(verbs, n, quads, 2 * n);
    if (throughCentre) {
        LineTo(pts[n + 2].x, pts[n + 2].y);
        Close();
    }
}

void hsPath::AddQuadOutline(int32_t count, const hsGPoint points[], const uint8_t onCurve[],
                            bool close) {
    if (count <= 0 || !points || !onCurve) return;
    // The walk: the start point, then every point after it, wrapping around when closing.
    hsGPoint start;
    int32_t first;
    if (onCurve[0]) {
        start = points[0];
        first = 1;
    } else if (count > 1 && onCurve[1]) {
        start = points[1];
        first = 2;
    } else if (count > 1) {
        start = midpoint(points[0], points[1]);
        first = 1;
    } else {
        return;
    }
    // Each point gives at most two, an implied midpoint and itself.
    NeedPoints(count > (kMaxPoints - 2) / 2 ? kMaxPoints + 1 : 2 * count + 2);
    MoveTo(start.x, start.y);
    bool pending = false;
    hsGPoint control = {0, 0};
    auto visit = [&](const hsGPoint& p, bool on) {
        if (on) {
            if (pending)
                QuadTo(control.x, control.y, p.x, p.y);
            else
                LineTo(p.x, p.y);
            pending = false;
        } else {
            if (pending) {
                hsGPoint mid = midpoint(control, p);
                QuadTo(control.x, control.y, mid.x, mid.y);
            }
            control = p;
            pending = true;
        }
    };
    for (int32_t i = first; i < count; i++)
        visit(points[i], onCurve[i] != 0);
    if (close) {
        // Point 0 comes last when the walk started after it.
        if (!onCurve[0]) visit(points[0], false);
        visit(start, true);
        Close();
    }
}
