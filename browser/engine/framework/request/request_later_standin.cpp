// Stand-in of proxy selection, the certificate store, the user agent's pending load, the
// new-action start and the reply, push and cache handlers until those layers land: a new action
// goes straight to its proxy's placement, the others are logged.
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/framework/memory/nq_mid.h"

namespace {
NqNetProxyInstance* gDefaultProxy;
}

void request_later_set_default_proxy(NqNetProxyInstance* proxy) {
    gDefaultProxy = proxy;
}

NqNetProxyInstance* ProxyFindByUrl(const char*) {
    if (gDefaultProxy) ProxyAddRef(gDefaultProxy);
    return gDefaultProxy;
}

void CertStoreFree(void*) {
    EngineStandinLog("CertStoreFree");
}

void NavGoClearPendingFor(NqMID*) {
    EngineStandinLog("NavGoClearPending");
}

void RequestStartNew(NqMID* action) {
    RequestPlace(action, false, false);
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

void RequestWspReply(NqMID* reply) {
    EngineStandinLog("RequestWspReply %s", reply ? "ptr" : "null");
}

void RequestWspSegment(NqMID* segment) {
    EngineStandinLog("RequestWspSegment %s", segment ? "ptr" : "null");
}

void RequestWspFailure(NqMID*, uint16_t code) {
    EngineStandinLog("RequestWspFailure %d", code);
}

void CacheSetClock(uint32_t seconds) {
    EngineStandinLog("CacheSetClock %d", int32_t(seconds));
}

void PushDataArrived(NqMID* buffer) {
    EngineStandinLog("PushDataArrived %s", buffer ? "ptr" : "null");
}
