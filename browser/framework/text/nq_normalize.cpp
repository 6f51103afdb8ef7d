// Canonical decomposition (NFD), full case folding and the equality tests built on them.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/text/nq_unicode_tables.h"

#include <cstring>

namespace {

enum : int32_t { kErrWorkBufferFull = 2, kMaxExpansion = 4 };

const NqDecomposition* find_decomposition(NqUnichar cp) {
    int32_t lo = 0, hi = kNqDecompositionsCount - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        uint32_t code = kNqDecompositions[mid].fCode;
        if (code == static_cast<uint32_t>(cp)) return &kNqDecompositions[mid];
        if (code < static_cast<uint32_t>(cp))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// The first folding row of cp, or -1.
int32_t find_folding(NqUnichar cp) {
    int32_t lo = 0, hi = kNqCaseFoldingsCount - 1, found = -1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        uint32_t code = kNqCaseFoldings[mid].fCode;
        if (code >= static_cast<uint32_t>(cp)) {
            if (code == static_cast<uint32_t>(cp)) found = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return found;
}

struct CodeBuffer {
    NqUnichar* fData;
    int32_t fCount;
    int32_t fRoom;
    void push(NqUnichar cp) {
        if (fCount >= fRoom) NqThrow(kNqExceptionType, kErrWorkBufferFull);
        fData[fCount++] = cp;
    }
};

void decompose_one(NqUnichar cp, CodeBuffer* out) {
    if (cp >= 0xAC00 && cp <= 0xD7A3) {
        int32_t s = cp - 0xAC00;
        out->push(0x1100 + s / 588);
        out->push(0x1161 + (s % 588) / 28);
        if (s % 28) out->push(0x11A7 + s % 28);
        return;
    }
    const NqDecomposition* d = find_decomposition(cp);
    if (!d) {
        out->push(cp);
        return;
    }
    decompose_one(static_cast<NqUnichar>(d->fFirst), out);
    if (d->fSecond) decompose_one(static_cast<NqUnichar>(d->fSecond), out);
}

// Frees a temporary block when an exception passes.
class TempGuard : public NqStackCleanup {
  public:
    explicit TempGuard(void* block) : fBlock(block) {}
    ~TempGuard() override { NqTempFree(fBlock); }

  private:
    void* fBlock;
};

int32_t count_chars(const char* text) {
    int32_t n = 0;
    for (const char* p = text; *p; n++)
        NqUTF8ToUnichar(&p);
    return n;
}

// Encodes count code points into a new heap string (worst case, or trimmed).
char* encode(const NqUnichar* cps, int32_t count, bool trim) {
    int32_t size = 0;
    for (int32_t i = 0; i < count; i++)
        size += NqUnicharUTF8Length(cps[i]);
    char* out = static_cast<char*>(NqMallocEx(trim ? size + 1 : count * kNqUTF8MaxLength + 1, 4));
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++)
        n += NqUnicharToUTF8(cps[i], out + n);
    out[n] = 0;
    return out;
}

template <typename F> char* transform(const char* text, bool trim, F each) {
    int32_t chars = count_chars(text);
    int32_t room = chars * kMaxExpansion + 1;
    CodeBuffer buf{static_cast<NqUnichar*>(NqTempAlloc(room * 4, 4)), 0, room};
    TempGuard guard(buf.fData);
    for (const char* p = text; *p;)
        each(NqUTF8ToUnichar(&p), &buf);
    return encode(buf.fData, buf.fCount, trim);
}

} // namespace

int32_t NqUnicharCombiningClass(NqUnichar cp) {
    int32_t lo = 0, hi = kNqCombiningClassesCount - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        uint32_t code = kNqCombiningClasses[mid].fCode;
        if (code == static_cast<uint32_t>(cp)) return kNqCombiningClasses[mid].fClass;
        if (code < static_cast<uint32_t>(cp))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

char* NqUTF8Decompose(const char* text, bool trim) {
    int32_t chars = count_chars(text);
    int32_t room = chars * kMaxExpansion + 1;
    CodeBuffer buf{static_cast<NqUnichar*>(NqTempAlloc(room * 4, 4)), 0, room};
    TempGuard guard(buf.fData);
    for (const char* p = text; *p;)
        decompose_one(NqUTF8ToUnichar(&p), &buf);
    // Canonical ordering: a stable sort by class of every run of non-zero classes.
    for (int32_t start = 0; start < buf.fCount;) {
        if (NqUnicharCombiningClass(buf.fData[start]) == 0) {
            start++;
            continue;
        }
        int32_t end = start;
        while (end < buf.fCount && NqUnicharCombiningClass(buf.fData[end]) != 0)
            end++;
        for (int32_t i = start + 1; i < end; i++)
            for (int32_t j = i; j > start && NqUnicharCombiningClass(buf.fData[j - 1]) >
                                                 NqUnicharCombiningClass(buf.fData[j]);
                 j--) {
                NqUnichar t = buf.fData[j];
                buf.fData[j] = buf.fData[j - 1];
                buf.fData[j - 1] = t;
            }
        start = end;
    }
    return encode(buf.fData, buf.fCount, trim);
}

char* NqUTF8CaseFold(const char* text, bool trim) {
    return transform(text, trim, [](NqUnichar cp, CodeBuffer* out) {
        int32_t row = find_folding(cp);
        if (row < 0) {
            out->push(cp);
            return;
        }
        for (;
             row < kNqCaseFoldingsCount && kNqCaseFoldings[row].fCode == static_cast<uint32_t>(cp);
             row++)
            out->push(static_cast<NqUnichar>(kNqCaseFoldings[row].fFolded));
    });
}

bool NqUTF8CanonicalEqual(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0) return true;
    char* da = NqUTF8Decompose(a, true);
    char* db = NqUTF8Decompose(b, true);
    bool equal = std::strcmp(da, db) == 0;
    NqFree(da);
    NqFree(db);
    return equal;
}

bool NqUTF8EqualNoCase(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0) return true;
    char* fa = NqUTF8CaseFold(a, true);
    char* fb = NqUTF8CaseFold(b, true);
    char* da = NqUTF8Decompose(fa, true);
    char* db = NqUTF8Decompose(fb, true);
    bool equal = std::strcmp(da, db) == 0;
    NqFree(fa);
    NqFree(fb);
    NqFree(da);
    NqFree(db);
    return equal;
}
