// The trusted-domain test against the default proxy (see nq_net_settings.h).
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"

bool NetIsTrustedDomainDefault(const char* tested) {
    NqNetProxyInstance* proxy = ProxyGetDefault();
    bool result = NetIsTrustedDomain(tested, proxy);
    ProxyRelease(proxy);
    return result;
}
