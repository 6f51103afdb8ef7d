// The push application's neighbours under the content dispatch's fuzz target: each takes over
// what its real one takes over and gives it back at once, so that what the dispatch keeps shows
// in the handles' references. A sender whose address block starts with 1 is a known push source
// that trusts every URL; the cache takes every trusted entry.
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/push/push_internal.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"

namespace {

// Stands for the one known push source; never looked into.
alignas(8) uint8_t gKnownProxy[8];
// Stands for the cache's new entries; never looked into.
alignas(8) uint8_t gEntry[8];

} // namespace

int32_t TVAlertPushMessage(char, const char*, const char*, const char*, const char*, const char*) {
    return 0;
}

int32_t PushHandleSl(MimeHeaderList* headers, NqMID* content, NqMID* extra, bool) {
    MimeHeaderFree(headers);
    if (content) NqMidUnref(content);
    if (extra) NqMidUnref(extra);
    return 1;
}

void CacheOpExecute(NqMID* uri, NqMID* base, bool) {
    if (uri) NqMidUnref(uri);
    if (base) NqMidUnref(base);
}

CacheFreshness CacheFreshnessOf(NqMID*, int32_t, int32_t, int32_t lifetime) {
    CacheFreshness f{};
    f.lifetime = uint32_t(lifetime);
    return f;
}

uint8_t CachePriorityFor(NqMID*, NqNetProxyInstance*) {
    return 0;
}

CacheHandle NewCacheHandle(NqMID*, int32_t, uint32_t, NqMID*, NqMID*, uint8_t, uint32_t, uint16_t,
                           uint16_t, const char*, uint32_t, bool, uint32_t, NqMID*, NqMID*) {
    return reinterpret_cast<CacheHandle>(gEntry);
}

void NetWapPollNotify() {}

void NqWapProvProtocol::PushReceived(MimeHeaderList*, NqMID*) {}

NqNetProxyInstance* ProxyFindByPushSource(int32_t, const WdpAddress* sender) {
    return sender && sender->addrLen == 1 ? reinterpret_cast<NqNetProxyInstance*>(gKnownProxy)
                                          : nullptr;
}

NqNetProxyInstance* ProxyGetDefault() {
    return nullptr;
}

void ProxyRelease(NqNetProxyInstance*) {}

bool NetIsTrustedUrl(NqMID*, NqNetProxyInstance* proxy) {
    return proxy == reinterpret_cast<NqNetProxyInstance*>(gKnownProxy);
}
