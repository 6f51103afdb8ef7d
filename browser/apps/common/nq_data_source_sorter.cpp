#include "browser/apps/common/NqDataSourceSorter.h"

#include "browser/framework/core/nq_assert.h"

NqDataSourceSorter::~NqDataSourceSorter() = default;

int32_t NqDataSourceSorter::mapRow(int32_t row) {
    return row >= 0 && row < fIndex.count() ? fIndex[row] : -1;
}

void NqDataSourceSorter::sort() {
    NqDataSource* source = getWrapped();
    int32_t n = source ? source->getRowCount() : 0;
    fIndex.SetCount(n);
    for (int32_t i = 0; i < n; i++)
        fIndex[i] = i;
    if (n > 0) NqDataSourceSorterSort(&fIndex[0], n, 12, this);
    sourceChanged(NqDataSourceEvent::kUnknownChange, -1);
}

int32_t NqDataSourceSorter::insertionPoint(int32_t r) {
    int32_t lo = 0, hi = fIndex.count() - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (compare(r, fIndex[mid]))
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return lo;
}

int32_t NqDataSourceSorter::find(int32_t r) {
    for (int32_t i = 0; i < fIndex.count(); i++)
        if (fIndex[i] == r) return i;
    return -1;
}

void NqDataSourceSorter::inserted(int32_t r) {
    int32_t n = fIndex.count();
    if (r < 0 || r > n) return;
    // Rows added at the end move no other row's number.
    if (r < n)
        for (int32_t i = 0; i < n; i++)
            if (fIndex[i] >= r) fIndex[i]++;
    int32_t at = insertionPoint(r);
    fIndex.Insert(at, r);
    sourceChanged(NqDataSourceEvent::kInsert, at);
}

void NqDataSourceSorter::insertedRange(int32_t r, int32_t count) {
    int32_t n = fIndex.count();
    if (r < 0 || r > n || count <= 0) return;
    if (count == 1) return inserted(r);
    if (r < n)
        for (int32_t i = 0; i < n; i++)
            if (fIndex[i] >= r) fIndex[i] += count;
    NqTArray<int32_t> added;
    added.SetCount(count);
    for (int32_t i = 0; i < count; i++)
        added[i] = r + i;
    NqDataSourceSorterSort(&added[0], count, 12, this);
    // Each new row goes before the first old row it must be shown before, after the others
    // (as one insert at a time would place it); every step takes one row, so the merge ends
    // with each row once whatever the comparison answers.
    NqTArray<int32_t> merged;
    merged.SetCount(n + count);
    NqTArray<uint8_t> isNew;
    isNew.SetCount(n + count);
    // The old rows before the first new one's place stay where they are: found by halving,
    // so that a batch landing at the end costs no walk through the rows before it.
    int32_t i = insertionPoint(added[0]), j = 0;
    for (int32_t o = 0; o < i; o++) {
        merged[o] = fIndex[o];
        isNew[o] = 0;
    }
    for (int32_t o = i; o < n + count; o++) {
        bool takeNew = j < count && (i >= n || compare(added[j], fIndex[i]));
        merged[o] = takeNew ? added[j++] : fIndex[i++];
        isNew[o] = takeNew ? 1 : 0;
    }
    // Each run of new rows is announced where it lands, the runs in order, the index holding
    // what the listeners have been told so far at every announcement.
    int32_t runs = 0;
    for (int32_t o = 0; o < n + count; o++)
        if (isNew[o] && (o == 0 || !isNew[o - 1])) runs++;
    if (runs == 1) {
        int32_t at = 0;
        while (!isNew[at])
            at++;
        fIndex.SetCount(n + count);
        for (int32_t o = 0; o < n + count; o++)
            fIndex[o] = merged[o];
        sourceInserted(at, count);
        return;
    }
    for (int32_t o = 0; o < n + count;) {
        if (!isNew[o]) {
            o++;
            continue;
        }
        int32_t at = o;
        while (o < n + count && isNew[o]) {
            fIndex.Insert(o, merged[o]);
            o++;
        }
        sourceInserted(at, o - at);
    }
}

void NqDataSourceSorter::removed(int32_t r) {
    int32_t at = -1;
    for (int32_t i = 0; i < fIndex.count(); i++) {
        if (fIndex[i] == r)
            at = i;
        else if (fIndex[i] > r)
            fIndex[i]--;
    }
    if (!NQ_CHECK_MSG(at >= 0, "deleted row in the index")) return;
    fIndex.RemoveAt(at);
    sourceChanged(NqDataSourceEvent::kRemove, at);
}

void NqDataSourceSorter::changed(int32_t r) {
    int32_t p = find(r);
    if (!NQ_CHECK_MSG(p >= 0, "changed row in the index")) return;
    int32_t n = fIndex.count();
    bool outOfOrder = (p > 0 && compare(r, fIndex[p - 1])) ||
                      (p + 1 < n && compare(fIndex[p + 1], r));
    if (!outOfOrder) {
        sourceChanged(NqDataSourceEvent::kChange, p);
        return;
    }
    // The row moves: its listeners see it leave its old place, then arrive at the new one, so
    // that their row count stays the sorter's.
    fIndex.RemoveAt(p);
    sourceChanged(NqDataSourceEvent::kRemove, p);
    int32_t at = insertionPoint(r);
    fIndex.Insert(at, r);
    sourceChanged(NqDataSourceEvent::kInsert, at);
}

bool NqDataSourceSorter::HandleEvent(NqEvent* e) {
    NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(e);
    if (!d) return NqDataSourceProxy::HandleEvent(e);
    switch (d->getCode()) {
    case NqDataSourceEvent::kUnknownChange: sort(); break;
    case NqDataSourceEvent::kInsert: inserted(d->getRow()); break;
    case NqDataSourceEvent::kInsertRange:
        insertedRange(d->getRow(), d->getSpan());
        break;
    case NqDataSourceEvent::kRemove: removed(d->getRow()); break;
    case NqDataSourceEvent::kChange: changed(d->getRow()); break;
    default: NqAssertFailed("false", __FILE__, __LINE__); break;
    }
    return true;
}

// --- the sorters' comparisons ------------------------------------------------------------------

bool NqCallbackDataSourceSorter::compare(int32_t a, int32_t b) {
    bool less = fCallback && fCallback(fUser, a, b);
    return less != fReverse;
}

bool NqToggleSorter::compare(int32_t a, int32_t b) {
    bool less = fCompare ? fCompare(getWrapped(), a, b) : a < b;
    return less != fReverse;
}

void NqToggleSorter::setCompare(Compare function) {
    if (function == fCompare) {
        fReverse = !fReverse;
    } else {
        fCompare = function;
        fReverse = false;
    }
    sort();
}
