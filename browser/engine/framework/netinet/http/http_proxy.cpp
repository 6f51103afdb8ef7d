// The HTTP proxy instances and their operation table.
#include "browser/engine/framework/netinet/http/http_proxy.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/netinet/http/http_client.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

NqNetProxyHTTPInstance gTable[kHttpProxyInstances];

const char* text_of(NqMID* m) {
    return m ? static_cast<const char*>(NqMidGetPtr(m)) : "";
}

bool same_text(NqMID* a, NqMID* b) {
    if (!a || !b) return a == b;
    return strcmp(text_of(a), text_of(b)) == 0;
}

bool same_host(NqMID* a, NqMID* b) {
    if (!a || !b) return a == b;
    return strcasecmp(text_of(a), text_of(b)) == 0;
}

bool bearer_usable(uint16_t bearer) {
    int32_t count = 0;
    const DevBearerRecord* list = DevGetBearerList(&count);
    for (int32_t i = 0; i < count; i++)
        if (list[i].bearerId == (bearer & 0xFF)) return !DevBearerIsSms(list[i].bearerId);
    return false;
}

NqNetProxyHTTPInstance* find_match(NqMID* id, const HttpProxyAddress* a, uint16_t bearer,
                                   uint8_t flags, NqMID* host) {
    for (NqNetProxyHTTPInstance& p : gTable) {
        if (!p.base.fRefCnt) continue;
        if (flags & kDirect_Flag) {
            if ((p.fFlags & kDirect_Flag) && same_host(p.hostName, host) &&
                p.address.port == a->port && p.address.port2 == a->port2 &&
                p.address.port3 == a->port3 && p.fBearer == bearer)
                return &p;
            continue;
        }
        if ((p.fFlags & kDirect_Flag) || !same_text(p.base.fPath, id)) continue;
        if (p.address.address != a->address || p.address.port != a->port ||
            p.address.port2 != a->port2 || (p.address.secure != 0) != (a->secure != 0) ||
            p.fBearer != bearer || ((p.fFlags ^ flags) & 0x94))
            continue;
        return &p;
    }
    return nullptr;
}

NqNetProxyHTTPInstance* free_record() {
    for (NqNetProxyHTTPInstance& p : gTable)
        if (!p.base.fRefCnt) return &p;
    return nullptr;
}

void read_settings(NqNetProxyHTTPInstance* p) {
    char key[300], value[8];
    snprintf(key, sizeof key, "%s.enhance", text_of(p->base.fPath));
    int32_t length = sizeof value;
    uint8_t state = kUnknown_ProxyEnhancement;
    if (NqConfigGetStringBuf(key, value, &length)) {
        value[sizeof value - 1] = 0;
        if (!strcmp(value, "t")) state = kYes_ProxyEnhancement;
        if (!strcmp(value, "f")) state = kNo_ProxyEnhancement;
    }
    p->fFlags = uint8_t((p->fFlags & ~kEnhance_Mask) | state << kEnhance_Shift);
    snprintf(key, sizeof key, "%s.nopipeline", text_of(p->base.fPath));
    if (NqConfigIsTrue(key)) p->fFlags |= kNoPipeline_Flag;
}

void cancel_lookup(NqNetProxyHTTPInstance* p) {
    if (p->lookupState == 1) {
        DnsQueryCancel(&p->lookup);
        NqMidUnlock(p->hostName);
    }
    p->lookupState = 0;
}

// On the event loop after a lookup completed.
void lookup_posted(void* data) {
    auto* p = static_cast<NqNetProxyHTTPInstance*>(data);
    if (!p->base.fRefCnt) return;
    HttpAddressReady(p);
    if (kHttpProxyMethods.GetState(&p->base) == kProxyConnected)
        ProxyNotifyStatus(&p->base, kProxyConnected);
}

void lookup_done(DnsQuery* query, bool success) {
    NqNetProxyHTTPInstance* p = nullptr;
    for (NqNetProxyHTTPInstance& q : gTable)
        if (&q.lookup == query) p = &q;
    if (!p) return;
    if (success && query->fNumAddrs > 0) p->address.address = query->fAddrs[0];
    else query->fNumAddrs = 0;
    NqMidUnlock(p->hostName);
    p->lookupState = 2;
    if (!InetSinkPostCall(lookup_posted, p)) lookup_posted(p);
}

bool direct_foreign(NqNetProxyHTTPInstance* p, const char* url) {
    if (!(p->fFlags & kDirect_Flag)) return false;
    if (!strcasecmp(url, "device:home")) url = "http://device.home/";
    const char* h = strstr(url, "://");
    if (!h) return true;
    bool secure = (h - url == 5 && !strncasecmp(url, "https", 5)) ||
                  (h - url == 6 && !strncasecmp(url, "proxys", 6));
    h += 3;
    size_t n = strcspn(h, ":/?#");
    const char* host = text_of(p->hostName);
    if (n != strlen(host) || strncasecmp(h, host, n) != 0) return true;
    int32_t port = secure ? 443 : 80;
    if (h[n] == ':') {
        port = 0;
        for (const char* c = h + n + 1; *c >= '0' && *c <= '9'; c++)
            port = port * 10 + (*c - '0');
    }
    return port != p->address.port;
}

struct ActionFacts {
    NqMID* url;
    NqMID* headers;
    uint8_t type;
    uint8_t flags;
    uint8_t options;
    uint8_t acceptKind;
    uint8_t cacheFlags;
    NqMID* body;
    HttpBodySource source;
};

ActionFacts facts_of(NqMID* action) {
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    ActionFacts f{word_ptr<NqMID>(a->request.urlMID), word_ptr<NqMID>(a->request.headerMID),
                  a->request.requestType, a->controlFlags, a->controlOptions,
                  a->request.acceptKind, a->request.cacheFlags, word_ptr<NqMID>(a->request.bodyMID),
                  reinterpret_cast<HttpBodySource>(uintptr_t(a->request.bodySource))};
    NqMidUnlock(action);
    return f;
}

// Slots.
int32_t get_state(NqNetProxyInstance* proxy) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    if (!p->address.address && (!p->hostName || p->lookupState == 2)) return kProxyNotUsable;
    switch (DevGetInterfaceState(p->fBearer & 0xFF, p->fBearer >> 8)) {
    case 1:
        return kProxyUnavailable;
    case 2:
        return kProxyActivating;
    case 4:
        return kProxyIdle;
    case 3:
        return HttpProxyConnectionState(p);
    default:
        NqAssertFailed("0 && \"invalid bearer nap state returned by dev\"", __FILE__, __LINE__);
        return kProxyUnavailable;
    }
}
uint32_t get_bearer(NqNetProxyInstance* proxy) {
    return HttpProxyOf(proxy)->fBearer;
}
int32_t get_security(NqNetProxyInstance*) {
    return 3;
}
int32_t query_secure_route(NqNetProxyInstance* proxy, const char* host) {
    if (host && HttpTunnelExists(host)) return 0;
    return HttpProxyOf(proxy)->address.port2 ? 1 : 2;
}
int32_t zero(NqNetProxyInstance*) {
    return 0;
}
int32_t max_pdu(NqNetProxyInstance* proxy) {
    return HttpProxyOf(proxy)->maxPdu;
}
int32_t logical_index(NqNetProxyInstance* proxy) {
    return HttpProxyOf(proxy)->logical;
}
int32_t address_text(NqNetProxyHTTPInstance* p, char* text, int32_t size) {
    uint32_t a = p->address.address;
    return snprintf(text, size_t(size), "[%d.%d.%d.%d/%u/%u/%u:%s(%x)]", int(a >> 24),
                    int(a >> 16 & 255), int(a >> 8 & 255), int(a & 255), p->address.port,
                    p->address.port2, p->address.port3, p->address.secure ? "sec" : "unsec",
                    p->address.secure);
}
int32_t describe(NqNetProxyInstance* proxy, char* text, int32_t size) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    if (!text || size <= 0) return 0;
    int32_t n = snprintf(text, size_t(size), "%p(%s%s%s%s) ", static_cast<void*>(p),
                         text_of(p->base.fPath), p->fFlags & kPushOnly_Flag ? ";push" : "",
                         p->fFlags & kBoot_Flag ? ";boot" : "",
                         p->fFlags & kDirect_Flag ? ";direct" : "");
    auto more = [&](int32_t m) {
        if (m > 0) n = n + m < size ? n + m : size - 1;
    };
    if (n >= size) n = size - 1;
    more(address_text(p, text + n, size - n));
    if (p->hostName)
        more(snprintf(text + n, size_t(size - n), "@%s:%hu", text_of(p->hostName),
                      p->address.port));
    more(snprintf(text + n, size_t(size - n), " over (%u, %u)", unsigned(p->fBearer & 0xFF),
                  unsigned(p->fBearer >> 8)));
    return n;
}
int32_t get_protocol(NqNetProxyInstance*) {
    return 2;
}

bool setting_text(const char* key, NqMID** value) {
    return NqConfigGetStringMID(key, value) && *value;
}

// Parameters by number: a new handle, or null.
NqMID* param_mid(NqNetProxyHTTPInstance* p, int32_t index) {
    if (p->fFlags & kDirect_Flag) {
        NqMID* v = nullptr;
        if (index == 9 && ProxyGetParamMID(&p->base, index, &v)) return v;
        return nullptr;
    }
    char key[300];
    NqMID* v = nullptr;
    switch (index) {
    case 0:
    case 3:
    case 4:
        snprintf(key, sizeof key, "browser:pxlogical..%d.%s", p->logical,
                 index == 0 ? "startpage" : index == 3 ? "basauth-id" : "basauth-pw");
        return setting_text(key, &v) ? v : nullptr;
    case 7:
        return NqMidFromCString("t", 4);
    case 8:
        return nullptr;
    case 10:
        if (ProxyGetParamMID(&p->base, index, &v) && v) return v;
        snprintf(key, sizeof key, "pxl%d,pxp%d", p->logical, p->physical);
        return NqMidFromCString(key, 4);
    case 11: {
        char t[64];
        address_text(p, t, sizeof t);
        return NqMidFromCString(t, 4);
    }
    case 12:
    case 13: {
        const char* id = text_of(p->base.fPath);
        if (!strncasecmp(id, "browser:pxlogical..", 19))
            snprintf(key, sizeof key, "%s%d.%s", "browser:pxlogical..", p->logical,
                     index == 12 ? "proxy-id" : "proxy-pw");
        else
            snprintf(key, sizeof key, "%s.pxauth.%s", id, index == 12 ? "username" : "password");
        return setting_text(key, &v) ? v : nullptr;
    }
    default:
        return ProxyGetParamMID(&p->base, index, &v) ? v : nullptr;
    }
}

bool get_param_mid(NqNetProxyInstance* proxy, int32_t index, NqMID** value) {
    *value = param_mid(HttpProxyOf(proxy), index);
    return *value != nullptr;
}
bool get_param(NqNetProxyInstance* proxy, int32_t index, void* buffer, int32_t* length) {
    NqMID* v = param_mid(HttpProxyOf(proxy), index);
    if (!v) return false;
    const char* t = text_of(v);
    int32_t full = int32_t(strlen(t)) + 1;
    if (buffer && length && *length > 0) {
        int32_t n = full < *length ? full : *length;
        memcpy(buffer, t, size_t(n));
        static_cast<char*>(buffer)[n - 1] = 0;
    }
    if (length) *length = full;
    NqMidUnref(v);
    return true;
}
bool set_param(NqNetProxyInstance* proxy, int32_t index, const char* text) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    if ((p->fFlags & kDirect_Flag) || index == 0 || index == 3 || index == 4) return false;
    return ProxySetParam(proxy, index, text);
}
void get_proxy_auth(NqNetProxyInstance* proxy, NqMID** auth, NqMID** user, NqMID** password) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    *auth = p->challenge;
    *user = *password = nullptr;
    if (p->fFlags & kDirect_Flag) return;
    if (p->user) NqMidRef(*user = p->user);
    if (p->password) NqMidRef(*password = p->password);
}
bool set_challenge(NqNetProxyInstance* proxy, NqMID* value) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    if (!value) {
        NqMidUnref(p->challenge);
        p->challenge = nullptr;
        return true;
    }
    const char* t = text_of(value);
    // A challenge is a scheme token and its parameters.
    if (strncasecmp(t, "Basic", 5) && strncasecmp(t, "Digest", 6)) return false;
    NqMidUnref(p->challenge);
    NqMidRef(value);
    p->challenge = value;
    NqMidUnref(p->user);
    NqMidUnref(p->password);
    p->user = p->password = nullptr;
    return true;
}
void set_credentials(NqNetProxyInstance* proxy, NqMID* user, NqMID* password) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    if (!NQ_CHECK(!(p->fFlags & kDirect_Flag))) return;
    if (user) NqMidRef(user);
    if (password) NqMidRef(password);
    NqMidUnref(p->user);
    NqMidUnref(p->password);
    p->user = user;
    p->password = password;
}
void activate(NqNetProxyInstance* proxy) {
    int32_t state = get_state(proxy);
    if (state != kProxyBearerUp && state != kProxyConnected)
        BearerCompletionAdd(nullptr, HttpProxyOf(proxy)->fBearer);
}
void reload(NqNetProxyInstance* proxy) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    HttpProxyClearAuth(p);
    HttpCloseProxyConnections(p);
    cancel_lookup(p);
    if (p->fFlags & kDirect_Flag) return;
    HttpProxyAddress a{};
    NqMID* host = nullptr;
    if (!HttpProxyReadAddress(p->logical, p->physical, nullptr, p->fFlags, &a, &host)) return;
    p->address = a;
    NqMidUnref(p->hostName);
    p->hostName = host;
}
void disconnect(NqNetProxyInstance* proxy) {
    HttpProxyClearAuth(HttpProxyOf(proxy));
}
int32_t request_failed(NqNetProxyInstance*, NqMID*, int32_t) {
    return 0;
}
bool can_accept(NqNetProxyInstance* proxy, NqMID* action) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    ActionFacts f = facts_of(action);
    if (f.type == kRequestPushReg) return (p->fFlags & kPushOnly_Flag) != 0;
    const char* url = text_of(f.url);
    if (direct_foreign(p, url)) return true;
    return HttpRequestCanStart(p->fBearer, (p->fFlags & kDirect_Flag) != 0, p, f.type, url);
}
void report_failure(NqNetProxyHTTPInstance* p, NqMID* action, int32_t code, bool retry) {
    p->reporting = action;
    if (retry) ResponseFailRetry(action, code, false);
    else ResponseFail(action, code);
    p->reporting = nullptr;
}
void start_request(NqNetProxyInstance* proxy, NqMID* action) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    p->fNumActive++;
    ActionFacts f = facts_of(action);
    const char* url = text_of(f.url);
    NQ_ASSERT_MSG(!(f.options & kReqDirectP) || (p->fFlags & kDirect_Flag),
                  "!action->control.directP || (hproxy->fFlags & kDirect_Flag)");
    if (!strcasecmp(url, "device:home")) return report_failure(p, action, 4, false);
    if (direct_foreign(p, url)) return report_failure(p, action, 44, true);
    if (ProxyModuleDisabled() && !(f.options & kReqRunWhileDisabled) && !(p->fFlags & kBoot_Flag))
        return report_failure(p, action, kReqReconfiguring, true);
    if (f.type == kRequestPushReg) {
        // The push connection is not served by this client: a registration cannot run.
        return report_failure(p, action, 1, false);
    }
    // A request naming no Accept gets the one of its accept kind; a plain request takes any type.
    constexpr uint8_t kCachePlain = 0x10;
    constexpr int32_t kHeaderAccept = 1;
    if (f.headers && !(f.cacheFlags & kCachePlain)) {
        NqMID* accept = MimeHeaderGet(f.headers, kHeaderAccept);
        if (accept) NqMidUnref(accept);
        else RequestBuildAccept(f.acceptKind, f.headers);
    }
    HttpRequestStart(action, p->fBearer, (p->fFlags & kDirect_Flag) != 0, p, f.type, f.url,
                     f.headers, false, f.body, f.source);
}
void cancel_request(NqNetProxyInstance* proxy, NqMID* action) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    if (action == p->reporting) return;
    if (facts_of(action).type == kRequestPushReg) return;
    HttpRequestCancel(action);
}
bool usable(NqNetProxyInstance* proxy, NqMID*, uint32_t) {
    return !(HttpProxyOf(proxy)->fFlags & kBoot_Flag);
}
void end_request(NqNetProxyInstance* proxy, NqMID* action) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    if (NQ_CHECK_MSG(p->fNumActive != 0, "hproxy->fNumActive != 0")) p->fNumActive--;
    if (action == p->pushAction) {
        p->pushAction = nullptr;
        p->fFlags &= uint8_t(~kPushPending_Flag);
    }
    if (p->fNumActive == 0) {
        if (p->lookupState == 1) cancel_lookup(p);
        else if (p->lookupState == 2 && p->lookup.fNumAddrs == 0) p->lookupState = 0;
    }
}
void destroy(NqNetProxyInstance* proxy) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    HttpCloseProxyConnections(p);
    HttpProxyClearAuth(p);
    cancel_lookup(p);
    NqMidUnref(p->hostName);
    p->hostName = nullptr;
    ProxyFreeBase(proxy);
    memset(reinterpret_cast<uint8_t*>(p) + sizeof(NqNetProxyInstance), 0,
           sizeof *p - sizeof(NqNetProxyInstance));
}
void push_reply(NqNetProxyInstance*, uint32_t, int32_t) {}
int32_t nap_conflict(NqNetProxyInstance* proxy, int32_t bearer, int32_t nap) {
    NqNetProxyHTTPInstance* p = HttpProxyOf(proxy);
    if (p->fNumActive) return 3;
    if ((nap << 8 | bearer) == p->fBearer ||
        !DevGetNapConflicts(p->fBearer & 0xFF, p->fBearer >> 8, bearer, nap))
        return 0;
    if ((p->fFlags & kDirect_Flag) && p->address.address)
        return HttpCloseIdleForAddress(p->address.address, p->address.port);
    return HttpCloseIdleForProxy(p);
}

} // namespace

const NqNetProxyMethods kHttpProxyMethods = {
    get_state,       get_bearer,     get_security,   query_secure_route, zero,
    max_pdu,         logical_index,  describe,       get_protocol,       get_param,
    set_param,       get_param_mid,  get_proxy_auth, set_challenge,      set_credentials,
    activate,        reload,         disconnect,     request_failed,     can_accept,
    start_request,   cancel_request, usable,         end_request,        destroy,
    push_reply,      nap_conflict,
};

bool HttpProxyIsValid(const NqNetProxyInstance* proxy) {
    auto* p = reinterpret_cast<const NqNetProxyHTTPInstance*>(proxy);
    return p >= gTable && p < gTable + kHttpProxyInstances &&
           proxy->fMethods == &kHttpProxyMethods && proxy->fRefCnt;
}

NqNetProxyHTTPInstance* HttpProxyOf(NqNetProxyInstance* proxy) {
    NQ_ASSERT_MSG(HttpProxyIsValid(proxy), "httpProxyValid(proxy)");
    return reinterpret_cast<NqNetProxyHTTPInstance*>(proxy);
}

void HttpProxyTableReset() {
    memset(static_cast<void*>(gTable), 0, sizeof gTable);
}

void HttpProxyTableShutdown() {
    for (NqNetProxyHTTPInstance& p : gTable)
        if (p.base.fRefCnt) destroy(&p.base);
}

NqNetProxyHTTPInstance* HttpProxyFindOrCreate(NqMID* id, const HttpProxyAddress* address,
                                              uint16_t bearer, uint8_t flags, NqMID* host) {
    if (!address || !bearer_usable(bearer)) return nullptr;
    if (NqNetProxyHTTPInstance* p = find_match(id, address, bearer, flags, host)) {
        ProxyAddRef(&p->base);
        return p;
    }
    NqNetProxyHTTPInstance* p = free_record();
    if (!p) {
        ProxyCollect();
        p = free_record();
    }
    if (!p) return nullptr;
    memset(static_cast<void*>(p), 0, sizeof *p);
    if (!ProxyInitBase(&p->base, &kHttpProxyMethods)) return nullptr;
    if (id) NqMidRef(id);
    p->base.fPath = id;
    p->fBearer = bearer;
    p->address = *address;
    p->address.secure = address->port3 != 0;
    p->fFlags = flags;
    if (flags & kDirect_Flag)
        p->fFlags = uint8_t((p->fFlags & ~kEnhance_Mask) |
                            kNo_ProxyEnhancement << kEnhance_Shift);
    else
        read_settings(p);
    if (host) NqMidRef(host);
    p->hostName = host;
    return p;
}

bool HttpProxyReadAddress(int32_t logical, int32_t physical, const ProxyServices* given,
                          uint8_t flags, HttpProxyAddress* out, NqMID** host) {
    *out = HttpProxyAddress{};
    *host = nullptr;
    ProxyServices read{};
    WdpAddress wdp{};
    if (!ProxyReadPhysical(logical, physical, &read, &wdp, host)) return false;
    bool ip = wdp.addrLen == 4 && ProxyBearerCarriesIp(wdp.bearerType);
    if (!ip && !*host) return false;
    if (ip)
        out->address = uint32_t(wdp.address[0]) << 24 | uint32_t(wdp.address[1]) << 16 |
                       uint32_t(wdp.address[2]) << 8 | wdp.address[3];
    const ProxyServices& s = given ? *given : read;
    uint8_t services = s.flags;
    if (!given && (flags & kPushOnly_Flag)) services &= uint8_t(~kSvcHttp);
    if (services & kSvcHttp) {
        out->port = s.http;
        out->port2 = s.connect ? s.connect : s.http;
        out->port3 = s.https;
    } else if (services & kSvcPushTo) {
        out->port = out->port2 = s.otaTo;
        out->port3 = s.otaTlsTo;
    } else {
        out->port = out->port2 = s.otaPo;
        out->port3 = s.otaTlsPo;
    }
    out->secure = out->port3 != 0;
    return true;
}

NqNetProxyInstance* HttpProxyForIndexes(int32_t logical, int32_t physical, int32_t nap,
                                        int32_t bearer, const ProxyServices* services) {
    if (logical < 0 || logical > 255 || physical < 0 || physical > 255) return nullptr;
    uint8_t flags = services && (services->flags & (kSvcPushTo | kSvcPushPo)) ? kPushOnly_Flag : 0;
    uint16_t fBearer = uint16_t(nap << 8 | (bearer & 0xFF));
    for (NqNetProxyHTTPInstance& p : gTable)
        if (p.base.fRefCnt && !(p.fFlags & kDirect_Flag) && p.fBearer == fBearer &&
            p.logical == logical && p.physical == physical &&
            (p.fFlags & kPushOnly_Flag) == flags) {
            ProxyAddRef(&p.base);
            return &p.base;
        }
    HttpProxyAddress a{};
    NqMID* host = nullptr;
    if (!HttpProxyReadAddress(logical, physical, services, flags, &a, &host)) return nullptr;
    char id[128];
    snprintf(id, sizeof id, "browser:pxlogical..%d.pxphysical..%d", int(logical), int(physical));
    NqMID* idMid = NqMidFromCString(id, 4);
    NqNetProxyHTTPInstance* p =
        idMid ? HttpProxyFindOrCreate(idMid, &a, fBearer, flags, host) : nullptr;
    NqMidUnref(idMid);
    NqMidUnref(host);
    if (!p) return nullptr;
    p->logical = uint8_t(logical);
    p->physical = uint8_t(physical);
    return &p->base;
}

NqNetProxyInstance* HttpProxyForHost(const char* host, int32_t hostLength, const char* port,
                                     int32_t portLength, int32_t nap, int32_t bearer) {
    if (!host || hostLength <= 0) return nullptr;
    int32_t number = 80;
    if (port && portLength > 0) {
        number = 0;
        for (int32_t i = 0; i < portLength; i++) {
            if (port[i] < '0' || port[i] > '9' || number > 65535) return nullptr;
            number = number * 10 + (port[i] - '0');
        }
        if (number < 1 || number > 65535) return nullptr;
    }
    HttpProxyAddress a{};
    a.port = a.port2 = a.port3 = uint16_t(number);
    NqMID* name = NqMidNew(hostLength + 1);
    memcpy(NqMidGetPtr(name), host, size_t(hostLength));
    static_cast<char*>(NqMidGetPtr(name))[hostLength] = 0;
    NqNetProxyHTTPInstance* p =
        HttpProxyFindOrCreate(nullptr, &a, uint16_t(nap << 8 | bearer), kDirect_Flag, name);
    NqMidUnref(name);
    return p ? &p->base : nullptr;
}

int32_t HttpProxyResolve(NqNetProxyHTTPInstance* p, HttpProxyAddress* out) {
    if (!(p->fFlags & (kPushOnly_Flag | kBoot_Flag)) && p->hostName) {
        if (p->lookupState == 0) {
            p->lookupState = 1;
            p->lookup = DnsQuery{};
            p->lookup.fHostname = static_cast<const char*>(NqMidLock(p->hostName));
            p->lookup.fCallback = lookup_done;
            p->lookup.fAccessPoint = uint8_t(p->fBearer >> 8);
            p->lookup.fNumAddrs = 1;
            DnsQueryStart(&p->lookup);
        }
        if (p->lookupState == 1) return 3;
        if (p->lookup.fNumAddrs == 0 && !p->address.address) return 4;
    }
    *out = p->address;
    return 1;
}

void HttpProxyStatusChanged(NqNetProxyHTTPInstance* p, int32_t state) {
    if (state == 0) state = get_state(&p->base);
    if ((p->fFlags & kPushPending_Flag) && state != kProxyConnected) {
        p->fFlags &= uint8_t(~kPushPending_Flag);
        if (p->pushAction) RequestCancel(p->pushAction, 1);
    }
    if (state == kProxyConnected && p->pushAction) p->fFlags |= kPushPending_Flag;
    ProxyStatusChanged(&p->base, state);
}

int32_t HttpProxyForEach(HttpProxyForEachProc proc, void* data) {
    for (NqNetProxyHTTPInstance& p : gTable)
        if (p.base.fRefCnt && !proc(&p, data)) return 0;
    return 1;
}

void HttpProxyClearSession(NqNetProxyHTTPInstance* p) {
    MimeHeaderFree(p->session);
    MimeHeaderFree(p->device);
    p->session = p->device = nullptr;
    p->maxPdu = 0;
}

void HttpProxyClearAuth(NqNetProxyHTTPInstance* p) {
    HttpProxyClearSession(p);
    NqMidUnref(p->challenge);
    NqMidUnref(p->user);
    NqMidUnref(p->password);
    p->challenge = p->user = p->password = nullptr;
}

MimeHeaderList* HttpProxyDeviceHeaders(NqNetProxyHTTPInstance* p) {
    if (!p->device) {
        p->device = RequestDefaultHeaders();
        MimeHeaderSetString(p->device, MimeHeaderNameToId("Accept-Encoding"), "deflate,gzip");
    }
    return p->device;
}

int32_t HttpProxyMaxPdu(NqNetProxyHTTPInstance* p) {
    if (!p) return 0x7FFFFFFF;
    if (p->maxPdu == 0) {
        p->maxPdu = 0x7FFFFFFF;
        MimeHeaderList* list = HttpProxyDeviceHeaders(p);
        if (NqMID* v = MimeHeaderGetRaw(list, "x-vd-devcap-max-pdu")) {
            long n = strtol(text_of(v), nullptr, 10);
            if (n > 0 && n < 0x7FFFFFFF) p->maxPdu = int32_t(n);
            NqMidUnref(v);
        }
    }
    return p->maxPdu;
}

uint8_t HttpProxyEnhancementState(NqNetProxyHTTPInstance* p) {
    return uint8_t((p->fFlags & kEnhance_Mask) >> kEnhance_Shift);
}

void HttpProxySetEnhancement(NqNetProxyHTTPInstance* p, uint8_t state) {
    if (state != kNo_ProxyEnhancement && state != kYes_ProxyEnhancement) return;
    p->fFlags = uint8_t((p->fFlags & ~kEnhance_Mask) | state << kEnhance_Shift);
}

void HttpProxyBearerUp(int32_t bearer, int32_t nap) {
    for (NqNetProxyHTTPInstance& p : gTable)
        if (p.base.fRefCnt && (p.fBearer & 0xFF) == bearer && (nap == 0xFF || (p.fBearer >> 8) == nap))
            HttpProxyStatusChanged(&p, 0);
}
