// Stand-in of the cache, authentication and remote management until they land: the
// calls go to the stand-ins' log.
#include "browser/engine/browser/neighbours/request_calls.h"

#include "browser/engine/browser/neighbours/engine_core.h"

namespace {

CacheRevalListener gListener;

} // namespace

void CacheRegisterRevalListener(CacheRevalListener listener) {
    gListener = listener;
}

void CacheUnregisterRevalListener(CacheRevalListener listener) {
    if (gListener == listener) gListener = nullptr;
}

CacheRevalListener request_standin_listener() {
    return gListener;
}

void ClearCache() {
    EngineStandinLog("ClearCache");
}

void SetCachePriority(const char* url, uint8_t priority) {
    EngineStandinLog("SetCachePriority %s %u", url ? url : "", priority);
}

void CachePurgeKind(int32_t kind) {
    EngineStandinLog("CachePurgeKind %d", kind);
}

void MmcAbort() {
    EngineStandinLog("MmcAbort");
}

void TouchCacheUrl(NqMID*, uint32_t postKey) {
    EngineStandinLog("TouchCacheUrl %u", postKey);
}

void MmcStartRequest(const RequestResult* document) {
    EngineStandinLog("MmcStartRequest %d", document ? int32_t(document->type) : -1);
}
