// The saved pages' shared budget, the date display settings, the "snapshot" event type and the
// framework calls the engine's saved-page code makes.
#include "browser/apps/common/NaFreeSpace.h"
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/NaSnapshotDataSource.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {
struct Usage {
    int32_t bytes;
    int32_t entries;
    bool initialized;
};
Usage gUsage{0, 0, false};
NaSnapshotRequestProc gRequestProc = nullptr;
} // namespace

uint16_t gNaSnapshotEvent = 0;

void NaSnapshotUsage::init() {
    if (gUsage.initialized) return;
    gUsage = {kSnapshotBudgetBytes, kSnapshotBudgetEntries, true};
    // The engine drops the cache data of pages no record names and counts what the others use.
    SnapshotStartupCheck();
}

void NaSnapshotUsage::consume(int32_t bytes, int32_t entries) {
    NQ_ASSERT_MSG(gUsage.initialized, "fInitialized");
    gUsage.bytes -= bytes;
    gUsage.entries -= entries;
}

bool NaSnapshotUsage::fits(int32_t bytes, int32_t entries) {
    init();
    if (int64_t(gUsage.bytes) - bytes < 0 || int64_t(gUsage.entries) - entries < 0) return false;
    if (bytes <= 0) return true;
    return NaFreeSpaceHasRoom("sys/snapshots/", "snapshottype", uint32_t(bytes));
}

int32_t NaSnapshotUsage::getUsedBytes() {
    int32_t remaining = gUsage.bytes < 0 ? 0 : gUsage.bytes;
    int32_t used = kSnapshotBudgetBytes - remaining;
    return used < 0 ? 0 : used;
}

int32_t NaSnapshotUsage::remainingBytes() { return gUsage.bytes; }
int32_t NaSnapshotUsage::remainingEntries() { return gUsage.entries; }
void NaSnapshotUsage::Reset() { gUsage = {0, 0, false}; }

int32_t NaSnapshotCheckSize(int32_t bytes, int32_t entries) {
    if (bytes > kSnapshotBudgetBytes || entries > kSnapshotBudgetEntries) return kSnapStsTooLarge;
    if (!NaSnapshotUsage::fits(bytes, entries)) return kSnapStsNoRoom;
    return kSnapStsSaved;
}

int32_t NaSnapshotDateSettings::position() {
    if (fPosition < 0) {
        int32_t v = 0;
        fPosition = NqConfigGetInt("app:snapshot.date-position", &v) && v == 1 ? 1 : 0;
    }
    return fPosition;
}

int32_t NaSnapshotDateSettings::show() {
    if (fShow < 0) {
        int32_t v = 0;
        fShow = NqConfigGetInt("app:snapshot.date-show", &v) && v >= 0 && v <= 3 ? v : 0;
    }
    return fShow;
}

const NqString& NaSnapshotDateSettings::format() {
    if (!fFormatRead) {
        fFormatRead = true;
        if (!NqConfigGetNqString("app:snapshot.date-format-string", &fFormat) || fFormat.isEmpty())
            if (!NqConfigGetNqString("phone:date.format", &fFormat) || fFormat.isEmpty())
                fFormat.set("%m/%d");
    }
    return fFormat;
}

NqEvent* NaSnapshotEventNew(uint32_t target, uint16_t code) {
    NqEvent* e = new NqEvent(gNaSnapshotEvent, target);
    e->setFast16(code);
    return e;
}

bool NaSnapshotEventIs(const NqEvent* event) {
    return event && gNaSnapshotEvent && event->getType() == gNaSnapshotEvent;
}

namespace {
void no_text(NqRefCnt*, NqString* out) {
    out->set("");
}
NqMID* no_block(NqRefCnt*) {
    return nullptr;
}
void no_size(NqRefCnt*, int32_t* bytes, int32_t* entries) {
    *bytes = *entries = 0;
}
int32_t no_save(NqRefCnt*, uint32_t) {
    return kSnapStsPuntError;
}
bool no_reload(const char*, int32_t* requests) {
    *requests = 0;
    return false;
}
const NaSnapshotEngine kNoEngine = {no_text, no_text, no_block, no_block,
                                    no_size, no_save, no_reload};
const NaSnapshotEngine* gEngine = nullptr;
} // namespace

void NaSnapshotSetEngine(const NaSnapshotEngine* engine) {
    gEngine = engine;
}
const NaSnapshotEngine* NaSnapshotGetEngine() {
    return gEngine ? gEngine : &kNoEngine;
}

NqMID* SnapshotFrameworkGetPostData(uint32_t id) {
    NaSnapshotItem item;
    if (item.load(id) != kOk || !item.getPostData()) return nullptr;
    NqMID* data = item.getPostData();
    NqMidRef(data);
    return data;
}

void SnapshotFrameworkReleaseUsage(int32_t bytes, int32_t entries) {
    NaSnapshotUsage::consume(bytes, entries);
}

bool SnapshotFrameworkValidate(NqMID* munged, uint32_t id) {
    NaSnapshotItem item;
    if (item.load(id) != kOk) return false;
    NqString url;
    item.getMungedUrl(&url);
    uint32_t expected = SnapshotUrlGetSequence(url.text());
    const char* given = munged ? static_cast<const char*>(NqMidLock(munged)) : nullptr;
    uint32_t sequence = given ? SnapshotUrlGetSequence(given) : 0;
    if (given) NqMidUnlock(munged);
    if (sequence && sequence == expected) return true;
    item.setProtected(false);
    item.remove();
    return false;
}

bool SnapshotFrameworkIsKnown(uint32_t sequence) {
    if (sequence == kSSIDRoot) return false;
    NaSnapshotItem item;
    return item.load(sequence) == kOk && !item.isRoot();
}

void SnapshotFrameworkForget(uint32_t sequence) {
    if (sequence == kSSIDRoot) return;
    NaSnapshotItem item;
    if (item.load(sequence) != kOk) return;
    item.setProtected(false);
    item.remove();
}

bool SnapshotFrameworkStoreAvailable() {
    return NaSnapshotItem::StoreAvailable();
}

bool SnapshotFrameworkFits(int32_t bytes, int32_t entries) { return NaSnapshotUsage::fits(bytes, entries); }

void SnapshotFrameworkSetRequestProc(NaSnapshotRequestProc proc) { gRequestProc = proc; }

void SnapshotFrameworkRequestDone(int32_t status) {
    if (gRequestProc) gRequestProc(status);
}

void SnapshotFrameworkRequestFailed() { SnapshotFrameworkRequestDone(kSnapStsNoPage); }

void NaSnapshot_Start() {
    if (!NqEvent::LookupType(kNaSnapshotEventName, &gNaSnapshotEvent))
        NQ_ASSERT_MSG(NqEvent::RegisterCustomType(kNaSnapshotEventName, &gNaSnapshotEvent), "success");
    gRequestProc = nullptr;
    NaSnapshotUsage::Reset();
}

void NaSnapshot_Stop() {
    NQ_ASSERT_MSG(gRequestProc == nullptr, "gSnapper == nil");
    gRequestProc = nullptr;
}

namespace {
class SnapshotInit : public NqInitObject {
  public:
    SnapshotInit() : NqInitObject(kFirstApplication) {}
    void Init() override { NaSnapshot_Start(); }
    void Terminate() override { NaSnapshot_Stop(); }
};
SnapshotInit gSnapshotInit;

// The "snapshot:" scheme, registered here rather than beside its sink: an initialisation object
// alone in a file that nothing else names is left out of the suite's link, and the saved pages
// then find no scheme to list.
class SnapshotSchemeInit : public NqInitObject {
  public:
    SnapshotSchemeInit() : NqInitObject(kFirstToolkit) {}
    void Init() override { NaSnapshotScheme_Register(); }
};
SnapshotSchemeInit gSnapshotSchemeInit;
} // namespace
