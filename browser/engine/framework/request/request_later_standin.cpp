// Stand-in of the push and cache handlers of network events until those layers land: they are
// logged (the user agent's pending load is the navigation road's, browser/engine/browser/nav).
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/request/request_calls_later.h"

void CacheClearMarks() {
    EngineStandinLog("CacheClearMarks");
}

void PushBearerChanged() {
    EngineStandinLog("PushBearerChanged");
}

void NetPostBearerChanged() {
    EngineStandinLog("bearerchanged");
}

void CacheSetClock(uint32_t seconds) {
    EngineStandinLog("CacheSetClock %d", int32_t(seconds));
}
