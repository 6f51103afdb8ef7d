// The cache calls the engine makes by URL: the revalidation listeners that hear each body an
// invalidation removes, the priority of a URL's entry, and marking a URL's entry used.
#include <cstring>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kMaxRevalListeners = 4;

CacheRevalListener gListeners[kMaxRevalListeners];

} // namespace

void CacheRegisterRevalListener(CacheRevalListener listener) {
    if (!listener) return;
    for (CacheRevalListener& slot : gListeners)
        if (!slot) {
            slot = listener;
            return;
        }
    NQ_CHECK_MSG(false, "trying to register too many reval callbacks");
}

void CacheUnregisterRevalListener(CacheRevalListener listener) {
    for (CacheRevalListener& slot : gListeners)
        if (listener && slot == listener) {
            slot = nullptr;
            return;
        }
    NQ_CHECK_MSG(false, "trying to unregister a reval callback that was never registered");
}

void CacheClearRevalListeners() {
    for (CacheRevalListener& slot : gListeners)
        slot = nullptr;
}

void CacheTellRevalListeners(NqMID* body) {
    if (!body) return;
    // A listener may unregister itself while it is told: the table is copied first.
    CacheRevalListener now[kMaxRevalListeners];
    memcpy(now, gListeners, sizeof now);
    for (CacheRevalListener listener : now)
        if (listener) listener(body);
}

void SetCachePriority(const char* url, uint8_t priority) {
    NqCache* c = NqCacheGlobal();
    CacheHandle e = c && url ? c->find(url) : nullptr;
    if (e) SetCacheEntryPriority(e, priority);
}

void TouchCacheUrl(NqMID* url, uint32_t postKey) {
    CacheHandle e = FindCacheHandle(url, postKey);
    if (e) CacheRestamp(e, GetCacheRemaining(e));
}
