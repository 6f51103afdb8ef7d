// The emoticon module's state: the cache of loaded sets by resource image (sorted for binary
// search), one record per application and the default set, under one recursive lock. Its init
// object loads the default set from the built-in image and releases everything at shutdown.
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqApplication.h"

namespace {
struct Cached {
    const NqResImage* image;
    NqEmotMgr* mgr;
};
struct AppRecord {
    NqApplication* app;
    NqEmotMgr* mgr;
    const NqResImage* emoticonPicker;
    const NqResImage* emojiPicker;
};

NqMutex gMutex;
NqTArray<Cached>* gCache = nullptr;
NqTArray<AppRecord>* gRecords = nullptr;
NqEmotMgr* gDefault = nullptr;

class Lock {
  public:
    Lock() { gMutex.lock(); }
    ~Lock() { gMutex.unlock(); }
};

// The cache slot of an image, or where it would go (binary search by address).
int32_t find_cached(const NqResImage* image, bool* found) {
    int32_t lo = 0, hi = gCache ? gCache->count() : 0;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        const NqResImage* at = (*gCache)[mid].image;
        if (at == image) {
            *found = true;
            return mid;
        }
        if (at < image) lo = mid + 1;
        else hi = mid;
    }
    *found = false;
    return lo;
}

// The current application's record, made (with the default set) when missing.
AppRecord* current_record() {
    if (!gRecords) return nullptr;
    NqApplication* app = NqApplication::GetCurrApp();
    for (int32_t i = 0; i < gRecords->count(); i++)
        if ((*gRecords)[i].app == app) return &(*gRecords)[i];
    NQ_ASSERT_MSG(gDefault, "s_mgr");
    if (!gDefault) return nullptr;
    gDefault->AddRef();
    gRecords->Append(AppRecord{app, gDefault, nullptr, nullptr});
    return &gRecords->top();
}

class EmotInit : public NqInitObject {
  public:
    EmotInit() : NqInitObject(kLastService) {}
    void Init() override { NqEmotMgr::Start(); }
    void Terminate() override { NqEmotMgr::Stop(); }
};
EmotInit gInit;
} // namespace

// Picker resources check themselves in the picker's data source; until that is built a picker
// image is accepted when it opens.
bool NqEmotMgr_PickerResourcesUsable(const NqResImage* image, uint32_t kind);

void NqEmotMgr::Start() {
    // The sets live on the framework heap: without the memory manager the module stays off.
    if (!NqMemoryManager_Running()) return;
    Lock lock;
    if (gCache) return;
    gCache = new NqTArray<Cached>;
    gRecords = new NqTArray<AppRecord>;
    gDefault = LoadManager(nullptr);
}

void NqEmotMgr::Stop() {
    NqTArray<Cached>* cache;
    NqTArray<AppRecord>* records;
    NqEmotMgr* def;
    {
        Lock lock;
        cache = gCache, records = gRecords, def = gDefault;
        gCache = nullptr, gRecords = nullptr, gDefault = nullptr;
    }
    if (records)
        for (int32_t i = 0; i < records->count(); i++)
            (*records)[i].mgr->Release();
    if (cache)
        for (int32_t i = 0; i < cache->count(); i++)
            (*cache)[i].mgr->Release();
    if (def) def->Release();
    delete records;
    delete cache;
}

NqEmotMgr* NqEmotMgr::LoadManager(const NqResImage* image) {
    if (!image) image = BuiltinImage();
    if (!image) return nullptr;
    Lock lock;
    if (!gCache) return nullptr;
    bool found;
    int32_t at = find_cached(image, &found);
    if (found) {
        NqEmotMgr* mgr = (*gCache)[at].mgr;
        mgr->AddRef();
        return mgr;
    }
    NqResources* resources = NqResourceFactory::OpenROM(image);
    if (!resources) return nullptr;
    auto* mgr = new NqEmotMgr;
    mgr->load(resources);
    resources->Release();
    gCache->Insert(at, Cached{image, mgr});
    mgr->AddRef();
    return mgr;
}

NqEmotMgr* NqEmotMgr::GetCurrent() {
    Lock lock;
    AppRecord* r = current_record();
    if (!r) return nullptr;
    r->mgr->AddRef();
    return r->mgr;
}

bool NqEmotMgr::SetEmoticonSet(const NqResImage* image) {
    Lock lock;
    NqEmotMgr* mgr = LoadManager(image);
    AppRecord* r = mgr ? current_record() : nullptr;
    if (!r) {
        if (mgr) mgr->Release();
        return false;
    }
    r->mgr->Release();
    r->mgr = mgr;
    return true;
}

bool NqEmotMgr::SetEmoticonPickerResource(const NqResImage* image) {
    Lock lock;
    if (!image) image = BuiltinImage();
    if (!NqEmotMgr_PickerResourcesUsable(image, 1)) return false;
    AppRecord* r = current_record();
    if (!r) return false;
    r->emoticonPicker = image;
    return true;
}

bool NqEmotMgr::SetEmojiPickerResource(const NqResImage* image) {
    Lock lock;
    if (!image) image = BuiltinImage();
    if (!NqEmotMgr_PickerResourcesUsable(image, 2)) return false;
    AppRecord* r = current_record();
    if (!r) return false;
    r->emojiPicker = image;
    return true;
}

NqResources* NqEmotMgr::GetPickerResources(uint32_t flags) {
    const NqResImage* image = nullptr;
    {
        Lock lock;
        AppRecord* r = current_record();
        if (r) image = flags & 1 ? r->emoticonPicker : flags & 2 ? r->emojiPicker : nullptr;
    }
    if (!image) image = BuiltinImage();
    return image ? NqResourceFactory::OpenROM(image) : nullptr;
}

void NqEmotMgr::ForgetApplication(NqApplication* app) {
    NqEmotMgr* mgr = nullptr;
    {
        Lock lock;
        for (int32_t i = 0; gRecords && i < gRecords->count(); i++)
            if ((*gRecords)[i].app == app) {
                mgr = (*gRecords)[i].mgr;
                gRecords->RemoveAt(i);
                break;
            }
    }
    // The cache keeps its own reference: the set outlives this release while another
    // application or a text view still draws with it.
    if (mgr) mgr->Release();
}
