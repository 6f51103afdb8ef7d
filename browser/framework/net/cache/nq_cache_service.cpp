// The cache service (level 2001): the browser's cache object, whose MakeRoom asks the request
// manager's cache layer to free an entry of its choice, and the cache layer's start and stop.
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "browser/framework/net/net_services.h"

namespace {

constexpr uint8_t kSizes[] = {16, 0, 0, 72, 0, 0};
constexpr int32_t kSegments = 6, kTableSize = 128;

class BrowserCache : public NqCache {
  public:
    BrowserCache() : NqCache("cache", kSegments, kSizes, kTableSize) {}
    bool MakeRoom(Entry*) override { return FreeCacheHandle() != 0; }
};

NqCache* g_cache;

// Whether an entry's key and small segments load (they are then pinned).
bool entry_loads(NqCache* cache, NqCache::Entry* e) {
    volatile bool ok = true;
    NQ_TRY(frame) {
        NqMID* key = cache->getKeyMID(e);
        if (!key) NqThrow(kNqExceptionType, 4);
        NqMidUnref(key);
        static const int32_t kSmall[] = {0, 3};
        for (int32_t seg : kSmall) {
            if (cache->getSegmentState(e, seg) & 1) continue;
            NqMID* data = cache->getSegment(e, seg);
            if (!data) NqThrow(kNqExceptionType, 4);
            NqMidUnref(data);
        }
        cache->pinSegment(e, 0, true);
        cache->pinSegment(e, 3, true);
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}

// Entries whose key or small segments do not load are deleted. Deleting shifts later entries
// of a probe run back, so the walk goes on from the same slot.
void check_entries(NqCache* cache) {
    NqCache::Entry* e = cache->first();
    while (e) {
        if (entry_loads(cache, e)) {
            e = cache->next(e);
            continue;
        }
        int32_t slot = cache->slotOf(e);
        cache->deleteEntry(e);
        e = nullptr;
        for (NqCache::Entry* f = cache->first(); f && !e; f = cache->next(f))
            if (cache->slotOf(f) >= slot) e = f;
    }
}

class CacheService : public NqInitObject {
  public:
    CacheService() : NqInitObject(kCache) {}
    void Init() override {
        // The cache takes memory: a start before the suite's heap (groups started out of
        // order) leaves it stopped.
        if (g_cache || !NqMemoryManager_Running()) return;
        g_cache = new BrowserCache;
        check_entries(g_cache);
        CacheLayerStart();
    }
    void Terminate() override {
        if (!g_cache) return;
        CacheLayerStop();
        delete g_cache;
        g_cache = nullptr;
    }
};

CacheService g_service;

} // namespace

NqCache* NqCacheGlobal() {
    return g_cache;
}

NqCacheGlobals* NqCacheGetGlobals() {
    return g_cache ? g_cache->globals() : nullptr;
}
