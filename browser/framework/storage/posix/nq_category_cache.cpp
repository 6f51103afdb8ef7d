// The category cache: the union of every category's bits, kept by an event sink under its own
// lock. Any event the sink receives (the system notification it posts itself on first use, or a
// later change) clears the union so that the next query lists the categories again.
#include <new>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/posix/nq_category.h"

namespace {

enum : uint32_t { kCacheChangeBit = 8 };

class CategoryCache : public NqEventSink {
  public:
    bool HandleEvent(NqEvent*) override {
        fLock.lock();
        fUnion = 0;
        fLock.unlock();
        return true;
    }
    NqMutex fLock;
    bool fRegistered = false;
    uint32_t fUnion = 0;
};

CategoryCache* gCatCache;

uint32_t union_of_categories() {
    uint32_t bits = 0;
    NqCategory* c = NqCategory::Create(kNqCategoryFilters[1]);
    if (!c) return 0;
    NqString path;
    while (c->nextEntry(&path, nullptr)) bits |= NqFsCategoryBits(path.text());
    NqCategory::Destroy(c);
    return bits;
}

} // namespace

uint32_t NqCategory::GetAttributes(const char* path) {
    if (path) return NqFsCategoryBits(path);
    if (!gCatCache) return union_of_categories(); // before the life cycle starts, uncached
    gCatCache->fLock.lock();
    if (!gCatCache->fRegistered) {
        gCatCache->fRegistered = true;
        auto* e = new NqSysNotifyEvent(kCacheChangeBit, gCatCache->getSinkID());
        NqEvent::Post(e);
    }
    if (gCatCache->fUnion == 0) gCatCache->fUnion = union_of_categories();
    uint32_t bits = gCatCache->fUnion;
    gCatCache->fLock.unlock();
    return bits;
}

void NqCategory_Start() {
    NQ_ASSERT_MSG(gCatCache == nullptr, "gCatCache == nil");
    if (gCatCache) return;
    gCatCache = new CategoryCache();
}

void NqCategory_Stop() {
    if (!gCatCache) return;
    gCatCache->Release();
    gCatCache = nullptr;
}
