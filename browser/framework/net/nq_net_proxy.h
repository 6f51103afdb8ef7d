// The suite's handle on one proxy of the request layer: exactly one wrapper per proxy
// instance, found by default, type, name, URL or host and port through the request layer's
// selection, each find answering one reference. Up to five sinks listen to its connection state, which reaches them as network
// events of kind kNetTypeProxy carrying the wrapper as "p" and the state as the value.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

struct NqNetProxyInstance;

class NqNetProxy : public NqRefCnt {
  public:
    static constexpr int32_t kMaxListeners = 5;

    static NqNetProxy* GetDefault();
    // The provider id is a text (that of "browser:provider-id"), nil for none.
    static NqNetProxy* GetByType(int32_t type, const char* provider);
    static NqNetProxy* GetByTypeAndUrl(int32_t type, const char* provider, const char* url);
    static NqNetProxy* GetByName(const char* proxyID, const char* provider);
    static NqNetProxy* GetForUrl(const char* url);
    static NqNetProxy* GetByNameAndUrl(const char* proxyID, const char* provider, const char* url);
    static NqNetProxy* GetForHost(const char* proxyID, const char* provider, uint32_t port,
                                  const char* host);
    static NqNetProxy* GetForPort(uint32_t port, const char* host);
    // The proxy id a type names ("w2", "w4", ...), nil for an unknown type (reported).
    static const char* TypeProxyID(int32_t type);
    static int32_t WrapperCount();
    // The module's start (its init object, level 2002): the wrapper list begins empty. Wrappers
    // still listed belong to an earlier run of the suite, whose heap is gone by now; they are
    // forgotten, never walked again.
    static void ModuleStart();

    bool addListener(uint32_t sink); // false when all five slots are taken
    void removeListener(uint32_t sink);
    int32_t getState() const;
    NqNetProxyInstance* instance() const { return fInstance; }

    void Destroy() override;

  private:
    explicit NqNetProxy(NqNetProxyInstance* instance);
    static NqNetProxy* Wrap(NqNetProxyInstance* instance);
    static void StateChanged(NqNetProxyInstance* instance, int32_t state, void* user);

    NqNetProxy* fNext = nullptr;
    int32_t fState = 0;
    uint32_t fListeners[kMaxListeners] = {};
    NqNetProxyInstance* fInstance;
};
