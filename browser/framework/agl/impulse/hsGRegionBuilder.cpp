// Regions from paths: the builder blitter that collects a scan converter's rows into runs.
#include <cstring>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap_object.h"

namespace {
using Run = hsGRegion::Run;
constexpr Run S = hsGRegion::kRunSentinel;
} // namespace

hsGRegionBuilder::hsGRegionBuilder() {
    fRuns = static_cast<Run*>(NqOperatorNew(size_t(fCapacity) * 2));
}

hsGRegionBuilder::~hsGRegionBuilder() {
    FreeBuffer();
}

void hsGRegionBuilder::FreeBuffer() {
    if (fRuns) NqOperatorDelete(fRuns);
    fRuns = nullptr;
}

void hsGRegionBuilder::Grow(int32_t needed) {
    if (fCapacity - fEnd >= needed) return;
    int64_t cap = int64_t(needed) + fEnd + fCapacity + fCapacity / 2;
    if (cap > INT32_MAX / 2) NqThrow(kNqExceptionType, kNqErrOutOfMemory);
    Run* n = static_cast<Run*>(NqOperatorNew(size_t(cap) * 2));
    memcpy(n, fRuns, size_t(fEnd) * 2);
    NqOperatorDelete(fRuns);
    fRuns = n;
    fCapacity = int32_t(cap);
}

void hsGRegionBuilder::CloseRow() {
    int32_t len = fEnd - fCurrent - 1;
    Run bottom = Run(fLastRow + 1);
    if (fPrevious >= 0) {
        int32_t prevLen = 0;
        while (fRuns[fPrevious + 1 + prevLen] != S)
            prevLen++;
        if (prevLen == len && memcmp(fRuns + fPrevious + 1, fRuns + fCurrent + 1, size_t(len) * 2) == 0) {
            fRuns[fPrevious] = bottom;
            fEnd = fCurrent;
            return;
        }
    }
    fRuns[fCurrent] = bottom;
    fRuns[fEnd++] = S;
    fPrevious = fCurrent;
}

void hsGRegionBuilder::BlitH(int32_t y, int32_t x, int32_t width) {
    if (width <= 0) return;
    y = hsGClampCoord(y);
    int32_t right = hsGClampCoord(int64_t(x) + width);
    x = hsGClampCoord(x);
    if (x >= right || y >= kAglCoordMax) return;
    if (!NQ_CHECK(!fStarted || y >= fLastRow)) return;
    Grow(6);
    if (!fStarted) {
        fRuns[0] = Run(y);
        fEnd = 1;
        fStarted = true;
        fCurrent = fEnd++;
        fLastRow = y;
    } else if (y > fLastRow) {
        CloseRow();
        Grow(6);
        if (y > fLastRow + 1) {
            fRuns[fEnd++] = Run(y);
            fRuns[fEnd++] = S;
            fPrevious = -1;
        }
        fCurrent = fEnd++;
        fLastRow = y;
    }
    if (fEnd - fCurrent > 1 && x <= fRuns[fEnd - 1]) {
        if (right > fRuns[fEnd - 1]) fRuns[fEnd - 1] = Run(right);
        return;
    }
    fRuns[fEnd++] = Run(x);
    fRuns[fEnd++] = Run(right);
}

const hsGRegion::Run* hsGRegionBuilder::Finish(int32_t* count) {
    if (!fStarted) {
        *count = 0;
        return fRuns;
    }
    Grow(2);
    CloseRow();
    fRuns[fEnd++] = S;
    *count = fEnd;
    fStarted = false;
    return fRuns;
}

bool hsGRegion::SetPath(const hsPath& path, bool intersect) {
    if (intersect && IsEmpty()) return false;
    hsGRect r;
    if (path.IsRect(&r, false)) {
        hsGRegion rr;
        rr.SetRect(r);
        if (intersect) return Intersect(*this, rr);
        Swap(rr);
        return !IsEmpty();
    }
    hsGRegionBuilder builder;
    hsGRegion clip(fBounds);
    NQ_TRY(frame) {
        HSScan::FillPath(path, intersect ? &clip : nullptr, &builder, false);
    }
    NQ_CATCH(frame) {
        builder.FreeBuffer();
        NqThrow(frame.fType, frame.fValue);
    }
    NQ_END_TRY
    int32_t n;
    const Run* runs = builder.Finish(&n);
    if (intersect && IsComplex()) {
        hsGRegion temp;
        temp.SetRuns(n, runs, nullptr);
        return Intersect(*this, temp);
    }
    SetRuns(n, runs, nullptr);
    return !IsEmpty();
}
