// Memory and string functions.
#include "browser/engine/framework/common/nq_stdc.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"

namespace {

using uchar = unsigned char;

bool overlaps(const void* a, const void* b, size_t n) {
    const uchar* x = static_cast<const uchar*>(a);
    const uchar* y = static_cast<const uchar*>(b);
    return x != y && x < y + n && y < x + n;
}

} // namespace

void* nq_memcpy(void* dst, const void* src, size_t n) {
    NQ_ASSERT_MSG(!overlaps(dst, src, n), "\"memcpy ranges shouldn't overlap\"&&dst!=src");
    if (overlaps(dst, src, n)) return nq_memmove(dst, src, n);
    return n ? memcpy(dst, src, n) : dst;
}

void* nq_memmove(void* dst, const void* src, size_t n) {
    return n && dst != src ? memmove(dst, src, n) : dst;
}

void* nq_memset(void* dst, int32_t c, size_t n) {
    NQ_ASSERT(c >= -128 && c <= 255);
    return n ? memset(dst, c & 0xFF, n) : dst;
}

int32_t nq_memcmp(const void* a, const void* b, size_t n) {
    const uchar* x = static_cast<const uchar*>(a);
    const uchar* y = static_cast<const uchar*>(b);
    for (size_t i = 0; i < n; i++)
        if (x[i] != y[i]) return x[i] - y[i];
    return 0;
}

void* nq_memchr(const void* p, int32_t c, size_t n) {
    const uchar* x = static_cast<const uchar*>(p);
    for (size_t i = 0; i < n; i++)
        if (x[i] == static_cast<uchar>(c)) return const_cast<uchar*>(x + i);
    return nullptr;
}

size_t nq_strlen(const char* s) {
    if (!NQ_CHECK_MSG(s, "\"strlen parameter shouldn't be NULL\"&&s")) return 0;
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

size_t nq_strnlen(const char* s, size_t max) {
    if (!NQ_CHECK_MSG(s, "\"strnlen parameter shouldn't be NULL\"&&s")) return 0;
    size_t n = 0;
    while (n < max && s[n])
        n++;
    return n;
}

char* nq_strcpy(char* dst, const char* src) {
    if (!NQ_CHECK_MSG(dst && src, "\"strcpy parameters shouldn't be NULL\"&&dst&&src")) return dst;
    size_t n = nq_strlen(src) + 1;
    NQ_ASSERT_MSG(!overlaps(dst, src, n), "\"strcpy ranges shouldn't overlap\"");
    nq_memmove(dst, src, n);
    return dst;
}

char* nq_strcat(char* dst, const char* src) {
    if (!NQ_CHECK_MSG(dst && src, "\"strcat parameters shouldn't be NULL\"&&dst&&src")) return dst;
    nq_strcpy(dst + nq_strlen(dst), src);
    return dst;
}

char* nq_strncat(char* dst, const char* src, size_t n) {
    if (!NQ_CHECK_MSG(dst && src, "\"strncat parameters shouldn't be NULL\"&&dst&&src")) return dst;
    char* end = dst + nq_strlen(dst);
    size_t len = nq_strnlen(src, n);
    NQ_ASSERT_MSG(!overlaps(end, src, len + 1), "\"strncat ranges shouldn't overlap\"");
    nq_memmove(end, src, len);
    end[len] = 0;
    return dst;
}

int32_t nq_strcmp(const char* a, const char* b) {
    if (!NQ_CHECK_MSG(a, "\"first strcmp parameter shouldn't be NULL\"&&s1")) return b ? -1 : 0;
    if (!NQ_CHECK_MSG(b, "\"second strcmp parameter shouldn't be NULL\"&&s2")) return 1;
    const uchar* x = reinterpret_cast<const uchar*>(a);
    const uchar* y = reinterpret_cast<const uchar*>(b);
    while (*x && *x == *y)
        x++, y++;
    return *x - *y;
}

int32_t nq_strncmp(const char* a, const char* b, size_t n) {
    if (!NQ_CHECK_MSG(a, "\"first strncmp parameter shouldn't be NULL\"&&s1")) return b ? -1 : 0;
    if (!NQ_CHECK_MSG(b, "\"second strncmp parameter shouldn't be NULL\"&&s2")) return 1;
    const uchar* x = reinterpret_cast<const uchar*>(a);
    const uchar* y = reinterpret_cast<const uchar*>(b);
    for (size_t i = 0; i < n; i++) {
        if (x[i] != y[i]) return x[i] - y[i];
        if (!x[i]) break;
    }
    return 0;
}

int32_t nq_strcasecmp(const char* a, const char* b) {
    return nq_strncasecmp(a, b, SIZE_MAX);
}

int32_t nq_strncasecmp(const char* a, const char* b, size_t n) {
    if (!NQ_CHECK_MSG(a, "\"first strcasecmp parameter shouldn't be NULL\"&&s1")) return b ? -1 : 0;
    if (!NQ_CHECK_MSG(b, "\"second strcasecmp parameter shouldn't be NULL\"&&s2")) return 1;
    const uchar* x = reinterpret_cast<const uchar*>(a);
    const uchar* y = reinterpret_cast<const uchar*>(b);
    for (size_t i = 0; i < n; i++) {
        int32_t cx = nq_tolower(x[i]), cy = nq_tolower(y[i]);
        if (cx != cy) return cx - cy;
        if (!cx) break;
    }
    return 0;
}

char* nq_strchr(const char* s, int32_t c) {
    if (!NQ_CHECK_MSG(s, "\"strchr parameter shouldn't be NULL\"&&s")) return nullptr;
    char ch = static_cast<char>(c);
    for (;; s++) {
        if (*s == ch) return const_cast<char*>(s);
        if (!*s) return nullptr;
    }
}

char* nq_strrchr(const char* s, int32_t c) {
    if (!NQ_CHECK_MSG(s, "\"strrchr parameter shouldn't be NULL\"&&s")) return nullptr;
    char ch = static_cast<char>(c);
    const char* found = nullptr;
    for (;; s++) {
        if (*s == ch) found = s;
        if (!*s) return const_cast<char*>(found);
    }
}

char* nq_strstr(const char* s, const char* sub) {
    if (!NQ_CHECK_MSG(s && sub, "\"strstr parameters shouldn't be NULL\"&&s&&sub")) return nullptr;
    size_t n = nq_strlen(sub);
    for (; *s; s++)
        if (nq_strncmp(s, sub, n) == 0) return const_cast<char*>(s);
    return n == 0 ? const_cast<char*>(s) : nullptr;
}

char* nq_strpbrk(const char* s, const char* set) {
    if (!NQ_CHECK_MSG(s && set, "\"strpbrk parameters shouldn't be NULL\"&&s&&set")) return nullptr;
    if (!*set) return nullptr;
    for (; *s; s++)
        for (const char* t = set; *t; t++)
            if (*s == *t) return const_cast<char*>(s);
    return nullptr;
}

char* nq_strsep(char** cursor, const char* delimiters) {
    if (!cursor || !*cursor) return nullptr;
    char* token = *cursor;
    char* cut = nq_strpbrk(token, delimiters);
    if (cut) {
        *cut = 0;
        *cursor = cut + 1;
    } else {
        *cursor = nullptr;
    }
    return token;
}

char* nq_strsep_nonempty(char** cursor, const char* delimiters) {
    char* token;
    do
        token = nq_strsep(cursor, delimiters);
    while (token && !*token);
    return token;
}

bool nq_strnlen_terminated(const char* s, size_t n, size_t* count) {
    size_t len = nq_strnlen(s, n);
    if (count) *count = len;
    return len < n;
}

void nq_abort() {
    DevDebugStop(0, 0, 0);
}
