// Physical proxies' addresses, the logical proxies' parameters and authentication.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal bytes of the WDP form: length, bearer type, port (2), address bytes.
bool parse_wdp(const char* text, WdpAddress* out) {
    size_t n = strlen(text);
    if (n < 8 || n % 2) return false;
    uint8_t bytes[kWdpAddrBlockSize - 1] = {};
    size_t count = n / 2;
    if (count > sizeof bytes) return false;
    for (size_t i = 0; i < count; i++) {
        int hi = hex_value(text[2 * i]), lo = hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    if (bytes[0] > MAX_WDP_ADDR_LEN || size_t(bytes[0]) + 4 != count) return false;
    memset(out, 0, sizeof *out);
    memcpy(out, bytes, count);
    return true;
}

// A dotted IPv4 address as a WDP address of bearer type 0.
bool parse_ipv4(const char* text, WdpAddress* out) {
    uint8_t a[4];
    const char* p = text;
    for (int i = 0; i < 4; i++) {
        if (*p < '0' || *p > '9') return false;
        int v = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p++ - '0');
            if (++digits > 3 || v > 255) return false;
        }
        a[i] = uint8_t(v);
        if (i < 3 && *p++ != '.') return false;
    }
    if (*p) return false;
    memset(out, 0, sizeof *out);
    out->addrLen = 4;
    out->bearerType = 0;
    memcpy(out->address, a, 4);
    return true;
}

} // namespace

bool ProxyReadAddress(const char* prefix, WdpAddress* address, NqMID** host) {
    char key[kProxyKeySize];
    memset(address, 0, sizeof *address);
    bool named = false;
    if (host) {
        *host = nullptr;
        char name[kProxyValueSize];
        if (ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.pxaddr-fqdn", prefix) &&
            ProxyReadText(key, name, sizeof name, "pvaluesize <= sizeof(pvalue)") && name[0]) {
            *host = NqMidFromCString(name, 4);
            named = *host != nullptr;
        }
    }
    char type[kProxyPortSize];
    bool typed = ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.pxaddrtype",
                          prefix) &&
                 ProxyReadText(key, type, sizeof type, "pvaluesize <= sizeof(pvalue)");
    // The address text has room for one byte more than the longest address, so that a longer
    // one is seen and refused.
    char text[kProxyAddrMax + 2];
    if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.pxaddr", prefix) ||
        NqConfigGetType(key) == 4)
        return named;
    if (!ProxyReadText(key, text, sizeof text, "pvaluesize <= sizeof(pvalue)") ||
        !NQ_CHECK_MSG(strlen(text) <= size_t(kProxyAddrMax), "strlen(pxaddr) <= 64"))
        return false;
    bool ok;
    if (typed && !strcmp(type, "WDP"))
        ok = parse_wdp(text, address);
    else if (typed)
        ok = parse_ipv4(text, address);
    else
        ok = parse_wdp(text, address) || parse_ipv4(text, address);
    if (!ok) memset(address, 0, sizeof *address);
    return ok;
}

bool ProxyReadPhysical(int32_t n, int32_t m, ProxyServices* services, WdpAddress* address,
                       NqMID** host) {
    memset(services, 0, sizeof *services);
    if (host) *host = nullptr;
    memset(address, 0, sizeof *address);
    char key[kProxyKeySize];
    if (n < 0 || n >= kProxyMostIndexes || m < 0 || m >= kProxyMostIndexes) return false;
    ProxyKey(key, sizeof key, "(U16CPU)pxlkidsize <= pxltailsize", "browser:pxlogical..%d", n);
    ProxyReadServices(key, sizeof key, services);
    ProxyKey(key, sizeof key, "(U16CPU)pxlkidsize <= pxltailsize",
             "browser:pxlogical..%d.pxphysical..%d", n, m);
    ProxyReadServices(key, sizeof key, services);
    ProxyDefaultServices(services);
    if (!ProxyReadAddress(key, address, host)) {
        memset(services, 0, sizeof *services);
        if (host && *host) NqMidUnref(*host);
        if (host) *host = nullptr;
        return false;
    }
    return true;
}

bool ProxyGetLogicalParam(int32_t n, const char* name, char* buffer, int32_t* length) {
    char key[kProxyKeySize];
    if (!name || !ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                           "browser:pxlogical..%d.%s", n, name))
        return false;
    return NqConfigGetStringBuf(key, buffer, length);
}

bool ProxyGetLogicalParamMID(int32_t n, const char* name, NqMID** value) {
    char key[kProxyKeySize];
    *value = nullptr;
    if (!name || !ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                           "browser:pxlogical..%d.%s", n, name))
        return false;
    return NqConfigGetStringMID(key, value);
}

bool ProxyGetPhysicalFqdn(int32_t n, int32_t m, NqMID** value) {
    char key[kProxyKeySize];
    *value = nullptr;
    if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                  "browser:pxlogical..%u.pxphysical..%u.pxaddr-fqdn", unsigned(n), unsigned(m)))
        return false;
    return NqConfigGetStringMID(key, value);
}

bool ProxyLogicalTrusted(int32_t n) {
    char key[kProxyKeySize];
    if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "browser:pxlogical..%d.trust",
                  n))
        return false;
    uint8_t value[kProxyPortSize] = {};
    int32_t length = sizeof value;
    if (!NqConfigGetBinaryBuf(key, value, &length) || length <= 0) return false;
    if (NqConfigGetType(key) == kNqConfigData) return length == 1 && value[0] != 0;
    return length >= 2 && value[0] == 't';
}
