// The glow: radii for a matrix, the kernel and its stamping.
#include "browser/framework/agl/effects/hsGGlowMaskFilter.h"

#include <cstring>

#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"

hsGGlowMaskFilter::hsGGlowMaskFilter(hsGFixed inner, hsGFixed outer, bool keepSource, hsGFixed refSize)
    : hsGMaskFilter(refSize), fInner(inner), fOuter(outer), fKeepSource(keepSource) {}

hsGGlowMaskFilter::hsGGlowMaskFilter(const uint8_t** cursor, hsGFixed targetSize) : hsGMaskFilter(cursor, targetSize) {
    fInner = hsGFixed(hsGEffectGet32(*cursor));
    fOuter = hsGFixed(hsGEffectGet32(*cursor + 4));
    fKeepSource = (*cursor)[8] != 0;
    *cursor += 9;
}

hsGEffect* hsGGlowMaskFilter::CreateProc(const uint8_t** cursor, hsGFixed targetSize) {
    return new hsGGlowMaskFilter(cursor, targetSize);
}

int32_t hsGGlowMaskFilter::Flatten(uint8_t* buffer) const {
    int32_t n = hsGEffect::Flatten(buffer);
    if (buffer) {
        hsGEffectPut32(buffer + n, uint32_t(fInner));
        hsGEffectPut32(buffer + n + 4, uint32_t(fOuter));
        buffer[n + 8] = fKeepSource ? 1 : 0;
    }
    return n + 9;
}

void hsGGlowMaskFilter::ComputeRadii(const hsGMatrix& matrix) {
    hsGFixed a = nq_math_fixed_mul(fInner, fScale), b = nq_math_fixed_mul(fOuter, fScale);
    hsGPoint v[4] = {{a, 0}, {0, a}, {b, 0}, {0, b}};
    matrix.MapVectors(4, v, v);
    auto radius = [&](int k) {
        int64_t sum = int64_t(nq_math_fixed_length(v[k].x, v[k].y)) + nq_math_fixed_length(v[k + 1].x, v[k + 1].y);
        int64_t r = (sum + 0x8000) >> 17;
        return int32_t(r > int64_t(kMaxRadius) ? int64_t(kMaxRadius) : r < 0 ? int64_t(0) : r);
    };
    fInnerRadius = radius(0);
    fOuterRadius = radius(2);
    if (fInnerRadius >= fOuterRadius) fInnerRadius = fOuterRadius - 1;
}

hsGFixed hsGGlowMaskFilter::Slope() const {
    int32_t span = fOuterRadius - fInnerRadius;
    return span > 0 ? 0x10000 / span : 0x10000;
}

int32_t hsGGlowMaskFilter::KernelAt(int32_t i, int32_t j) const {
    hsGFixed d = nq_math_fixed_sqrt(uint32_t(i * i + j * j) << 16);
    hsGFixed inner = fInnerRadius << 16;
    if (d <= inner) return 255;
    int32_t v = 255 - (nq_math_fixed_mul(d - inner, 255 * Slope()) >> 16);
    return v < 0 ? 0 : v;
}

void hsGGlowMaskFilter::ComputeBounds(const hsGMatrix& matrix, hsGIRect* bounds) {
    ComputeRadii(matrix);
    int32_t r = fOuterRadius > 0 ? fOuterRadius : 0;
    bounds->Set(bounds->left - r, bounds->top - r, bounds->right + r, bounds->bottom + r);
}

namespace {
// The out mask's image lock for the rest of the filter.
class MaskLock : public NqStackCleanup {
  public:
    explicit MaskLock(hsGMask* m) : fMask(m) { m->LockImage(); }
    ~MaskLock() override { fMask->UnlockImage(); }

  private:
    hsGMask* fMask;
};
class TempBlock : public NqStackCleanup {
  public:
    explicit TempBlock(int32_t size) : fBlock(NqMallocEx(size, kNqMemSeverityFatal)) {}
    ~TempBlock() override { NqFree(fBlock); }
    void* get() const { return fBlock; }

  private:
    void* fBlock;
};
} // namespace

void hsGGlowMaskFilter::FilterMask(const hsGMatrix& matrix, const hsGMask& src, hsGMask* dst) {
    if (!dst || src.fType != hsGMask::kAlpha_MaskType || !src.fImage) hsGThrowBadState();
    ComputeRadii(matrix);
    int32_t R = fOuterRadius > 0 ? fOuterRadius : 0;
    hsGIRect b = src.fBounds;
    b.Set(b.left - R, b.top - R, b.right + R, b.bottom + R);
    if (b.Width() > 0xFFFF) hsGThrowBadState();
    if (b.IsEmpty()) {
        dst->FreeImage();
        dst->fBounds = b;
        dst->fType = hsGMask::kAlpha_MaskType;
        return;
    }
    if (!dst->Set(b, uint16_t(b.Width()), hsGMask::kAlpha_MaskType, kNqMemSeverityFatal)) hsGThrowBadState();
    MaskLock lock(dst);
    uint8_t* out = dst->fImage;
    int32_t ow = b.Width(), sw = src.fBounds.Width(), sh = src.fBounds.Height();
    const uint8_t* in = src.fImage;
    if (R == 0) {
        for (int32_t y = 0; y < sh; y++)
            memcpy(out + y * ow, in + y * src.fRowBytes, size_t(sw));
        return;
    }
    memset(out, 0, size_t(ow) * b.Height());
    int32_t side = 2 * R + 1;
    TempBlock kernel(side * side * 4);
    int32_t* k = static_cast<int32_t*>(kernel.get());
    for (int32_t j = -R; j <= R; j++)
        for (int32_t i = -R; i <= R; i++)
            k[(j + R) * side + (i + R)] = KernelAt(i, j);
    hsGFixed slope = Slope();
    for (int32_t y = 0; y < sh; y++) {
        const uint8_t* row = in + y * src.fRowBytes;
        for (int32_t x = 0; x < sw; x++) {
            int32_t s = row[x];
            if (s == 0) continue;
            bool edge = x == 0 || y == 0 || x == sw - 1 || y == sh - 1;
            if (!edge && row[x - 1] == 255 && row[x + 1] == 255 && row[x - src.fRowBytes] == 255 &&
                row[x + src.fRowBytes] == 255)
                continue;
            int32_t lower = int32_t((int64_t(255 - s) * slope) >> 16);
            for (int32_t j = 0; j < side; j++) {
                uint8_t* o = out + (y + j) * ow + x;
                const int32_t* kr = k + j * side;
                for (int32_t i = 0; i < side; i++) {
                    int32_t v = kr[i] - lower;
                    if (v > o[i]) o[i] = uint8_t(v);
                }
            }
        }
    }
    if (fKeepSource)
        for (int32_t y = 0; y < sh; y++)
            for (int32_t x = 0; x < sw; x++) {
                uint8_t* o = out + (y + R) * ow + x + R;
                uint8_t s = in[y * src.fRowBytes + x];
                if (s > *o) *o = s;
            }
}
