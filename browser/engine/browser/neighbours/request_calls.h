// What the engine's entry points and navigation contexts use of the request layer, the cache,
// cookies, authentication, proxies and remote management: the request records and calls of
// the request layer (request_action.h), and the calls of the cache, cookies, authentication
// and remote management, which request_standin.cpp gives in their least form (calls logged)
// until those land.
#pragma once

#include <cstdint>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/cookie.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/response/retry_after.h"

struct NqMID;

// The cache, cookies, authentication entries and remote management (the Retry-After list:
// retry_after.h).
using CacheRevalListener = void (*)(NqMID* body);
void CacheRegisterRevalListener(CacheRevalListener listener);
void CacheUnregisterRevalListener(CacheRevalListener listener);
void ClearCache();
// Keeps the cached content of a URL ahead of others when room is made (242 the highest).
void SetCachePriority(const char* url, uint8_t priority);
void CachePurgeKind(int32_t kind);
void MmcAbort();
// Remote management: the document of the provisioning boot answer.
void MmcStartRequest(const RequestResult* document);
// Marks the cache entry of a URL (and post key) used.
void TouchCacheUrl(NqMID* url, uint32_t postKey);

// The stand-in's own: the revalidation listener registered now. The calls go to the
// stand-ins' shared log (engine_core.h).
CacheRevalListener request_standin_listener();
