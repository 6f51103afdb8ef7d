// Stand-ins of the secure layers' crypto provider start and the HTTP cache layer's purge by
// memory-pressure level for the network layer's start and reclaim hook: each call is logged.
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

int32_t CachePurge(int32_t level) {
    EngineStandinLog("CachePurge %d", level);
    return 0;
}

