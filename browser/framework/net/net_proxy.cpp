// Proxy wrappers: the process-wide list (newest first) and every wrapper's listeners under one
// recursive mutex.
#include "browser/framework/net/nq_net_proxy.h"

#include <cstdio>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/framework/net/nq_network_event.h"

namespace {

NqNetProxy* g_wrappers;

NqMutex& proxy_mutex() {
    static NqMutex mutex;
    return mutex;
}

struct Locked {
    Locked() { proxy_mutex().lock(); }
    ~Locked() { proxy_mutex().unlock(); }
};

} // namespace

namespace {

// The instance's state (operation 0), 0-5; anything else 0.
int32_t instance_state(NqNetProxyInstance* proxy) {
    int32_t s = proxy->fMethods->GetState(proxy);
    return s >= 0 && s <= 5 ? s : 0;
}

// The request layer's selection by proxy id and provider, with an optional URL (nil: none)
// and port (0: none).
NqNetProxyInstance* find_proxy(const char* proxyID, const char* provider, const char* url,
                               uint32_t port) {
    if (url && port)
        return ProxyFind(kApp_ProxyCriteria, proxyID, provider, kUrl_ProxyCriteria, url,
                         kPort_ProxyCriteria, int32_t(port), kEnd_ProxyCriteria);
    if (url)
        return ProxyFind(kApp_ProxyCriteria, proxyID, provider, kUrl_ProxyCriteria, url,
                         kEnd_ProxyCriteria);
    if (port)
        return ProxyFind(kApp_ProxyCriteria, proxyID, provider, kPort_ProxyCriteria,
                         int32_t(port), kEnd_ProxyCriteria);
    return ProxyFind(kApp_ProxyCriteria, proxyID, provider, kEnd_ProxyCriteria);
}

} // namespace

NqNetProxy::NqNetProxy(NqNetProxyInstance* instance)
    : fState(instance_state(instance)), fInstance(instance) {}

NqNetProxy* NqNetProxy::Wrap(NqNetProxyInstance* instance) {
    if (!instance) return nullptr;
    Locked lock;
    for (NqNetProxy* w = g_wrappers; w; w = w->fNext)
        if (w->fInstance == instance) {
            w->AddRef();
            ProxyRelease(instance); // the lookup's reference
            return w;
        }
    auto* w = new NqNetProxy(instance); // takes the lookup's reference
    w->fNext = g_wrappers;
    g_wrappers = w;
    return w;
}

void NqNetProxy::Destroy() {
    {
        Locked lock;
        for (NqNetProxy** p = &g_wrappers; *p; p = &(*p)->fNext)
            if (*p == this) {
                *p = fNext;
                break;
            }
        for (uint32_t l : fListeners)
            if (l) {
                ProxyRemoveStatusCallback(fInstance, StateChanged, this);
                break;
            }
    }
    ProxyRelease(fInstance);
    NqRefCnt::Destroy();
}

const char* NqNetProxy::TypeProxyID(int32_t type) {
    static const char* const kIDs[] = {"w2", "w4", "x-wap-application:wapprov", "w2", "w8002"};
    if (type < 0 || type > 4) {
        NqAssertFailed("invalid proxy type", __FILE__, __LINE__);
        return nullptr;
    }
    return kIDs[type];
}

NqNetProxy* NqNetProxy::GetDefault() {
    return Wrap(ProxyGetDefault());
}

NqNetProxy* NqNetProxy::GetByType(int32_t type, const char* provider) {
    const char* id = TypeProxyID(type);
    return id ? Wrap(ProxyFindByName(id, provider)) : nullptr;
}

NqNetProxy* NqNetProxy::GetByTypeAndUrl(int32_t type, const char* provider, const char* url) {
    const char* id = TypeProxyID(type);
    return id ? Wrap(find_proxy(id, provider, url, 0)) : nullptr;
}

NqNetProxy* NqNetProxy::GetByName(const char* proxyID, const char* provider) {
    return Wrap(ProxyFindByName(proxyID, provider));
}

NqNetProxy* NqNetProxy::GetForUrl(const char* url) {
    return Wrap(ProxyFindByUrl(url));
}

NqNetProxy* NqNetProxy::GetByNameAndUrl(const char* proxyID, const char* provider,
                                        const char* url) {
    return Wrap(find_proxy(proxyID, provider, url, 0));
}

NqNetProxy* NqNetProxy::GetForHost(const char* proxyID, const char* provider, uint32_t port,
                                   const char* host) {
    NQ_ASSERT(port || !host);
    if (port == 0) return Wrap(find_proxy(proxyID, provider, nullptr, 0));
    if (host) {
        char url[300];
        snprintf(url, sizeof url, "socket://%s:%u", host, port);
        return Wrap(find_proxy(proxyID, provider, url, port));
    }
    return Wrap(find_proxy(proxyID, provider, nullptr, port));
}

NqNetProxy* NqNetProxy::GetForPort(uint32_t port, const char* host) {
    NQ_ASSERT(port != 0);
    char id[12];
    snprintf(id, sizeof id, "%u", port);
    return GetForHost(id, nullptr, port, host);
}

void NqNetProxy::ModuleStart() {
    Locked lock;
    g_wrappers = nullptr;
}

namespace {

class ProxyModuleInit : public NqInitObject {
  public:
    ProxyModuleInit() : NqInitObject(kProxy) {}
    void Init() override { NqNetProxy::ModuleStart(); }
};

ProxyModuleInit g_proxy_module_init;

} // namespace

int32_t NqNetProxy::WrapperCount() {
    Locked lock;
    int32_t n = 0;
    for (NqNetProxy* w = g_wrappers; w; w = w->fNext)
        n++;
    return n;
}

bool NqNetProxy::addListener(uint32_t sink) {
    Locked lock;
    int32_t free = -1, used = 0;
    for (int32_t i = 0; i < kMaxListeners; i++) {
        NQ_ASSERT_MSG(fListeners[i] != sink, "fListeners[i] != listener");
        if (fListeners[i])
            used++;
        else if (free < 0)
            free = i;
    }
    if (free < 0) return false;
    fListeners[free] = sink;
    if (used == 0) ProxyAddStatusCallback(fInstance, StateChanged, this);
    return true;
}

void NqNetProxy::removeListener(uint32_t sink) {
    Locked lock;
    int32_t j = 0, matched = 0;
    for (int32_t i = 0; i < kMaxListeners; i++) {
        if (fListeners[i] == sink) {
            matched++;
            continue;
        }
        fListeners[j++] = fListeners[i];
    }
    NQ_ASSERT_MSG(matched <= 1, "j == NQ_ARRAY_COUNT(fListeners)-1");
    while (j < kMaxListeners)
        fListeners[j++] = 0;
    if (matched && fListeners[0] == 0) ProxyRemoveStatusCallback(fInstance, StateChanged, this);
}

int32_t NqNetProxy::getState() const {
    return instance_state(fInstance);
}

void NqNetProxy::StateChanged(NqNetProxyInstance*, int32_t state, void* user) {
    auto* w = static_cast<NqNetProxy*>(user);
    Locked lock;
    if (state == w->fState) return;
    w->fState = state;
    for (uint32_t l : w->fListeners)
        if (l) NqEvent::Post(new NqNetworkEvent(NqNetworkEvent::kNetTypeProxy, w, state, l));
}
