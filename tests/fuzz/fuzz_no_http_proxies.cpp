// No HTTP members for the fuzz targets that select proxies without the HTTP client: a
// selection of an HTTP proxy makes none.
#include "browser/engine/framework/net/nq_proxy_members.h"

NqNetProxyInstance* HttpProxyForIndexes(int32_t, int32_t, int32_t, int32_t, const ProxyServices*) {
    return nullptr;
}

NqNetProxyInstance* HttpProxyForHost(const char*, int32_t, const char*, int32_t, int32_t, int32_t) {
    return nullptr;
}
