// The text forms of a WDP address: for logs, and the hexadecimal and dotted forms of settings.
#include <cstring>

#include "browser/engine/framework/wapstack/wdp_address.h"

namespace {

// Appends to a cleared buffer, keeping its last byte for the NUL.
struct Text {
    char* p;
    int32_t size;
    int32_t used;
    void put(const char* s) {
        while (*s && used < size - 1)
            p[used++] = *s++;
    }
    void num(int32_t v) {
        char digits[12];
        int32_t n = 0;
        uint32_t u = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
        do
            digits[n++] = char('0' + u % 10);
        while (u /= 10);
        if (v < 0) put("-");
        while (n) {
            char one[2] = {digits[--n], 0};
            put(one);
        }
    }
};

} // namespace

char* WdpAddrToText(const WdpAddress* wdp, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return buffer;
    memset(buffer, 0, size_t(size));
    Text t{buffer, size, 0};
    t.num(wdp->bearerType);
    t.put("/");
    t.num(WdpAddrPort(wdp));
    t.put("/");
    GsmAddress sms;
    if (WDP2SmsAddr(&sms, wdp)) {
        t.put("TON(");
        t.num(sms.typeOfNumber);
        t.put("),NPI(");
        t.num(sms.numberingPlan);
        t.put("),");
        t.put(sms.digits);
        return buffer;
    }
    int32_t n = wdp->addrLen <= MAX_WDP_ADDR_LEN ? wdp->addrLen : MAX_WDP_ADDR_LEN;
    for (int32_t i = 0; i < n; i++) {
        if (i) t.put(".");
        t.num(wdp->address[i]);
    }
    return buffer;
}

const char* WdpAddrText(const WdpAddress* wdp) {
    static char text[100];
    return WdpAddrToText(wdp, text, sizeof text);
}

namespace {

int32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

int32_t WdpAddrDecode(WdpAddress* out, const char* text) {
    if (!out || !text) return 0;
    // At most the header, bearer, port and the longest address.
    constexpr int32_t kMost = 1 + 1 + 2 + MAX_WDP_ADDR_LEN;
    uint8_t bytes[kMost];
    int32_t digits = 0;
    while (hex_digit(text[digits]) >= 0) {
        if (digits >= 2 * kMost) return 0;
        digits++;
    }
    if (digits < 2 || digits % 2) return 0;
    int32_t n = digits / 2;
    for (int32_t i = 0; i < n; i++)
        bytes[i] = uint8_t(hex_digit(text[2 * i]) << 4 | hex_digit(text[2 * i + 1]));
    bool bearer = bytes[0] & 0x80, port = bytes[0] & 0x40;
    int32_t length = bytes[0] & 0x3F;
    int32_t at = 1 + (bearer ? 1 : 0) + (port ? 2 : 0);
    if (length > MAX_WDP_ADDR_LEN || n - at != length) return 0;
    WdpAddress a{};
    a.addrLen = uint8_t(length);
    if (bearer) a.bearerType = bytes[1];
    if (port) {
        a.port[0] = bytes[at - 2];
        a.port[1] = bytes[at - 1];
    }
    memcpy(a.address, bytes + at, size_t(length));
    *out = a;
    return digits;
}

bool WdpAddrFromDotted(WdpAddress* out, const char* text) {
    if (!out || !text) return false;
    IPv4HostAddress ip{};
    const char* p = text;
    for (int32_t i = 0; i < 4; i++) {
        if (i && *p++ != '.') return false;
        int32_t value = 0, count = 0;
        while (*p >= '0' && *p <= '9' && count < 4) {
            value = value * 10 + (*p++ - '0');
            count++;
        }
        if (!count || count > 3 || value > 255) return false;
        ip.address[i] = uint8_t(value);
    }
    if (*p) return false;
    WdpAddress a{};
    IP2WDP(&ip, &a);
    *out = a;
    return true;
}
