// The T9 adaptation layer's text conversion between UTF-8 and the core's 16-bit units.
#include "browser/framework/event/t9/nq_t9.h"
#include "browser/framework/event/t9/nq_t9_state.h"
#include "browser/framework/text/nq_text.h"

int32_t nq_t9_UTF16ToUTF8(const uint16_t* src, int32_t n, char* dst) {
    int32_t bytes = 0;
    for (int32_t i = 0; src && i < n; i++) {
        char utf8[4];
        int32_t k = NqUnicharToUTF8(src[i], utf8);
        if (dst)
            for (int32_t j = 0; j < k; j++)
                dst[bytes + j] = utf8[j];
        bytes += k;
    }
    return bytes;
}

namespace {

// One character of at most three bytes: its length, 0 for a malformed sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a sequence cut by the end), -1 for
// one of four bytes or more (a value above U+FFFF).
int32_t decode_bmp(const uint8_t* p, const uint8_t* end, uint16_t* out) {
    uint8_t b = p[0];
    if (b < 0x80) {
        *out = b;
        return 1;
    }
    if (b < 0xC2) return 0;
    if (b >= 0xF0) return -1;
    int32_t n = b < 0xE0 ? 2 : 3;
    if (end - p < n) return 0;
    uint32_t v = b & (n == 2 ? 0x1Fu : 0x0Fu);
    for (int32_t i = 1; i < n; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        v = v << 6 | (p[i] & 0x3Fu);
    }
    if (n == 3 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) return 0;
    *out = uint16_t(v);
    return n;
}

} // namespace

uint32_t nq_t9_UTF8ToUTF16(const char* src, int32_t bytes, uint16_t* dst, int32_t max,
                           int32_t* count) {
    if (count) *count = 0;
    if (!src || bytes <= 0) return kNqT9Ok;
    const auto* at = reinterpret_cast<const uint8_t*>(src);
    const uint8_t* end = at + bytes;
    int32_t n = 0;
    // Checked whole before anything is written: a failure leaves dst as it was.
    for (const uint8_t* p = at; p < end; n++) {
        uint16_t c;
        int32_t k = decode_bmp(p, end, &c);
        if (k <= 0) return kNqT9BadText;
        p += k;
    }
    if (dst && n > max) return kNqT9Full;
    if (dst)
        for (int32_t i = 0; i < n; i++)
            at += decode_bmp(at, end, &dst[i]);
    if (count) *count = n;
    return kNqT9Ok;
}

int32_t nq_t9_UTF8ToUTF16Length(const char* src, int32_t bytes, uint16_t* dst, int32_t max) {
    int32_t n = 0;
    return nq_t9_UTF8ToUTF16(src, bytes, dst, max, &n) == kNqT9Ok ? n : 0;
}

int32_t nq_t9_InterfaceLength(const uint16_t* units, int32_t n) {
    if (nq_t9_state().encoding == kNqT9UTF16) return 2 * n;
    int32_t bytes = 0;
    for (int32_t i = 0; units && i < n; i++)
        bytes += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
    return bytes;
}
