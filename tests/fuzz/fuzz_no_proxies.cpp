// The network layer's fuzzer makes no proxy objects: the pushes it dispatches come without a
// proxy, so a push transaction never holds one, and a bearer change has no access-point proxy
// to tell.
#include <cstdlib>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"

void ProxyAddRef(NqNetProxyInstance* proxy) {
    if (proxy) abort();
}
void ProxyRelease(NqNetProxyInstance* proxy) {
    if (proxy) abort();
}
void NapProxyStateChanged(int32_t, int32_t) {}
