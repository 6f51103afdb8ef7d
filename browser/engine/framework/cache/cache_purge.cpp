// Removing cache entries: which may go, the purges, eviction by priority and age, checked
// writes within the cache's limits, the clock's moves, and the cache layer's start and stop.
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kSegBody = 1;
constexpr int32_t kMaxStackEntries = 10; // candidates a reclaim round collects

bool gReclaiming;       // CacheReclaim is not re-entered
NqReclaimer* gReclaimer; // the memory manager's hook while the layer runs

NqCache* cache() {
    return NqCacheGlobal();
}

// Walks every entry, deleting those the test picks (snapped ones are skipped): the bytes freed.
// Deleting shifts later entries of a probe run back, so the walk goes on from the same slot.
template <typename Pick> int32_t purge(Pick pick) {
    NqCache* c = cache();
    if (!c) return 0;
    int32_t freed = 0;
    NqCache::Hold hold(c);
    CacheHandle e = c->first();
    while (e) {
        if (handleIsSnapped(e) || !pick(e)) {
            e = c->next(e);
            continue;
        }
        freed += GetCacheSize(e);
        int32_t slot = c->slotOf(e);
        c->deleteEntry(e);
        e = nullptr;
        for (CacheHandle f = c->first(); f && !e; f = c->next(f))
            if (c->slotOf(f) >= slot) e = f;
    }
    return freed;
}

bool stale(CacheHandle e) {
    CacheHeader h;
    CacheInfo i;
    if (!CacheGetHeader(e, &h) || !CacheGetInfo(e, &i)) return CacheIsRemovable(e);
    return CacheIsRemovable(e) && int32_t(h.expiry - CacheClockNow()) < 0 && i.lastModified == 0 &&
           i.etag[0] == 0;
}

void give_to_listeners(CacheHandle e) {
    CacheTellRevalListeners(GetCacheData(e));
}

// A body stored or in memory, without loading it.
bool has_body(NqCache* c, CacheHandle e) {
    if (!(c->getSegmentState(e, kSegBody) & 1)) return true;
    NqMID* body = c->getSegment(e, kSegBody);
    bool some = NqMidGetSize(body) > 0;
    NqMidUnref(body);
    return some;
}

bool in_use(NqMID* block, int32_t ours) {
    return block && NqMidGetRefs(block) > ours;
}

} // namespace

bool CacheIsRemovable(CacheHandle e) {
    NqCache* c = cache();
    if (!c || !e) return false;
    CacheHeader h;
    if (CacheGetHeader(e, &h) && h.pins != 0) return false;
    NqMID* key = c->getKeyMID(e); // the cache's reference and ours
    bool busy = in_use(key, 2);
    NqMidUnref(key);
    if (busy) return false;
    if (c->getSegmentState(e, kSegBody) & 1) {
        NqMID* body = c->getSegment(e, kSegBody);
        busy = in_use(body, 2);
        NqMidUnref(body);
    }
    return !busy;
}

int32_t FreeCacheHandle(CacheHandle e) {
    NqCache* c = cache();
    if (!c || !e) return 0;
    if (!NQ_CHECK_MSG(!handleIsSnapped(e), "handleIsSnapped(handle) == kFalse")) return 0;
    if (!CacheIsRemovable(e)) return 0;
    c->deleteEntry(e);
    return 1;
}

// The cache's make-room call: one entry of the policy's choice at level 2.
int32_t FreeCacheHandle() {
    return CacheEvictOne(2) > 0 ? 1 : 0;
}

int32_t CachePurgeStale() {
    return purge(stale);
}

int32_t CachePurgeRemovable() {
    return purge(CacheIsRemovable);
}

int32_t ClearCache() {
    return purge([](CacheHandle) { return true; });
}

int32_t CachePurgeKind(int32_t kind) {
    if (kind == -1) return purge(CacheIsRemovable);
    return purge([kind](CacheHandle e) { return GetCacheType(e) == uint16_t(kind); });
}

int32_t CacheInvalidatePrefix(const char* url) {
    if (!url || UrlIsRelative(url)) return 0;
    size_t n = strlen(url);
    NqCache* c = cache();
    return purge([&](CacheHandle e) {
        char key[kUrlMax];
        int32_t got = c->getKey(e, key, sizeof key);
        if (got <= 0 || size_t(got - 1) < n || strncmp(key, url, n) != 0) return false;
        give_to_listeners(e);
        return true;
    });
}

int32_t CacheInvalidateObject(const char* url) {
    NqCache* c = cache();
    CacheHandle e = c && url ? c->find(url) : nullptr;
    if (!e) return 0;
    give_to_listeners(e);
    int32_t size = GetCacheSize(e);
    c->deleteEntry(e);
    return size;
}

namespace {

// A candidate for eviction: not snapped, with a body, removable, and of a priority above the
// home page's unless the level is above 3. Its header (zero when unsound) comes back.
bool evictable(NqCache* c, CacheHandle e, int32_t level, CacheHeader* h) {
    bool sound = CacheGetHeader(e, h);
    if (sound && handleIsSnapped(e)) return false;
    if (!has_body(c, e)) return false;
    if (!CacheIsRemovable(e)) return false;
    return !(sound && h->priority <= kCachePriorityHome && level <= 3);
}

// Whether a goes before b: the highest priority value, then the oldest store time.
bool goes_first(const CacheHeader& a, const CacheHeader& b) {
    return a.priority > b.priority || (a.priority == b.priority && a.storeTime < b.storeTime);
}

int32_t delete_sized(NqCache* c, CacheHandle e) {
    int32_t size = GetCacheSize(e);
    c->deleteEntry(e);
    return size > 0 ? size : 1;
}

} // namespace

int32_t CacheEvictOne(int32_t level) {
    NqCache* c = cache();
    if (!c) return 0;
    NqCache::Hold hold(c);
    CacheHandle best = nullptr;
    CacheHeader bestHeader = {};
    for (CacheHandle e = c->first(); e; e = c->next(e)) {
        CacheHeader h;
        if (!evictable(c, e, level, &h)) continue;
        if (!best || goes_first(h, bestHeader)) {
            best = e;
            bestHeader = h;
        }
    }
    return best ? delete_sized(c, best) : 0;
}

namespace {

struct Candidate {
    CacheHandle entry;
    CacheHeader header;
};

// Up to kMaxStackEntries candidates in the order they go.
int32_t collect(NqCache* c, int32_t level, Candidate* out) {
    NqCache::Hold hold(c);
    int32_t n = 0;
    for (CacheHandle e = c->first(); e; e = c->next(e)) {
        CacheHeader h;
        if (!evictable(c, e, level, &h)) continue;
        int32_t at = n;
        while (at > 0 && goes_first(h, out[at - 1].header))
            at--;
        if (at >= kMaxStackEntries) continue;
        if (n < kMaxStackEntries) n++;
        for (int32_t i = n - 1; i > at; i--)
            out[i] = out[i - 1];
        out[at] = {e, h};
    }
    return n;
}

int32_t reclaim_locked(NqCache* c, int32_t bytes, int32_t level) {
    int32_t freed = CachePurgeStale();
    if (freed > 0 && (level <= 2 || freed >= bytes)) return freed;
    // Entries are written whole when they are made, so none holds an unwritten body to drop
    // here; the cache itself gives back loaded segments at level 1.
    while (bytes > freed) {
        Candidate list[kMaxStackEntries];
        int32_t n = collect(c, level, list);
        bool any = false;
        for (int32_t i = 0; i < n && bytes > freed; i++) {
            int32_t size = GetCacheSize(list[i].entry);
            if (!NQ_CHECK_MSG(FreeCacheHandle(list[i].entry) == 1,
                              "FreeCacheHandle(entries[i].handle)"))
                continue;
            freed += size > 0 ? size : 1;
            any = true;
        }
        if (!any) break;
    }
    if (bytes > freed) freed += CacheEvictOne(level);
    return freed;
}

int32_t reclaim_hook(int32_t bytes, int32_t level, void*) {
    if (level != 2) return 0;
    NqCache* c = cache();
    if (!c || c->entriesHeld()) return 0;
    return CacheReclaim(bytes, level);
}

} // namespace

int32_t CacheReclaim(int32_t bytes, int32_t level) {
    NqCache* c = cache();
    if (!c || gReclaiming) return 0;
    gReclaiming = true;
    int32_t freed = reclaim_locked(c, bytes, level);
    gReclaiming = false;
    return freed;
}

bool CacheReclaimHook(int32_t bytes) {
    return reclaim_hook(bytes, 2, nullptr) > 0;
}

int32_t CachePurge(int32_t level) {
    NqCache* c = cache();
    if (!c || c->entriesHeld()) return 0;
    return CacheReclaim(INT32_MAX, level);
}

int32_t CacheWriteChecked() {
    NqCache* c = cache();
    if (!c) return 0;
    int32_t freed = 0;
    for (;;) {
        int32_t space = 0, entries = 0;
        c->getFree(&space, &entries);
        if (space >= 0 && entries >= 0) break;
        int32_t got = CacheEvictOne(4);
        if (got <= 0) break;
        freed += got;
    }
    return freed;
}

void CacheClockChanged(uint32_t seconds) {
    uint32_t before = CacheClockNow();
    if (uint64_t(seconds) + 60 < before) CachePurgeRemovable();
    CacheClockSet(seconds);
    CachePurgeStale();
}

int32_t CacheClearMarks() {
    NqCache* c = cache();
    if (!c) return 0;
    int32_t cleared = 0;
    NqCache::Hold hold(c);
    for (CacheHandle e = c->first(); e; e = c->next(e)) {
        if (!GetCacheMark(e)) continue;
        MarkCacheHandle(e, false);
        cleared++;
    }
    return cleared;
}

void CacheLayerStart() {
    CachePolicyInit();
    if (!gReclaimer) gReclaimer = NqMemAddReclaimer(reclaim_hook, nullptr);
}

void CacheLayerStop() {
    if (gReclaimer) NqMemRemoveReclaimer(gReclaimer);
    gReclaimer = nullptr;
}
