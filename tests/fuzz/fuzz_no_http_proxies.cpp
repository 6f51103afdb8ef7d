// No HTTP members and no sockets layer for the fuzz targets that select proxies without the
// HTTP client: a selection of an HTTP proxy makes none.
#include "browser/engine/framework/net/nq_proxy_members.h"
#include "browser/engine/framework/netinet/sockets.h"

NqNetProxyInstance* HttpProxyForIndexes(int32_t, int32_t, int32_t, int32_t, const ProxyServices*) {
    return nullptr;
}

NqNetProxyInstance* HttpProxyForHost(const char*, int32_t, const char*, int32_t, int32_t, int32_t) {
    return nullptr;
}

// No sockets layer: the network events it would take go nowhere.
int32_t SocketsHandleNetEvent(int32_t, uint32_t) {
    return 0;
}
