// The WSP proxy records: creation from the settings, the address for the agent, the settings
// readers and the state items. The operation table is in wsp_proxy_ops.cpp.
#include "browser/engine/framework/netwap/wsp_proxy.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/netwap/wsp_proxy_ops.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"

WspProxy gWspProxies[kWspProxies];

namespace {

NqMID* text_mid(const char* format, int32_t a, int32_t b) {
    char text[kProxyKeySize];
    int32_t n = snprintf(text, sizeof text, format, int(a), int(b));
    return NqMidFromChars(text, n, 0);
}

const char* text_of(NqMID* mid) {
    return mid ? static_cast<const char*>(NqMidGetPtr(mid)) : "";
}

// "ROOT.ITEM" into key.
bool item_key(const WspProxy* p, const char* item, char* key, int32_t size) {
    int32_t n = snprintf(key, size_t(size), "%s.%s", text_of(p->stateRoot), item);
    return n > 0 && n < size;
}

void drop(NqMID** mid) {
    NqMidUnref(*mid);
    *mid = nullptr;
}

// Reads the configured address and host name of the record's (L, P): false when the physical
// proxy's address cannot be read at all.
bool read_addresses(WspProxy* p) {
    ProxyServices services{};
    WdpAddress address{};
    NqMID* host = nullptr;
    p->hasAddress = 0;
    p->host = nullptr;
    memset(&p->configured, 0, sizeof p->configured);
    if (!ProxyReadPhysical(p->logical, p->physical, &services, &address, &host)) {
        NqMidUnref(host);
        return false;
    }
    p->port = services.wsp;
    p->kind = services.flags & kSvcSecureWsp ? kWdpKindSecure
              : services.flags & kSvcWsp     ? kWdpKindPlain
                                             : 0;
    if (address.addrLen > 0) {
        NqMidUnref(host);
        if (!p->kind) return true; // neither bit: no configured address
        p->configured = address;
        WdpAddrSetPort(&p->configured, p->port);
        p->configured.address[kWdpAddrBlockSize - 5] = p->kind;
        p->hasAddress = 1;
        return true;
    }
    if (host && NqMidGetSize(host) > 1 && NqMidGetSize(host) <= kProxyHostMax) {
        p->host = host;
        memcpy(p->hostText, NqMidGetPtr(host), size_t(NqMidGetSize(host)));
        p->hostText[kProxyHostMax - 1] = 0;
    } else {
        NqMidUnref(host);
    }
    return true;
}

void read_learned(WspProxy* p) {
    p->learnedCount = WspProxyReadAddresses(text_of(p->stateRoot), p->learned, 8);
}

WspProxy* by_query(DnsQuery* q) {
    for (WspProxy& p : gWspProxies)
        if (&p.query == q) return &p;
    return nullptr;
}

void resolved(DnsQuery* q, bool success) {
    WspProxy* p = by_query(q);
    if (!p) return;
    p->queryState = 2;
    if (success && q->fNumAddrs > 0) {
        IPv4HostAddress ip{};
        uint32_t a = q->fAddrs[0];
        ip.address[0] = uint8_t(a >> 24);
        ip.address[1] = uint8_t(a >> 16);
        ip.address[2] = uint8_t(a >> 8);
        ip.address[3] = uint8_t(a);
        ip.port = p->port;
        IP2WDP(&ip, &p->configured);
        p->configured.address[kWdpAddrBlockSize - 5] = p->kind;
        p->hasAddress = p->kind != 0;
    }
    if (p->agent) NagsPostStep(p->agent);
}

} // namespace

bool WspAddressSecure(const WdpAddress* a) {
    uint8_t kind = a->address[kWdpAddrBlockSize - 5];
    if (kind == kWdpKindSecure) return true;
    if (kind == kWdpKindPlain) return false;
    return WdpAddrPort(a) == 9203;
}

bool WspProxyValid(const NqNetProxyInstance* proxy) {
    auto* p = reinterpret_cast<const WspProxy*>(proxy);
    return p >= gWspProxies && p < gWspProxies + kWspProxies &&
           proxy == &p->header && p->header.fMethods == &kWspProxyMethods && p->header.fRefCnt;
}

WspProxy* WspProxyOf(NqNetProxyInstance* proxy) {
    return proxy && WspProxyValid(proxy) ? reinterpret_cast<WspProxy*>(proxy) : nullptr;
}

bool WspProxyForEach(WspProxyProc proc, void* data) {
    for (WspProxy& p : gWspProxies)
        if (p.header.fRefCnt && !proc(&p.header, data)) return false;
    return true;
}

NqNetProxyInstance* WspProxyCreate(int32_t logical, int32_t physical, int32_t bearer,
                                   int32_t accessPoint, const ProxyServices*) {
    if (logical < 0 || logical > 255 || physical < 0 || physical > 255) return nullptr;
    uint16_t word = uint16_t((accessPoint & 0xFF) << 8 | (bearer & 0xFF));
    ProxyModuleLock();
    for (WspProxy& p : gWspProxies)
        if (p.header.fRefCnt && p.fBearer == word && p.logical == logical &&
            p.physical == physical) {
            ProxyAddRef(&p.header);
            ProxyModuleUnlock();
            return &p.header;
        }
    WspProxy want{};
    want.logical = uint8_t(logical);
    want.physical = uint8_t(physical);
    if (!read_addresses(&want)) {
        ProxyModuleUnlock();
        return nullptr; // a physical proxy whose address cannot be read gives none
    }
    WspProxy* slot = nullptr;
    for (int32_t pass = 0; pass < 2 && !slot; pass++) {
        for (WspProxy& p : gWspProxies)
            if (!p.header.fRefCnt) {
                slot = &p;
                break;
            }
        if (!slot && (pass > 0 || !ProxyCollect())) break;
    }
    if (!slot || !ProxyInitBase(&slot->header, &kWspProxyMethods)) {
        NqMidUnref(want.host);
        ProxyModuleUnlock();
        return nullptr;
    }
    NqNetProxyInstance header = slot->header;
    *slot = want;
    slot->header = header;
    slot->fBearer = word;
    slot->name = text_mid("browser:pxlogical..%d.pxphysical..%d", logical, physical);
    slot->stateRoot = text_mid("state:pxlogical..%d.pxphysical..%d", logical, physical);
    slot->header.fPath = NqMidFromCString(text_of(slot->name), 0);
    read_learned(slot);
    slot->agent = NagsCreate(kNagsPull, &slot->header);
    if (!slot->agent) {
        NqMidUnref(slot->host);
        NqMidUnref(slot->name);
        NqMidUnref(slot->stateRoot);
        slot->host = slot->name = slot->stateRoot = nullptr;
        ProxyFreeBase(&slot->header);
        memset(slot, 0, sizeof *slot);
        ProxyModuleUnlock();
        return nullptr;
    }
    ProxyModuleUnlock();
    return &slot->header;
}

void WspProxyFreeRecord(WspProxy* p) {
    if (p->queryState == 1) DnsQueryCancel(&p->query);
    p->queryState = 0;
    if (p->agent) NetWapTeardown(&p->header, false, true);
    p->agent = nullptr;
    WspProxyDropKey(p);
    for (NqMID** m : {&p->host, &p->name, &p->session, &p->boot, &p->cert, &p->stateRoot,
                      &p->challenge, &p->credentials[0], &p->credentials[1]})
        drop(m);
}

int32_t WspProxyGetAddress(WspProxy* p, bool resolve, WdpAddress* out) {
    if (!p->host) {
        if (!p->hasAddress) return 3;
        *out = p->configured;
        return 0;
    }
    if (p->queryState == 0) {
        if (!resolve) return 1;
        memset(&p->query, 0, sizeof p->query);
        p->query.fHostname = p->hostText;
        p->query.fCallback = resolved;
        p->query.fAccessPoint = uint8_t(p->fBearer >> 8);
        p->query.fNumAddrs = 1;
        p->queryState = 1;
        DnsQueryStart(&p->query);
        return p->queryState == 2 ? WspProxyGetAddress(p, false, out) : 1;
    }
    if (p->queryState == 1) return 1;
    if (!p->hasAddress) return 2;
    *out = p->configured;
    return 0;
}

int32_t WspProxyGetAddresses(WspProxy* p, bool resolve, WdpAddress* out, int32_t size,
                             int32_t* result) {
    int32_t count = WspProxyReadAddresses(text_of(p->name), out, size);
    if (count > 0) {
        *result = 0;
        return count;
    }
    if (size < 1) return 0;
    *result = WspProxyGetAddress(p, resolve, out);
    return *result == 0 ? 1 : 0;
}

int32_t WspProxyRequestLimit(const WspProxy* p) {
    char key[kProxyKeySize];
    snprintf(key, sizeof key, "phone:napdef..%d.maxrequesttime", int(p->fBearer >> 8));
    int32_t seconds = 0;
    char text[16];
    int32_t length = int32_t(sizeof text);
    if (NqConfigGetInt(key, &seconds)) return seconds * 1000;
    if (NqConfigGetStringBuf(key, text, &length) && length > 0 && length < int32_t(sizeof text)) {
        text[length] = 0;
        int32_t v = 0;
        for (int32_t i = 0; text[i] >= '0' && text[i] <= '9' && v < 100000; i++)
            v = v * 10 + (text[i] - '0');
        return v * 1000;
    }
    return kWspDefaultRequestLimit;
}

void WspProxySegmentation(WspProxy* p, bool* force, int32_t* groupSize) {
    if (!(p->flags & 0x04)) {
        char key[kProxyKeySize], text[8];
        p->flags &= uint8_t(~0x7A);
        snprintf(key, sizeof key, "browser:pxlogical..%d.forcewtpsar", int(p->logical));
        int32_t length = int32_t(sizeof text);
        if (NqConfigGetStringBuf(key, text, &length) && length > 0 && text[0] == 't')
            p->flags |= 0x02;
        snprintf(key, sizeof key, "browser:pxlogical..%d.sargroupsize", int(p->logical));
        length = int32_t(sizeof text);
        // Exactly one decimal digit (a stored length of 2 with its NUL).
        if (NqConfigGetStringBuf(key, text, &length) && length == 2 && text[0] >= '0' &&
            text[0] <= '9' && text[1] == 0)
            p->flags |= uint8_t((text[0] - '0') << 3);
        p->flags |= 0x04;
    }
    *force = p->flags & 0x02;
    *groupSize = (p->flags >> 3) & 0x0F;
}

bool WspProxyReadSession(WspProxy* p, uint8_t out[kWspStateSessionSize]) {
    char key[kProxyKeySize + 16];
    if (!item_key(p, "session", key, int32_t(sizeof key))) return false;
    int32_t length = 0;
    if (!NqConfigGetBinaryBuf(key, nullptr, &length) || length != kWspStateSessionSize)
        return false;
    return NqConfigGetBinaryBuf(key, out, &length) && length == kWspStateSessionSize;
}

void WspProxyWriteSession(WspProxy* p, const uint8_t* bytes, int32_t length) {
    char key[kProxyKeySize + 16];
    if (length != kWspStateSessionSize || !item_key(p, "session", key, int32_t(sizeof key)))
        return;
    if (p->session && NqMidGetSize(p->session) == length &&
        !memcmp(NqMidGetPtr(p->session), bytes, size_t(length)))
        return; // unchanged: not written again
    drop(&p->session);
    p->session = NqMidFromBytes(bytes, length, 0);
    NqConfigSetBinary(key, bytes, length);
}

void WspProxyDropSession(WspProxy* p) {
    char key[kProxyKeySize + 16];
    drop(&p->session);
    if (item_key(p, "session", key, int32_t(sizeof key))) NqConfigDelete(key);
}

bool WspProxySetKey(WspProxy* p, const uint8_t* bytes, int32_t length) {
    if (length < kWspKeyMinSize || length > kWspKeyMaxSize) return false;
    WspProxyDropKey(p);
    p->key = NqMidFromBytes(bytes, length, 0);
    return p->key != nullptr;
}

int32_t WspProxyGetKey(WspProxy* p, uint8_t* out, int32_t size) {
    int32_t n = NqMidGetSize(p->key);
    if (!p->key || n > size) return 0;
    memcpy(out, NqMidGetPtr(p->key), size_t(n));
    return n;
}

void WspProxyDropKey(WspProxy* p) {
    if (!p->key) return;
    volatile uint8_t* b = static_cast<uint8_t*>(NqMidGetPtr(p->key));
    for (int32_t i = 0; i < NqMidGetSize(p->key); i++)
        b[i] = 0;
    drop(&p->key);
}

void WspProxyWriteBoot(WspProxy* p, const uint8_t* bytes, int32_t length) {
    char key[kProxyKeySize + 16];
    if (length <= 0 || !item_key(p, "boot", key, int32_t(sizeof key))) return;
    if (!p->boot) NqConfigGetBinaryMID(key, &p->boot);
    if (p->boot && NqMidGetSize(p->boot) == length &&
        !memcmp(NqMidGetPtr(p->boot), bytes, size_t(length)))
        return;
    drop(&p->boot);
    p->boot = NqMidFromBytes(bytes, length, 0);
    NqConfigSetBinary(key, bytes, length);
}

NqMID* WspProxyBootText(WspProxy* p, uint8_t tag) {
    char key[kProxyKeySize + 16];
    if (!p->boot && item_key(p, "boot", key, int32_t(sizeof key)))
        NqConfigGetBinaryMID(key, &p->boot);
    if (!p->boot) return nullptr;
    const auto* b = static_cast<const uint8_t*>(NqMidGetPtr(p->boot));
    int32_t n = NqMidGetSize(p->boot);
    for (int32_t at = 0; at < n && b[at];) {
        const void* nul = memchr(b + at + 1, 0, size_t(n - at - 1));
        if (!nul) return nullptr; // a record cut short reads as none
        int32_t end = int32_t(static_cast<const uint8_t*>(nul) - b);
        if (b[at] == tag)
            return NqMidFromChars(reinterpret_cast<const char*>(b + at + 1), end - at - 1, 0);
        at = end + 1;
    }
    return nullptr;
}

void WspProxySetCert(WspProxy* p, const uint8_t* bytes, int32_t length) {
    char key[kProxyKeySize + 16];
    drop(&p->cert);
    if (!item_key(p, "cert", key, int32_t(sizeof key))) return;
    if (!bytes || length <= 0) {
        NqConfigDelete(key);
        return;
    }
    p->cert = NqMidFromBytes(bytes, length, 0);
    NqConfigSetBinary(key, bytes, length);
}

int32_t WspProxyGetCert(NqNetProxyInstance* proxy, uint8_t* buffer, int32_t* length) {
    WspProxy* p = WspProxyOf(proxy);
    if (!p || !length) return 0;
    char key[kProxyKeySize + 16];
    if (!p->cert && item_key(p, "cert", key, int32_t(sizeof key)))
        NqConfigGetBinaryMID(key, &p->cert);
    int32_t n = NqMidGetSize(p->cert);
    if (!p->cert || n <= 0) return 0;
    if (buffer) memcpy(buffer, NqMidGetPtr(p->cert), size_t(n < *length ? n : *length));
    *length = n;
    return n;
}

void WspProxyWriteAddresses(WspProxy* p, bool learned, const WdpAddress* list, int32_t count) {
    const char* root = text_of(learned ? p->stateRoot : p->name);
    for (int32_t i = 0; i < 8; i++) {
        char key[kProxyKeySize + 32];
        snprintf(key, sizeof key, "%s.%s..%d.wdp", root, "address", int(i));
        NqConfigDelete(key);
    }
    int32_t written = 0;
    for (int32_t i = 0; i < count && written < 8; i++) {
        char key[kProxyKeySize + 32], text[2 * (kProvMaxSize + 1) + 2];
        if (!WspAddressToText(&list[i], text, int32_t(sizeof text))) continue;
        snprintf(key, sizeof key, "%s.%s..%d.wdp", root, "address", int(written++));
        NqConfigSetString(key, text);
    }
    if (learned) {
        p->learnedCount = 0;
        for (int32_t i = 0; i < count && i < 8; i++)
            p->learned[p->learnedCount++] = list[i];
    }
}
