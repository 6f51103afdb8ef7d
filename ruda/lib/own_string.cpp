// The string and memory functions of the system's code, in the image's own text: the images
// link every call of these to the __wrap_ names (HANDSET_OWN_STRING_FUNCTIONS), so an interrupt
// that arrives inside one is taken at once like anywhere else in the system, never deferred as
// in a host library that may hold a lock.
#include <cstddef>

extern "C" {

void* __wrap_memcpy(void* dst, const void* src, size_t n) {
    void* d = dst;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void* __wrap_memmove(void* dst, const void* src, size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    auto* s = static_cast<const unsigned char*>(src);
    if (d <= s || d >= s + n) return __wrap_memcpy(dst, src, n);
    // Overlapping with the destination above: copy from the end down. A string copy that
    // runs down moves a byte or a word a step, never the wide blocks of one that runs up, so
    // the bytes past the last whole word go first and then the words, eight bytes a step.
    size_t words = n / 8, tail = n % 8;
    const unsigned char* se = s + n - 1;
    unsigned char* de = d + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(de), "+S"(se), "+c"(tail) : : "memory", "cc");
    if (words) {
        const unsigned char* sw = s + words * 8 - 8;
        unsigned char* dw = d + words * 8 - 8;
        asm volatile("std\n\trep movsq\n\tcld" : "+D"(dw), "+S"(sw), "+c"(words) : : "memory", "cc");
    }
    return dst;
}

void* __wrap_memset(void* dst, int c, size_t n) {
    void* d = dst;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dst;
}

int __wrap_memcmp(const void* a, const void* b, size_t n) {
    auto* x = static_cast<const unsigned char*>(a);
    auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; i++)
        if (x[i] != y[i]) return int(x[i]) - int(y[i]);
    return 0;
}

void* __wrap_memchr(const void* s, int c, size_t n) {
    auto* p = static_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n; i++)
        if (p[i] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + i);
    return nullptr;
}

size_t __wrap_strlen(const char* s) {
    const char* p = s;
    while (*p)
        p++;
    return size_t(p - s);
}

size_t __wrap_strnlen(const char* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n])
        n++;
    return n;
}

int __wrap_strcmp(const char* a, const char* b) {
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) {
        x++;
        y++;
    }
    return int(*x) - int(*y);
}

int __wrap_strncmp(const char* a, const char* b, size_t n) {
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; i++) {
        if (x[i] != y[i] || !x[i]) return int(x[i]) - int(y[i]);
    }
    return 0;
}

char* __wrap_strchr(const char* s, int c) {
    for (;; s++) {
        if (*s == char(c)) return const_cast<char*>(s);
        if (!*s) return nullptr;
    }
}

char* __wrap_strrchr(const char* s, int c) {
    const char* found = nullptr;
    for (;; s++) {
        if (*s == char(c)) found = s;
        if (!*s) return const_cast<char*>(found);
    }
}

char* __wrap_strcpy(char* dst, const char* src) {
    char* d = dst;
    while ((*d++ = *src++)) {
    }
    return dst;
}

char* __wrap_strncpy(char* dst, const char* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i]; i++)
        dst[i] = src[i];
    for (; i < n; i++)
        dst[i] = 0;
    return dst;
}

char* __wrap_strcat(char* dst, const char* src) {
    __wrap_strcpy(dst + __wrap_strlen(dst), src);
    return dst;
}

} // extern "C"
