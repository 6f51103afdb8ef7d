// Stand-in for the engine's formatter until the engine's string library exists: flags, width,
// precision, the h and l modifiers and the conversions d i u o x X p c s m n r B M and %%.
#include "browser/engine/framework/common/nq_strformat.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

struct Out {
    char* buf;
    int32_t size;
    int32_t held = 0;
    int32_t total = 0;
    bool stopped = false;
    StrFormatFlushProc flush;
    void* context;

    void put(char c) {
        if (stopped) return;
        if (held >= size - 1) {
            if (!flush || !flush(context, buf, held)) {
                stopped = true;
                return;
            }
            held = 0;
        }
        buf[held++] = c;
        total++;
    }
    void pad(char c, int32_t n) {
        while (n-- > 0)
            put(c);
    }
};

void put_number(Out* out, uint64_t value, bool negative, int32_t base, bool upper, char sign,
                bool alt, bool left, bool zero, int32_t width, int32_t precision) {
    char digits[24];
    int32_t n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    while (value) {
        digits[n++] = set[value % static_cast<uint64_t>(base)];
        value /= static_cast<uint64_t>(base);
    }
    int32_t zeros = precision > n ? precision - n : 0;
    if (precision < 0 && n == 0) zeros = 1;
    if (alt && base == 8 && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;
    const char* prefix = negative ? "-" : sign == '+' ? "+" : sign == ' ' ? " " : "";
    if (alt && base == 16 && n) prefix = upper ? "0X" : "0x";
    int32_t len = static_cast<int32_t>(nq_strlen(prefix)) + zeros + n;
    if (zero && !left && precision < 0 && width > len) {
        zeros += width - len;
        len = width;
    }
    if (!left) out->pad(' ', width - len);
    for (const char* p = prefix; *p; p++)
        out->put(*p);
    out->pad('0', zeros);
    while (n)
        out->put(digits[--n]);
    if (left) out->pad(' ', width - len);
}

// Width and precision of strings count UTF-8 characters.
void put_text(Out* out, const char* s, int32_t len, bool left, int32_t width, int32_t precision) {
    int32_t bytes = 0, chars = 0;
    while (bytes < len && (precision < 0 || chars < precision)) {
        int32_t n = 1;
        while (bytes + n < len && (static_cast<uint8_t>(s[bytes + n]) & 0xC0) == 0x80)
            n++;
        bytes += n;
        chars++;
    }
    if (!left) out->pad(' ', width - chars);
    for (int32_t i = 0; i < bytes; i++)
        out->put(s[i]);
    if (left) out->pad(' ', width - chars);
}

// A line feed, then per 16 bytes the bytes as upper-case hex pairs and blanks up to column 52,
// the printable ones as characters, and a line feed.
void put_hex_dump(Out* out, const uint8_t* data, int32_t len) {
    static const char kHex[] = "0123456789ABCDEF";
    out->put('\n');
    for (int32_t line = 0; line < len && !out->stopped; line += 16) {
        int32_t n = len - line < 16 ? len - line : 16;
        int32_t column = 0;
        for (int32_t i = 0; i < n; i++, column += 3) {
            out->put(kHex[data[line + i] >> 4]);
            out->put(kHex[data[line + i] & 15]);
            out->put(' ');
        }
        for (; column < 52; column++)
            out->put(' ');
        for (int32_t i = 0; i < n; i++) {
            uint8_t b = data[line + i];
            out->put(b >= 32 && b <= 126 ? static_cast<char>(b) : '.');
        }
        out->put('\n');
    }
}

} // namespace

uint64_t StrFormatFetchArg(int32_t kind, va_list* args) {
    switch (kind) {
    case kStrArgLong:
        return static_cast<uint64_t>(va_arg(*args, long));
    case kStrArgULong:
        return va_arg(*args, unsigned long);
    case kStrArgPtr:
        return reinterpret_cast<uintptr_t>(va_arg(*args, void*));
    case kStrArgUInt:
        return va_arg(*args, unsigned);
    default:
        return static_cast<uint64_t>(static_cast<int64_t>(va_arg(*args, int)));
    }
}

int32_t StrVFormat(char* buffer, int32_t size, const char* format, uint32_t options, va_list args,
                   StrFormatFetchProc fetch, StrFormatFlushProc flush, void* context) {
    Out out{buffer, size, 0, 0, false, flush, context};
    va_list ap;
    va_copy(ap, args);
    for (const char* f = format; *f && !out.stopped; f++) {
        if (*f != '%') {
            out.put(*f);
            continue;
        }
        const char* start = f++;
        bool left = false, zero = false, alt = false;
        char sign = 0;
        for (;; f++) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else if (*f == '#')
                alt = true;
            else if (*f == '+')
                sign = '+';
            else if (*f == ' ' && sign != '+')
                sign = ' ';
            else
                break;
        }
        int32_t width = 0, precision = -1;
        if (*f == '*') {
            width = static_cast<int32_t>(fetch(kStrArgInt, &ap));
            if (width < 0) left = true, width = -width;
            f++;
        } else {
            while (nq_isdigit(*f))
                width = width * 10 + (*f++ - '0');
        }
        if (*f == '.') {
            f++;
            precision = 0;
            if (*f == '*') {
                precision = static_cast<int32_t>(fetch(kStrArgInt, &ap));
                if (precision < 0) precision = 0;
                f++;
            } else {
                while (nq_isdigit(*f))
                    precision = precision * 10 + (*f++ - '0');
            }
        }
        int32_t longs = 0;
        bool half = false;
        while (*f == 'l' || *f == 'h' || *f == 'L') {
            if (*f == 'h')
                half = true;
            else
                longs++;
            f++;
        }
        char c = *f;
        switch (c) {
        case 'd':
        case 'i':
        case 'D': {
            int64_t v = static_cast<int64_t>(fetch(longs ? kStrArgLong : kStrArgInt, &ap));
            if (half) v = static_cast<int16_t>(v);
            uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            put_number(&out, mag, v < 0, 10, false, sign, false, left, zero, width, precision);
            break;
        }
        case 'u':
        case 'U':
        case 'o':
        case 'O':
        case 'x':
        case 'X': {
            uint64_t v = fetch(longs ? kStrArgULong : kStrArgUInt, &ap);
            if (half) v = static_cast<uint16_t>(v);
            int32_t base = (c == 'o' || c == 'O') ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
            put_number(&out, v, false, base, c == 'X', 0, alt, left, zero, width, precision);
            break;
        }
        case 'p':
        case 'P': {
            uint64_t v = fetch(kStrArgPtr, &ap);
            if (width == 0)
                put_number(&out, v, false, 16, c == 'P', 0, false, false, true, 8, -1);
            else
                put_number(&out, v, false, 16, c == 'P', 0, false, left, zero, width, precision);
            break;
        }
        case 'c': {
            char ch = static_cast<char>(fetch(kStrArgChar, &ap));
            if (!left) out.pad(' ', width - 1);
            out.put(ch);
            if (left) out.pad(' ', width - 1);
            break;
        }
        case 's': {
            const char* s = reinterpret_cast<const char*>(fetch(kStrArgPtr, &ap));
            if (!s) s = "<NULL>";
            put_text(&out, s, static_cast<int32_t>(nq_strlen(s)), left, width, precision);
            break;
        }
        case 'm': {
            if (!(options & (kStrFormatMidArg | kStrFormatMidCStr))) {
                for (const char* p = start; p <= f; p++)
                    out.put(*p);
                break;
            }
            void* arg = reinterpret_cast<void*>(fetch(kStrArgPtr, &ap));
            if (options & kStrFormatMidArg) {
                NqMID* mid = static_cast<NqMID*>(arg);
                const char* data = mid ? static_cast<const char*>(NqMidLock(mid)) : nullptr;
                int32_t len = data ? NqMidGetSize(mid) : 0;
                if (data && len && data[len - 1] == 0) len--;
                put_text(&out, data ? data : "", len, left, width, precision);
                if (mid) NqMidUnlock(mid);
            } else {
                const char* s = arg ? static_cast<const char*>(arg) : "";
                put_text(&out, s, static_cast<int32_t>(nq_strlen(s)), left, width, precision);
            }
            break;
        }
        case 'B': {
            const uint8_t* data = reinterpret_cast<const uint8_t*>(fetch(kStrArgPtr, &ap));
            NQ_ASSERT_MSG(precision >= 0,
                          "precision >= 0 && \"must specify precision when using %B\"");
            put_hex_dump(&out, data, data && precision > 0 ? precision : 0);
            break;
        }
        case 'M': {
            NqMID* mid = reinterpret_cast<NqMID*>(fetch(kStrArgPtr, &ap));
            if (!mid) break;
            const uint8_t* data = static_cast<const uint8_t*>(NqMidLock(mid));
            put_hex_dump(&out, data, data ? NqMidGetSize(mid) : 0);
            NqMidUnlock(mid);
            break;
        }
        case 'n':
            *reinterpret_cast<int*>(fetch(kStrArgPtr, &ap)) = out.total;
            break;
        case 'r': {
            int32_t v = static_cast<int32_t>(fetch(kStrArgInt, &ap));
            char text[24];
            char* p = text;
            uint32_t m = static_cast<uint32_t>(v);
            if (v < 0) *p++ = '-', m = 0u - m;
            p += nq_utoa(m >> 16, p);
            uint32_t frac = ((m & 0xFFFF) * 10000u) >> 16;
            if (frac) {
                *p++ = '.';
                for (uint32_t d = 1000; d && frac; d /= 10) {
                    *p++ = static_cast<char>('0' + frac / d);
                    frac %= d;
                }
            }
            put_text(&out, text, static_cast<int32_t>(p - text), left, width, -1);
            break;
        }
        case '%':
            out.put('%');
            break;
        case 0:
            f--;
            [[fallthrough]];
        default:
            for (const char* p = start; p <= f; p++)
                out.put(*p);
            break;
        }
    }
    va_end(ap);
    if (!(options & kStrFormatNoNul) && size > 0) buffer[out.held < size ? out.held : size - 1] = 0;
    return out.total;
}
