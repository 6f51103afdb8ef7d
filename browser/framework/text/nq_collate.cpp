// Sort keys and collation: decomposed text is mapped to collation elements (table rows or
// implicit weights) and the key lists the non-zero primary, then secondary, then tertiary weights.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/text/nq_unicode_tables.h"

#include <algorithm>
#include <cstring>

namespace {

enum : int32_t { kErrWorkBufferFull = 2, kElementsPerCodePoint = 18 };

struct Element {
    uint16_t fPrimary;
    uint16_t fSecondary;
    uint8_t fTertiary;
};

// Frees a temporary block when it goes out of scope or an exception passes.
class TempGuard : public NqStackCleanup {
  public:
    explicit TempGuard(void* block) : fBlock(block) {}
    ~TempGuard() override { NqTempFree(fBlock); }

  private:
    void* fBlock;
};

class HeapGuard : public NqStackCleanup {
  public:
    explicit HeapGuard(void* block) : fBlock(block) {}
    ~HeapGuard() override { NqFree(fBlock); }

  private:
    void* fBlock;
};

// The first row of cp in the collation table, or -1.
int32_t find_element(NqUnichar cp) {
    int32_t lo = 0, hi = kNqCollationElementsCount - 1, found = -1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        uint32_t code = kNqCollationElements[mid].fCode;
        if (code >= static_cast<uint32_t>(cp)) {
            if (code == static_cast<uint32_t>(cp)) found = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return found;
}

bool is_noncharacter(NqUnichar cp) {
    return (cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF);
}

bool is_prevowel(NqUnichar cp) {
    return (cp >= 0x0E40 && cp <= 0x0E44) || (cp >= 0x0EC0 && cp <= 0x0EC4);
}

struct ElementBuffer {
    Element* fData;
    int32_t fCount;
    int32_t fRoom;
    void push(uint16_t p, uint16_t s, uint8_t t) {
        if (fCount >= fRoom) NqThrow(kNqExceptionType, kErrWorkBufferFull);
        fData[fCount++] = Element{p, s, t};
    }
};

void implicit_elements(NqUnichar cp, ElementBuffer* out) {
    uint32_t base = 0xFBC0;
    if (cp >= 0x4E00 && cp <= 0x9FA5)
        base = 0xFB40;
    else if ((cp >= 0x3400 && cp <= 0x4DB5) || (cp >= 0x20000 && cp <= 0x2A6D6))
        base = 0xFB80;
    out->push(static_cast<uint16_t>(base + (static_cast<uint32_t>(cp) >> 15)), 0x0020, 2);
    out->push(static_cast<uint16_t>((cp & 0x7FFF) | 0x8000), 0, 0);
}

// The decomposed code points of text, with prevowels reordered and unsortable code points
// dropped, into a temporary block of *count entries (the caller frees it).
NqUnichar* sortable_code_points(const char* text, int32_t* count) {
    char* decomposed = NqUTF8Decompose(text, true);
    HeapGuard free_decomposed(decomposed);
    int32_t n = 0;
    for (const char* p = decomposed; *p; n++)
        NqUTF8ToUnichar(&p);
    NqUnichar* cps = static_cast<NqUnichar*>(NqTempAlloc((n + 1) * 4, 4));
    n = 0;
    for (const char* p = decomposed; *p;)
        cps[n++] = NqUTF8ToUnichar(&p);
    // A Thai or Lao prevowel sorts after the consonant that follows it.
    for (int32_t i = 0; i + 1 < n; i++) {
        if (is_prevowel(cps[i])) {
            std::swap(cps[i], cps[i + 1]);
            i++;
        }
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < n; i++) {
        NqUnichar cp = cps[i];
        if (NqUTF16SurrogateKind(static_cast<uint16_t>(cp)) != 0 && cp <= 0xFFFF) {
            // An encoded surrogate pair stands for its code point; lone halves are dropped.
            if (cp < 0xDC00 && i + 1 < n && cps[i + 1] >= 0xDC00 && cps[i + 1] <= 0xDFFF) {
                cps[kept++] = 0x10000 + ((cp - 0xD800) << 10) + (cps[i + 1] - 0xDC00);
                i++;
            }
            continue;
        }
        if (is_noncharacter(cp)) continue;
        int32_t row = find_element(cp);
        if (row >= 0) {
            const NqCollationElement& e = kNqCollationElements[row];
            if (e.fPrimary == 0 && e.fSecondary == 0 && e.fTertiary == 0) continue;
        }
        cps[kept++] = cp;
    }
    *count = kept;
    return cps;
}

} // namespace

NqMID* NqUTF8SortKey(const char* text) {
    int32_t n = 0;
    NqUnichar* cps = sortable_code_points(text, &n);
    TempGuard free_cps(cps);
    // The elements are counted first, so the buffer is as large as the key needs (a table row
    // gives one element, a code point without rows two implicit ones).
    int32_t room = 0;
    for (int32_t i = 0; i < n; i++) {
        int32_t row = find_element(cps[i]);
        if (row < 0) {
            room += 2;
            continue;
        }
        int32_t rows = 0;
        for (; row < kNqCollationElementsCount &&
               kNqCollationElements[row].fCode == static_cast<uint32_t>(cps[i]);
             row++)
            rows++;
        room += rows;
    }
    if (room > n * kElementsPerCodePoint) room = n * kElementsPerCodePoint;
    ElementBuffer elements{static_cast<Element*>(NqTempAlloc(room * 8 + 8, 4)), 0, room};
    TempGuard free_elements(elements.fData);
    for (int32_t i = 0; i < n; i++) {
        int32_t row = find_element(cps[i]);
        if (row < 0) {
            implicit_elements(cps[i], &elements);
            continue;
        }
        for (; row < kNqCollationElementsCount &&
               kNqCollationElements[row].fCode == static_cast<uint32_t>(cps[i]);
             row++) {
            const NqCollationElement& e = kNqCollationElements[row];
            elements.push(e.fPrimary, e.fSecondary, e.fTertiary);
        }
    }
    int32_t size = 2 + 2 + 1;
    for (int32_t i = 0; i < elements.fCount; i++) {
        const Element& e = elements.fData[i];
        size += (e.fPrimary ? 2 : 0) + (e.fSecondary ? 2 : 0) + (e.fTertiary ? 1 : 0);
    }
    NqMID* key = NqMidNew(size);
    uint8_t* out = static_cast<uint8_t*>(NqMidLock(key));
    int32_t at = 0;
    for (int32_t level = 0; level < 3; level++) {
        for (int32_t i = 0; i < elements.fCount; i++) {
            const Element& e = elements.fData[i];
            uint16_t w = level == 0 ? e.fPrimary : level == 1 ? e.fSecondary : e.fTertiary;
            if (!w) continue;
            if (level < 2) out[at++] = static_cast<uint8_t>(w >> 8);
            out[at++] = static_cast<uint8_t>(w);
        }
        out[at++] = 0;
        if (level < 2) out[at++] = 0;
    }
    NQ_ASSERT(at == size);
    NqMidUnlock(key);
    return key;
}

int32_t NqSortKeyCompare(NqMID* a, NqMID* b) {
    int32_t na = NqMidGetSize(a), nb = NqMidGetSize(b);
    const void* pa = NqMidLock(a);
    const void* pb = NqMidLock(b);
    int32_t c = std::memcmp(pa, pb, static_cast<size_t>(std::min(na, nb)));
    NqMidUnlock(a);
    NqMidUnlock(b);
    if (c != 0) return c;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

int32_t NqUTF8Collate(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0) return 0;
    NqMID* ka = NqUTF8SortKey(a);
    NqMID* kb = NqUTF8SortKey(b);
    int32_t c = NqSortKeyCompare(ka, kb);
    NqMidDelete(ka);
    NqMidDelete(kb);
    return c;
}

int32_t NqUTF8CollateNoCase(const char* a, const char* b) {
    char* fa = NqUTF8CaseFold(a, true);
    HeapGuard free_a(fa);
    char* fb = NqUTF8CaseFold(b, true);
    HeapGuard free_b(fb);
    return NqUTF8Collate(fa, fb);
}

namespace {

// The keys of count strings in a temporary block; every key is released by the guard.
class KeyList : public NqStackCleanup {
  public:
    KeyList(const char* const* strings, int32_t count) : fCount(0) {
        fKeys =
            static_cast<NqMID**>(NqTempAlloc(count * static_cast<int32_t>(sizeof(NqMID*)) + 4, 4));
        for (int32_t i = 0; i < count; i++) {
            fKeys[i] = NqUTF8SortKey(strings[i]);
            fCount = i + 1;
        }
    }
    ~KeyList() override {
        for (int32_t i = 0; i < fCount; i++)
            NqMidDelete(fKeys[i]);
        NqTempFree(fKeys);
    }
    NqMID** fKeys;
    int32_t fCount;
};

void sorted_order(const char* const* strings, int32_t count, int32_t* order) {
    for (int32_t i = 0; i < count; i++)
        order[i] = i;
    if (count < 2) return;
    KeyList keys(strings, count);
    // Equal keys keep their first order: the indexes break the tie (a sort that takes no
    // buffer of its own).
    std::sort(order, order + count, [&](int32_t x, int32_t y) {
        int32_t c = NqSortKeyCompare(keys.fKeys[x], keys.fKeys[y]);
        return c < 0 || (c == 0 && x < y);
    });
}

} // namespace

void NqUTF8SortIndexes(const char* const* strings, int32_t count, int32_t* indexes) {
    sorted_order(strings, count, indexes);
}

void NqUTF8SortStrings(const char** strings, int32_t count) {
    if (count < 2) return;
    int32_t* order = static_cast<int32_t*>(NqTempAlloc(count * 4, 4));
    TempGuard free_order(order);
    sorted_order(strings, count, order);
    const char** copy =
        static_cast<const char**>(NqTempAlloc(count * static_cast<int32_t>(sizeof(char*)), 4));
    TempGuard free_copy(copy);
    for (int32_t i = 0; i < count; i++)
        copy[i] = strings[order[i]];
    std::memcpy(strings, copy, sizeof(char*) * static_cast<size_t>(count));
}
