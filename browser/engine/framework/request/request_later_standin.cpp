// Stand-in of the user agent's pending load and the push and cache handlers of network events
// until those layers land: they are logged.
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/request/request_calls_later.h"

void NavGoClearPendingFor(NqMID*) {
    EngineStandinLog("NavGoClearPending");
}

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
