// The system functions that parameter maps name by token: two checks and five conversions.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"

void NqProvFree(void* block) {
    if (block) NqFree(block);
}

namespace {

// The bearers of the device port: their names and WDP bearer codes.
struct Bearer {
    const char* name;
    uint8_t wdp;
};
const Bearer kBearers[] = {{"GSM-GPRS", 0x00}, {"GSM-CSD", 0x0A}, {"GSM-SMS", 0x03}};

bool give(const char* text, int32_t n, uint8_t** out, int32_t* outLength) {
    *out = static_cast<uint8_t*>(NqMalloc(n + 1));
    if (!*out) return false;
    memcpy(*out, text, size_t(n));
    (*out)[n] = 0;
    *outLength = n;
    return true;
}

int32_t hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A hex-text WDP address: flags byte (0x80 bearer follows, 0x40 port follows, low six bits the
// address length), bearer, port (two bytes), address.
int32_t validate_wdp(const uint8_t* in, int32_t n) {
    if (n < 2 || n % 2 || n > 64) return 0;
    uint8_t bytes[32];
    for (int32_t i = 0; i < n / 2; i++) {
        int32_t hi = hex(char(in[2 * i])), lo = hex(char(in[2 * i + 1]));
        if (hi < 0 || lo < 0) return 0;
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    int32_t count = n / 2;
    if (!(bytes[0] & 0x80) || count < 2) return 0;
    int32_t need = 2 + ((bytes[0] & 0x40) ? 2 : 0) + (bytes[0] & 0x3F);
    if (need != count) return 0;
    for (const Bearer& b : kBearers)
        if (b.wdp == bytes[1]) return 1;
    return 0;
}

int32_t check_bearer(const uint8_t* in, int32_t n) {
    for (const Bearer& b : kBearers)
        if (int32_t(strlen(b.name)) == n && strncasecmp(b.name, reinterpret_cast<const char*>(in),
                                                          size_t(n)) == 0)
            return 1;
    return 0;
}

int32_t convert_pxaddr(const uint8_t* in, int32_t n, uint8_t** out, int32_t* outLength) {
    if (n <= 0 || n >= 20) return 1;
    uint32_t parts[4] = {};
    int32_t part = 0, digits = 0;
    for (int32_t i = 0; i < n; i++) {
        char c = char(in[i]);
        if (c == '.') {
            if (!digits || ++part > 3) return 1;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + uint32_t(c - '0');
            if (++digits > 3 || parts[part] > 255) return 1;
        } else {
            return 1;
        }
    }
    if (part != 3 || !digits || !(parts[0] | parts[1] | parts[2] | parts[3])) return 1;
    char text[16];
    int32_t len = snprintf(text, sizeof text, "8400%02x%02x%02x%02x", parts[0], parts[1],
                           parts[2], parts[3]);
    return give(text, len, out, outLength) ? 2 : 1;
}

int32_t convert_valid_until(const uint8_t* in, int32_t n, uint8_t** out, int32_t* outLength) {
    if (n <= 0 || n > 8) return 1;
    int64_t seconds = 0;
    for (int32_t i = 0; i < n; i++) {
        if (in[i] < '0' || in[i] > '9') return 1;
        seconds = seconds * 10 + (in[i] - '0');
    }
    time_t now = time(nullptr);
    struct tm day;
    gmtime_r(&now, &day);
    seconds += day.tm_hour * 3600 + day.tm_min * 60 + day.tm_sec;
    char text[24];
    int32_t len = snprintf(text, sizeof text, "%lld", static_cast<long long>(seconds));
    return give(text, len, out, outLength) ? 2 : 1;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int32_t base64_read(const uint8_t* in, int32_t n, uint8_t** out, int32_t* outLength) {
    int32_t room = (n + 2) / 3 * 4;
    uint8_t* text = static_cast<uint8_t*>(NqMalloc(room + 1));
    if (!text) return 1;
    int32_t o = 0;
    for (int32_t i = 0; i < n; i += 3) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (i + 1 < n) v |= uint32_t(in[i + 1]) << 8;
        if (i + 2 < n) v |= in[i + 2];
        text[o++] = uint8_t(kAlphabet[v >> 18 & 63]);
        text[o++] = uint8_t(kAlphabet[v >> 12 & 63]);
        text[o++] = i + 1 < n ? uint8_t(kAlphabet[v >> 6 & 63]) : '=';
        text[o++] = i + 2 < n ? uint8_t(kAlphabet[v & 63]) : '=';
    }
    text[o] = 0;
    *out = text;
    *outLength = o;
    return 2;
}

// Base64 text (ending in its NUL, or not: the length decides) into bytes; padding only at the
// end, whitespace refused like every other byte outside the alphabet.
int32_t base64_write(const uint8_t* in, int32_t n, uint8_t** out, int32_t* outLength) {
    if (n > 0 && in[n - 1] == 0) n--;
    if (n % 4) return 1;
    uint8_t* bytes = static_cast<uint8_t*>(NqMalloc(3 * n / 4 + 1));
    if (!bytes) return 1;
    int32_t o = 0;
    for (int32_t i = 0; i < n; i += 4) {
        uint32_t v = 0;
        int32_t pad = 0;
        for (int32_t k = 0; k < 4; k++) {
            char c = char(in[i + k]);
            const char* at = c ? strchr(kAlphabet, c) : nullptr;
            if (c == '=' && i + 4 == n && k >= 2 && (k == 3 || in[i + 3] == '=')) {
                pad++;
                v <<= 6;
                continue;
            }
            if (!at || pad) {
                NqProvFree(bytes);
                return 1;
            }
            v = v << 6 | uint32_t(at - kAlphabet);
        }
        bytes[o++] = uint8_t(v >> 16);
        if (pad < 2) bytes[o++] = uint8_t(v >> 8);
        if (pad < 1) bytes[o++] = uint8_t(v);
    }
    *out = bytes;
    *outLength = o;
    return 2;
}

} // namespace

int32_t NqProvRunSystemFunc(int32_t number, const uint8_t* in, int32_t length, uint8_t** out,
                            int32_t* outLength) {
    uint8_t* dummy = nullptr;
    int32_t dummyLength = 0;
    if (!out) out = &dummy;
    if (!outLength) outLength = &dummyLength;
    *out = nullptr;
    *outLength = 0;
    if (length < 0 || (length && !in)) return number <= kNqProvFuncCheckBearerSupported ? 0 : 1;
    int32_t r;
    switch (number) {
    case kNqProvFuncValidateWDPAddress: return validate_wdp(in, length);
    case kNqProvFuncCheckBearerSupported: return check_bearer(in, length);
    case kNqProvFuncConvertPxAddr: r = convert_pxaddr(in, length, out, outLength); break;
    case kNqProvFuncConvertRead: r = give("", 0, out, outLength) ? 2 : 1; break;
    case kNqProvFuncConvertValidUntil: r = convert_valid_until(in, length, out, outLength); break;
    case kNqProvFuncBase64Read: r = base64_read(in, length, out, outLength); break;
    case kNqProvFuncBase64Write: r = base64_write(in, length, out, outLength); break;
    default: return 0;
    }
    if (out == &dummy) NqProvFree(dummy);
    return r;
}
