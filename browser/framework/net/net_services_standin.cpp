// Stand-ins of the request manager, WAP stack, Internet layer, proxy life cycle and push layer
// for the network layer's sinks: each call is logged; the stack and the Internet layer start
// and stop their sinks.
#include "browser/framework/net/net_services.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/engine/framework/push/push_receive.h"
#include "browser/framework/net/nq_net_push.h"

void AuthInstallDefault() {
    EngineStandinLog("AuthInstallDefault");
}
void NetCryptoStart() {
    EngineStandinLog("NetCryptoStart");
}
void NetStackStart() {
    EngineStandinLog("NetStackStart");
    WapSinkStart();
    WdpStackStart();
}
void NetStackStop() {
    EngineStandinLog("NetStackStop");
    WdpStackStop();
    WapSinkStop();
}
void NapProxiesStart() {
    EngineStandinLog("NapProxiesStart");
}
void NapProxiesStop() {
    EngineStandinLog("NapProxiesStop");
}

void NetStackLocaleChanged() {
    EngineStandinLog("NetStackLocaleChanged");
}
void NetStackBearerError(uint32_t payload) {
    EngineStandinLog("NetStackBearerError %d", int32_t(payload));
}
void NetStackBearerStatusChanged() {
    EngineStandinLog("NetStackBearerStatusChanged");
}
void NetStackCloseBearer(uint32_t bearer) {
    EngineStandinLog("NetStackCloseBearer %d", int32_t(bearer));
}
void NetStackBearerGoingDown(uint32_t bearer, uint32_t accessPoint) {
    EngineStandinLog("NetStackBearerGoingDown %d %d", int32_t(bearer), int32_t(accessPoint));
}
void NetStackClose(NqMID* session, int32_t flag1, int32_t flag2) {
    EngineStandinLog("NetStackClose %d %d %d", NqMidGetSize(session), flag1, flag2);
}
void NapProxiesRefresh(int32_t bearer, int32_t accessPoint) {
    EngineStandinLog("NapProxiesRefresh %d %d", bearer, accessPoint);
}
void PushWmlStop() {
    EngineStandinLog("PushWmlStop");
}
void PushWmlResume() {
    EngineStandinLog("PushWmlResume");
}
void NapProxiesResetAll() {
    EngineStandinLog("NapProxiesResetAll");
}
void PushLayerStart() {
    EngineStandinLog("PushLayerStart");
}
void PushLayerStop() {
    EngineStandinLog("PushLayerStop");
}
int32_t CachePurge(int32_t level) {
    EngineStandinLog("CachePurge %d", level);
    return 0;
}

