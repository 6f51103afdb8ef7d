// What the engine's entry points and navigation contexts use of the request layer, the cache,
// cookies, authentication, proxies and remote management: the request records and calls of
// the request layer (request_action.h), and the calls of the cache, cookies, authentication
// and remote management (its start of a document: mmc.h).
#pragma once

#include <cstdint>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/cookie.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/response/retry_after.h"

struct NqMID;
