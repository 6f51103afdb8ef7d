// The HTTP cache's memory-reclaim hook, registered by the cache's init object.
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/framework/net/nq_net_sinks.h"

int32_t NetCacheReclaim(int32_t level, int32_t kind) {
    switch (kind) {
    case 2:
        return CachePurge(0);
    case 3:
    case 4:
        return CachePurge(level);
    default:
        return 0;
    }
}
