// The file options menu: one inflated set kept under a recursive lock, copied and filtered
// per call, given back to the heap by the reclaimer while no menu is being built.
#include "browser/apps/ams/NqFileOptionsPlugin.h"

#include "browser/apps/ams/NqCategorySupport.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/ams/NqFileOptionsFilterRegistry.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap.h"

namespace {
NqFileOptionsPlugin* gPlugin = nullptr;

class Locked {
  public:
    explicit Locked(NqMutex* m) : fMutex(m) { fMutex->lock(); }
    ~Locked() { fMutex->unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    NqMutex* fMutex;
};

class PluginInit : public NqInitObject {
  public:
    PluginInit() : NqInitObject(kLastToolkit) {}
    void Init() override { NqFileOptionsPlugin::Start(); }
    void Terminate() override { NqFileOptionsPlugin::Stop(); }
};
PluginInit gPluginInit;
} // namespace

NqFileOptionsPlugin::FilterVisitor::~FilterVisitor() {
    if (fItem) fItem->Release();
}

void NqFileOptionsPlugin::FilterVisitor::setItem(NqStringPairRef* item) {
    if (item == fItem) return;
    if (item) item->AddRef();
    if (fItem) fItem->Release();
    fItem = item;
}

bool NqFileOptionsPlugin::FilterVisitor::visitEvent(NqEvent* event, const char*, Entry& entry) {
    NqString mime;
    if (fItem) {
        if (!fItem->fSecond.isEmpty())
            mime = fItem->fSecond;
        else
            NqFileDataCache::MimeType(fItem->fFirst, &mime);
    }
    bool passes = NqFileOptionsFilterRegistry::EntryPasses(
        event, mime.isEmpty() ? nullptr : mime.text(), fContext);
    setFlags(entry, passes ? uint8_t(NqSKItem::kVisible_Flag | NqSKItem::kEnabled_Flag) : 0);
    return true;
}

NqFileOptionsPlugin* NqFileOptionsPlugin::Get() {
    return gPlugin;
}

void NqFileOptionsPlugin::Start() {
    if (gPlugin || !NqMemoryManager_Running()) return;
    uint16_t type = 0;
    if (!NqEvent::LookupType(kNqFileOptionEventType, &type))
        NqEvent::RegisterCustomType(kNqFileOptionEventType, &type);
    gPlugin = new NqFileOptionsPlugin;
    NqMemAddReclaimer(Reclaim, gPlugin);
}

void NqFileOptionsPlugin::Stop() {
    if (!gPlugin) return;
    NqMemRemoveReclaimerByCallback(Reclaim, gPlugin);
    gPlugin->Release();
    gPlugin = nullptr;
}

NqFileOptionsPlugin::NqFileOptionsPlugin() = default;

NqFileOptionsPlugin::~NqFileOptionsPlugin() {
    if (fCached) fCached->Release();
}

bool NqFileOptionsPlugin::HandleEvent(NqEvent* event) {
    NQ_ASSERT_MSG(false, "!\"No events should come through here...\"");
    return NqEventSink::HandleEvent(event);
}

NqSoftKeys* NqFileOptionsPlugin::inflateMenu() {
    NqResources* res = NqAppResourcesOpen();
    if (!res) return nullptr;
    NqSoftKeys* set = nullptr;
    {
        NqRODom dom;
        if (dom.loadResource(res, kMenuResource) && dom.getRootNode())
            set = NqSoftKeys::inflate(&dom, dom.getRootNode(), getSinkID(), nullptr, nullptr,
                                      nullptr);
    }
    res->Release();
    fInflations++;
    return set;
}

NqSoftKeys* NqFileOptionsPlugin::getSoftKeys(NqStringPairRef* item, uint32_t context) {
    Locked lock(&fLock);
    // Busy from here to the copy's end: a reclaim the heap makes meanwhile (on this thread,
    // through the recursive lock) must not free the set being copied.
    uint8_t was = fBusy;
    fBusy = 1;
    if (!fCached) {
        NqSoftKeys* set = inflateMenu();
        if (!set) {
            fBusy = was;
            return nullptr;
        }
        if (fCached) fCached->Release();
        fCached = set;
    }
    fVisitor.setItem(item);
    fVisitor.fContext = context;
    auto* copy = new NqSoftKeys(*fCached);
    copy->accept(&fVisitor, 1u << NqSKItem::kEvent_DataType);
    fVisitor.setItem(nullptr);
    fBusy = was;
    return copy;
}

int32_t NqFileOptionsPlugin::Reclaim(int32_t, int32_t, void* user) {
    auto* plugin = static_cast<NqFileOptionsPlugin*>(user);
    if (!plugin) return 0;
    Locked lock(&plugin->fLock);
    if (plugin->fBusy || !plugin->fCached) return 0;
    plugin->fCached->Release();
    plugin->fCached = nullptr;
    return 1;
}
