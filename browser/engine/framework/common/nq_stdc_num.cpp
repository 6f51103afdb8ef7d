// Number conversion, hex digits and the script library's random generator.
#include "browser/engine/framework/common/nq_stdc.h"

#include "browser/framework/core/nq_assert.h"

int32_t nq_xdigit_value(int32_t c) {
    if (nq_isdigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char nq_hex_digit(int32_t value) {
    NQ_ASSERT(value >= 0 && value < 16);
    value &= 15;
    return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
}

int32_t nq_utoa(uint32_t value, char* buffer) {
    char digits[NQ_ITOA_MAX_LENGTH];
    int32_t len = 0;
    do {
        digits[len++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    NQ_ASSERT(len > 0 && len < NQ_ITOA_MAX_LENGTH - 1);
    if (buffer) {
        for (int32_t i = 0; i < len; i++)
            buffer[i] = digits[len - 1 - i];
        buffer[len] = 0;
    }
    return len;
}

int32_t nq_itoa(int32_t value, char* buffer) {
    if (value >= 0) return nq_utoa(static_cast<uint32_t>(value), buffer);
    if (buffer) *buffer++ = '-';
    return 1 + nq_utoa(0u - static_cast<uint32_t>(value), buffer);
}

namespace {

// Reads sign, base prefix and digits; the magnitude saturates at limit (overflow set).
uint32_t parse_number(const char* s, char** end, int32_t base, uint64_t limit, bool* negative,
                      bool* overflow) {
    const char* p = s;
    *negative = false;
    *overflow = false;
    while (nq_isspace(static_cast<unsigned char>(*p)))
        p++;
    if (*p == '+' || *p == '-') *negative = *p++ == '-';
    bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && nq_isxdigit(p[2]);
    if (base == 0) {
        if (hex_prefix)
            base = 16;
        else if (p[0] == '0')
            base = 8;
        else
            base = 10;
    }
    if (base == 16 && hex_prefix) p += 2;
    uint64_t value = 0;
    const char* digits = p;
    for (;; p++) {
        int32_t d = nq_xdigit_value(static_cast<unsigned char>(*p));
        if (d < 0 && nq_isalpha(static_cast<unsigned char>(*p)))
            d = nq_tolower(static_cast<unsigned char>(*p)) - 'a' + 10;
        if (d < 0 || d >= base) break;
        if (!*overflow) {
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            if (value > limit) *overflow = true;
        }
    }
    if (end) *end = const_cast<char*>(p == digits ? s : p);
    if (p == digits) return 0;
    return *overflow ? static_cast<uint32_t>(limit) : static_cast<uint32_t>(value);
}

} // namespace

int32_t nq_strtol(const char* s, char** end, int32_t base) {
    bool negative, overflow;
    // A negative number may reach 0x80000000.
    uint32_t v = parse_number(s, end, base, 0x80000000u, &negative, &overflow);
    if (negative) return static_cast<int32_t>(0u - v);
    if (v > 0x7FFFFFFFu) return 0x7FFFFFFF;
    return static_cast<int32_t>(v);
}

uint32_t nq_strtoul(const char* s, char** end, int32_t base) {
    bool negative, overflow;
    uint32_t v = parse_number(s, end, base, 0xFFFFFFFFu, &negative, &overflow);
    if (overflow) return 0xFFFFFFFFu;
    return negative ? 0u - v : v;
}

int32_t nq_atol(const char* s) {
    return nq_strtol(s, nullptr, 10);
}
uint32_t nq_atoul(const char* s) {
    return nq_strtoul(s, nullptr, 10);
}

int32_t nq_atoi(const char* s) {
    while (*s == '\t' || *s == '\n' || *s == '\f' || *s == '\r' || *s == ' ')
        s++;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    uint32_t value = 0;
    while (nq_isdigit(static_cast<unsigned char>(*s)))
        value = value * 10 + uint32_t(*s++ - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

namespace {
uint32_t g_rand_state = 0x7FFFFFFF;
}

void nq_srand(uint32_t seed) {
    g_rand_state = seed == 1 ? 0x7FFFFFFFu : seed;
}

uint32_t nq_rand() {
    g_rand_state = g_rand_state * 1103515245u + DevGetMilliseconds();
    return g_rand_state & 0x7FFFFFFFu;
}

uint32_t nq_rand_state() {
    return g_rand_state;
}
