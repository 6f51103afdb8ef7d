// Stand-ins of the request manager, WAP stack, Internet layer, proxies and push layer for the
// network layer's sinks: each call is logged; the stack and the Internet layer start and stop
// their sinks.
#include "browser/framework/net/net_services.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"

void AuthInstallDefault() {
    EngineStandinLog("AuthInstallDefault");
}
void NetCryptoStart() {
    EngineStandinLog("NetCryptoStart");
}
void NetStackStart() {
    EngineStandinLog("NetStackStart");
    WapSinkStart();
    WdpStackStart();
}
void NetStackStop() {
    EngineStandinLog("NetStackStop");
    WdpStackStop();
    WapSinkStop();
}
void NapProxiesStart() {
    EngineStandinLog("NapProxiesStart");
}
void NapProxiesStop() {
    EngineStandinLog("NapProxiesStop");
}

void NetStackLocaleChanged() {
    EngineStandinLog("NetStackLocaleChanged");
}
void NetStackBearerError(uint32_t payload) {
    EngineStandinLog("NetStackBearerError %d", int32_t(payload));
}
void NetStackBearerStatusChanged() {
    EngineStandinLog("NetStackBearerStatusChanged");
}
void NetStackCloseBearer(uint32_t bearer) {
    EngineStandinLog("NetStackCloseBearer %d", int32_t(bearer));
}
void NetStackBearerGoingDown(uint32_t bearer, uint32_t accessPoint) {
    EngineStandinLog("NetStackBearerGoingDown %d %d", int32_t(bearer), int32_t(accessPoint));
}
void NetStackClose(NqMID* session, int32_t flag1, int32_t flag2) {
    EngineStandinLog("NetStackClose %d %d %d", NqMidGetSize(session), flag1, flag2);
}
void NapProxiesRefresh(int32_t bearer, int32_t accessPoint) {
    EngineStandinLog("NapProxiesRefresh %d %d", bearer, accessPoint);
}
void PushWmlStop() {
    EngineStandinLog("PushWmlStop");
}
void PushWmlResume() {
    EngineStandinLog("PushWmlResume");
}
void NapProxiesResetAll() {
    EngineStandinLog("NapProxiesResetAll");
}
void PushLayerStart() {
    EngineStandinLog("PushLayerStart");
}
void PushLayerStop() {
    EngineStandinLog("PushLayerStop");
}
void PushSessionInitHandle(MimeHeaderList*, NqMID* data) {
    EngineStandinLog("PushSessionInitHandle %d", data ? NqMidGetSize(data) : -1);
}
void CacheLayerStart() {
    EngineStandinLog("CacheLayerStart");
}
void CacheLayerStop() {
    EngineStandinLog("CacheLayerStop");
}
int32_t FreeCacheHandle() {
    EngineStandinLog("FreeCacheHandle");
    return 0; // the cache layer is not built: it holds no entry to give up
}
int32_t CachePurge(int32_t level) {
    EngineStandinLog("CachePurge %d", level);
    return 0;
}

// The WTLS layer is not built: no certificate decodes.
int32_t WtlsCertDecode(const uint8_t**, const uint8_t*, WtlsCertificate*) {
    EngineStandinLog("WtlsCertDecode");
    return 0;
}

// Multipart blocks: a count, freed at the last reference.
struct MimeMultipart {
    int32_t refs;
};
MimeMultipart* net_services_multipart_new() {
    return new MimeMultipart{1};
}
int32_t net_services_multipart_refs(const MimeMultipart* multipart) {
    return multipart ? multipart->refs : 0;
}
void MimeMultipartAddRef(MimeMultipart* multipart) {
    if (multipart) multipart->refs++;
}
void MimeMultipartFree(MimeMultipart* multipart) {
    if (multipart && --multipart->refs == 0) delete multipart;
}
// Proxy instances: a few fixed records by proxy id behind the common proxy header, counted
// (never freed).
namespace {

struct StandinProxy {
    NqNetProxyInstance base;
    char id[16];
    int32_t refs;
    int32_t state;
    NqNetProxyStateProc proc;
    void* user;
};
StandinProxy g_proxies[8];

StandinProxy* of(NqNetProxyInstance* proxy) {
    return reinterpret_cast<StandinProxy*>(proxy);
}

NqNetProxyInstance* by_id(const char* id, bool make) {
    if (!id) return nullptr;
    for (StandinProxy& p : g_proxies)
        if (p.id[0] && strcmp(p.id, id) == 0) return &p.base;
    if (!make) return nullptr;
    for (StandinProxy& p : g_proxies)
        if (!p.id[0]) {
            strncpy(p.id, id, sizeof p.id - 1);
            return &p.base;
        }
    return nullptr;
}

NqNetProxyInstance* referenced(NqNetProxyInstance* p) {
    if (p) of(p)->refs++;
    return p;
}
} // namespace

NqNetProxyInstance* net_services_proxy(const char* proxyID) {
    return by_id(proxyID, true);
}
void net_services_set_proxy_state(NqNetProxyInstance* proxy, int32_t state) {
    of(proxy)->state = state;
    if (of(proxy)->proc) of(proxy)->proc(proxy, state, of(proxy)->user);
}
int32_t net_services_proxy_refs(NqNetProxyInstance* proxy) {
    return proxy ? of(proxy)->refs : 0;
}

NqNetProxyInstance* NapProxyGetDefault() {
    EngineStandinLog("ProxyGetDefault");
    return referenced(by_id("default", false));
}
NqNetProxyInstance* NapProxyFindByName(const char* proxyID, int32_t provider) {
    EngineStandinLog("ProxyFindByName %s %d", proxyID ? proxyID : "-", provider);
    return referenced(by_id(proxyID, false));
}
NqNetProxyInstance* NapProxyFindByUrl(const char* url) {
    EngineStandinLog("ProxyFindByUrl %s", url ? url : "-");
    return referenced(by_id("url", false));
}
NqNetProxyInstance* NapProxyFind(const char* proxyID, int32_t provider, const char* url,
                                 uint32_t port) {
    EngineStandinLog("ProxyFind %s %d %s %d", proxyID ? proxyID : "-", provider, url ? url : "-",
                     int32_t(port));
    return referenced(by_id(proxyID, false));
}
int32_t NqNetProxyInstanceState(NqNetProxyInstance* proxy) {
    return proxy ? of(proxy)->state : 0;
}
void NqNetProxyInstanceSetStateCallback(NqNetProxyInstance* proxy, NqNetProxyStateProc proc,
                                        void* user) {
    if (!proxy) return;
    of(proxy)->proc = proc;
    of(proxy)->user = user;
}
void NqNetProxyInstanceAddRef(NqNetProxyInstance* proxy) {
    if (proxy) of(proxy)->refs++;
}
void NqNetProxyInstanceRelease(NqNetProxyInstance* proxy) {
    if (proxy) of(proxy)->refs--;
}
void NqNetProxyInstanceAckPush(NqNetProxyInstance*, uint32_t pushID, int32_t code) {
    EngineStandinLog("ProxyAckPush %d %d", int32_t(pushID), code);
}
