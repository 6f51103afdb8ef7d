// Stand-in of remote management's entries until they land: the calls go to the stand-ins' log.
#include "browser/engine/browser/neighbours/request_calls.h"

#include "browser/engine/browser/neighbours/engine_core.h"

void MmcAbort() {
    EngineStandinLog("MmcAbort");
}

void MmcStartRequest(const RequestResult* document) {
    EngineStandinLog("MmcStartRequest %d", document ? int32_t(document->type) : -1);
}
