// The services record of a physical proxy from its port..K entries, and the readers' helpers.
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

struct PortRow {
    uint16_t port;
    const char* service;
};
const PortRow kPortTable[] = {
    {80, "HTTP"},          {8008, "HTTP"},   {8080, "HTTP"},   {443, "HTTPS"},
    {4035, "OTA-HTTP-TO"}, {4036, "OTA-HTTP-TLS-TO"}, {9201, "CO-WSP"}, {9203, "CO-SEC-WSP"},
};

bool all_digits(const char* text) {
    if (!*text) return false;
    for (const char* c = text; *c; c++)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// A port number of 1 to 5 digits up to 65535.
bool parse_port(const char* text, uint16_t* port) {
    if (!all_digits(text) || strlen(text) > 5) return false;
    long v = strtol(text, nullptr, 10);
    if (v > 65535) return false;
    *port = uint16_t(v);
    return true;
}

// A number written as text ("1"): non-zero.
bool read_number(const char* key) {
    char text[kProxyPortSize];
    return ProxyReadText(key, text, sizeof text, "pvaluesize <= sizeof(pvalue)") &&
           all_digits(text) && strtol(text, nullptr, 10) != 0;
}

} // namespace

bool ProxyKey(char* key, int32_t size, const char* overflow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t n = vsnprintf(key, size_t(size), format, args);
    va_end(args);
    return NQ_CHECK_MSG(n >= 0 && n < size, overflow);
}

bool ProxyReadText(const char* key, char* buffer, int32_t size, const char* overflow) {
    buffer[0] = 0;
    if (NqConfigGetType(key) == 4) return false;
    int32_t length = size;
    if (!NqConfigGetStringBuf(key, buffer, &length)) {
        buffer[0] = 0;
        return false;
    }
    if (!NQ_CHECK_MSG(length <= size, overflow)) {
        buffer[0] = 0;
        return false;
    }
    buffer[size - 1] = 0;
    return true;
}

int32_t ProxyChildIndexes(const char* key, int32_t* out, int32_t size) {
    NqConfigCursor* cursor = NqConfigOpenCursor(key);
    if (!cursor) return 0;
    int32_t count = 0;
    char name[24];
    for (;;) {
        int32_t n = NqConfigCursorNext(cursor, name, sizeof name);
        if (n <= 0) break;
        if (n >= int32_t(sizeof name) || strncmp(name, "..", 2) != 0 || !all_digits(name + 2) ||
            strlen(name + 2) > 9)
            continue; // not an index child
        if (count < size) out[count++] = int32_t(strtol(name + 2, nullptr, 10));
    }
    NqConfigCloseCursor(cursor);
    return count;
}

const char* ProxyPortService(uint16_t port) {
    for (const PortRow& row : kPortTable)
        if (row.port == port) return row.service;
    return nullptr;
}

bool ProxyParseService(const char* service, uint16_t port, ProxyServices* s) {
    if (all_digits(service)) { // a port number: its service, the table searched from the end
        uint16_t listed = 0;
        if (!parse_port(service, &listed)) return false;
        const char* named = nullptr;
        for (int32_t i = int32_t(sizeof kPortTable / sizeof kPortTable[0]) - 1; i >= 0; i--)
            if (kPortTable[i].port == listed) {
                named = kPortTable[i].service;
                break;
            }
        if (!named) return false;
        service = named;
    }
    struct Named {
        const char* name;
        uint16_t ProxyServices::*field;
        uint8_t flag;
    };
    static const Named kNames[] = {
        {"HTTP", &ProxyServices::http, kSvcHttp},
        {"HTTPS", &ProxyServices::https, kSvcHttp},
        {"HTTP-CONNECT", &ProxyServices::connect, kSvcHttp},
        {"OTA-HTTP-TO", &ProxyServices::otaTo, kSvcPushTo},
        {"OTA-HTTP-TLS-TO", &ProxyServices::otaTlsTo, kSvcPushTo},
        {"OTA-HTTP-PO", &ProxyServices::otaPo, kSvcPushPo},
        {"OTA-HTTP-TLS-PO", &ProxyServices::otaTlsPo, kSvcPushPo},
    };
    for (const Named& n : kNames)
        if (!strcasecmp(service, n.name)) {
            s->*n.field = port;
            s->flags |= n.flag;
            return true;
        }
    if (!strcasecmp(service, "CO-SEC-WSP")) {
        s->wsp = port;
        s->flags = uint8_t((s->flags & ~kSvcWsp) | kSvcSecureWsp);
        return true;
    }
    if (!strcasecmp(service, "CO-WSP")) {
        if (!(s->flags & kSvcSecureWsp)) { // a secure service stays
            s->wsp = port;
            s->flags |= kSvcWsp;
        }
        return true;
    }
    return false;
}

void ProxyReadServices(char* key, int32_t keySize, ProxyServices* s) {
    const size_t base = strlen(key);
    char* tail = key + base;
    const int32_t tailSize = keySize - int32_t(base);
    int32_t push = 0;
    if (ProxyKey(tail, tailSize, "(U16CPU)kidsize <= tailsize", ".pushenabled") &&
        (NqConfigGetInt(key, &push) ? push != 0 : read_number(key)))
        s->flags |= kSvcPush;
    int32_t ports[kProxyMostIndexes];
    tail[0] = 0;
    char portKey[kProxyKeySize];
    if (!ProxyKey(portKey, sizeof portKey, "(U16CPU)kidsize <= tailsize", "%s.port", key)) {
        tail[0] = 0;
        return;
    }
    int32_t count = ProxyChildIndexes(portKey, ports, kProxyMostIndexes);
    for (int32_t i = 0; i < count; i++) {
        char text[kProxyPortSize];
        uint16_t port = 0;
        if (!ProxyKey(tail, tailSize, "(U16CPU)kidsize <= tailsize", ".port..%d.portnbr",
                      ports[i]) ||
            !ProxyReadText(key, text, sizeof text, "pvaluesize <= sizeof(pvalue)") ||
            !parse_port(text, &port))
            continue; // a port that is no number serves nothing
        s->flags |= kSvcPorts;
        if (!ProxyKey(tail, tailSize, "(U16CPU)skidsize <= stailsize", ".port..%d.service",
                      ports[i]))
            continue;
        int32_t services[kProxyMostIndexes];
        int32_t n = ProxyChildIndexes(key, services, kProxyMostIndexes);
        if (n == 0) {
            const char* named = ProxyPortService(port);
            ProxyParseService(named ? named : "CO-WSP", port, s);
            continue;
        }
        for (int32_t j = 0; j < n; j++) {
            char svc[kProxyValueSize];
            if (ProxyKey(tail, tailSize, "(U16CPU)skidsize <= stailsize", ".port..%d.service..%d",
                         ports[i], services[j]) &&
                ProxyReadText(key, svc, sizeof svc, "pvaluesize <= sizeof(pvalue)"))
                ProxyParseService(svc, port, s);
        }
    }
    tail[0] = 0;
}

void ProxyDefaultServices(ProxyServices* s) {
    if (s->flags & (kSvcHttp | kSvcSecureWsp | kSvcWsp | kSvcPorts)) return;
    s->http = 80;
    s->connect = 80;
    s->https = 443;
    s->wsp = 9201;
    s->flags |= kSvcHttp | kSvcWsp;
}

bool ProxyBearerCarriesIp(uint8_t t) {
    return t == 0 || (t >= 6 && t <= 15) || t == 17 || t == 21 || t == 25;
}
