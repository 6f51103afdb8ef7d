// Tokenizing flax expressions: bracket matching, argument splitting and the token rules.
#include <cstring>

#include "browser/engine/flax/flax_internal.h"
#include "browser/framework/core/nq_assert.h"

namespace {

bool is_space(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_text(char c) {
    if (is_space(c)) return false;
    return !std::strchr("!\"'()*+,>[]^{}", c) || c == 0;
}

char closer_of(char c) {
    switch (c) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    default:
        return c; // quotes close themselves
    }
}

int32_t hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool hex_run(const char* p, const char* end, int32_t n) {
    if (end - p < n) return false;
    for (int32_t i = 0; i < n; ++i)
        if (hex_value(p[i]) < 0) return false;
    return true;
}

} // namespace

const char* FlaxMatch(const char* p, const char* end) {
    constexpr int32_t kMaxNesting = 64;
    char expected[kMaxNesting];
    int32_t n = 0;
    expected[n++] = closer_of(*p);
    for (const char* q = p + 1; q < end; ++q) {
        char c = *q;
        char top = expected[n - 1];
        if (top == '"' || top == '\'') {
            if (c == top && --n == 0) return q;
            continue;
        }
        if (c == '(' || c == '[' || c == '{' || c == '"' || c == '\'') {
            if (n == kMaxNesting) return nullptr;
            expected[n++] = closer_of(c);
        } else if (c == ')' || c == ']' || c == '}') {
            if (c != top) return nullptr;
            if (--n == 0) return q;
        }
    }
    return nullptr;
}

void FlaxTrim(const char** first, const char** last) {
    while (*first < *last && is_space(**first))
        ++*first;
    while (*last > *first && is_space((*last)[-1]))
        --*last;
}

int32_t FlaxSplitArgs(const char* first, const char* last, FlaxRange* out, int32_t max) {
    int32_t n = 0;
    const char* start = first;
    for (const char* q = first;; ++q) {
        if (q == last || *q == ',') {
            const char* a = start;
            const char* b = q;
            FlaxTrim(&a, &b);
            if (a < b) {
                if (n == max) return -1;
                out[n++] = FlaxRange{a, b};
            }
            if (q == last) return n;
            start = q + 1;
            continue;
        }
        char c = *q;
        if (c == '(' || c == '[' || c == '{' || c == '"' || c == '\'') {
            const char* close = FlaxMatch(q, last);
            if (!close) return -1;
            q = close;
        } else if (c == ')' || c == ']' || c == '}') {
            return -1;
        }
    }
}

int32_t FlaxNextToken(const char* p, const char* end, FlaxToken* t) {
    *t = FlaxToken{0, kWMOrderNone, p, p, nullptr};
    if (p >= end) return 0;
    char c = *p;
    auto set = [&](int32_t kind, int32_t order, const char* a, const char* b, int32_t length) {
        *t = FlaxToken{kind, order, a, b, nullptr};
        return length;
    };
    if (is_space(c)) {
        const char* q = p;
        while (q < end && is_space(*q))
            ++q;
        return set(kFlaxSpace, kWMOrderScalar, p, q, int32_t(q - p));
    }
    if (c == '!' || c == '*' || c == '+') return set(kFlaxWildcard, kWMOrderVector, p, p + 1, 1);
    if (c == '>') {
        const char* q = p + 1;
        if (q < end && *q == '~') ++q;
        if (q < end && (*q == '*' || *q == '+' || *q == '!'))
            return set(kFlaxWildcard, kWMOrderVector, p, q + 1, int32_t(q + 1 - p));
        return 0;
    }
    if (c == '"' || c == '\'' || c == '[' || c == '{' || c == '(') {
        const char* close = FlaxMatch(p, end);
        if (!close) return 0;
        int32_t length = int32_t(close + 1 - p);
        const char* a = p + 1;
        const char* b = close;
        if (c == '"' || c == '\'') {
            if (length < 3) return 0;
            return set(kFlaxString, kWMOrderScalar, a, b, length);
        }
        if (c == '[') return set(kFlaxBracket, kWMOrderScalar, a, b, length);
        if (c == '{') {
            FlaxTrim(&a, &b);
            bool vector = b - a >= 2 && *a == '(' && b[-1] == ')' && FlaxMatch(a, b) == b - 1;
            return set(kFlaxGroup, vector ? kWMOrderVector : kWMOrderScalar, a, b, length);
        }
        if (a < b && *a == '=') return set(kFlaxInlineVector, kWMOrderVector, a + 1, b, length);
        if (a < b && *a == '>') {
            const char* na = a + 1;
            FlaxTrim(&na, &b);
            return set(kFlaxVariable, kWMOrderScalar, na, b, length);
        }
        if (a < b && *a == ':') {
            const char* name = a + 1;
            const char* q = name;
            while (q < b && !is_space(*q) && *q != '(' && *q != ',')
                ++q;
            const FlaxFunction* f = FlaxFindFunction(name, int32_t(q - name));
            if (!f) return 0;
            *t = FlaxToken{f->kind, f->order, q, b, f};
            return length;
        }
        return set(kFlaxList, kWMOrderVector, a, b, length);
    }
    if (c == '^') {
        if (!hex_run(p + 1, end, 2)) {
            NqAssertFailed("digit <= 0xf", __FILE__, __LINE__);
            return 0;
        }
        return set(kFlaxEscape, kWMOrderScalar, p, p + 3, 3);
    }
    if (c == '#') {
        if (end - p >= 10 && p[1] == '#' && hex_run(p + 2, end, 8))
            return set(kFlaxEscape, kWMOrderScalar, p, p + 10, 10);
        if (hex_run(p + 1, end, 4)) return set(kFlaxEscape, kWMOrderScalar, p, p + 5, 5);
    }
    const char* q = p;
    while (q < end && is_text(*q) && !(q > p && *q == '#' && hex_run(q + 1, end, 4)))
        ++q;
    if (q == p) return 0;
    return set(kFlaxText, kWMOrderScalar, p, q, int32_t(q - p));
}

int32_t FlaxNeedsExpansion(const char* text) {
    if (!text) return 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        if (c >= 0x7E || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (c >= '0' && c <= '9') || c == ' ' || std::strchr(":/?.-_#&", c))
            continue;
        return 1;
    }
    return 0;
}
