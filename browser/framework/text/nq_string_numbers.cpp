// Parsing and printing of integers, 16.16 numbers, percentages and number lists.
#include "browser/framework/text/nq_string.h"

namespace {

inline bool is_space(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

const char* skip_sign(const char* s, bool* negative) {
    while (is_space(*s))
        s++;
    *negative = *s == '-';
    if (*negative) s++;
    while (is_space(*s))
        s++;
    return s;
}

// The 16.16 multiply-divide: a * b / c with a 64-bit intermediate.
int32_t mul_div(int32_t a, int32_t b, int32_t c) {
    return c ? static_cast<int32_t>(static_cast<int64_t>(a) * b / c) : 0;
}

template <typename Parse>
const char* parse_list(const char* s, int32_t count, int32_t* values, Parse parse) {
    int32_t tmp[32];
    int32_t* out = count <= 32 ? tmp : values; // stored only when all were read
    for (int32_t i = 0; i < count; i++) {
        while (*s && (static_cast<uint8_t>(*s) < '!' || *s == ','))
            s++;
        s = parse(s, &out[i]);
        if (!s) return nullptr;
    }
    if (out == tmp)
        for (int32_t i = 0; i < count; i++)
            values[i] = tmp[i];
    return s;
}

} // namespace

const char* NqStringParseInt(const char* s, int32_t* out) {
    bool negative;
    s = skip_sign(s, &negative);
    if (!is_digit(*s)) return nullptr;
    uint32_t v = 0;
    while (is_digit(*s))
        v = v * 10 + static_cast<uint32_t>(*s++ - '0');
    if (out) *out = static_cast<int32_t>(negative ? 0u - v : v);
    return s;
}

const char* NqStringParseFixed(const char* s, int32_t* out) {
    bool negative;
    s = skip_sign(s, &negative);
    if (!is_digit(*s) && *s != '.') return nullptr;
    uint16_t whole = 0;
    while (is_digit(*s))
        whole = static_cast<uint16_t>(whole * 10 + (*s++ - '0'));
    uint32_t value = static_cast<uint32_t>(whole) << 16;
    if (*s == '.') {
        s++;
        uint32_t digits = 0, scale = 1;
        for (int32_t n = 0; is_digit(*s); s++, n++)
            if (n < 4) {
                digits = digits * 10 + static_cast<uint32_t>(*s - '0');
                scale *= 10;
            }
        value += (digits << 16) / scale;
    }
    if (*s == 'e' || *s == 'E') {
        const char* e = s + 1;
        bool neg_exp = false;
        if (*e == '+' || *e == '-') neg_exp = *e++ == '-';
        if (is_digit(*e)) {
            int32_t exp = 0;
            for (; is_digit(*e); e++)
                if (exp <= 44) exp = exp * 10 + (*e - '0');
            s = e;
            for (int32_t i = 0; i < exp; i++) {
                if (neg_exp) {
                    value /= 10;
                    if (!value) break;
                } else {
                    if (value > 0x7FFFFFFFu / 10) {
                        value = 0x7FFFFFFF;
                        break;
                    }
                    value *= 10;
                }
            }
        }
    }
    if (value > 0x7FFFFFFFu) value = 0x7FFFFFFF;
    if (out) *out = negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
    return s;
}

const char* NqStringParsePercent(const char* s, int32_t* out, int32_t base) {
    int32_t v;
    s = NqStringParseFixed(s, &v);
    if (!s || *s != '%') return nullptr;
    if (out) {
        if (v == 100 << 16)
            *out = base;
        else if (v == 0)
            *out = 0;
        else if (v == 50 << 16)
            *out = base / 2;
        else
            *out = mul_div(v, base, 100 << 16);
    }
    return s + 1;
}

int32_t NqStringToFixed(const char* s) {
    int32_t v = 0;
    return NqStringParseFixed(s, &v) ? v : 0;
}

const char* NqStringParseIntList(const char* s, int32_t count, int32_t* values) {
    return parse_list(s, count, values, NqStringParseInt);
}

const char* NqStringParseFixedList(const char* s, int32_t count, int32_t* values) {
    return parse_list(s, count, values, NqStringParseFixed);
}

const char* NqStringParsePercentList(const char* s, int32_t count, int32_t* values, int32_t base) {
    return parse_list(s, count, values, [base](const char* p, int32_t* v) {
        return NqStringParsePercent(p, v, base);
    });
}

char* NqStringFormatInt(int32_t value, char* buffer) {
    uint32_t v = static_cast<uint32_t>(value);
    if (value < 0) {
        *buffer++ = '-';
        v = 0u - v;
    }
    char digits[12];
    int32_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *buffer++ = digits[--n];
    *buffer = 0;
    return buffer;
}

char* NqStringFormatFixed(int32_t value, char* buffer) {
    uint32_t v = static_cast<uint32_t>(value);
    if (value < 0) {
        *buffer++ = '-';
        v = 0u - v;
    }
    buffer = NqStringFormatInt(static_cast<int32_t>(v >> 16), buffer);
    uint32_t fraction = ((v & 0xFFFF) * 10000u) >> 16;
    if (fraction) {
        char digits[5] = {char('0' + fraction / 1000), char('0' + fraction / 100 % 10),
                          char('0' + fraction / 10 % 10), char('0' + fraction % 10), 0};
        int32_t n = 4;
        while (digits[n - 1] == '0')
            n--;
        *buffer++ = '.';
        for (int32_t i = 0; i < n; i++)
            *buffer++ = digits[i];
        *buffer = 0;
    }
    return buffer;
}
