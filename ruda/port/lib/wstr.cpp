// Zero-terminated (or counted) UTF-16 strings.
#include "ruda/port/lib/utf.h"

u32 wstrlen(const u16* s) {
    u32 n = 0;
    while (s[n])
        n++;
    return n;
}

const u16* wstrchr(const u16* s, u16 unit) {
    for (;; s++) {
        if (*s == unit) return s;
        if (!*s) return nullptr;
    }
}

const u16* wstrrchr(const u16* s, u16 unit) {
    const u16* last = nullptr;
    for (;; s++) {
        if (*s == unit) last = s;
        if (!*s) return last;
    }
}

const u16* wstr_rfind_char(const u16* s, u16 unit, u32 count) {
    for (u32 i = count; i-- > 0;)
        if (s[i] == unit) return s + i;
    return nullptr;
}

int wstrcmp(const u16* a, const u16* b) {
    for (; *a && *a == *b; a++, b++) {
    }
    return int(*a) - int(*b);
}

int wstrncmp(const u16* a, const u16* b, u32 n) {
    for (u32 i = 0; i < n; i++) {
        if (a[i] != b[i] || !a[i]) return int(a[i]) - int(b[i]);
    }
    return 0;
}
