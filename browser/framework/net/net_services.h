// What the network layer's start, stop, sinks and reclaim hook call of other modules, and where
// it lives. The proxy objects
// themselves and their selection are the request layer's (browser/engine/framework/net); the
// calls of the cache, cookies, authentication entries and the Retry-After list are the engine's
// neighbours' (browser/engine/browser/neighbours/request_calls.h).
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/wapstack/wtls/wtls_cert_text.h"

struct NqMID;
struct NqNetProxyInstance;

// Start and stop.
// The default of "auth:enabled" is the credential store's (AuthStoreInit, auth_store.h); the
// crypto provider (the crypto kit) has nothing to start.
// The WAP stack starts and stops with its sink (WapSinkStart and NetWapStart, NetWapStop and
// WapSinkStop: browser/engine/framework/wsp/nags.h).

// The handlers and steps the sinks run (the bearer notifications go to the network agents,
// NetWap* of browser/engine/framework/wsp/nags.h, and the access-point proxies,
// NapProxyStateChanged; events 27 and 28 suspend and resume the service loading's queue,
// push_sl_run.h; a network reset's bit 5 drops every proxy's stored challenge,
// ReqManClearProxyChallenges of the request manager).

// The push layer starts and stops with the push service (PushModuleStart and PushModuleStop,
// browser/engine/framework/push/push.h).
// The cache layer's start and stop, its make-room call and its purge at a memory-pressure level
// (CachePurge) are the cache policy's (browser/engine/framework/cache/cache_policy.h).
// Multipart blocks are the MIME layer's (mime_multipart.h), reference counted: AddRef adds one,
// Free drops one and frees at the last.

// The calls go to the stand-ins' shared log (EngineStandinLog,
// browser/engine/browser/neighbours/engine_core.h).

// The secure layer's certificates as texts: WtlsCertDecode (wtls_cert_text.h).


