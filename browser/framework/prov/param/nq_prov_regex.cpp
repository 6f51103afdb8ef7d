// The guard and the C library's POSIX extended expressions for the parameter maps.
#include "browser/framework/prov/param/nq_prov_regex.h"

#include <regex.h>

#include <cstring>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"

bool NqProvRegexAdmitted(const char* pattern) {
    if (!pattern) return false;
    size_t n = strnlen(pattern, kNqProvRegexMaxPattern);
    if (n >= size_t(kNqProvRegexMaxPattern)) return false;
    int64_t product = 1;
    for (size_t i = 0; i < n; i++) {
        char c = pattern[i];
        if (c == '\\') {
            if (i + 1 < n && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') return false;
            i++;
            continue;
        }
        if (c != '{') continue;
        // {m}, {m,} or {m,n}: the largest count multiplies the bound; an open count is refused.
        int64_t largest = 0, current = 0;
        bool open = false;
        size_t j = i + 1;
        for (; j < n && pattern[j] != '}'; j++) {
            if (pattern[j] >= '0' && pattern[j] <= '9') {
                current = current * 10 + (pattern[j] - '0');
                if (current > kNqProvRegexMaxRepeat) return false;
            } else if (pattern[j] == ',') {
                if (current > largest) largest = current;
                current = 0;
                open = j + 1 < n && pattern[j + 1] == '}';
            } else {
                return false;
            }
        }
        if (j >= n || open) return false;
        if (current > largest) largest = current;
        product *= largest < 1 ? 1 : largest;
        if (product > kNqProvRegexMaxRepeat) return false;
        i = j;
    }
    return true;
}

namespace {

// The compiled patterns of the last look-ups: a map walk meets the same few dozen patterns
// again and again, and compiling costs far more than matching. Replaced in turn when full.
struct Compiled {
    char pattern[kNqProvRegexMaxPattern];
    uint32_t hash;
    int flags;
    bool used;
    regex_t re;
};
constexpr int32_t kCacheSize = 48;
Compiled gCache[kCacheSize];
int32_t gNext;

uint32_t hash_of(const char* s) {
    uint32_t h = 2166136261u;
    for (; *s; s++) h = (h ^ uint8_t(*s)) * 16777619u;
    return h;
}

// The compiled form of an admitted pattern; nil when the guard refuses it or it does not
// compile.
const regex_t* compiled(const char* pattern, int flags) {
    uint32_t h = hash_of(pattern);
    for (Compiled& c : gCache)
        if (c.used && c.hash == h && c.flags == flags && strcmp(c.pattern, pattern) == 0)
            return &c.re;
    if (!NqProvRegexAdmitted(pattern)) return nullptr;
    Compiled& c = gCache[gNext];
    gNext = (gNext + 1) % kCacheSize;
    if (c.used) regfree(&c.re);
    c.used = false;
    if (regcomp(&c.re, pattern, flags) != 0) return nullptr;
    strcpy(c.pattern, pattern); // admitted patterns are shorter than the slot
    c.hash = h;
    c.flags = flags;
    c.used = true;
    return &c.re;
}

} // namespace

int32_t NqProvRegexMatch(const char* pattern, const char* text, int32_t length, bool whole,
                         NqProvRegexSpan* captures, int32_t count) {
    for (int32_t i = 0; captures && i < count; i++) captures[i] = {-1, -1};
    if (!text || length < 0 || !pattern) return -1;
    int flags = REG_EXTENDED | (captures || whole ? 0 : REG_NOSUB);
    const regex_t* re = compiled(pattern, flags);
    if (!re) return -1;
    // The subject must be a C string; a value with a NUL inside does not match past it.
    char small[256];
    char* subject = length < int32_t(sizeof small) ? small : static_cast<char*>(NqMalloc(length + 1));
    if (!subject) return -1;
    memcpy(subject, text, size_t(length));
    subject[length] = 0;
    constexpr int32_t kSlots = 10;
    regmatch_t m[kSlots];
    size_t slots = captures || whole ? size_t(kSlots) : 0;
    int32_t result = regexec(re, subject, slots, slots ? m : nullptr, 0) == 0 ? 1 : 0;
    if (result && whole && (m[0].rm_so != 0 || m[0].rm_eo != regoff_t(strlen(subject))))
        result = 0;
    if (result && captures) {
        for (int32_t i = 0; i < count && i + 1 < kSlots; i++)
            if (m[i + 1].rm_so >= 0) captures[i] = {int32_t(m[i + 1].rm_so), int32_t(m[i + 1].rm_eo)};
    }
    if (subject != small) NqProvFree(subject);
    return result;
}

int32_t NqProvRegexLiteral(const char* pattern, char* out, int32_t size) {
    int32_t n = 0;
    if (size > 0) out[0] = 0;
    for (const char* p = pattern; *p; p++) {
        char c = *p;
        if (c == '\\') {
            if (p[1]) c = *++p; // a final backslash stands for itself
        } else if (strchr("[.*+?({|^$", c)) {
            return n;
        }
        if (n + 1 < size) {
            out[n] = c;
            out[n + 1] = 0;
        }
        n++;
    }
    return -1;
}
