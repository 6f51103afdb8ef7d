// The proxies a selection makes members of its groups: HTTP proxies for a physical proxy or
// for one origin host (direct; netinet/http/http_proxy.cpp), and WSP proxies for a physical
// proxy (netwap/wsp_proxy.cpp). Each answers a proxy with one reference for the caller, or null.
#pragma once

#include <cstdint>

struct NqNetProxyInstance;
struct ProxyServices;

NqNetProxyInstance* HttpProxyForIndexes(int32_t logical, int32_t physical, int32_t accessPoint,
                                        int32_t bearer, const ProxyServices* services);
NqNetProxyInstance* HttpProxyForHost(const char* host, int32_t hostLength, const char* port,
                                     int32_t portLength, int32_t accessPoint, int32_t bearer);
NqNetProxyInstance* WspProxyCreate(int32_t logical, int32_t physical, int32_t bearer,
                                   int32_t accessPoint, const ProxyServices* services);

