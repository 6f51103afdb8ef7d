// The text-edit engine's style runs: lookup, growth after an insertion, removal of a range,
// insertion of a styled run and merging of equal neighbours, and the pending style.
#include <cstring>

#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

hsGTERunList::hsGTERunList() {
    InsertAt(0, hsGTERun{nullptr, 0});
}

hsGTERunList::~hsGTERunList() {
    for (int32_t i = 0; i < fCount; i++)
        delete fRuns[i].fStyle;
    delete fPending;
    if (fRuns) NqOperatorDelete(fRuns);
}

void hsGTERunList::Reset() {
    for (int32_t i = 0; i < fCount; i++)
        delete fRuns[i].fStyle;
    fCount = 0;
    SetPending(0, nullptr);
    InsertAt(0, hsGTERun{nullptr, 0});
}

void hsGTERunList::InsertAt(int32_t index, const hsGTERun& run) {
    if (fCount + 1 > fCapacity) {
        int32_t capacity = (fCount + 1) * 3 / 2 + 1;
        auto* grown = static_cast<hsGTERun*>(NqOperatorNew(size_t(capacity) * sizeof(hsGTERun)));
        if (fRuns) {
            memcpy(grown, fRuns, size_t(fCount) * sizeof(hsGTERun));
            NqOperatorDelete(fRuns);
        }
        fRuns = grown;
        fCapacity = capacity;
    }
    memmove(fRuns + index + 1, fRuns + index, size_t(fCount - index) * sizeof(hsGTERun));
    fRuns[index] = run;
    fCount++;
}

void hsGTERunList::RemoveAt(int32_t index) {
    delete fRuns[index].fStyle;
    memmove(fRuns + index, fRuns + index + 1, size_t(fCount - index - 1) * sizeof(hsGTERun));
    fCount--;
}

int32_t hsGTERunList::Find(int32_t o, int32_t n, int32_t* start, int32_t* touched) const {
    int32_t at = 0, i = 0;
    if (n <= 0) {
        for (; i < fCount - 1; i++) {
            if (at + fRuns[i].fLength >= o) break;
            at += fRuns[i].fLength;
        }
        if (touched) *touched = 1;
    } else {
        for (; i < fCount - 1; i++) {
            if (at + fRuns[i].fLength > o) break;
            at += fRuns[i].fLength;
        }
        if (touched) {
            int32_t k = i, end = at + fRuns[i].fLength;
            while (end < o + n && k < fCount - 1)
                end += fRuns[++k].fLength;
            *touched = k - i + 1;
        }
    }
    if (start) *start = at;
    return i;
}

void hsGTERunList::Inserted(int32_t o, int32_t n) {
    if (n <= 0) return;
    if (hsGTEStyle* pending = Pending(o)) {
        fPending = nullptr;
        int32_t index = InsertRun(o, n, pending);
        Merge(index);
        return;
    }
    int32_t index = Find(o, 0, nullptr, nullptr);
    fRuns[index].fLength += n;
}

void hsGTERunList::Remove(int32_t o, int32_t n) {
    if (n <= 0) return;
    int32_t start, touched;
    int32_t first = Find(o, n, &start, &touched);
    int32_t remaining = n;
    int32_t index = first;
    int32_t offsetInRun = o - start;
    while (remaining > 0 && index < fCount) {
        int32_t available = fRuns[index].fLength - offsetInRun;
        int32_t take = available < remaining ? available : remaining;
        if (take < 0) take = 0;
        fRuns[index].fLength -= take;
        remaining -= take;
        if (fRuns[index].fLength == 0 && fCount > 1 && offsetInRun == 0) {
            RemoveAt(index);
        } else {
            index++;
        }
        offsetInRun = 0;
    }
    if (fCount == 1 && fRuns[0].fLength == 0 && fRuns[0].fStyle) {
        delete fRuns[0].fStyle;
        fRuns[0].fStyle = nullptr;
    }
}

int32_t hsGTERunList::InsertRun(int32_t o, int32_t n, hsGTEStyle* style) {
    int32_t start;
    int32_t index = Find(o, 0, &start, nullptr);
    hsGTERun& run = fRuns[index];
    int32_t before = o - start;
    if (before < 0) before = 0;
    if (before > run.fLength) before = run.fLength;
    int32_t after = run.fLength - before;
    if (before == 0 && run.fLength == 0 && fCount == 1 && !run.fStyle) {
        // The empty list's placeholder becomes the run.
        run = hsGTERun{style, n};
        return 0;
    }
    if (before == 0) {
        InsertAt(index, hsGTERun{style, n});
        return index;
    }
    if (after == 0) {
        InsertAt(index + 1, hsGTERun{style, n});
        return index + 1;
    }
    run.fLength = before;
    hsGTEStyle* tailStyle = fRuns[index].fStyle ? fRuns[index].fStyle->Clone() : nullptr;
    InsertAt(index + 1, hsGTERun{style, n});
    InsertAt(index + 2, hsGTERun{tailStyle, after});
    return index + 1;
}

namespace {

bool same_style(const hsGTEStyle* a, const hsGTEStyle* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->Equals(b);
}

} // namespace

void hsGTERunList::Merge(int32_t index) {
    if (index < 0 || index >= fCount) return;
    if (index + 1 < fCount && same_style(fRuns[index].fStyle, fRuns[index + 1].fStyle)) {
        fRuns[index].fLength += fRuns[index + 1].fLength;
        RemoveAt(index + 1);
    }
    if (index > 0 && same_style(fRuns[index - 1].fStyle, fRuns[index].fStyle)) {
        fRuns[index - 1].fLength += fRuns[index].fLength;
        RemoveAt(index);
    }
}

void hsGTERunList::SetPending(int32_t offset, hsGTEStyle* style) {
    if (fPending != style) delete fPending;
    fPending = style;
    fPendingOffset = offset;
}
