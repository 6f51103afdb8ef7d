// What the network layer's start, stop and sinks call of the WAP stack, the
// Internet layer, the proxies and the push layer (the proxy objects themselves and their
// selection are the request layer's, browser/engine/framework/net). Until those services are built here,
// net_services_standin.cpp gives each its least form: it records the call (with its arguments)
// in the log below and, where the service owns a sink, starts or stops that sink as the service
// will. The calls of the cache, cookies, authentication entries and the Retry-After list are the
// engine's neighbours' (browser/engine/browser/neighbours/request_calls.h).
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/wapstack/wtls/wtls_cert_text.h"

struct NqMID;
struct NqNetProxyInstance;

// Start and stop.
void AuthInstallDefault(); // the default of "auth:enabled"
void NetCryptoStart();

// The handlers and steps the sinks run (the bearer notifications go to the network agents,
// NetWap* of browser/engine/framework/wsp/nags.h, and the access-point proxies,
// NapProxyStateChanged; events 27 and 28 suspend and resume the service loading's queue,
// push_sl_run.h).
void NapProxiesResetAll(); // drops the saved proxy state, resets every proxy and the WAP stack

// The push layer.
void PushLayerStart();
void PushLayerStop();
// The HTTP cache layer's purge at a memory-pressure level: the bytes it freed.
int32_t CachePurge(int32_t level);
// The cache layer's start and stop and its make-room call are the cache policy's
// (browser/engine/framework/cache/cache_policy.h).
// Multipart blocks are the MIME layer's (mime_multipart.h), reference counted: AddRef adds one,
// Free drops one and frees at the last.

// The calls go to the stand-ins' shared log (EngineStandinLog,
// browser/engine/browser/neighbours/engine_core.h).

// The secure layer's certificates as texts: WtlsCertDecode (wtls_cert_text.h).


