// The network layer's fuzzer makes no proxy objects: the pushes it dispatches come without a
// proxy, so a push transaction never holds one.
#include <cstdlib>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"

void ProxyAddRef(NqNetProxyInstance* proxy) {
    if (proxy) abort();
}
void ProxyRelease(NqNetProxyInstance* proxy) {
    if (proxy) abort();
}
