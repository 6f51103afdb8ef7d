// The engine's UTF-8 character steps, classes and case mappings over the suite's Unicode
// functions (uitext_glue.h).
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/text/nq_text.h"

// A character's bytes as its lead byte announces them, when that many continuation bytes
// follow; a broken or cut sequence steps one byte at a time.
int32_t TVTextCharLength(const char* text) {
    if (!text || !*text) return 0;
    int32_t n = NqCountUTF8Bytes(text);
    if (n < 1 || n > kNqUTF8MaxLength) return 1;
    for (int32_t i = 1; i < n; i++)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) return 1;
    return n;
}

const char* TVTextPrevChar(const char* start, const char* at) {
    if (!start || !at || at <= start) return start;
    const char* p = at - 1;
    while (p > start && (uint8_t(*p) & 0xC0) == 0x80 && at - p < kNqUTF8MaxLength)
        p--;
    return TVTextCharLength(p) == at - p ? p : at - 1;
}

bool TVTextIsSpace(uint32_t c) {
    return NqUnicharIsSpace(NqUnichar(c));
}
bool TVTextIsDigit(uint32_t c) {
    return NqUnicharIsDigit(NqUnichar(c));
}
bool TVTextIsAlpha(uint32_t c) {
    return NqUnicharIsAlpha(NqUnichar(c));
}
uint32_t TVTextMapCharCase(uint32_t c) {
    return uint32_t(NqUnicharToLower(NqUnichar(c)));
}
uint32_t TVTextMapCharCaseAlt(uint32_t c) {
    return uint32_t(NqUnicharToUpper(NqUnichar(c)));
}
