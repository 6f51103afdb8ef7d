// The inverse of a matrix, and the matrices that map points or rectangles onto others.
#include "browser/framework/agl/utils/hsGMatrix.h"

namespace {

inline bool fits32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// a / b in 16.16 from a 64-bit dividend, the magnitude rounded half up; false when b is 0 or
// the quotient does not fit.
bool checked_div(hsGFixed a, hsGFixed b, hsGFixed* out) {
    if (b == 0) return false;
    uint64_t ua = a < 0 ? 0 - uint64_t(int64_t(a)) : uint64_t(a);
    uint64_t ub = b < 0 ? 0 - uint64_t(int64_t(b)) : uint64_t(b);
    uint64_t q = ((ua << 16) + ub / 2) / ub;
    int64_t v = (a < 0) != (b < 0) ? -int64_t(q) : int64_t(q);
    if (!fits32(v)) return false;
    *out = hsGFixed(v);
    return true;
}

// v / 2^16 with the magnitude rounded half up.
inline int64_t round16(__int128 v) {
    __int128 m = v < 0 ? -v : v;
    m = (m + 0x8000) >> 16;
    return int64_t(v < 0 ? -m : m);
}

// a * b in 16.16 from a 64-bit product; false when it does not fit.
bool checked_mul(hsGFixed a, hsGFixed b, hsGFixed* out) {
    int64_t v = round16((__int128)a * b);
    if (!fits32(v)) return false;
    *out = hsGFixed(v);
    return true;
}

} // namespace

bool hsGMatrix::Invert(hsGMatrix* dst) const {
    uint32_t type = ComputeType();
    hsGMatrix inv;
    if (type <= kTranslate_Type) {
        inv.SetTranslate(hsGSub(0, fMat[kTransX]), hsGSub(0, fMat[kTransY]));
    } else if (!(type & kAffine_Type)) {
        hsGFixed sx, sy, tx, ty;
        if (!checked_div(kFixedOne, fMat[kScaleX], &sx) ||
            !checked_div(kFixedOne, fMat[kScaleY], &sy) || !checked_mul(fMat[kTransX], sx, &tx) ||
            !checked_mul(fMat[kTransY], sy, &ty) || tx == INT32_MIN || ty == INT32_MIN)
            return false;
        inv.SetTranslate(-tx, -ty);
        inv.fMat[kScaleX] = sx;
        inv.fMat[kScaleY] = sy;
    } else {
        const hsGFixed sx = fMat[kScaleX], kx = fMat[kSkewX], tx = fMat[kTransX];
        const hsGFixed ky = fMat[kSkewY], sy = fMat[kScaleY], ty = fMat[kTransY];
        hsGFixed det = hsGSub(nq_math_fixed_mul(sx, sy), nq_math_fixed_mul(kx, ky));
        if (det == 0) return false;
        hsGFixed d = nq_math_fixed_div(kFixedOne, det);
        inv.fMat[kScaleX] = nq_math_fixed_mul(sy, d);
        inv.fMat[kSkewX] = hsGSub(0, nq_math_fixed_mul(kx, d));
        inv.fMat[kSkewY] = hsGSub(0, nq_math_fixed_mul(ky, d));
        inv.fMat[kScaleY] = nq_math_fixed_mul(sx, d);
        int64_t nx = round16((__int128)kx * ty - (__int128)tx * sy);
        int64_t ny = round16((__int128)ky * tx - (__int128)ty * sx);
        inv.fMat[kTransX] = hsGFixed(uint32_t(uint64_t(round16((__int128)nx * d))));
        inv.fMat[kTransY] = hsGFixed(uint32_t(uint64_t(round16((__int128)ny * d))));
        inv.fMat[kPersp0] = 0;
        inv.fMat[kPersp1] = 0;
        inv.fMat[kPersp2] = kFractOne;
    }
    *dst = inv;
    return true;
}

namespace {

// The frame of a point set: a matrix whose columns are the set's axes over the given lengths.
void frame2(hsGMatrix* m, const hsGPoint p[], hsGFixed b) {
    hsGFixed dx = hsGSub(p[1].x, p[0].x), dy = hsGSub(p[1].y, p[0].y);
    m->SetTranslate(p[0].x, p[0].y);
    m->fMat[hsGMatrix::kScaleX] = nq_math_fixed_div(dy, b);
    m->fMat[hsGMatrix::kSkewX] = nq_math_fixed_div(dx, b);
    m->fMat[hsGMatrix::kSkewY] = nq_math_fixed_div(hsGSub(0, dx), b);
    m->fMat[hsGMatrix::kScaleY] = nq_math_fixed_div(dy, b);
}

void frame3(hsGMatrix* m, const hsGPoint p[], hsGFixed a, hsGFixed b) {
    m->SetTranslate(p[0].x, p[0].y);
    m->fMat[hsGMatrix::kScaleX] = nq_math_fixed_div(hsGSub(p[2].x, p[0].x), a);
    m->fMat[hsGMatrix::kSkewX] = nq_math_fixed_div(hsGSub(p[1].x, p[0].x), b);
    m->fMat[hsGMatrix::kSkewY] = nq_math_fixed_div(hsGSub(p[2].y, p[0].y), a);
    m->fMat[hsGMatrix::kScaleY] = nq_math_fixed_div(hsGSub(p[1].y, p[0].y), b);
}

} // namespace

bool hsGMatrix::SetPolyToPoly(int32_t count, const hsGPoint src[], const hsGPoint dst[]) {
    // Four points would need a perspective mapping, which the engine does not make.
    if (count < 0 || count > 3) return false;
    if (count == 0) {
        Reset();
        return true;
    }
    if (count == 1) {
        SetTranslate(hsGSub(dst[0].x, src[0].x), hsGSub(dst[0].y, src[0].y));
        return true;
    }
    hsGFixed ux = hsGSub(src[1].x, src[0].x), uy = hsGSub(src[1].y, src[0].y);
    hsGFixed b = nq_math_fixed_length(ux, uy);
    if (b <= 0) return false;
    hsGMatrix srcFrame, dstFrame, inverse;
    if (count == 2) {
        frame2(&srcFrame, src, b);
        frame2(&dstFrame, dst, b);
    } else {
        nq_s64 p, q;
        nq_math_s64_mul(&p, ux, hsGSub(src[0].y, src[2].y));
        nq_math_s64_mul(&q, uy, hsGSub(src[2].x, src[0].x));
        nq_s64 sum = nq_s64_make(int64_t(uint64_t(nq_s64_get(p)) + uint64_t(nq_s64_get(q))));
        hsGFixed a = hsGFixed(nq_math_s64_div_s32(&sum, b)->lo);
        if (a == 0) return false;
        frame3(&srcFrame, src, a, b);
        frame3(&dstFrame, dst, a, b);
    }
    if (!srcFrame.Invert(&inverse)) return false;
    SetConcat(dstFrame, inverse);
    return true;
}

void hsGMatrix::SetRectToRect(const hsGRect& src, const hsGRect& dst) {
    hsGFixed sx = nq_math_fixed_div(hsGSub(dst.right, dst.left), hsGSub(src.right, src.left));
    hsGFixed sy = nq_math_fixed_div(hsGSub(dst.bottom, dst.top), hsGSub(src.bottom, src.top));
    SetScale(sx, sy, src.left, src.top);
    PostTranslate(hsGSub(dst.left, src.left), hsGSub(dst.top, src.top));
}
