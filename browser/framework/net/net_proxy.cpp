// Proxy wrappers: the process-wide list (newest first) and every wrapper's listeners under one
// recursive mutex.
#include "browser/framework/net/nq_net_proxy.h"

#include <cstdio>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/net/net_services.h"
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

NqNetProxy::NqNetProxy(NqNetProxyInstance* instance)
    : fState(NqNetProxyInstanceState(instance)), fInstance(instance) {}

NqNetProxy* NqNetProxy::Wrap(NqNetProxyInstance* instance) {
    if (!instance) return nullptr;
    Locked lock;
    for (NqNetProxy* w = g_wrappers; w; w = w->fNext)
        if (w->fInstance == instance) {
            w->AddRef();
            NqNetProxyInstanceRelease(instance); // the lookup's reference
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
                NqNetProxyInstanceSetStateCallback(fInstance, nullptr, nullptr);
                break;
            }
    }
    NqNetProxyInstanceRelease(fInstance);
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
    return Wrap(NapProxyGetDefault());
}

NqNetProxy* NqNetProxy::GetByType(int32_t type, int32_t provider) {
    const char* id = TypeProxyID(type);
    return id ? Wrap(NapProxyFindByName(id, provider)) : nullptr;
}

NqNetProxy* NqNetProxy::GetByTypeAndUrl(int32_t type, int32_t provider, const char* url) {
    const char* id = TypeProxyID(type);
    return id ? Wrap(NapProxyFind(id, provider, url, 0)) : nullptr;
}

NqNetProxy* NqNetProxy::GetByName(const char* proxyID, int32_t provider) {
    return Wrap(NapProxyFindByName(proxyID, provider));
}

NqNetProxy* NqNetProxy::GetForUrl(const char* url) {
    return Wrap(NapProxyFindByUrl(url));
}

NqNetProxy* NqNetProxy::GetByNameAndUrl(const char* proxyID, int32_t provider, const char* url) {
    return Wrap(NapProxyFind(proxyID, provider, url, 0));
}

NqNetProxy* NqNetProxy::GetForHost(const char* proxyID, int32_t provider, uint32_t port,
                                   const char* host) {
    NQ_ASSERT(port || !host);
    if (port == 0) return Wrap(NapProxyFind(proxyID, provider, nullptr, 0));
    if (host) {
        char url[300];
        snprintf(url, sizeof url, "socket://%s:%u", host, port);
        return Wrap(NapProxyFind(proxyID, provider, url, port));
    }
    return Wrap(NapProxyFind(proxyID, provider, nullptr, port));
}

NqNetProxy* NqNetProxy::GetForPort(uint32_t port, const char* host) {
    NQ_ASSERT(port != 0);
    char id[12];
    snprintf(id, sizeof id, "%u", port);
    return GetForHost(id, 0, port, host);
}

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
    if (used == 0) NqNetProxyInstanceSetStateCallback(fInstance, StateChanged, this);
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
    if (fListeners[0] == 0) NqNetProxyInstanceSetStateCallback(fInstance, nullptr, nullptr);
}

int32_t NqNetProxy::getState() const {
    int32_t s = NqNetProxyInstanceState(fInstance);
    return s >= 0 && s <= 5 ? s : 0;
}

void NqNetProxy::StateChanged(NqNetProxyInstance*, int32_t state, void* user) {
    auto* w = static_cast<NqNetProxy*>(user);
    Locked lock;
    if (state == w->fState) return;
    w->fState = state;
    for (uint32_t l : w->fListeners)
        if (l) NqEvent::Post(new NqNetworkEvent(NqNetworkEvent::kNetTypeProxy, w, state, l));
}
