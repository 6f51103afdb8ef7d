// Stand-in of remote management's start of a document until its replies to the status URI land:
// the call goes to the stand-ins' log.
#include "browser/engine/browser/neighbours/request_calls.h"

#include "browser/engine/browser/neighbours/engine_core.h"

void MmcStartRequest(const RequestResult* document) {
    EngineStandinLog("MmcStartRequest %d", document ? int32_t(document->type) : -1);
}
