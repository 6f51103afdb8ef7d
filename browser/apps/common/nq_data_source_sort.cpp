// The sorter's stable in-place sort: insertion for short ranges, otherwise halves merged
// without a buffer (cut, rotate, merge both pairs). Every step permutes entries, and every
// recursive merge is shorter than its caller's, so any comparison ends with every entry once.
#include "browser/apps/common/NqDataSourceSorter.h"

namespace {

int32_t gcd(int32_t a, int32_t b) {
    while (b) {
        int32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Rotates rows[0..n) left by k along gcd(n, k) cycles.
void rotate(int32_t* rows, int32_t n, int32_t k) {
    if (k <= 0 || k >= n) return;
    int32_t cycles = gcd(n, k);
    for (int32_t c = 0; c < cycles; c++) {
        int32_t saved = rows[c];
        int32_t i = c;
        for (;;) {
            int32_t j = i + k;
            if (j >= n) j -= n;
            if (j == c) break;
            rows[i] = rows[j];
            i = j;
        }
        rows[i] = saved;
    }
}

void merge(int32_t* a, int32_t p, int32_t q, NqDataSourceSorter* s) {
    if (p == 0 || q == 0) return;
    int32_t* b = a + p;
    if (p + q == 2) {
        if (s->compare(b[0], a[0])) {
            int32_t t = a[0];
            a[0] = b[0];
            b[0] = t;
        }
        return;
    }
    int32_t cutA, cutB;
    if (q < p) {
        cutA = p / 2;
        int32_t x = a[cutA];
        int32_t lo = 0, hi = q; // first B entry not less than x
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            if (s->compare(b[mid], x))
                lo = mid + 1;
            else
                hi = mid;
        }
        cutB = lo;
    } else {
        cutB = q / 2;
        int32_t y = b[cutB];
        int32_t lo = 0, hi = p; // first A entry that y is less than
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            if (s->compare(y, a[mid]))
                hi = mid;
            else
                lo = mid + 1;
        }
        cutA = lo;
    }
    // a[cutA..p) and b[0..cutB) swap places.
    rotate(a + cutA, (p - cutA) + cutB, p - cutA);
    merge(a, cutA, cutB, s);
    merge(a + cutA + cutB, p - cutA, q - cutB, s);
}

} // namespace

void NqDataSourceSorterSort(int32_t* rows, int32_t count, int32_t threshold,
                            NqDataSourceSorter* sorter) {
    if (!rows || count < 2 || !sorter) return;
    if (count < threshold || count < 2) {
        for (int32_t i = 1; i < count; i++)
            for (int32_t j = i; j > 0 && sorter->compare(rows[j], rows[j - 1]); j--) {
                int32_t t = rows[j];
                rows[j] = rows[j - 1];
                rows[j - 1] = t;
            }
        return;
    }
    int32_t half = count / 2;
    NqDataSourceSorterSort(rows, half, threshold, sorter);
    NqDataSourceSorterSort(rows + half, count - half, threshold, sorter);
    merge(rows, half, count - half, sorter);
}
