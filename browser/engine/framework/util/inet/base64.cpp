// Base64 with the RFC 2045 alphabet.
#include "browser/engine/framework/util/inet/inet_util.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0-63 for the alphabet, 64 for "=", -1 for anything else.
int32_t symbol(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 64;
    return -1;
}

} // namespace

int32_t Base64EncodedSize(int32_t n) {
    return n <= 0 ? 0 : int32_t((int64_t(n) + 2) / 3 * 4);
}

int32_t Base64DecodedSize(int32_t n) {
    return n <= 0 ? 1 : int32_t(int64_t(n) * 3 / 4 + 1);
}

int32_t Base64Encode(const uint8_t* data, int32_t length, char* buffer, int32_t size) {
    if (length < 0 || (length && !data)) return 0;
    int64_t encoded = (int64_t(length) + 2) / 3 * 4;
    if (!buffer || size < encoded) return 0;
    char* out = buffer;
    for (int32_t i = 0; i < length; i += 3) {
        uint32_t group = uint32_t(data[i]) << 16;
        if (i + 1 < length) group |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < length) group |= data[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = i + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = i + 2 < length ? kAlphabet[group & 63] : '=';
    }
    return int32_t(encoded);
}

int32_t Base64DecodeEx(const char* text, int32_t length, uint8_t* buffer, int32_t size,
                       int32_t* partial, int32_t* valid) {
    int32_t ok = 1;
    if (partial) *partial = 0;
    if (length < 0 || !buffer || int64_t(size) < int64_t(length) * 3 / 4 + 1 || (length && !text)) {
        if (valid) *valid = 1;
        return 0;
    }
    int32_t out = 0, read = 0, symbols = 0;
    int32_t group[4];
    for (int32_t i = 0; i < length; i++) {
        int32_t v = symbol(static_cast<uint8_t>(text[i]));
        read++;
        if (v < 0) {
            ok = 0;
            continue;
        }
        group[symbols++] = v;
        if (symbols < 4) continue;
        // Three symbols hold at most 18 bits of which two bytes are kept, so a group gives at
        // most 3 bytes for 4 characters read: the output never passes length * 3 / 4.
        uint32_t bits = uint32_t(group[0] & 63) << 18 | uint32_t(group[1] & 63) << 12 |
                        uint32_t(group[2] & 63) << 6 | uint32_t(group[3] & 63);
        buffer[out++] = uint8_t(bits >> 16);
        if (group[2] != 64) {
            buffer[out++] = uint8_t(bits >> 8);
            if (group[3] != 64) buffer[out++] = uint8_t(bits);
        }
        symbols = 0;
        read = 0;
    }
    if (read) { // the text ended inside a group
        if (!partial) {
            buffer[0] = 0;
            if (valid) *valid = ok;
            return 0;
        }
        *partial = read;
    }
    buffer[out] = 0;
    if (valid) *valid = ok;
    return out;
}

int32_t Base64Decode(const char* text, int32_t length, uint8_t* buffer, int32_t size,
                     int32_t* partial) {
    return Base64DecodeEx(text, length, buffer, size, partial, nullptr);
}
