// Stand-ins of the request manager, WAP stack, Internet layer and proxy life cycle for the
// network layer's sinks: each call is logged; the stack and the Internet layer start
// and stop their sinks.
#include "browser/framework/net/net_services.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_push.h"

void NetCryptoStart() {
    EngineStandinLog("NetCryptoStart");
}

void NapProxiesResetAll() {
    EngineStandinLog("NapProxiesResetAll");
}
int32_t CachePurge(int32_t level) {
    EngineStandinLog("CachePurge %d", level);
    return 0;
}

