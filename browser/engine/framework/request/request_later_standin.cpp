// Stand-in of the user agent's pending load and the reply, push and cache handlers until those
// layers land: they are logged.
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

#include <cstdio>

#include "ruda/arm/cpu.h"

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

namespace {

RequestLaterWsp gWsp;

} // namespace

void request_later_set_wsp(RequestLaterWsp handler) {
    gWsp = handler;
}

// The message is the handler's to free (the event keeps its own reference).
void RequestWspReply(NqMID* reply) {
    EngineStandinLog("RequestWspReply %s", reply ? "ptr" : "null");
    if (gWsp) gWsp(72, reply, nullptr, 0);
    NqMidUnref(reply);
}

void RequestWspSegment(NqMID* segment) {
    EngineStandinLog("RequestWspSegment %s", segment ? "ptr" : "null");
    if (gWsp) gWsp(120, segment, nullptr, 0);
    NqMidUnref(segment);
}

void RequestWspFailure(NqMID* action, uint16_t code) {
    EngineStandinLog("RequestWspFailure %d", code);
    if (gWsp) gWsp(81, nullptr, action, code);
}

void CacheSetClock(uint32_t seconds) {
    EngineStandinLog("CacheSetClock %d", int32_t(seconds));
}

// "Error N" for every status (the texts of the network resources are not here).
NqMID* NetStatusText(int32_t status) {
    char text[24];
    int32_t n = snprintf(text, sizeof text, "Error %d", int(status));
    return NqMidFromChars(text, n, 0);
}
