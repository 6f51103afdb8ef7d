// Character classes, case mapping and line-break classes from the built-in tables.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/text/nq_unicode_tables.h"

namespace {

const NqU16Pair* find_pair(const NqU16Pair* table, int32_t count, NqUnichar cp) {
    if (cp < 0 || cp > 0xFFFF) return nullptr; // the supplementary companions are empty
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (table[mid].fKey == cp) return &table[mid];
        if (table[mid].fKey < cp)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

bool in(const NqU16Pair* table, int32_t count, NqUnichar cp) {
    return find_pair(table, count, cp) != nullptr;
}

NqUnichar first_char(const char* text) {
    const char* p = text;
    return *p ? NqUTF8ToUnichar(&p) : 0;
}

int32_t map_text(const char* text, int32_t bytes, char* out, NqUnichar (*map)(NqUnichar)) {
    const char* p = text;
    const char* end = text + bytes;
    int32_t total = 0;
    while (p < end) {
        NqUnichar cp = kNqReplacementChar;
        int32_t n = NqUTF8DecodeBounded(p, end, &cp);
        if (n == 0) break; // a character cut by the end is dropped
        p += n;
        cp = map(cp);
        if (out)
            total += NqUnicharToUTF8(cp, out + total);
        else
            total += NqUnicharUTF8Length(cp);
    }
    return total;
}

} // namespace

bool NqUnicharIsUpper(NqUnichar cp) {
    return in(kNqUpperToLower, kNqUpperToLowerCount, cp) ||
           in(kNqTitleToLower, kNqTitleToLowerCount, cp);
}
bool NqUnicharIsLower(NqUnichar cp) {
    return in(kNqLowerToUpper, kNqLowerToUpperCount, cp);
}
bool NqUnicharIsAlpha(NqUnichar cp) {
    return NqUnicharIsUpper(cp) || NqUnicharIsLower(cp) ||
           in(kNqExtraLetters, kNqExtraLettersCount, cp);
}
bool NqUnicharIsSpace(NqUnichar cp) {
    return in(kNqSpaceSeparators, kNqSpaceSeparatorsCount, cp);
}
bool NqUnicharIsDigit(NqUnichar cp) {
    return in(kNqDecimalDigits, kNqDecimalDigitsCount, cp);
}

bool NqUTF8IsUpper(const char* text) {
    return NqUnicharIsUpper(first_char(text));
}
bool NqUTF8IsLower(const char* text) {
    return NqUnicharIsLower(first_char(text));
}
bool NqUTF8IsAlpha(const char* text) {
    return NqUnicharIsAlpha(first_char(text));
}
bool NqUTF8IsSpace(const char* text) {
    return NqUnicharIsSpace(first_char(text));
}
bool NqUTF8IsDigit(const char* text) {
    return NqUnicharIsDigit(first_char(text));
}

bool NqIsAsciiHexDigit(int32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool NqUTF8IsAsciiHexDigit(const char* text) {
    return NqIsAsciiHexDigit(static_cast<uint8_t>(*text));
}

NqUnichar NqUnicharToLower(NqUnichar cp) {
    const NqU16Pair* p = find_pair(kNqUpperToLower, kNqUpperToLowerCount, cp);
    if (!p) p = find_pair(kNqTitleToLower, kNqTitleToLowerCount, cp);
    return p ? p->fValue : cp;
}

NqUnichar NqUnicharToUpper(NqUnichar cp) {
    const NqU16Pair* p = find_pair(kNqLowerToUpper, kNqLowerToUpperCount, cp);
    return p ? p->fValue : cp;
}

int32_t NqUTF8ToLower(const char* text, int32_t bytes, char* out) {
    return map_text(text, bytes, out, NqUnicharToLower);
}

int32_t NqUTF8ToUpper(const char* text, int32_t bytes, char* out) {
    return map_text(text, bytes, out, NqUnicharToUpper);
}

int32_t NqUTF8CompareNoCase(const char* a, const char* b) {
    for (;;) {
        NqUnichar x = *a ? NqUnicharToLower(NqUTF8ToUnichar(&a)) : 0;
        NqUnichar y = *b ? NqUnicharToLower(NqUTF8ToUnichar(&b)) : 0;
        if (x != y) return x - y;
        if (x == 0) return 0;
    }
}

int32_t NqUnicharLineBreakClass(NqUnichar cp) {
    if (cp < 0 || cp > 0xFFFC) return 109;
    int32_t lo = 0, hi = kNqLineBreakRangesCount - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        const NqLineBreakRange& r = kNqLineBreakRanges[mid];
        if (cp < r.fFirst)
            hi = mid - 1;
        else if (cp > r.fLast)
            lo = mid + 1;
        else
            return r.fClass;
    }
    return 109;
}
