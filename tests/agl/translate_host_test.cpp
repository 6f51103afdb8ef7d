// Translations on the device and rectangles through unit-scale matrices: the short forms must
// give exactly the full product's terms, wrapping sums included.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "browser/framework/agl/impulse/device/hsGDevice.h"
#include "browser/framework/agl/utils/hsGMatrix.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglTranslate = Suite;

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;

// The device's matrix before the translation: identity, translations, a scale, a skew, and a
// perspective row the product drops.
std::vector<hsGMatrix> starting_matrices() {
    std::vector<hsGMatrix> out;
    hsGMatrix m;
    m.Reset();
    out.push_back(m);
    for (int32_t t : {1, -1, 0x10000, -0x7FFF0000, kMax, kMin, 0x12345}) {
        m.SetTranslate(t, hsGSub(0, t));
        out.push_back(m);
        m.SetTranslate(t, 0);
        out.push_back(m);
    }
    m.SetScale(0x18000, 0x10000, 0x50000, 0x30000);
    out.push_back(m);
    m.SetSkew(0x4000, 0, 0, 0);
    out.push_back(m);
    m.SetTranslate(0x20000, 0x30000);
    m.fMat[hsGMatrix::kPersp0] = 5;
    out.push_back(m);
    // Moves nothing, with a third row of its own.
    m.Reset();
    m.fMat[hsGMatrix::kPersp1] = 7;
    out.push_back(m);
    return out;
}

TEST_F(AglTranslate, DeviceTranslationsEqualTheFullProduct) {
    const int32_t moves[][2] = {{0, 0},       {0x10000, 0},  {0, -0x10000}, {kMax, 1},
                                {kMin, kMin}, {-1, kMax},    {0x8000, 0x7FFF}, {1, 0}};
    for (const hsGMatrix& start : starting_matrices()) {
        for (const auto& mv : moves) {
            hsGDevice* d = new hsGDevice();
            d->Save();
            hsGMatrix initial, concatenated;
            d->GetTotalMatrix(&initial);
            d->Concat(start);
            hsGMatrix before;
            d->GetTotalMatrix(&before);
            concatenated.SetConcat(initial, start);
            for (int i = 0; i < 9; i++)
                EXPECT_EQ(before.fMat[i], concatenated.fMat[i]) << "term " << i << " of the start";
            d->Translate(mv[0], mv[1]);
            hsGMatrix got, step, want;
            d->GetTotalMatrix(&got);
            step.SetTranslate(mv[0], mv[1]);
            want.SetConcat(before, step);
            for (int i = 0; i < 9; i++)
                EXPECT_EQ(got.fMat[i], want.fMat[i])
                    << "term " << i << " after (" << mv[0] << ", " << mv[1] << ") from trans ("
                    << before.fMat[hsGMatrix::kTransX] << ", " << before.fMat[hsGMatrix::kTransY]
                    << ")";
            d->Restore();
            d->Release();
        }
    }
}

TEST_F(AglTranslate, UnitScaleRectanglesEqualTheScaledForm) {
    const hsGRect rects[] = {{0, 0, 0x10000, 0x10000},
                             {-0x50000, 0x20000, 0x30000, 0x90000},
                             {kMax - 5, kMin, kMax, kMin + 7},
                             {0x30000, 0x30000, 0x10000, 0x10000}}; // inside out
    for (int32_t tx : {0, 0x10000, -0x7FFF0000, kMax, kMin}) {
        hsGMatrix m;
        m.SetTranslate(tx, hsGSub(0, tx));
        for (const hsGRect& r : rects) {
            hsGRect got;
            ASSERT_TRUE(m.MapRect(r, &got));
            // The scaled form: every coordinate times the unit scale, plus the offset.
            hsGFixed l = hsGAdd(tx, nq_math_fixed_mul(kFixedOne, r.left));
            hsGFixed rr = hsGAdd(tx, nq_math_fixed_mul(kFixedOne, r.right));
            hsGFixed t = hsGAdd(hsGSub(0, tx), nq_math_fixed_mul(kFixedOne, r.top));
            hsGFixed b = hsGAdd(hsGSub(0, tx), nq_math_fixed_mul(kFixedOne, r.bottom));
            hsGRect want;
            want.Set(l < rr ? l : rr, t < b ? t : b, l < rr ? rr : l, t < b ? b : t);
            EXPECT_EQ(got, want) << "offset " << tx;
        }
    }
}

} // namespace
