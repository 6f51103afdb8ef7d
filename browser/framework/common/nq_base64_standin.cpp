// Stand-in of the networking stack's Base64 decoder: the standard alphabet, '=' padding, line
// breaks and blanks skipped.
#include "browser/framework/common/nq_base64.h"

namespace {

int32_t value_of(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

int32_t Base64DecodedSize(int32_t n) {
    return n * 3 / 4 + 1;
}

int32_t Base64EncodedSize(int32_t n) {
    return (n + 2) / 3 * 4;
}

int32_t Base64Decode(const char* text, int32_t length, uint8_t* output, int32_t outputSize,
                     bool* error, bool* success) {
    bool bad = false;
    // First pass: the number of bytes the text holds.
    int32_t digits = 0, pads = 0;
    for (int32_t i = 0; i < length && !bad; i++) {
        char c = text[i];
        if (blank(c)) continue;
        if (c == '=')
            pads++;
        else if (pads || value_of(c) < 0)
            bad = true;
        else
            digits++;
    }
    if (digits % 4 == 1 || pads > 2 || (pads && (digits + pads) % 4 != 0)) bad = true;
    int32_t bytes = digits / 4 * 3 + (digits % 4 ? digits % 4 - 1 : 0);
    if (error) *error = bad;
    if (bad || bytes > outputSize || (bytes && !output)) {
        if (success) *success = false;
        return 0;
    }
    uint32_t acc = 0;
    int32_t bits = 0, out = 0;
    for (int32_t i = 0; i < length; i++) {
        int32_t v = value_of(text[i]);
        if (v < 0) continue;
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            output[out++] = uint8_t(acc >> bits);
        }
    }
    if (success) *success = true;
    return out;
}
