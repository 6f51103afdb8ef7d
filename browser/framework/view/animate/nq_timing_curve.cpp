// The timing curves of key frames: x is found on the cubic's x polygon by halving, and y follows
// from the parameter by Horner's rule.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/animate/NqInterpolator.h"

namespace {

constexpr int32_t kOne = NqInterpolator::kScalar1;
constexpr int32_t kUnitScalarTolerance = 655;

int32_t mul(int32_t a, int32_t b) {
    return int32_t((int64_t(a) * b) >> 16);
}

} // namespace

int32_t NqInterpolator::EvalCurve(const NqTimingCurve& curve, int32_t x) {
    if (x <= 0) return 0;
    if (x >= kOne) return kOne;
    int32_t x0 = 0, x1 = curve.bx, x2 = curve.cx, x3 = kOne;
    int32_t lo = 0, hi = kOne;
    for (int round = 0; round < 8; round++) {
        int32_t l1 = (x0 + x1) >> 1, h = (x1 + x2) >> 1, r2 = (x2 + x3) >> 1;
        int32_t l2 = (l1 + h) >> 1, r1 = (h + r2) >> 1, m = (l2 + r1) >> 1;
        int32_t mid = (lo + hi) >> 1;
        if (x < m) {
            x1 = l1;
            x2 = l2;
            x3 = m;
            hi = mid;
        } else {
            x0 = m;
            x1 = r1;
            x2 = r2;
            lo = mid;
        }
    }
    int32_t u = lo;
    if (NQ_CHECK_MSG(x0 < x3, "pts[0] < pts[3]"))
        u = lo + int32_t(int64_t(x - x0) * (hi - lo) / (x3 - x0));
    int32_t by = curve.by, cy = curve.cy;
    int32_t y = mul(u, 3 * by + mul(u, 3 * cy - 6 * by + mul(u, 3 * by - 3 * cy + kOne)));
    NQ_ASSERT(y >= -kUnitScalarTolerance && y <= kOne + kUnitScalarTolerance);
    return y < 0 ? 0 : y > kOne ? kOne : y;
}
