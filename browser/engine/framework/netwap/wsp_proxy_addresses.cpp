// The text form of the proxies' addresses in the settings, apart from the proxy records so
// that a reader of the settings (the browser settings' proxy list) needs nothing else of the
// network stack.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

uint8_t hex(char c) {
    return uint8_t(c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0xFF);
}

} // namespace

bool WspAddressToText(const WdpAddress* a, char* text, int32_t size) {
    int32_t count = 4 + a->addrLen; // length, bearer, port, address
    if (!NQ_CHECK_MSG(count <= kProvMaxSize, "count <= kProvMaxSize") || a->addrLen > 63 ||
        size < 2 * (count + 1) + 1)
        return false;
    static const char kHex[] = "0123456789abcdef";
    uint8_t octets[1 + kProvMaxSize];
    octets[0] = uint8_t(a->addrLen | 0xC0);
    octets[1] = a->addrLen;
    octets[2] = a->bearerType;
    octets[3] = a->port[0];
    octets[4] = a->port[1];
    memcpy(octets + 5, a->address, a->addrLen);
    for (int32_t i = 0; i <= count; i++) {
        text[2 * i] = kHex[octets[i] >> 4];
        text[2 * i + 1] = kHex[octets[i] & 15];
    }
    text[2 * (count + 1)] = 0;
    return true;
}

bool WspAddressFromText(const char* text, WdpAddress* out) {
    size_t n = strnlen(text, 2 * (kProvMaxSize + 1) + 1);
    if (n < 2 * 5 || n % 2 || n > size_t(2 * (kProvMaxSize + 1))) return false;
    uint8_t octets[1 + kProvMaxSize];
    for (size_t i = 0; i < n / 2; i++) {
        uint8_t hi = hex(text[2 * i]), lo = hex(text[2 * i + 1]);
        if (hi > 15 || lo > 15) return false;
        octets[i] = uint8_t(hi << 4 | lo);
    }
    uint8_t length = octets[1];
    if ((octets[0] & 0xC0) != 0xC0 || (octets[0] & 0x3F) != length || length > MAX_WDP_ADDR_LEN ||
        n / 2 != size_t(5 + length))
        return false;
    memset(out, 0, sizeof *out);
    out->addrLen = length;
    out->bearerType = octets[2];
    out->port[0] = octets[3];
    out->port[1] = octets[4];
    memcpy(out->address, octets + 5, length);
    return true;
}

int32_t WspProxyReadAddresses(const char* root, WdpAddress* out, int32_t size) {
    int32_t count = 0;
    for (int32_t i = 0; i < 8 && count < size; i++) {
        char key[kProxyKeySize + 32], text[2 * (kProvMaxSize + 1) + 2];
        snprintf(key, sizeof key, "%s.%s..%d.wdp", root, "address", int(i));
        int32_t length = int32_t(sizeof text);
        if (!NqConfigGetStringBuf(key, text, &length) || length <= 0 ||
            length >= int32_t(sizeof text))
            continue;
        text[length] = 0;
        if (WspAddressFromText(text, &out[count])) count++;
    }
    return count;
}
