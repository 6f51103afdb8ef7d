// The key frames of an interpolator live in one memory handle as records of a fixed stride:
// {time, curve B and C, flags, values}, sorted by time, no two at the same time.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/animate/NqInterpolator.h"

struct NqInterpolator::KeyFrame {
    uint32_t fTime;
    int32_t fBx, fBy, fCx, fCy;
    uint8_t fFlags;
    uint8_t fPad[3];
    int32_t fValues[1]; // fValueCount of them
};

namespace {

constexpr int32_t kHeader = int32_t(offsetof(NqInterpolator::KeyFrame, fValues));

const NqTimingCurve kEaseIn = {0x8000, 0, 0x10000, 0x8000};
const NqTimingCurve kEaseOut = {0, 0x8000, 0x8000, 0x10000};
const NqTimingCurve kEaseInOut = {0x8000, 0, 0x8000, 0x10000};

int32_t clamp_unit(int32_t v) {
    return v < 0 ? 0 : v > NqInterpolator::kScalar1 ? NqInterpolator::kScalar1 : v;
}

// The curve that times a stretch ending at a key frame of these flags, nil for linear.
const NqTimingCurve* curve_of(uint8_t flags, const NqTimingCurve& own) {
    if ((flags & 0x0B) == 0) return nullptr;
    if (flags == NqInterpolator::kEaseIn_Flag) return &kEaseIn;
    if (flags == NqInterpolator::kEaseOut_Flag) return &kEaseOut;
    if (flags == NqInterpolator::kCurve_Flag) return &own;
    return &kEaseInOut;
}

} // namespace

NqInterpolator::NqInterpolator(uint16_t valueCount) : fValueCount(valueCount) {}

NqInterpolator::~NqInterpolator() {
    removeAll();
}

int32_t NqInterpolator::stride() const {
    return kHeader + 4 * int32_t(fValueCount);
}

NqInterpolator::KeyFrame* NqInterpolator::frameAt(uint8_t* base, int32_t index) const {
    return reinterpret_cast<KeyFrame*>(base + index * stride());
}

void NqInterpolator::setValueCount(uint16_t count) {
    if (fValueCount) removeAll();
    fValueCount = count;
}

void NqInterpolator::removeAll() {
    NQ_ASSERT_MSG(fKeyFrames || fKeyFrameCount == 0, "fKeyFrameCount == 0");
    if (fKeyFrames) NqMidUnref(fKeyFrames);
    fKeyFrames = nullptr;
    fKeyFrameCount = 0;
    fEndTime = 0;
    fLastTime = 0;
}

// The record for time: an existing one at that time, or a new one at its place in time order
// (the caller fills it). Answers it locked; nil when the handle cannot grow.
NqInterpolator::KeyFrame* NqInterpolator::insertAt(uint32_t time) {
    int32_t at = 0;
    if (fKeyFrames) {
        auto* base = static_cast<uint8_t*>(NqMidLock(fKeyFrames));
        for (int32_t i = fKeyFrameCount - 1; i >= 0; i--) {
            KeyFrame* k = frameAt(base, i);
            if (k->fTime == time) return k;
            if (k->fTime < time) {
                at = i + 1;
                break;
            }
        }
        NqMidUnlock(fKeyFrames);
    }
    if (fKeyFrameCount == 0xFFFF) return nullptr;
    int32_t size = (fKeyFrameCount + 1) * stride();
    if (!fKeyFrames) {
        fKeyFrames = NqMidNew(size);
        if (!fKeyFrames) return nullptr;
    } else if (!NqMidResize(fKeyFrames, size)) {
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(NqMidLock(fKeyFrames));
    memmove(base + (at + 1) * stride(), base + at * stride(),
            size_t((fKeyFrameCount - at) * stride()));
    fKeyFrameCount++;
    KeyFrame* k = frameAt(base, at);
    memset(k, 0, size_t(stride()));
    k->fTime = time;
    return k;
}

void NqInterpolator::addKeyFrame(uint32_t time, const int32_t values[], uint8_t flags) {
    KeyFrame* k = insertAt(time);
    if (!k) return;
    if (time > fEndTime) fEndTime = time;
    k->fFlags = flags;
    k->fBx = k->fBy = k->fCx = k->fCy = 0;
    memcpy(k->fValues, values, size_t(fValueCount) * 4);
    NqMidUnlock(fKeyFrames);
}

void NqInterpolator::addKeyFrame(uint32_t time, const int32_t values[],
                                 const NqTimingCurve& curve) {
    NQ_ASSERT(curve.bx >= 0 && curve.bx <= kScalar1 && curve.by >= 0 && curve.by <= kScalar1);
    NQ_ASSERT(curve.cx >= 0 && curve.cx <= kScalar1 && curve.cy >= 0 && curve.cy <= kScalar1);
    KeyFrame* k = insertAt(time);
    if (!k) return;
    if (time > fEndTime) fEndTime = time;
    k->fFlags = kCurve_Flag;
    k->fBx = clamp_unit(curve.bx);
    k->fBy = clamp_unit(curve.by);
    k->fCx = clamp_unit(curve.cx);
    k->fCy = clamp_unit(curve.cy);
    memcpy(k->fValues, values, size_t(fValueCount) * 4);
    NqMidUnlock(fKeyFrames);
}

void NqInterpolator::setEndTime(uint32_t time) {
    if (fKeyFrameCount == 0) return;
    NQ_ASSERT(fKeyFrameCount == 2);
    auto* base = static_cast<uint8_t*>(NqMidLock(fKeyFrames));
    KeyFrame* last = frameAt(base, fKeyFrameCount - 1);
    // The frames stay in time order: the last one never moves before the one ahead of it.
    bool ordered = fKeyFrameCount == 1 || frameAt(base, fKeyFrameCount - 2)->fTime < time;
    if (NQ_CHECK_MSG(ordered, "the end time after the key frame before it")) {
        last->fTime = time;
        fEndTime = time;
    }
    NqMidUnlock(fKeyFrames);
}

bool NqInterpolator::getTimes(uint32_t* end, uint32_t* start) const {
    if (fKeyFrameCount == 0) return false;
    if (end) *end = fEndTime;
    if (start) {
        uint32_t first = 0;
        NqMidRead(fKeyFrames, 0, 4, &first);
        *start = first;
    }
    return true;
}

int32_t NqInterpolator::repetitionAt(uint32_t time) const {
    uint32_t first = 0, end = 0;
    if (!NQ_CHECK(fKeyFrameCount > 0) || !getTimes(&end, &first)) return 0;
    if (time <= first || end <= first) return 0;
    int32_t last = fRepeat >> 16;
    if ((fRepeat & 0xFFFF) == 0 && last > 0) last--;
    uint32_t n = (time - first) / (end - first);
    return n > uint32_t(last) ? last : int32_t(n);
}

int32_t NqInterpolator::evaluate(uint32_t time, int32_t values[]) {
    if (fKeyFrameCount == 0) return kNone_Result;
    auto* base = static_cast<uint8_t*>(NqMidLock(fKeyFrames));
    KeyFrame* first = frameAt(base, 0);
    KeyFrame* last = frameAt(base, fKeyFrameCount - 1);
    uint32_t start = first->fTime;
    if (time < start) {
        NqMidUnlock(fKeyFrames);
        return kNone_Result;
    }
    uint32_t span = fEndTime - start;
    uint32_t t = time;
    bool done = false;
    if (fRepeat != kRepeatForever) {
        uint64_t total = (uint64_t(span) * uint32_t(fRepeat) + 0x8000) >> 16;
        if (uint64_t(time - start) >= total) {
            if (!fHold && uint64_t(time - start) > total) {
                NqMidUnlock(fKeyFrames);
                return kNone_Result;
            }
            if (values) memcpy(values, last->fValues, size_t(fValueCount) * 4);
            t = start + uint32_t(total);
            done = true;
        }
    }
    if (!done) {
        if (t > fEndTime) t = span ? start + (t - start) % span : start;
        int32_t i = 0;
        while (i + 1 < fKeyFrameCount && frameAt(base, i + 1)->fTime < t)
            i++;
        if (i + 1 < fKeyFrameCount) {
            KeyFrame* a = frameAt(base, i);
            KeyFrame* b = frameAt(base, i + 1);
            NQ_ASSERT_MSG(t >= a->fTime && t <= b->fTime, "bad normalized time");
            int32_t f = 0;
            if (b->fTime != a->fTime && !(b->fFlags & kHold_Flag) && t >= a->fTime) {
                f = int32_t((uint64_t(t - a->fTime) << 16) / (b->fTime - a->fTime));
                NqTimingCurve own = {b->fBx, b->fBy, b->fCx, b->fCy};
                if (const NqTimingCurve* c = curve_of(b->fFlags, own)) f = EvalCurve(*c, f);
            }
            if (values)
                for (int32_t j = 0; j < fValueCount; j++) {
                    int64_t from = a->fValues[j], to = b->fValues[j];
                    values[j] = int32_t(from + ((int64_t(f) * (to - from)) >> 16));
                }
        }
    }
    NqMidUnlock(fKeyFrames);
    if (t == fLastTime) return kSame_Result;
    fLastTime = t;
    return kChanged_Result;
}
