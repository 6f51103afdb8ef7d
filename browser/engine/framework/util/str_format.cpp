// StrVFormat: the engine's formatter. Characters go into the caller's buffer while fewer than
// size - 1 are in it; a full buffer is handed to the flush callback, which empties it or ends
// the formatting.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kNoLimit = 0x7FFFFFFF;
constexpr int32_t kMaxField = 99999999; // widths and precisions are cut here
const char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct Out {
    char* buf;
    int32_t limit; // characters the buffer holds
    int32_t held;
    int32_t total;
    bool stopped;
    StrFormatFlushProc flush;
    void* context;

    // Room for one more character: false when the formatting ends here.
    bool room() {
        if (held < limit) return true;
        if (!flush || !flush(context, buf, held)) {
            stopped = true;
            return false;
        }
        held = 0;
        if (limit > 0) return true;
        stopped = true; // a buffer that holds nothing
        return false;
    }
    void put(char c) {
        if (!buf) {
            total++;
            return;
        }
        if (held >= limit && !room()) return;
        buf[held++] = c;
        total++;
    }
    void put_n(const char* s, int32_t n) {
        if (!buf) {
            total += n;
            return;
        }
        while (n > 0 && !stopped) {
            if (held >= limit && !room()) return;
            int32_t take = limit - held < n ? limit - held : n;
            nq_memcpy(buf + held, s, size_t(take));
            held += take;
            total += take;
            s += take;
            n -= take;
        }
    }
    void pad(char c, int32_t n) {
        if (n <= 0) return;
        if (!buf) {
            total += n;
            return;
        }
        while (n > 0 && !stopped) {
            if (held >= limit && !room()) return;
            int32_t take = limit - held < n ? limit - held : n;
            nq_memset(buf + held, c, size_t(take));
            held += take;
            total += take;
            n -= take;
        }
    }
};

struct Spec {
    bool left, plus, blank, alt, zero;
    int32_t width; // 0 when none was given
    bool widthGiven;
    int32_t precision; // -1 when none was given
    bool isLong;
    bool isShort;
};

void put_number(Out* out, const Spec& s, uint64_t magnitude, bool negative, bool isSigned,
                uint32_t base, bool upper, int32_t precision) {
    char digits[72];
    int32_t n = 0;
    const char* table = upper ? kUpperDigits : kLowerDigits;
    do {
        digits[sizeof digits - 1 - n++] = table[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    char sign = 0;
    if (isSigned) sign = negative ? '-' : s.plus ? '+' : s.blank ? ' ' : 0;
    const char* prefix = "";
    int32_t prefixLength = 0;
    if (s.alt && base == 16) prefix = upper ? "0X" : "0x", prefixLength = 2;
    if (s.alt && base == 8) prefix = "0", prefixLength = 1;
    int32_t zeros = precision > n ? precision - n : 0;
    int32_t length = (sign ? 1 : 0) + prefixLength + zeros + n;
    int32_t fill = s.width > length ? s.width - length : 0;
    if (!s.left && !s.zero) out->pad(' ', fill);
    if (sign) out->put(sign);
    out->put_n(prefix, prefixLength);
    if (!s.left && s.zero) out->pad('0', fill);
    out->pad('0', zeros);
    out->put_n(digits + sizeof digits - n, n);
    if (s.left) out->pad(' ', fill);
}

// Text whose width and precision count UTF-8 characters.
void put_text(Out* out, const Spec& s, const char* text, int32_t bytes) {
    if (s.precision < 0 && s.width == 0) {
        out->put_n(text, bytes);
        return;
    }
    int32_t used = 0, chars = 0;
    while (used < bytes && (s.precision < 0 || chars < s.precision)) {
        used++;
        while (used < bytes && (static_cast<uint8_t>(text[used]) & 0xC0) == 0x80)
            used++;
        chars++;
    }
    int32_t fill = s.width > chars ? s.width - chars : 0;
    if (!s.left) out->pad(' ', fill);
    out->put_n(text, used);
    if (s.left) out->pad(' ', fill);
}

// Per 16 bytes: a line feed, the bytes as upper-case hex pairs each with a blank, blanks up to
// column 52 and the bytes as characters; one more line feed after the last line.
void put_hex_dump(Out* out, const uint8_t* data, int32_t length) {
    for (int32_t line = 0; line < length && !out->stopped; line += 16) {
        int32_t n = length - line < 16 ? length - line : 16;
        char text[1 + 52 + 16];
        int32_t at = 0;
        text[at++] = '\n';
        for (int32_t i = 0; i < n; i++) {
            text[at++] = kUpperDigits[data[line + i] >> 4];
            text[at++] = kUpperDigits[data[line + i] & 15];
            text[at++] = ' ';
        }
        while (at < 1 + 52)
            text[at++] = ' ';
        for (int32_t i = 0; i < n; i++) {
            uint8_t b = data[line + i];
            text[at++] = b >= 32 && b <= 126 ? char(b) : '.';
        }
        out->put_n(text, at);
    }
    out->put('\n');
}

// Signed integer part, then "." and up to four decimals without trailing zeros.
int32_t fixed_text(int32_t value, char* text) {
    char* p = text;
    uint32_t m = static_cast<uint32_t>(value);
    if (value < 0) *p++ = '-', m = 0u - m;
    p += nq_utoa(m >> 16, p);
    uint32_t fraction = ((m & 0xFFFF) * 10000u) >> 16;
    if (fraction) {
        *p++ = '.';
        for (uint32_t d = 1000; d && fraction; d /= 10) {
            *p++ = static_cast<char>('0' + fraction / d);
            fraction %= d;
        }
    }
    return int32_t(p - text);
}

int32_t read_field(const char** f) {
    int32_t v = 0;
    while (nq_isdigit(**f)) {
        if (v < kMaxField) v = v * 10 + (**f - '0');
        (*f)++;
    }
    return v < kMaxField ? v : kMaxField;
}

} // namespace

int32_t StrVFormat(char* buffer, int32_t size, const char* format, uint32_t options,
                   StrFormatFetchProc fetch, void* state, StrFormatFlushProc flush, void* context) {
    if (!buffer && !(options & kPrintfNullBufOK)) {
        NqAssertFailed("buffer != NULL || (options & kPrintfNullBufOK)", __FILE__, __LINE__);
        return 0;
    }
    if (!NQ_CHECK(format != nullptr && fetch != nullptr)) {
        if (buffer && size > 0 && !(options & kStrFormatNoNul)) buffer[0] = 0;
        return 0;
    }
    Out out{buffer, size < 0 ? kNoLimit : size - 1, 0, 0, false, flush, context};
    const char* f = format;
    while (*f && !out.stopped) {
        if (*f != '%') {
            const char* run = f;
            while (*f && *f != '%')
                f++;
            out.put_n(run, int32_t(f - run));
            continue;
        }
        f++;
        Spec s{false, false, false, false, false, 0, false, -1, false, false};
        for (;; f++) {
            if (*f == '-')
                s.left = true;
            else if (*f == '+')
                s.plus = true;
            else if (*f == ' ')
                s.blank = true;
            else if (*f == '#')
                s.alt = true;
            else if (*f == '0')
                s.zero = true;
            else
                break;
        }
        if (*f == '*') {
            int32_t w = static_cast<int32_t>(fetch(kStrArgInt, state));
            if (w < 0) s.left = true, w = w < -kMaxField ? kMaxField : -w;
            s.width = w < kMaxField ? w : kMaxField;
            s.widthGiven = true;
            f++;
        } else if (nq_isdigit(*f)) {
            s.width = read_field(&f);
            s.widthGiven = true;
        }
        if (*f == '.') {
            f++;
            if (*f == '*') {
                int32_t p = static_cast<int32_t>(fetch(kStrArgInt, state));
                s.precision = p < 0 ? 0 : p < kMaxField ? p : kMaxField;
                f++;
            } else {
                s.precision = read_field(&f);
            }
        }
        if (s.left) s.zero = false;
        while (*f == 'h' || *f == 'l' || *f == 'L') {
            if (*f == 'l') s.isLong = true;
            if (*f == 'h') s.isShort = true; // as the C library: the value cut to 16 bits
            f++;
        }
        char c = *f;
        if (!c) {
            out.put('%');
            break;
        }
        f++;
        switch (c) {
        case 'd':
        case 'i':
        case 'D': {
            uint64_t raw = fetch(s.isLong ? kStrArgLong : kStrArgInt, state);
            int64_t v = s.isLong    ? static_cast<int64_t>(raw)
                        : s.isShort ? static_cast<int64_t>(static_cast<int16_t>(raw))
                                    : static_cast<int64_t>(static_cast<int32_t>(raw));
            uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            put_number(&out, s, m, v < 0, true, 10, false, s.precision);
            break;
        }
        case 'u':
        case 'U':
        case 'o':
        case 'O':
        case 'x':
        case 'X': {
            uint64_t raw = fetch(s.isLong ? kStrArgLong : kStrArgInt, state);
            uint64_t v = s.isLong    ? raw
                         : s.isShort ? static_cast<uint16_t>(raw)
                                     : static_cast<uint32_t>(raw);
            uint32_t base = (c == 'o' || c == 'O') ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
            put_number(&out, s, v, false, false, base, c == 'X', s.precision);
            break;
        }
        case 'p':
        case 'P': {
            uint64_t v = fetch(kStrArgPointer, state);
            int32_t precision = s.precision;
            if (!s.widthGiven && precision < 8) precision = 8;
            put_number(&out, s, v, false, false, 16, c == 'P', precision);
            break;
        }
        case 'c': {
            char ch = static_cast<char>(fetch(kStrArgChar, state));
            int32_t fill = s.width > 1 ? s.width - 1 : 0;
            if (!s.left) out.pad(' ', fill);
            out.put(ch);
            if (s.left) out.pad(' ', fill);
            break;
        }
        case 's': {
            const char* text = reinterpret_cast<const char*>(fetch(kStrArgString, state));
            if (!text) text = "<NULL>";
            put_text(&out, s, text, int32_t(nq_strlen(text)));
            break;
        }
        case 'm': {
            if (options & kStrFormatMidCStr) {
                const char* text = reinterpret_cast<const char*>(fetch(kStrArgString, state));
                if (!text) text = "";
                put_text(&out, s, text, int32_t(nq_strlen(text)));
            } else if (options & kStrFormatMidArg) {
                NqMID* mid = reinterpret_cast<NqMID*>(fetch(kStrArgHandle, state));
                const char* text = mid ? static_cast<const char*>(NqMidLock(mid)) : nullptr;
                int32_t bytes = 0;
                if (text) {
                    const void* nul = nq_memchr(text, 0, size_t(NqMidGetSize(mid)));
                    bytes = nul ? int32_t(static_cast<const char*>(nul) - text) : NqMidGetSize(mid);
                }
                put_text(&out, s, text ? text : "", bytes);
                if (text) NqMidUnlock(mid);
            } else {
                out.put('%');
                out.put('m');
            }
            break;
        }
        case 'B': {
            const uint8_t* data = reinterpret_cast<const uint8_t*>(fetch(kStrArgString, state));
            NQ_ASSERT_MSG(s.precision >= 0,
                          "precision >= 0 && \"must specify precision when using %B\"");
            put_hex_dump(&out, data, data && s.precision > 0 ? s.precision : 0);
            break;
        }
        case 'M': {
            NqMID* mid = reinterpret_cast<NqMID*>(fetch(kStrArgHandle, state));
            if (!mid) break;
            const uint8_t* data = static_cast<const uint8_t*>(NqMidLock(mid));
            put_hex_dump(&out, data, data ? NqMidGetSize(mid) : 0);
            if (data) NqMidUnlock(mid);
            break;
        }
        case 'r': {
            char text[16];
            int32_t v = static_cast<int32_t>(fetch(kStrArgFixed, state));
            Spec plain = s;
            plain.precision = -1;
            put_text(&out, plain, text, fixed_text(v, text));
            break;
        }
        case 'n': {
            int* where = reinterpret_cast<int*>(fetch(kStrArgPointer, state));
            if (where) *where = out.total;
            break;
        }
        case '%':
            out.put('%');
            break;
        default:
            out.put('%');
            out.put(c);
            break;
        }
    }
    if (buffer && size != 0 && !(options & kStrFormatNoNul)) buffer[out.held] = 0;
    NQ_ASSERT(flush || size < 0 || !buffer || out.total < size);
    return out.total;
}
