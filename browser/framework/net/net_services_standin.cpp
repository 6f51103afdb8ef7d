// Stand-ins of the request manager, Internet layer, proxy life cycle and push layer for the
// network layer's sinks: each call is logged.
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

