// Access-point proxies: one access point and bearer, no server behind it; the state is the
// device's interface state, requests are bracketed with the device's transactions.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

struct NapProxy {
    NqNetProxyInstance header;
    uint16_t fBearer; // access point << 8 | bearer id
    uint8_t fNumActive;
};

NapProxy gNapProxies[kNapProxies];
extern const NqNetProxyMethods kNapMethods;

NapProxy* np(NqNetProxyInstance* p) {
    return reinterpret_cast<NapProxy*>(p);
}

bool valid(NqNetProxyInstance* p) {
    NapProxy* n = np(p);
    return n >= &gNapProxies[0] && n < &gNapProxies[kNapProxies] && p->fMethods == &kNapMethods &&
           p->fRefCnt != 0;
}

#define CHECK_NAP(p, fail)                                                                    \
    if (!NQ_CHECK_MSG(valid(p), "napProxyValid(proxy)")) return fail

int32_t bearer_id(NapProxy* n) {
    return n->fBearer & 0xFF;
}
int32_t access_point(NapProxy* n) {
    return n->fBearer >> 8;
}

int32_t n_state(NqNetProxyInstance* p) {
    CHECK_NAP(p, kProxyNotUsable);
    NapProxy* n = np(p);
    if (!ProxyNapIsValid(access_point(n))) return kProxyUnavailable;
    switch (DevGetInterfaceState(bearer_id(n), access_point(n))) {
    case 2: return kProxyActivating;
    case 3: return kProxyConnected;
    case 4: return kProxyIdle;
    default: return kProxyUnavailable;
    }
}
uint32_t n_bearer(NqNetProxyInstance* p) {
    CHECK_NAP(p, 0);
    return np(p)->fBearer;
}
int32_t n_zero(NqNetProxyInstance*) {
    return 0;
}
int32_t n_minus(NqNetProxyInstance*) {
    return -1;
}
int32_t n_route(NqNetProxyInstance*, const char*) {
    return 2;
}
int32_t n_describe(NqNetProxyInstance* p, char* text, int32_t size) {
    CHECK_NAP(p, 0);
    if (!text || size <= 0) return 0;
    int32_t n = snprintf(text, size_t(size), "%p over (%u, %u)", static_cast<void*>(p),
                         unsigned(bearer_id(np(p))), unsigned(access_point(np(p))));
    return n < 0 ? 0 : n < size ? n : size - 1;
}
bool n_get_param(NqNetProxyInstance* p, int32_t index, void* buffer, int32_t* length) {
    return ProxyGetParam(p, index, buffer, length);
}
bool n_set_param(NqNetProxyInstance*, int32_t, const char*) {
    return false;
}
bool n_get_param_mid(NqNetProxyInstance* p, int32_t index, NqMID** value) {
    return ProxyGetParamMID(p, index, value);
}
void n_auth(NqNetProxyInstance*, NqMID** a, NqMID** u, NqMID** w) {
    *a = *u = *w = nullptr;
}
bool n_challenge(NqNetProxyInstance*, NqMID*) {
    return false;
}
void n_credentials(NqNetProxyInstance*, NqMID*, NqMID*) {}
void n_activate(NqNetProxyInstance*) {
    NQ_ASSERT_MSG(0, "napproxy Activate");
}
void n_nothing(NqNetProxyInstance*) {}
int32_t n_failed(NqNetProxyInstance*, NqMID*, int32_t) {
    return 0;
}
bool n_true(NqNetProxyInstance*, NqMID*) {
    return true;
}
void n_start(NqNetProxyInstance* p, NqMID* action) {
    CHECK_NAP(p, );
    NapProxy* n = np(p);
    n->fNumActive++;
    auto* a = action && NqMidGetSize(action) >= int32_t(sizeof(RequestAction))
                  ? static_cast<RequestAction*>(NqMidGetPtr(action))
                  : nullptr;
    if (ProxyModuleDisabled() && !(a && (a->controlOptions & kReqRunWhileDisabled))) {
        RequestDeliverFailure(action, kReqReconfiguring);
        return;
    }
    DevStartTransaction(bearer_id(n), access_point(n), 0);
}
void n_cancel(NqNetProxyInstance*, NqMID*) {}
bool n_usable(NqNetProxyInstance*, NqMID*, uint32_t) {
    return true;
}
void n_end(NqNetProxyInstance* p, NqMID*) {
    CHECK_NAP(p, );
    NapProxy* n = np(p);
    if (NQ_CHECK_MSG(n->fNumActive != 0, "nproxy->fNumActive != 0")) n->fNumActive--;
    DevEndTransaction(bearer_id(n), access_point(n), 0);
}
void n_destroy(NqNetProxyInstance* p) {
    ProxyFreeBase(p);
}
void n_push_reply(NqNetProxyInstance*, uint32_t, int32_t) {
    NQ_ASSERT_MSG(0, "napproxy PushReply");
}
int32_t n_conflict(NqNetProxyInstance*, int32_t, int32_t) {
    return 0;
}

const NqNetProxyMethods kNapMethods = {
    n_state,    n_bearer,    n_zero,        n_route,     n_minus,       n_minus,
    n_minus,    n_describe,  n_zero,        n_get_param, n_set_param,   n_get_param_mid,
    n_auth,     n_challenge, n_credentials, n_activate,  n_nothing,     n_nothing,
    n_failed,   n_true,      n_start,       n_cancel,    n_usable,      n_end,
    n_destroy,  n_push_reply, n_conflict,
};

} // namespace

bool NapProxyIsNap(NqNetProxyInstance* proxy) {
    return proxy && valid(proxy);
}

NqNetProxyInstance* NapProxyGet(int32_t accessPoint, int32_t bearer) {
    if (accessPoint < 0 || accessPoint > 0xFF || bearer < 0 || bearer > 0xFF) return nullptr;
    uint16_t word = uint16_t(accessPoint << 8 | bearer);
    ProxyModuleLock();
    for (NapProxy& n : gNapProxies)
        if (valid(&n.header) && n.fBearer == word) {
            ProxyAddRef(&n.header);
            ProxyModuleUnlock();
            return &n.header;
        }
    for (int32_t pass = 0; pass < 2; pass++) {
        for (NapProxy& n : gNapProxies)
            if (n.header.fRefCnt == 0) {
                memset(&n, 0, sizeof n);
                if (!ProxyInitBase(&n.header, &kNapMethods)) break;
                n.fBearer = word;
                ProxyModuleUnlock();
                return &n.header;
            }
        if (pass == 0 && !ProxyCollect()) break;
    }
    ProxyModuleUnlock();
    return nullptr;
}

void NapProxyStateChanged(int32_t bearer, int32_t accessPoint) {
    for (NapProxy& n : gNapProxies)
        if (valid(&n.header) && (bearer == -1 || bearer_id(&n) == bearer) &&
            (accessPoint == -1 || access_point(&n) == accessPoint))
            ProxyStatusChanged(&n.header, n_state(&n.header));
}

void NapProxyForEach(NapProxyProc proc, void* data) {
    for (NapProxy& n : gNapProxies)
        if (valid(&n.header) && !proc(&n.header, data)) return;
}

void NapProxyClearAll() {
    memset(gNapProxies, 0, sizeof gNapProxies);
}

void NapProxyDestroyAll() {
    for (NapProxy& n : gNapProxies)
        if (valid(&n.header)) {
            ProxyNotifyStatus(&n.header, kProxyNotUsable);
            n_destroy(&n.header);
        }
}
