// The file data cache: items sorted by path (byte order) in a growing array, found by bisection
// from the last found item, each holding the facts asked of it; a ring of ten MIME type texts
// shared by the items; an access clock that ages items for the reclaimer.
#include "browser/apps/ams/NqFileDataCache.h"

#include <cstring>
#include <new>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/storage/posix/nq_mime_map.h"

namespace {
enum : uint8_t {
    kCategoryAsked = 0x01,
    kCategorySucceeded = 0x02,
    kFileAsked = 0x04,
    kFileSucceeded = 0x08,
};

NqMutex gCacheMutex;
NqFileDataCache* gFileDataCache = nullptr;

class CacheLock : public NqStackCleanup {
  public:
    CacheLock() { gCacheMutex.lock(); }
    ~CacheLock() override { gCacheMutex.unlock(); }
};

class CacheInit : public NqInitObject {
  public:
    CacheInit() : NqInitObject(kFirstToolkit) {}
    void Init() override { NqFileDataCache_Start(); }
    void Terminate() override { NqFileDataCache_Stop(); }
};
CacheInit gCacheInit;
} // namespace

struct NqFileDataCache::Item {
    NqString path;
    NqString mime;
    NqFsStatus record;
    uint32_t stamp;
    int8_t statResult;
    uint8_t flags;
};

NqFileDataCache::FlagGuard::FlagGuard(uint8_t* flag) : fFlag(flag), fWas(flag ? *flag : 0) {
    if (fFlag) *fFlag = 1;
}

NqFileDataCache::FlagGuard::~FlagGuard() {
    if (!fFlag) return;
    NQ_ASSERT_MSG(*fFlag == 1, "*fFlag == kTrue");
    *fFlag = fWas;
}

NqFileDataCache::ScanHold::ScanHold() {
    gCacheMutex.lock();
    if (gFileDataCache) {
        fFlag = &gFileDataCache->fPreventReclaim;
        fWas = *fFlag;
        *fFlag = 1;
    }
}

NqFileDataCache::ScanHold::~ScanHold() {
    // The cache may have been stopped under the hold only by this thread; then the flag is gone.
    if (fFlag && gFileDataCache && fFlag == &gFileDataCache->fPreventReclaim) *fFlag = fWas;
    gCacheMutex.unlock();
}

NqFileDataCache::NqFileDataCache() {
    NqSysSubscription s{NqSysNotifyEvent::kFlashCategory_ChangeBit | kNqStorageChangeBit, nullptr};
    NqSysEvents_Subscribe(getSinkID(), &s);
}

NqFileDataCache::~NqFileDataCache() {
    for (int32_t i = 0; i < fCount; i++)
        if (fItems[i]) freeItem(i);
    NqSysEvents_Unsubscribe(getSinkID());
    if (fItems) NqFree(fItems);
    fItems = nullptr;
    fCount = fCapacity = 0;
}

void NqFileDataCache_Start() {
    // The items live on the suite heap: without the memory manager the cache stays off.
    if (!NqMemoryManager_Running()) return;
    CacheLock lock;
    if (gFileDataCache) return;
    gFileDataCache = new NqFileDataCache;
    NqMemAddReclaimer(NqFileDataCache::ReclaimMemory, nullptr);
}

void NqFileDataCache_Stop() {
    NqFileDataCache* cache;
    {
        CacheLock lock;
        cache = gFileDataCache;
        gFileDataCache = nullptr;
        if (cache) NqMemRemoveReclaimerByCallback(NqFileDataCache::ReclaimMemory, nullptr);
    }
    if (cache) cache->Release();
}

void NqFileDataCache::Start() {
    NqFileDataCache_Start();
}
void NqFileDataCache::Stop() {
    NqFileDataCache_Stop();
}

NqFileDataCache* NqFileDataCache::Get() {
    NQ_ASSERT_MSG(gFileDataCache, "gFileDataCache");
    return gFileDataCache;
}

void NqFileDataCache::freeItem(int32_t slot) {
    Item* item = fItems[slot];
    fItems[slot] = nullptr;
    if (!item) return;
    item->~Item();
    NqFree(item);
    fLastFoundPoint = -1;
}

NqFileDataCache::Item* NqFileDataCache::lookup(const char* path) {
    NQ_ASSERT_MSG(fPreventReclaim, "fPreventReclaim");
    if (!path) return nullptr;
    Item* found = nullptr;
    if (fLastFoundPoint >= 0 && fLastFoundPoint < fCount && fItems[fLastFoundPoint] &&
        std::strcmp(fItems[fLastFoundPoint]->path.text(), path) == 0)
        found = fItems[fLastFoundPoint];
    int32_t insertAt = 0;
    if (!found) {
        int32_t lo = 0, hi = fCount - 1, mid = 0;
        bool below = false;
        while (lo <= hi) {
            mid = (lo + hi) / 2;
            int c = fItems[mid] ? std::strcmp(fItems[mid]->path.text(), path) : 1;
            if (c < 0) {
                lo = mid + 1;
                below = true;
            } else if (c > 0) {
                hi = mid - 1;
                below = false;
            } else {
                found = fItems[mid];
                fLastFoundPoint = mid;
                break;
            }
        }
        insertAt = fCount ? mid + (below ? 1 : 0) : 0;
    }
    if (!found) {
        int32_t want = (fCount / kGrowStep) * kGrowStep + kGrowStep;
        if (fCapacity < want) {
            void* grown = NqReallocSev(fItems, want * int32_t(sizeof(Item*)), 0);
            if (!grown) return nullptr;
            fItems = static_cast<Item**>(grown);
            fCapacity = want;
        }
        void* block = NqMallocEx(sizeof(Item), 0);
        if (!block) return nullptr;
        found = new (block) Item{NqString(path), NqString(), NqFsStatus{}, 0, -1, 0};
        std::memmove(fItems + insertAt + 1, fItems + insertAt,
                     size_t(fCount - insertAt) * sizeof(Item*));
        fItems[insertAt] = found;
        fCount++;
        fLastFoundPoint = insertAt;
    }
    if (found->stamp != fTimeNow) found->stamp = ++fTimeNow;
    return found;
}

int32_t NqFileDataCache::fileStat(Item* item, NqFsStatus* out) {
    if (((item->flags & kFileAsked) && !(item->flags & kFileSucceeded)) ||
        (item->flags & kCategorySucceeded))
        return -1;
    if (!(item->flags & kFileAsked)) {
        int32_t r = NqFsStat(item->path.text(), &item->record);
        item->statResult = r < -128 || r > 127 ? int8_t(-1) : int8_t(r);
        item->flags |= kFileAsked;
        if (item->statResult >= 0) item->flags |= kFileSucceeded;
        else item->record = NqFsStatus{};
    }
    if ((item->flags & kFileSucceeded) && out) *out = item->record;
    return item->statResult;
}

bool NqFileDataCache::categoryStat(Item* item, NqFsStatus* out) {
    if (((item->flags & kCategoryAsked) && !(item->flags & kCategorySucceeded)) ||
        (item->flags & kFileSucceeded))
        return false;
    if (!(item->flags & kCategoryAsked)) {
        NQ_ASSERT_MSG(!(item->flags & kCategorySucceeded), "!fCategoryStatSucceeded");
        NqFsStatus st{};
        bool ok = NqCategory::Stat(item->path.text(), &st);
        item->flags |= kCategoryAsked;
        if (ok) {
            item->record = st;
            item->flags |= kCategorySucceeded;
        }
    }
    if (!(item->flags & kCategorySucceeded)) return false;
    if (out) *out = item->record;
    return true;
}

bool NqFileDataCache::mimeType(Item* item, NqString* out) {
    if (item->mime.isEmpty()) {
        const char* type = NqFsGetMimeType(item->path.text());
        if (type && *type) {
            int32_t at = -1;
            for (int32_t i = 0; i < kMimeRing && at < 0; i++)
                if (fMimeRing[i].equalsCString(type)) at = i;
            if (at < 0) {
                at = fNextMime;
                fMimeRing[at].set(type);
                fNextMime = uint16_t((fNextMime + 1) % kMimeRing);
            }
            item->mime = fMimeRing[at];
        }
    }
    *out = item->mime;
    return !item->mime.isEmpty();
}

template <typename F>
auto NqFileDataCache::WithItem(const char* path, F body, decltype(body(nullptr)) fail) {
    CacheLock lock;
    NqFileDataCache* cache = Get();
    if (!cache || !path) return fail;
    FlagGuard busy(&cache->fPreventReclaim);
    Item* item = cache->lookup(path);
    if (!item) return fail;
    return body(item);
}

int32_t NqFileDataCache::FileStat(const char* path, NqFsStatus* out) {
    return WithItem(path, [&](Item* item) { return gFileDataCache->fileStat(item, out); },
                    int32_t(-1));
}
int32_t NqFileDataCache::FileStat(const NqString& path, NqFsStatus* out) {
    return FileStat(path.text(), out);
}

bool NqFileDataCache::CategoryStat(const char* path, NqFsStatus* out) {
    return WithItem(path, [&](Item* item) { return gFileDataCache->categoryStat(item, out); },
                    false);
}
bool NqFileDataCache::CategoryStat(const NqString& path, NqFsStatus* out) {
    return CategoryStat(path.text(), out);
}

bool NqFileDataCache::MimeType(const char* path, NqString* out) {
    NQ_ASSERT_MSG(out, "cache && mimeType");
    if (!out) return false;
    out->set(nullptr);
    return WithItem(path, [&](Item* item) { return gFileDataCache->mimeType(item, out); }, false);
}
bool NqFileDataCache::MimeType(const NqString& path, NqString* out) {
    return MimeType(path.text(), out);
}

void NqFileDataCache::AddListener(uint32_t sinkID) {
    CacheLock lock;
    if (NqFileDataCache* cache = Get()) NqEventSink::AddListenerID(cache, sinkID);
}

void NqFileDataCache::RemoveListener(uint32_t sinkID) {
    CacheLock lock;
    if (gFileDataCache) NqEventSink::RemoveListenerID(gFileDataCache, sinkID);
}

void NqFileDataCache::Flush() {
    CacheLock lock;
    NqFileDataCache* cache = Get();
    if (!cache || cache->fPreventReclaim) return;
    cache->reclaim(-1, 4);
}

int32_t NqFileDataCache::ItemCount() {
    CacheLock lock;
    return gFileDataCache ? gFileDataCache->fCount : 0;
}

int32_t NqFileDataCache::reclaim(int32_t amount, int32_t severity) {
    NQ_ASSERT_MSG(!fPreventReclaim, "!fPreventReclaim");
    if (fPreventReclaim) return 0;
    bool all = amount < 0;
    if (all) fTimeOld = fTimeNow;
    int32_t keep = severity == 3 ? 50 : severity == 4 ? 0 : 250;
    if (fCount <= keep) return 0;
    int32_t toFree = fCount - keep;
    int32_t freed = 0, freedCount = 0;
    bool reached = false;
    while (freedCount < toFree && !reached) {
        bool everyItem = fTimeOld == fTimeNow;
        for (int32_t i = 0; i < fCount && freedCount < toFree; i++) {
            Item* item = fItems[i];
            if (!item || (!everyItem && item->stamp > fTimeOld)) continue;
            freeItem(i);
            freed += kItemBytes;
            freedCount++;
            if (!all && freed >= amount) {
                reached = true;
                break;
            }
        }
        if (reached || freedCount >= toFree) break;
        uint32_t step = (fTimeNow - fTimeOld) / 2;
        if (step < 1) step = 1;
        fTimeOld = fTimeNow - fTimeOld <= step ? fTimeNow : fTimeOld + step;
    }
    // Compaction: the remaining items keep their order.
    int32_t write = 0;
    for (int32_t read = 0; read < fCount; read++)
        if (fItems[read]) fItems[write++] = fItems[read];
    NQ_ASSERT_MSG(fCount - freedCount == write, "(count - deleted_count) == (write - begin)");
    fCount = write;
    fLastFoundPoint = -1;
    int32_t want = fCount ? (fCount / kGrowStep) * kGrowStep + kGrowStep : 0;
    if (want < fCapacity) {
        int32_t before = fCapacity * int32_t(sizeof(Item*));
        if (want == 0) {
            NqFree(fItems);
            fItems = nullptr;
            fCapacity = 0;
        } else if (void* shrunk = NqReallocSev(fItems, want * int32_t(sizeof(Item*)), 0)) {
            fItems = static_cast<Item**>(shrunk);
            fCapacity = want;
        }
        int32_t after = fCapacity * int32_t(sizeof(Item*));
        NQ_ASSERT_MSG(before >= after, "sizeBefore >= sizeAfter");
        freed += before - after;
    }
    return freed;
}

int32_t NqFileDataCache::ReclaimMemory(int32_t bytes, int32_t severity, void*) {
    CacheLock lock;
    NqFileDataCache* cache = gFileDataCache;
    // An accessor or a scan on this thread holds items: nothing may go now.
    if (severity < 2 || !cache || cache->fPreventReclaim) return 0;
    return cache->reclaim(severity >= 4 ? -1 : bytes, severity);
}

bool NqFileDataCache::HandleEvent(NqEvent* event) {
    if (event->getType() != kSysNotify_NqEvent) return NqEventSink::HandleEvent(event);
    uint32_t bits = NqSysNotifyEvent::GetBits(event);
    if (!(bits & (NqSysNotifyEvent::kFlashCategory_ChangeBit | kNqStorageChangeBit))) {
        NQ_ASSERT_MSG(false, "!\"not registered for other sys change events.\"");
        return false;
    }
    {
        CacheLock lock;
        if (!fPreventReclaim) reclaim(-1, 4);
    }
    NqEventSink::PostToListeners(this, event);
    return true;
}
