// Building, concatenating and mapping through hsGMatrix.
#include "browser/framework/agl/utils/hsGMatrix.h"

#include <cstring>

namespace {

inline hsGFixed mul(hsGFixed a, hsGFixed b) {
    return nq_math_fixed_mul(a, b);
}

// pi / 180 as a 2.30 fraction: 16.16 degrees to 16.16 radians.
constexpr hsGFract kRadiansPerDegree = 18740330;

} // namespace

void hsGMatrix::Reset() {
    SetTranslate(0, 0);
}

void hsGMatrix::SetTranslate(hsGFixed dx, hsGFixed dy) {
    fMat[kScaleX] = kFixedOne;
    fMat[kSkewX] = 0;
    fMat[kTransX] = dx;
    fMat[kSkewY] = 0;
    fMat[kScaleY] = kFixedOne;
    fMat[kTransY] = dy;
    fMat[kPersp0] = 0;
    fMat[kPersp1] = 0;
    fMat[kPersp2] = kFractOne;
}

void hsGMatrix::SetScale(hsGFixed sx, hsGFixed sy, hsGFixed px, hsGFixed py) {
    SetTranslate(hsGSub(px, mul(sx, px)), hsGSub(py, mul(sy, py)));
    fMat[kScaleX] = sx;
    fMat[kScaleY] = sy;
}

void hsGMatrix::SetSinCos(hsGFixed c, hsGFixed s, hsGFixed px, hsGFixed py) {
    SetTranslate(hsGAdd(hsGSub(px, mul(c, px)), mul(s, py)),
                 hsGSub(hsGSub(py, mul(s, px)), mul(c, py)));
    fMat[kScaleX] = c;
    fMat[kSkewX] = hsGSub(0, s);
    fMat[kSkewY] = s;
    fMat[kScaleY] = c;
}

void hsGMatrix::SetRotate(hsGFixed degrees, hsGFixed px, hsGFixed py) {
    hsGFixed c;
    hsGFixed s = nq_math_sincos(nq_math_fract_mul(degrees, kRadiansPerDegree), &c);
    SetSinCos(c, s, px, py);
}

void hsGMatrix::SetSkew(hsGFixed kx, hsGFixed ky, hsGFixed px, hsGFixed py) {
    SetTranslate(hsGSub(0, mul(kx, py)), hsGSub(0, mul(ky, px)));
    fMat[kSkewX] = kx;
    fMat[kSkewY] = ky;
}

void hsGMatrix::SetReflect(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1) {
    hsGFixed vx = hsGSub(x1, x0), vy = hsGSub(y1, y0);
    hsGFixed length = nq_math_fixed_length(vx, vy);
    if (length <= 0) {
        SetScale(-kFixedOne, -kFixedOne, x0, y0);
        return;
    }
    vx = nq_math_fixed_div(vx, length);
    vy = nq_math_fixed_div(vy, length);
    SetTranslate(hsGSub(0, x0), hsGSub(0, y0));
    PostSinCos(vx, hsGSub(0, vy), 0, 0);
    PostScale(kFixedOne, -kFixedOne, 0, 0);
    PostSinCos(vx, vy, 0, 0);
    PostTranslate(x0, y0);
}

void hsGMatrix::SetConcat(const hsGMatrix& a, const hsGMatrix& b) {
    if (a.ComputeType() == kIdentity_Type) {
        if (&b != this) *this = b;
        return;
    }
    if (b.ComputeType() == kIdentity_Type) {
        if (&a != this) *this = a;
        return;
    }
    hsGMatrix r;
    for (int j = 0; j < 3; j++) {
        r.fMat[j] = hsGAdd(hsGAdd(mul(a.fMat[0], b.fMat[j]), mul(a.fMat[1], b.fMat[3 + j])),
                           nq_math_fract_mul(a.fMat[2], b.fMat[6 + j]));
        r.fMat[3 + j] = hsGAdd(hsGAdd(mul(a.fMat[3], b.fMat[j]), mul(a.fMat[4], b.fMat[3 + j])),
                               nq_math_fract_mul(a.fMat[5], b.fMat[6 + j]));
    }
    r.fMat[kPersp0] = 0;
    r.fMat[kPersp1] = 0;
    r.fMat[kPersp2] = kFractOne;
    *this = r;
}

void hsGMatrix::PostTranslate(hsGFixed dx, hsGFixed dy) {
    hsGFract p0 = fMat[kPersp0], p1 = fMat[kPersp1], pw = fMat[kPersp2];
    if (p0 != 0 || p1 != 0) {
        fMat[kScaleX] = hsGAdd(fMat[kScaleX], nq_math_fract_mul(dx, p0));
        fMat[kSkewY] = hsGAdd(fMat[kSkewY], nq_math_fract_mul(dy, p0));
        fMat[kSkewX] = hsGAdd(fMat[kSkewX], nq_math_fract_mul(dx, p1));
        fMat[kScaleY] = hsGAdd(fMat[kScaleY], nq_math_fract_mul(dy, p1));
        fMat[kTransX] = hsGAdd(fMat[kTransX], nq_math_fract_mul(dx, pw));
        fMat[kTransY] = hsGAdd(fMat[kTransY], nq_math_fract_mul(dy, pw));
    } else {
        fMat[kTransX] = hsGAdd(fMat[kTransX], dx);
        fMat[kTransY] = hsGAdd(fMat[kTransY], dy);
    }
}

void hsGMatrix::PostScale(hsGFixed sx, hsGFixed sy, hsGFixed px, hsGFixed py) {
    hsGMatrix m;
    m.SetScale(sx, sy, px, py);
    SetConcat(m, *this);
}

void hsGMatrix::PostSinCos(hsGFixed c, hsGFixed s, hsGFixed px, hsGFixed py) {
    hsGMatrix m;
    m.SetSinCos(c, s, px, py);
    SetConcat(m, *this);
}

void hsGMatrix::PostRotate(hsGFixed degrees, hsGFixed px, hsGFixed py) {
    hsGMatrix m;
    m.SetRotate(degrees, px, py);
    SetConcat(m, *this);
}

void hsGMatrix::PostSkew(hsGFixed kx, hsGFixed ky, hsGFixed px, hsGFixed py) {
    hsGMatrix m;
    m.SetSkew(kx, ky, px, py);
    SetConcat(m, *this);
}

void hsGMatrix::PostReflect(hsGFixed x0, hsGFixed y0, hsGFixed x1, hsGFixed y1) {
    hsGMatrix m;
    m.SetReflect(x0, y0, x1, y1);
    SetConcat(m, *this);
}

void hsGMatrix::MapPoints(int32_t count, const hsGPoint src[], hsGPoint dst[],
                          uint32_t type) const {
    if (count <= 0) return;
    if (type & kUnknown_Type) type = ComputeType();
    const hsGFixed sx = fMat[kScaleX], kx = fMat[kSkewX], tx = fMat[kTransX];
    const hsGFixed ky = fMat[kSkewY], sy = fMat[kScaleY], ty = fMat[kTransY];
    if (type & kAffine_Type) {
        for (int32_t i = 0; i < count; i++) {
            hsGFixed x = src[i].x, y = src[i].y;
            dst[i].x = hsGAdd(hsGAdd(mul(sx, x), mul(kx, y)), tx);
            dst[i].y = hsGAdd(hsGAdd(mul(ky, x), mul(sy, y)), ty);
        }
    } else if (type & kScale_Type) {
        for (int32_t i = 0; i < count; i++) {
            dst[i].x = hsGAdd(tx, mul(sx, src[i].x));
            dst[i].y = hsGAdd(ty, mul(sy, src[i].y));
        }
    } else if (type & kTranslate_Type) {
        for (int32_t i = 0; i < count; i++) {
            dst[i].x = hsGAdd(src[i].x, tx);
            dst[i].y = hsGAdd(src[i].y, ty);
        }
    } else if (src != dst) {
        memmove(dst, src, size_t(count) * sizeof(hsGPoint));
    }
}

void hsGMatrix::MapVectors(int32_t count, const hsGPoint src[], hsGPoint dst[],
                           uint32_t type) const {
    if (type & kUnknown_Type) type = ComputeType();
    hsGMatrix m = *this;
    m.fMat[kTransX] = 0;
    m.fMat[kTransY] = 0;
    m.MapPoints(count, src, dst, type & ~kTranslate_Type);
}

bool hsGMatrix::MapRectScaled(const hsGRect& src, hsGRect* dst, uint32_t type) const {
    if (!(type & kAffine_Type)) {
        hsGFixed l = hsGAdd(fMat[kTransX], mul(fMat[kScaleX], src.left));
        hsGFixed r = hsGAdd(fMat[kTransX], mul(fMat[kScaleX], src.right));
        hsGFixed t = hsGAdd(fMat[kTransY], mul(fMat[kScaleY], src.top));
        hsGFixed b = hsGAdd(fMat[kTransY], mul(fMat[kScaleY], src.bottom));
        dst->Set(l < r ? l : r, t < b ? t : b, l < r ? r : l, t < b ? b : t);
        return true;
    }
    hsGPoint c[4] = {{src.left, src.top}, {src.right, src.top}, {src.right, src.bottom},
                     {src.left, src.bottom}};
    MapPoints(4, c, c, type);
    dst->SetBounds(c, 4);
    auto cross = [&](int i) {
        int64_t ax = int64_t(c[i + 1].x) - c[i].x, ay = int64_t(c[i + 1].y) - c[i].y;
        int64_t bx = int64_t(c[i + 2].x) - c[i + 1].x, by = int64_t(c[i + 2].y) - c[i + 1].y;
        return (__int128)ax * by - (__int128)ay * bx;
    };
    return (cross(0) > 0) == (cross(1) > 0);
}

bool hsGMatrix::operator==(const hsGMatrix& o) const {
    return memcmp(fMat, o.fMat, sizeof fMat) == 0;
}
