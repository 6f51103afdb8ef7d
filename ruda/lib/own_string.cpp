// The string and memory functions of the system's code, in the image's own text: the images
// link every call of these to the __wrap_ names (HANDSET_OWN_STRING_FUNCTIONS), so an interrupt
// that arrives inside one is taken at once like anywhere else in the system, never deferred as
// in a host library that may hold a lock.
#include <cstddef>
#include <cstdint>

extern "C" {

// Below this many bytes a string instruction's start-up costs more than the move itself (on
// some processors several times a 256-byte word loop): short moves go eight bytes a step.
constexpr size_t kShortMove = 256;

using Word = uint64_t __attribute__((may_alias, aligned(1)));

void* __wrap_memcpy(void* dst, const void* src, size_t n) {
    if (n < kShortMove) {
        auto* d = static_cast<unsigned char*>(dst);
        auto* s = static_cast<const unsigned char*>(src);
        if (n >= 8) {
            // The last word is read before any store and written last: it may overlap the
            // words before it, and a memmove down (destination below the source) comes here.
            const Word last = *reinterpret_cast<const Word*>(s + n - 8);
            for (size_t i = 0; i + 8 <= n; i += 8) {
                Word w = *reinterpret_cast<const Word*>(s + i);
                *reinterpret_cast<Word*>(d + i) = w;
            }
            *reinterpret_cast<Word*>(d + n - 8) = last;
            return dst;
        }
        for (size_t i = 0; i < n; i++)
            d[i] = s[i];
        return dst;
    }
    void* d = dst;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void* __wrap_memmove(void* dst, const void* src, size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    auto* s = static_cast<const unsigned char*>(src);
    if (d <= s || d >= s + n) return __wrap_memcpy(dst, src, n);
    // Overlapping with the destination above: copy from the end down, 32 bytes a step, each
    // block read whole before it is written (a downward string move, "std; rep movs", takes the
    // processor's slow path). A block's stores land above the source of every block still to
    // come, so no source byte is overwritten before it is read.
    size_t end = n;
    while (end >= 32) {
        end -= 32;
        const Word* from = reinterpret_cast<const Word*>(s + end);
        Word a = from[0], b = from[1], c = from[2], e = from[3];
        Word* to = reinterpret_cast<Word*>(d + end);
        to[0] = a;
        to[1] = b;
        to[2] = c;
        to[3] = e;
    }
    while (end >= 8) {
        end -= 8;
        Word a = *reinterpret_cast<const Word*>(s + end);
        *reinterpret_cast<Word*>(d + end) = a;
    }
    while (end > 0) {
        end--;
        d[end] = s[end];
    }
    return dst;
}

void* __wrap_memset(void* dst, int c, size_t n) {
    if (n < kShortMove) {
        auto* d = static_cast<unsigned char*>(dst);
        if (n >= 8) {
            const Word v = 0x0101010101010101ull * static_cast<unsigned char>(c);
            for (size_t i = 0; i + 8 <= n; i += 8)
                *reinterpret_cast<Word*>(d + i) = v;
            *reinterpret_cast<Word*>(d + n - 8) = v;
            return dst;
        }
        for (size_t i = 0; i < n; i++)
            d[i] = static_cast<unsigned char>(c);
        return dst;
    }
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
