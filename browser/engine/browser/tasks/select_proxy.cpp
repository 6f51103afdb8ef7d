// The proxy of a fetch: the browser's application "w2" with browser:provider-id, chosen for the
// target URL among the proxies provisioning binds to it.
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"

NqNetProxyInstance* BrowserSelectProxy(NqMID* ctx, NqMID* url) {
    (void)ctx; // contexts carry no proxy or provider of their own: the browser's are used
    char provider[kProxyValueSize];
    if (!ProxyReadText("browser:provider-id", provider, sizeof provider,
                       "pvaluesize <= sizeof(pvalue)"))
        provider[0] = 0;
    if (!url) return ProxyFindByName("w2", provider[0] ? provider : nullptr);
    return ProxyFind(kApp_ProxyCriteria, "w2", provider[0] ? provider : nullptr,
                     kUrlMID_ProxyCriteria, url, kEnd_ProxyCriteria);
}
