// The engine's small string routines: bounded copies, ASCII case, decimal reading, searches
// without case, and the empty-text handle.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

char* StrCopyBounded(char* dst, const char* src, int32_t n) {
    if (!NQ_CHECK(dst != nullptr && src != nullptr) || n <= 0) return dst;
    int32_t i = 0;
    for (; i < n; i++) {
        dst[i] = src[i];
        if (!src[i]) return dst;
    }
    dst[n - 1] = 0;
    return dst;
}

int32_t StrLenBounded(const char* s, int32_t size) {
    NQ_ASSERT(size >= 0);
    if (!s || size <= 0) return 0;
    return int32_t(nq_strnlen(s, size_t(size)));
}

char* StrCatBounded(char* buffer, const char* src, int32_t size) {
    if (!NQ_CHECK(buffer != nullptr && src != nullptr) || size <= 0) return buffer;
    int32_t at = StrLenBounded(buffer, size);
    while (at < size && *src)
        buffer[at++] = *src++;
    if (at < size) buffer[at] = 0;
    return buffer;
}

void StrToUpper(char* s) {
    for (; s && *s; s++)
        *s = char(nq_toupper(static_cast<uint8_t>(*s)));
}

void StrToLower(char* s) {
    for (; s && *s; s++)
        *s = char(nq_tolower(static_cast<uint8_t>(*s)));
}

int32_t StrSign(int32_t comparison) {
    return comparison < 0 ? -1 : comparison > 0 ? 1 : 0;
}

uint32_t StrParseDecimal(const char** cursor) {
    uint32_t value = 0;
    if (!NQ_CHECK(cursor != nullptr && *cursor != nullptr)) return 0;
    while (nq_isdigit(**cursor))
        value = value * 10 + uint32_t(*(*cursor)++ - '0');
    return value;
}

bool StrIsAlnum(int32_t c) {
    return nq_isalnum(c);
}

bool StrIsVisible(int32_t c) {
    return c >= 32 && c <= 126;
}

int32_t StrStartsWithNoCase(const char* s, const char* prefix) {
    if (!s || !prefix) return 1;
    return nq_strncasecmp(s, prefix, nq_strlen(prefix)) == 0 ? 0 : 1;
}

const char* StrFindNoCase(const char* s, const char* pattern) {
    if (!s || !pattern || !*pattern) return nullptr;
    size_t n = nq_strlen(pattern);
    for (; *s; s++)
        if (nq_strncasecmp(s, pattern, n) == 0) return s;
    return nullptr;
}

const char* StrSkipEmptyTokens(const char** cursor, char delimiter, int32_t* length) {
    if (length) *length = 0;
    if (!cursor || !*cursor || !delimiter) return nullptr;
    const char* p = *cursor;
    while (*p == delimiter) // empty tokens
        p++;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    const char* end = p;
    while (*end && *end != delimiter)
        end++;
    if (length) *length = int32_t(end - p);
    *cursor = *end ? end + 1 : end;
    return p;
}

NqMID* StrNewEmptyMID() {
    NqMID* mid = NqMidNew(1);
    *static_cast<char*>(NqMidLock(mid)) = 0;
    NqMidUnlock(mid);
    return mid;
}
