// Stand-in of the HTTP cache layer's purge by memory-pressure level for the network layer's
// reclaim hook: each call is logged and frees nothing.
#include "browser/framework/net/net_services.h"

#include "browser/engine/browser/neighbours/engine_core.h"

int32_t CachePurge(int32_t level) {
    EngineStandinLog("CachePurge %d", level);
    return 0;
}

