// The framework's one global cache list. Its entries may go at the first memory shortage:
// everything listed can be made again.
#include "browser/framework/common/nq_global_cache_list.h"

namespace {
NqGlobalCacheList gCaches(1);
} // namespace

NqGlobalCacheList& NqGlobalCacheList::Shared() {
    return gCaches;
}
