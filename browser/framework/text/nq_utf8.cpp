// UTF-8 and UTF-16 coding, counting and stepping.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_text.h"

namespace {

inline uint8_t byte(const char* p) {
    return static_cast<uint8_t>(*p);
}
inline bool is_continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// The length a lead byte announces: one plus the 1-bits after the top bit (up to 8 for 0xFF).
int32_t announced(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 1; // a continuation byte never starts a character
    int32_t n = 1;
    for (uint8_t bit = 0x40; bit && (lead & bit); bit >>= 1)
        n++;
    return n;
}

// Decodes n bytes at p (n as announced); continuation bytes are not checked beyond the invariant.
NqUnichar decode(const uint8_t* p, int32_t n) {
    if (n == 1) {
        NQ_ASSERT(p[0] < 0x80);
        return p[0] < 0x80 ? NqUnichar(p[0]) : NqUnichar(kNqReplacementChar);
    }
    uint32_t value = p[0] & (0x7Fu >> n);
    bool ok = true;
    for (int32_t i = 1; i < n; i++) {
        ok = ok && is_continuation(p[i]);
        value = value << 6 | (p[i] & 0x3Fu);
    }
    NQ_ASSERT(ok);
    if (!ok || value > static_cast<uint32_t>(kNqLastCodepoint)) {
        NQ_ASSERT(value <= static_cast<uint32_t>(kNqLastCodepoint));
        return kNqReplacementChar;
    }
    return static_cast<NqUnichar>(value);
}

} // namespace

int32_t NqUnicharUTF8Length(NqUnichar cp) {
    if (cp < 0 || cp > kNqLastCodepoint) return 3; // written as U+FFFD
    uint32_t v = static_cast<uint32_t>(cp);
    if (v < 0x80) return 1;
    int32_t n = 2;
    for (v >>= 11; v; v >>= 5)
        n++;
    return n;
}

int32_t NqUnicharToUTF8(NqUnichar cp, char* out) {
    NQ_ASSERT(cp >= 0 && cp <= kNqLastCodepoint);
    if (cp < 0 || cp > kNqLastCodepoint) cp = kNqReplacementChar;
    uint32_t v = static_cast<uint32_t>(cp);
    int32_t n = NqUnicharUTF8Length(cp);
    if (n == 1) {
        out[0] = static_cast<char>(v);
        return 1;
    }
    for (int32_t i = n - 1; i > 0; i--) {
        out[i] = static_cast<char>(0x80 | (v & 0x3F));
        v >>= 6;
    }
    out[0] = static_cast<char>((0xFF00u >> n) | v);
    return n;
}

NqUnichar NqUTF8ToUnichar(const char** cursor) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*cursor);
    int32_t n = announced(p[0]);
    // Stop at a terminator inside a broken sequence rather than read past it.
    for (int32_t i = 1; i < n; i++)
        if (!p[i]) n = i;
    NqUnichar cp = n == announced(p[0]) ? decode(p, n) : NqUnichar(kNqReplacementChar);
    *cursor += n;
    return cp;
}

int32_t NqUTF8DecodeBounded(const char* start, const char* stop, NqUnichar* out) {
    if (start >= stop) return 0;
    int32_t n = announced(byte(start));
    if (stop - start < n) return 0;
    if (out) *out = decode(reinterpret_cast<const uint8_t*>(start), n);
    return n;
}

int32_t NqCountUTF8Bytes(const char* lead) {
    return announced(byte(lead));
}

int32_t NqCountUTF8Chars(const char* text, int32_t bytes) {
    int32_t chars = 0, i = 0;
    while (i < bytes) {
        i += announced(byte(text + i));
        chars++;
    }
    NQ_ASSERT(i == bytes);
    return chars;
}

int32_t NqUCS2ToUTF8(const uint16_t* units, int32_t count, char* out) {
    int32_t total = 0;
    for (int32_t i = 0; i < count; i++) {
        if (out)
            total += NqUnicharToUTF8(units[i], out + total);
        else
            total += NqUnicharUTF8Length(units[i]);
    }
    return total;
}

int32_t NqUTF8ToUCS2(const char* text, int32_t bytes, uint16_t* out) {
    const char* p = text;
    const char* end = text + bytes;
    int32_t count = 0;
    while (p < end) {
        NqUnichar cp = kNqReplacementChar;
        int32_t n = NqUTF8DecodeBounded(p, end, &cp);
        if (n == 0) { // cut by the end
            NQ_ASSERT(n > 0);
            break;
        }
        if (out) out[count] = static_cast<uint16_t>(cp);
        count++;
        p += n;
    }
    return count;
}

bool NqUTF8Next(const char** cursor, const char* end, NqUnichar* out) {
    const char* p = *cursor;
    if (end ? p >= end : !*p) return false;
    if (end) {
        int32_t n = NqUTF8DecodeBounded(p, end, out);
        *cursor = n ? p + n : end;
        return true;
    }
    NqUnichar cp = NqUTF8ToUnichar(cursor);
    if (out) *out = cp;
    return true;
}

bool NqUTF8Prev(const char** cursor, const char* start, NqUnichar* out) {
    const char* p = *cursor;
    if (p <= start) return false;
    const char* end = p;
    do
        p--;
    while (p > start && is_continuation(byte(p)));
    *cursor = p;
    if (out) {
        NqUnichar cp = kNqReplacementChar;
        NqUTF8DecodeBounded(p, end, &cp);
        *out = cp;
    }
    return true;
}

int32_t NqUTF8PrefixLength(const char* text, int32_t limit) {
    int32_t used = 0;
    while (text[used]) {
        int32_t n = announced(byte(text + used));
        int32_t k = 1;
        while (k < n && text[used + k])
            k++;
        if (used + k > limit) break;
        used += k;
    }
    return used;
}

int32_t NqUnicharToUTF16(NqUnichar cp, uint16_t* out) {
    if (cp < 0 || cp > kNqMaxUnicharValueForUTF16) return 0;
    if (cp > 0xFFFF) {
        if (out) {
            out[0] = static_cast<uint16_t>(0xD800 | (cp - 0x10000) >> 10);
            out[1] = static_cast<uint16_t>(0xDC00 | (cp & 0x3FF));
        }
        return 2;
    }
    if (out) out[0] = static_cast<uint16_t>(cp);
    return 1;
}

int32_t NqUTF16SurrogateKind(uint16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) return 1;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return 2;
    return 0;
}

int32_t NqUTF16ToUnichar(const uint16_t* units, NqUnichar* out) {
    int32_t kind = NqUTF16SurrogateKind(units[0]);
    if (kind == 0) {
        if (out) *out = units[0];
        return 1;
    }
    if (kind == 2 || NqUTF16SurrogateKind(units[1]) != 2) return 0;
    if (out) *out = 0x10000 + ((units[0] & 0x3FF) << 10 | (units[1] & 0x3FF));
    return 2;
}
