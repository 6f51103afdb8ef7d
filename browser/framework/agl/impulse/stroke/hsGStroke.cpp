// The stroker's contour walk, joins, caps and curve offsetting.
#include "browser/framework/agl/impulse/stroke/hsGStroke.h"

#include "browser/framework/agl/utils/hsGCurve.h"

namespace {

hsGFixed mul(hsGFixed a, hsGFixed b) {
    return nq_math_fixed_mul(a, b);
}
hsGFixed dot(const hsGPoint& a, const hsGPoint& b) {
    return mul(a.x, b.x) + mul(a.y, b.y);
}
hsGPoint normal(const hsGPoint& d) {
    return hsGPoint{d.y, -d.x};
}
hsGPoint sub(const hsGPoint& a, const hsGPoint& b) {
    return hsGPoint{hsGSub(a.x, b.x), hsGSub(a.y, b.y)};
}
hsGPoint add(const hsGPoint& a, const hsGPoint& b) {
    return hsGPoint{hsGAdd(a.x, b.x), hsGAdd(a.y, b.y)};
}
hsGPoint scale(const hsGPoint& v, hsGFixed s) {
    return hsGPoint{mul(v.x, s), mul(v.y, s)};
}
bool near(const hsGPoint& a, const hsGPoint& b, int32_t units) {
    int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return dx <= units && dx >= -units && dy <= units && dy >= -units;
}
// The unit vector of v; false when v is too short to have a direction.
bool unit(const hsGPoint& v, hsGPoint* out) {
    hsGFixed len = nq_math_fixed_length(v.x, v.y);
    if (len <= 0) return false;
    out->Set(nq_math_fixed_div(v.x, len), nq_math_fixed_div(v.y, len));
    return true;
}
// The offset of a control point from the sum v of two unit normals: along v, far enough that
// the offset tangents stay parallel to the curve's (r / cos of half the angle between the
// normals, which is 2r / |v|, at most 2r); false when v is not longer than r / 32768.
bool to_length(const hsGPoint& v, hsGFixed r, hsGPoint* out) {
    hsGFixed len = nq_math_fixed_length(v.x, v.y);
    if (len <= (r >> 15)) return false;
    hsGFixed dist = len < 0x10000 ? 2 * r : nq_math_muldiv(2 * r, 0x10000, len);
    out->Set(nq_math_muldiv(v.x, dist, len), nq_math_muldiv(v.y, dist, len));
    return true;
}
// The angle of a unit vector, -pi..pi, from the arc sine of its smaller component.
hsGFixed angle_of(const hsGPoint& v) {
    int32_t ax = v.x < 0 ? -v.x : v.x, ay = v.y < 0 ? -v.y : v.y;
    hsGFixed a;
    if (ax >= ay) {
        a = nq_math_asin(v.y);
        if (v.x < 0) a = (v.y < 0 ? -kFixedTwoPi / 2 : kFixedTwoPi / 2) - a;
    } else {
        a = kFixedPi2 - nq_math_asin(v.x);
        if (v.y < 0) a = -a;
    }
    return a;
}

constexpr hsGFixed kPi = 205887;

} // namespace

hsGStroke::hsGStroke(hsGFixed radius, hsGFixed miterLimit, uint32_t code, hsPath* dst)
    : fRadius(radius), fMiterLimit(miterLimit), fCode(code), fDst(dst) {
    // A limit below 1.0 can never be met: every miter join is bevelled.
    fMiterNever = miterLimit < 0x10000;
    fInvLimit = fMiterNever ? 0x10000 : nq_math_fixed_div(0x10000, miterLimit);
}

void hsGStroke::StrokePath(const hsPath& path, hsGFixed radius, hsGFixed miterLimit, uint32_t code,
                           hsPath* dst) {
    if (radius < 0 || miterLimit < 0 || !dst) hsGThrowBadState();
    if (path.IsEmpty()) return;
    hsGStroke s(radius, miterLimit, code, dst);
    int32_t n = path.CountPoints();
    int32_t room = n > hsPath::kMaxPoints / 6 ? hsPath::kMaxPoints / 6 : n;
    s.fOuter.path.Reserve(3 * room, 3 * room);
    s.fInner.path.Reserve(3 * room, 3 * room);
    s.Walk(path);
}

hsGPoint hsGStroke::Offset(const hsGPoint& p, const hsGPoint& dir, int32_t sign) const {
    hsGPoint n = scale(normal(dir), fRadius);
    return sign > 0 ? add(p, n) : sub(p, n);
}

void hsGStroke::Walk(const hsPath& path) {
    hsPath::Iter it(path, false);
    hsGPoint pts[4];
    int32_t state = 0, firstKind = 0, lastKind = 0;
    for (;;) {
        hsPath::Verb v = it.Next(pts);
        switch (v) {
        case hsPath::kMove_Verb:
            if (state > 1) FinishOpen();
            state = 1;
            fSegments = 0;
            break;
        case hsPath::kLine_Verb:
        case hsPath::kQuad_Verb:
        case hsPath::kCubic_Verb: {
            int32_t kind = int32_t(v);
            if (state == 0) { // a segment without a move: it starts at the last point
                state = 1;
                fSegments = 0;
            }
            bool distinct = state == 1 ? BeginContour(pts, kind) : Join(pts, kind, lastKind);
            if (!distinct) break;
            if (state == 1) firstKind = kind;
            if (kind == 2)
                LineTo(pts);
            else if (kind == 3)
                QuadTo(&fDir, pts, 0);
            else
                CubicTo(&fDir, pts, 0);
            fLastPt = pts[kind - 1];
            lastKind = kind;
            state = kind;
            fSegments++;
            break;
        }
        case hsPath::kClose_Verb:
            if (state > 1) FinishClosed(lastKind);
            (void)firstKind;
            state = 0;
            break;
        case hsPath::kDone_Verb:
            if (state > 1) FinishOpen();
            return;
        default:
            hsGThrowBadState();
        }
    }
}

bool hsGStroke::FirstDirection(const hsGPoint pts[], int32_t count, hsGPoint* dir) const {
    for (int32_t i = 1; i < count; i++) {
        hsGPoint d = sub(pts[i], pts[0]);
        hsGFixed len = nq_math_fixed_length(d.x, d.y);
        if (len >= 3) {
            dir->Set(nq_math_fixed_div(d.x, len), nq_math_fixed_div(d.y, len));
            fDistinct = i;
            return true;
        }
    }
    return false;
}

bool hsGStroke::BeginContour(const hsGPoint pts[], int32_t kind) {
    hsGPoint dir;
    if (!FirstDirection(pts, kind, &dir)) return false;
    fFirstPt = pts[0];
    fFirstDistinct = pts[fDistinct];
    fFirstDir = dir;
    fDir = dir;
    fOuter.path.Reset();
    fInner.path.Reset();
    hsGPoint o = Offset(pts[0], dir, 1), in = Offset(pts[0], dir, -1);
    fOuter.path.MoveTo(o.x, o.y);
    fInner.path.MoveTo(in.x, in.y);
    return true;
}

bool hsGStroke::Join(const hsGPoint pts[], int32_t kind, int32_t prevKind) {
    hsGPoint n;
    if (!FirstDirection(pts, kind, &n)) return false;
    hsGPoint p = fDir;
    const hsGPoint& joint = pts[0];
    hsGFixed d = dot(p, n);
    if (d > 0xFFF8) {
        fDir = n;
        return true;
    }
    hsGFixed cross;
    if (d < -0xFFF8) {
        cross = 0;
        d = -0x10000;
    } else {
        int64_t c = int64_t(mul(p.x, n.y)) - mul(p.y, n.x);
        cross = c > 0x10000 ? 0x10000 : c < -0x10000 ? -0x10000 : hsGFixed(c);
    }
    int32_t s = cross >= 0 ? 1 : -1;
    hsPath* side = s > 0 ? &fOuter.path : &fInner.path;
    hsPath* other = s > 0 ? &fInner.path : &fOuter.path;
    hsGPoint sideStart = Offset(joint, n, s), otherStart = Offset(joint, n, -s);
    bool sideDone = false;
    if (fCode & kRoundJoin) {
        hsGPoint from = scale(normal(p), s > 0 ? 0x10000 : -0x10000);
        hsGPoint to = scale(normal(n), s > 0 ? 0x10000 : -0x10000);
        hsGFixed a0 = angle_of(from), a1 = angle_of(to);
        hsGFixed sweep = a1 - a0;
        if (cross == 0) {
            sweep = kPi;
        } else {
            while (sweep > kPi) sweep -= 2 * kPi;
            while (sweep < -kPi) sweep += 2 * kPi;
            if (s > 0 && sweep < 0) sweep += 2 * kPi;
            if (s < 0 && sweep > 0) sweep -= 2 * kPi;
        }
        Arc(side, joint, a0, sweep, sideStart);
        sideDone = true;
    } else if (!(fCode & kBevelJoin) && !fMiterNever) {
        bool use = false;
        hsGPoint miter = {0, 0};
        if (d > 0xDFFF) {
            hsGFixed c = nq_math_fixed_sqrt(uint32_t((int64_t(0x10000) + d) / 2));
            if (fInvLimit < c) {
                hsGPoint sum = add(normal(p), normal(n));
                hsGFixed len = nq_math_fixed_length(sum.x, sum.y);
                hsGFixed k = mul(len, c);
                if (k > 0) {
                    hsGPoint off = {nq_math_muldiv(sum.x, fRadius, k), nq_math_muldiv(sum.y, fRadius, k)};
                    miter = s > 0 ? add(joint, off) : sub(joint, off);
                    use = true;
                }
            }
        } else if (cross != 0) {
            hsGPoint pn = sub(p, n);
            int64_t lhs = int64_t(pn.x) * pn.x + int64_t(pn.y) * pn.y;
            int64_t ac = cross < 0 ? -cross : cross;
            int64_t rhs = (ac * fMiterLimit) >> 16;
            if (lhs < rhs * rhs) {
                hsGPoint off = {nq_math_muldiv(pn.x, fRadius, hsGFixed(ac)),
                                nq_math_muldiv(pn.y, fRadius, hsGFixed(ac))};
                miter = add(joint, off);
                use = true;
            }
        }
        if (use) {
            if (prevKind == 2)
                side->SetLastPt(miter.x, miter.y);
            else
                side->LineTo(miter.x, miter.y);
            if (kind == 2) sideDone = true;
        }
    }
    if (!sideDone) side->LineTo(sideStart.x, sideStart.y);
    other->LineTo(otherStart.x, otherStart.y);
    fDir = n;
    return true;
}

void hsGStroke::LineTo(const hsGPoint pts[]) {
    if (near(pts[0], pts[1], 15)) return;
    hsGPoint dir;
    if (!unit(sub(pts[1], pts[0]), &dir)) return;
    fDir = dir;
    hsGPoint o = Offset(pts[1], dir, 1), in = Offset(pts[1], dir, -1);
    fOuter.path.LineTo(o.x, o.y);
    fInner.path.LineTo(in.x, in.y);
}

void hsGStroke::QuadTo(hsGPoint* dir, const hsGPoint pts[3], int32_t depth) {
    if (near(pts[1], pts[0], 15) || near(pts[1], pts[2], 15)) {
        hsGPoint d;
        if (!unit(sub(pts[2], pts[0]), &d)) return;
        *dir = d;
        hsGPoint o = Offset(pts[2], d, 1), in = Offset(pts[2], d, -1);
        fOuter.path.LineTo(o.x, o.y);
        fInner.path.LineTo(in.x, in.y);
        return;
    }
    hsGPoint e;
    if (!unit(sub(pts[2], pts[1]), &e)) return;
    hsGFixed dt = dot(*dir, e);
    if (depth == 0 && dt < -0xE000) {
        __int128 ax = __int128(pts[0].x) - 2 * __int128(pts[1].x) + pts[2].x;
        __int128 ay = __int128(pts[0].y) - 2 * __int128(pts[1].y) + pts[2].y;
        __int128 num = -((__int128(pts[1].x) - pts[0].x) * ax + (__int128(pts[1].y) - pts[0].y) * ay);
        __int128 den = ax * ax + ay * ay;
        if (den > 0 && num > 0 && num < den) {
            hsGFixed t = hsGFixed((num << 16) / den);
            if (t > 0 && t < 0x10000) {
                hsGPoint cut[5];
                hsGCurve::ChopQuadAt(pts, t, cut);
                QuadTo(dir, cut, 1);
                QuadTo(dir, cut + 2, 1);
                return;
            }
        }
    }
    if (depth <= 6 && dt <= 46331) {
        hsGPoint cut[5];
        hsGCurve::ChopQuadAt(pts, 0x8000, cut);
        QuadTo(dir, cut, depth + 1);
        QuadTo(dir, cut + 2, depth + 1);
        return;
    }
    hsGPoint off;
    hsGPoint nd = normal(*dir), ne = normal(e);
    *dir = e;
    if (!to_length(add(nd, ne), fRadius, &off)) return;
    hsGPoint end = scale(ne, fRadius);
    hsGPoint c1 = add(pts[1], off), e1 = add(pts[2], end);
    hsGPoint c2 = sub(pts[1], off), e2 = sub(pts[2], end);
    fOuter.path.QuadTo(c1.x, c1.y, e1.x, e1.y);
    fInner.path.QuadTo(c2.x, c2.y, e2.x, e2.y);
}

void hsGStroke::CubicTo(hsGPoint* dir, const hsGPoint pts[4], int32_t depth) {
    bool d1 = near(pts[1], pts[0], 15), d2 = near(pts[2], pts[3], 15);
    hsGPoint s = {0, 0}, e = {0, 0}, m = {0, 0};
    bool okS = unit(sub(d1 ? pts[2] : pts[1], pts[0]), &s);
    bool okE = unit(sub(pts[3], d2 ? pts[1] : pts[2]), &e);
    if ((d1 && d2) || !okS || !okE) {
        hsGPoint d;
        if (!unit(sub(pts[3], pts[0]), &d)) return;
        *dir = d;
        hsGPoint o = Offset(pts[3], d, 1), in = Offset(pts[3], d, -1);
        fOuter.path.LineTo(o.x, o.y);
        fInner.path.LineTo(in.x, in.y);
        return;
    }
    if (near(pts[1], pts[2], 16) || !unit(sub(pts[2], pts[1]), &m)) {
        if (!unit(sub(pts[3], pts[0]), &m)) m = s;
    }
    if (depth < 3) {
        hsGFixed sm = dot(s, m), me = dot(m, e);
        if (!(sm > 43689 && me > 43689)) {
            if (sm < -64880 || me < -64880) {
                // A cusp: cut at the extrema along the middle direction.
                hsGMatrix rot, back;
                rot.SetSinCos(m.x, -m.y, 0, 0);
                back.SetSinCos(m.x, m.y, 0, 0);
                hsGPoint r[4], cut[8];
                rot.MapPoints(4, pts, r);
                int cuts = hsGCurve::ChopCubicAtXExtrema(r, cut);
                if (cuts > 0) {
                    hsGPoint all[10];
                    all[0] = r[0];
                    for (int i = 0; i < 3 * cuts + 2; i++)
                        all[1 + i] = cut[i];
                    all[3 * cuts + 3] = r[3];
                    back.MapPoints(3 * cuts + 4, all, all);
                    // Keep the exact end points.
                    all[0] = pts[0];
                    all[3 * cuts + 3] = pts[3];
                    for (int k = 0; k <= cuts; k++)
                        CubicTo(dir, &all[3 * k], depth + 1);
                    return;
                }
            }
            hsGPoint cut[7];
            hsGCurve::ChopCubicAt(pts, 0x8000, cut);
            CubicTo(dir, cut, depth + 1);
            CubicTo(dir, cut + 3, depth + 1);
            return;
        }
    }
    hsGPoint o1, o2;
    *dir = e;
    if (!to_length(add(normal(s), normal(m)), fRadius, &o1) || !to_length(add(normal(m), normal(e)), fRadius, &o2))
        return;
    hsGPoint end = scale(normal(e), fRadius);
    hsGPoint a1 = add(pts[1], o1), a2 = add(pts[2], o2), a3 = add(pts[3], end);
    hsGPoint b1 = sub(pts[1], o1), b2 = sub(pts[2], o2), b3 = sub(pts[3], end);
    fOuter.path.CubicTo(a1.x, a1.y, a2.x, a2.y, a3.x, a3.y);
    fInner.path.CubicTo(b1.x, b1.y, b2.x, b2.y, b3.x, b3.y);
}

void hsGStroke::Arc(hsPath* path, const hsGPoint& centre, hsGFixed start, hsGFixed sweep, const hsGPoint& end) {
    int64_t mag = sweep < 0 ? -int64_t(sweep) : sweep;
    int32_t n = int32_t((4 * mag + kPi - 1) / kPi);
    if (n <= 0) return;
    hsGFixed step = sweep / n;
    hsGFixed c = nq_math_cos(step / 2);
    hsGFixed dist = c > 0 ? nq_math_fixed_div(fRadius, c) : fRadius;
    hsGPoint prev = {0, 0};
    for (int32_t k = 0; k < n; k++) {
        hsGFixed a = start + step / 2 + k * step;
        hsGFixed cs, sn = nq_math_sincos(a, &cs);
        hsGPoint ctl = {hsGAdd(centre.x, mul(cs, dist)), hsGAdd(centre.y, mul(sn, dist))};
        if (k > 0) {
            hsGPoint mid = {hsGFixed((int64_t(prev.x) + ctl.x) / 2), hsGFixed((int64_t(prev.y) + ctl.y) / 2)};
            path->QuadTo(prev.x, prev.y, mid.x, mid.y);
        }
        prev = ctl;
    }
    path->QuadTo(prev.x, prev.y, end.x, end.y);
}

void hsGStroke::Cap(const hsGPoint& pt, const hsGPoint& dir, bool start) {
    hsGPoint n = scale(normal(dir), fRadius), a = scale(dir, fRadius);
    hsGPoint minus = sub(pt, n), plus = add(pt, n);
    if (start) fDst->MoveTo(minus.x, minus.y);
    if (fCode & kRoundCap) {
        hsGPoint in = {-normal(dir).x, -normal(dir).y};
        Arc(fDst, pt, angle_of(in), kPi, plus);
    } else if (fCode & kSquareCap) {
        hsGPoint b = sub(minus, a), c = sub(plus, a);
        fDst->LineTo(b.x, b.y);
        fDst->LineTo(c.x, c.y);
        fDst->LineTo(plus.x, plus.y);
    } else {
        fDst->LineTo(plus.x, plus.y);
    }
}

void hsGStroke::FinishOpen() {
    Cap(fFirstPt, fFirstDir, true);
    fDst->ConnectPath(fOuter.path);
    Cap(fLastPt, hsGPoint{-fDir.x, -fDir.y}, false);
    fDst->ReversePathTo(fInner.path);
    fDst->Close();
    fOuter.path.Reset();
    fInner.path.Reset();
}

void hsGStroke::FinishClosed(int32_t lastKind) {
    hsGPoint seg[2] = {fFirstPt, fFirstDistinct};
    Join(seg, 2, lastKind);
    fOuter.path.Close();
    fDst->AddPath(fOuter.path);
    hsGPoint last;
    if (fInner.path.GetLastPt(&last)) {
        fDst->MoveTo(last.x, last.y);
        fDst->ReversePathTo(fInner.path);
        fDst->Close();
    }
    fOuter.path.Reset();
    fInner.path.Reset();
}
