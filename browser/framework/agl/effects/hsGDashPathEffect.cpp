// Dashing a path along its measure.
#include "browser/framework/agl/effects/hsGDashPathEffect.h"

#include "browser/framework/agl/effects/hsGPathMeasure.h"
#include "browser/framework/memory/nq_heap.h"

void hsGDashPathEffect::Check(int32_t count, const hsGFixed intervals[]) {
    if (count < 0 || (count > 0 && !intervals) || count > 0x10000) hsGThrowBadState();
    count &= ~1;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; i++)
        sum += intervals[i] < 0 ? 0 : intervals[i];
    // A pattern that covers no distance would never advance along a contour.
    if (count > 0 && (sum <= 0 || sum > INT32_MAX)) hsGThrowBadState();
}

hsGDashPathEffect* hsGDashPathEffect::Make(int32_t count, const hsGFixed intervals[],
                                           hsGFixed phase, bool fit, hsGFixed refSize) {
    Check(count, intervals);
    return new hsGDashPathEffect(count, intervals, phase, fit, refSize);
}

void hsGDashPathEffect::Init(int32_t count, const hsGFixed intervals[]) {
    Check(count, intervals);
    count &= ~1;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; i++)
        sum += intervals[i] < 0 ? 0 : intervals[i];
    fCount = count;
    if (count > 0) {
        fIntervals = static_cast<hsGFixed*>(NqMallocEx(int32_t(sizeof(hsGFixed)) * 2 * count, kNqMemSeverityFatal));
        for (int32_t i = 0; i < count; i++) {
            fIntervals[i] = intervals[i] < 0 ? 0 : intervals[i];
            fIntervals[count + i] = fIntervals[i];
        }
    }
    fPeriod = hsGFixed(sum);
}

hsGDashPathEffect::hsGDashPathEffect(int32_t count, const hsGFixed intervals[], hsGFixed phase, bool fit,
                                     hsGFixed refSize)
    : hsGPathEffect(refSize), fPhase(phase), fFit(fit) {
    Init(count, intervals);
}

hsGDashPathEffect::hsGDashPathEffect(const uint8_t** cursor, hsGFixed targetSize) : hsGPathEffect(cursor, targetSize) {
    int32_t count = int32_t(hsGEffectGet32(*cursor));
    *cursor += 4;
    if (count < 0 || count > 0x10000) hsGThrowBadState();
    hsGFixed local[64];
    hsGFixed* iv = count <= 64 ? local : static_cast<hsGFixed*>(NqMallocEx(4 * count, kNqMemSeverityFatal));
    for (int32_t i = 0; i < count; i++)
        iv[i] = hsGFixed(hsGEffectGet32(*cursor + 4 * i));
    *cursor += 4 * count;
    fFit = **cursor != 0;
    *cursor += 1;
    Init(count, iv);
    if (iv != local) NqFree(iv);
}

hsGDashPathEffect::~hsGDashPathEffect() {
    if (fIntervals) NqFree(fIntervals);
}

hsGEffect* hsGDashPathEffect::CreateProc(const uint8_t** cursor, hsGFixed targetSize) {
    return new hsGDashPathEffect(cursor, targetSize);
}

int32_t hsGDashPathEffect::Flatten(uint8_t* buffer) const {
    int32_t n = hsGEffect::Flatten(buffer);
    if (buffer) {
        hsGEffectPut32(buffer + n, uint32_t(fCount));
        for (int32_t i = 0; i < fCount; i++)
            hsGEffectPut32(buffer + n + 4 + 4 * i, uint32_t(fIntervals[i]));
        buffer[n + 4 + 4 * fCount] = fFit ? 1 : 0;
    }
    return n + 5 + 4 * fCount;
}

bool hsGDashPathEffect::Contour(hsGPathMeasure& m, hsGFixed len, hsGFixed period, hsPath* dst, int64_t* pieces) {
    hsGFixed* work = fIntervals + fCount;
    for (int32_t i = 0; i < fCount; i++)
        work[i] = nq_math_fixed_mul(fIntervals[i], fScale);
    if (fFit) {
        // The whole periods nearest the length; near the largest lengths one more period no
        // longer fits 16.16, so the fit is worked out in 64 bits there.
        int64_t c;
        if (period >= len) {
            c = period;
        } else {
            hsGFixed rem = len % period;
            c = int64_t(len) - rem;
            if (rem >= period / 2) c += period;
        }
        for (int32_t i = 0; i < fCount; i++)
            work[i] = c <= INT32_MAX ? nq_math_muldiv(work[i], len, hsGFixed(c))
                                     : hsGFixed(int64_t(work[i]) * len / c);
    }
    int64_t sum = 0;
    for (int32_t i = 0; i < fCount; i++)
        sum += work[i];
    // Scaled down to nothing: the pattern cannot advance, so the contour stays undashed.
    if (sum <= 0) return false;
    // The pieces this contour will make, counted before any is made.
    *pieces += (int64_t(len) / sum + 2) * (fCount / 2);
    if (*pieces > kMaxPieces) return false;
    int64_t d = nq_math_fixed_mul(fPhase, fScale) % period;
    if (d < 0) d += period;
    int64_t distance = 0;
    int32_t index = 0;
    auto emit = [&](int64_t from, int64_t to) {
        if (to > from) m.GetSegment(hsGFixed(from), hsGFixed(to > len ? len : to), dst, true);
    };
    if (d > 0) {
        int64_t rest = period - d;
        int32_t i = 0;
        for (;;) {
            rest -= work[i];
            if (rest <= 0 || i + 1 >= fCount) break;
            i++;
        }
        int64_t r = -rest;
        if (i & 1) {
            distance = r;
            index = (i + 1) % fCount;
        } else {
            if (r > 0) emit(0, r);
            distance = r + work[i + 1];
            index = (i + 2) % fCount;
        }
    }
    while (distance < len) {
        for (int32_t j = index; j < fCount && distance < len; j += 2) {
            // A path holds at most 65535 points; a longer dash is drawn undashed.
            if (dst->CountPoints() > hsPath::kMaxPoints - 1024) return false;
            if (work[j] > 0) emit(distance, distance + work[j]);
            distance += int64_t(work[j]) + work[j + 1];
        }
        index = 0;
    }
    return true;
}

bool hsGDashPathEffect::FilterPath(const hsGMatrix&, hsGFixed* width, const hsPath& src, hsPath* dst) {
    if (fCount == 0 || *width < 0) return false;
    hsGFixed period = nq_math_fixed_mul(fPeriod, fScale);
    if (period <= 0) return false;
    hsPath::Iter it(src, false);
    hsGPathMeasure m(&it);
    int64_t pieces = 0;
    hsPathTemp out;
    do {
        hsGFixed len = m.GetLength();
        if (len > 0 && !Contour(m, len, period, &out.path, &pieces)) return false;
    } while (m.NextContour());
    dst->Swap(out.path);
    return true;
}
