// Proxies by name from the configuration, and the release of the handles pinned for legacy
// code on the calling thread.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"

struct NqProxy {
    char name[48];
    uint32_t address;
    int32_t port;
};

namespace {

constexpr int32_t kMostProxies = 8;
NqProxy g_proxies[kMostProxies];

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// "ADDRESS:PORT" with a dotted IPv4 address and a port of 1 to 65535.
bool parse_endpoint(char* text, uint32_t* address, int32_t* port) {
    char* colon = strrchr(text, ':');
    if (!colon || !colon[1] || strlen(colon + 1) > 5) return false;
    int32_t p = 0;
    for (const char* d = colon + 1; *d; d++) {
        if (*d < '0' || *d > '9') return false;
        p = p * 10 + (*d - '0');
    }
    *colon = 0;
    if (p < 1 || p > 65535 || !InetAddrParse(text, address)) return false;
    *port = p;
    return true;
}

} // namespace

NqProxy* ProxyFindByName(const char* name) {
    if (!name || !*name || strlen(name) >= sizeof g_proxies[0].name) return nullptr;
    for (const char* c = name; *c; c++)
        if (!is_name_char(*c)) return nullptr;
    char key[80], value[64];
    snprintf(key, sizeof key, "net:proxy.%s", name);
    uint32_t address;
    int32_t port;
    int32_t length = int32_t(sizeof value);
    if (!NqConfigGetStringBuf(key, value, &length) || length > int32_t(sizeof value) ||
        !parse_endpoint(value, &address, &port))
        return nullptr; // a value the buffer cut is no endpoint
    // A name keeps its record, so a proxy found twice is the same one.
    NqProxy* slot = nullptr;
    for (NqProxy& p : g_proxies) {
        if (strcmp(p.name, name) == 0) {
            slot = &p;
            break;
        }
        if (!slot && !p.name[0]) slot = &p;
    }
    if (!slot) return nullptr;
    strcpy(slot->name, name);
    slot->address = address;
    slot->port = port;
    return slot;
}

bool ProxyAddress(const NqProxy* proxy, uint32_t* address, int32_t* port) {
    if (!proxy) return false;
    *address = proxy->address;
    *port = proxy->port;
    return true;
}

void NqReleasePinnedHandles() {
    NqMidLegacyReleaseAll();
}
