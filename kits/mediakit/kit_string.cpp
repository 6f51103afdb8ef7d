#include "kits/mediakit/kit_string.h"

namespace {

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

s32 kit_mime_compare(const char* a, const char* b) {
    if (!a || !b || !*a || !*b) return -1;
    u32 i = 0;
    for (; a[i] && b[i]; i++)
        if (fold(a[i]) != fold(b[i])) return -1;
    return a[i] == b[i] ? 0 : 1; // both ended, or one is a prefix of the other
}
