// One save or update of a saved page under a progress dialog; the reply always reaches its
// requester, also when a step throws.
#include <cstring>

#include "browser/apps/common/nq_app_resources.h"
#include "browser/apps/snapshot/NaSnapshotSnapper.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/NqProgressMgr.h"
#include "browser/framework/view/dialog/NqDialog.h"

namespace {
NaSnapshotSnapper* gSnapper = nullptr;

NqMID* retained(NqMID* mid) {
    if (mid) NqMidRef(mid);
    return mid;
}

// The engine's saving status as the application's: 0 saved, 2 the store refused (no room),
// anything else failed.
int32_t engine_status(int32_t status) {
    if (status == kSnapSaveOk) return kSnapStsSaved;
    return status == kSnapSaveStoreFailed ? kSnapStsNoRoom : kSnapStsPuntError;
}
} // namespace

NaSnapshotSnapper* NaSnapshotSnapper::Running() {
    return gSnapper;
}

NaSnapshotSnapper::NaSnapshotSnapper() = default;

NaSnapshotSnapper::~NaSnapshotSnapper() {
    if (fpResponse) delete fpResponse; // never sent
    closeProgress();
    if (fContext) fContext->Release();
    if (gSnapper == this) {
        gSnapper = nullptr;
        SnapshotFrameworkSetRequestProc(nullptr);
    }
}

int32_t NaSnapshotSnapper::ReplyStatus(const NqEvent* reply) {
    int32_t v = kSnapStsPuntError;
    if (!reply || !reply->findInt(kStatusParam, &v)) v = kSnapStsPuntError;
    return v;
}

int32_t NaSnapshotSnapper::ReplyError(const NqEvent* reply) {
    int32_t v = kErrDatabase;
    if (!reply || !reply->findInt(kErrorParam, &v)) v = kErrDatabase;
    return v;
}

uint32_t NaSnapshotSnapper::ReplyId(const NqEvent* reply) {
    int32_t v = 0;
    if (!reply || !reply->findInt(kIdParam, &v)) v = 0;
    return uint32_t(v);
}

void NaSnapshotSnapper::start(Operation op, const char* title, uint16_t code) {
    fOperation = op;
    fRequestCount = 0;
    fRequestsDone = 0;
    fWorstStatus = kSnapStsSaved;
    closeProgress();
    // The dialog from its mark-up; a plain one with the title when the mark-up cannot be read.
    NqDialog* dialog = nullptr;
    NqMDict* ids = nullptr;
    if (NqResources* res = NqAppResourcesOpen()) {
        NqString markup;
        if (res->getString(op == kSnap ? kSaveLayout : kUpdateLayout, &markup)) {
            NqRODom dom(markup.text(), markup.length(), res, true);
            if (dom.valid()) dialog = NqDialog::Inflate(&ids, &dom, dom.getRootNode(), getSinkID());
        }
        res->Release();
    }
    if (!dialog) {
        dialog = new NqDialog(NqDialog::kNotice_Intent);
        dialog->setTitle(title);
        dialog->addText(title);
    }
    int32_t entry = 0;
    fProgressEntry = NqDialog::FindEntryId(ids, "progress", &entry) ? entry : 0;
    NqDialog::DestroyIdDict(&ids);
    if (!fProgressEntry) { // no bar of its own: the progress manager shows it
        fTransaction = NqProgressMgr::Begin(title, NqProgressMgr::kCancellable_TransactionFlags);
        fInTransaction = true;
    }
    // The dialog shows on the application in front (the one the user looks at).
    NqApplication* owner = NqApplication::GetCurrApp();
    if (NqEventSink* front = NqEventSink::LookupAnyContext(NqApplication::GetFrontAppID()))
        owner = static_cast<NqApplication*>(front);
    fProgressDialog = NqDialog::show(dialog, owner, NaSnapshotEventNew(getSinkID(), code));
}

void NaSnapshotSnapper::closeProgress() {
    if (fProgressDialog) NqDialog::Dismiss(fProgressDialog, nullptr);
    fProgressDialog = 0;
    fProgressEntry = 0;
    if (fInTransaction) NqProgressMgr::End(fTransaction);
    fInTransaction = false;
}

// An update's progress: the finished requests out of all the engine announced so far; the next
// tick follows while the update runs.
void NaSnapshotSnapper::tick(const NqEvent* event) {
    // Only the running update's ticks: one left over from an earlier update stops here.
    int32_t serial = -1;
    if (fOperation != kResnap || !event->findInt(kTickParam, &serial) || serial != fTickSerial)
        return;
    int32_t total = fRequestsDone + fRequestCount;
    if (fProgressEntry)
        NqDialog::UpdateProgressRange(fProgressDialog, fProgressEntry, fRequestsDone, total,
                                      nullptr);
    else if (fInTransaction)
        NqProgressMgr::Update(fTransaction);
    postTick();
}

void NaSnapshotSnapper::postTick() {
    NqEvent* e = NaSnapshotEventNew(getSinkID(), kSnapEvtTick);
    e->addInt(kTickParam, fTickSerial);
    NqEvent::PostDelayed(e, kTickMs);
}

void NaSnapshotSnapper::Snap(const char* name, NqRefCnt* context, NqEvent* doneEvent) {
    NQ_ASSERT_MSG(!fpResponse, "fpResponse == nil");
    if (fpResponse) delete fpResponse;
    fpResponse = doneEvent;
    if (context) context->AddRef();
    if (fContext) fContext->Release();
    fContext = context;
    fName.set(name ? name : "");
    start(kSnap, "Saving page...", kSnapEvtSave);
}

void NaSnapshotSnapper::Resnap(uint32_t id, NqEvent* doneEvent) {
    NQ_ASSERT_MSG(!fpResponse, "fpResponse == nil");
    if (fpResponse) delete fpResponse;
    fpResponse = doneEvent;
    fPageID = id;
    if (fpResponse) fpResponse->addInt(kIdParam, int32_t(id));
    start(kResnap, "Updating page...", kSnapEvtUpdate);
    fTickSerial++;
    postTick();
}

void NaSnapshotSnapper::RequestProc(int32_t status) {
    if (!gSnapper) return;
    NqEvent* e = NaSnapshotEventNew(gSnapper->getSinkID(), kSnapEvtRequestDone);
    e->addInt(kNaSnapshotEventStatus, status);
    NqEvent::Post(e);
}

void NaSnapshotSnapper::finish() {
    if (gSnapper == this) {
        gSnapper = nullptr;
        SnapshotFrameworkSetRequestProc(nullptr);
    }
    closeProgress();
    fOperation = kNone;
    NqEvent* reply = fpResponse;
    fpResponse = nullptr;
    if (reply) NqEvent::Post(reply);
}

int32_t NaSnapshotSavePage(const char* name, NqRefCnt* context, uint32_t* id, int32_t* error) {
    *id = 0;
    NaSnapshotItem item;
    item.setName(name);
    item.touch();
    NqString url;
    const NaSnapshotEngine* engine = NaSnapshotGetEngine();
    engine->getUrl(context, &url);
    item.setUrl(url.text());
    item.setPostData(retained(engine->getRequestData(context)));
    item.setWmlVars(retained(engine->getVars(context)));
    NaSnapshotDateSettings dates;
    if (dates.show() == 1 || dates.show() == 2) item.setShowDate(true);
    *error = item.add();
    if (*error != kOk) return kSnapStsPuntError;
    *id = item.getID();
    int32_t bytes = 0, entries = 0;
    engine->estimate(context, &bytes, &entries);
    int32_t status = NaSnapshotCheckSize(bytes, entries);
    if (status == kSnapStsSaved) status = engine_status(engine->save(context, item.getID()));
    if (status != kSnapStsSaved) NQ_ASSERT_MSG(item.remove() == kOk, "remove");
    return status;
}

void NaSnapshotSnapper::doSave() {
    if (!NQ_CHECK_MSG(gSnapper == nullptr, "gSnapper == nil")) return;
    gSnapper = this;
    uint32_t id = 0;
    int32_t error = kErrDatabase;
    int32_t status = NaSnapshotSavePage(fName.text(), fContext, &id, &error);
    if (fpResponse) {
        fpResponse->addInt(kErrorParam, error);
        fpResponse->addInt(kStatusParam, status);
        if (error == kOk) fpResponse->addInt(kIdParam, int32_t(id));
    }
    finish();
}

void NaSnapshotSnapper::doUpdate() {
    if (!NQ_CHECK_MSG(gSnapper == nullptr, "gSnapper == nil")) return;
    gSnapper = this;
    SnapshotFrameworkSetRequestProc(&RequestProc);
    NaSnapshotItem item;
    int32_t error = item.load(fPageID);
    if (fpResponse) fpResponse->addInt(kErrorParam, error);
    NqString munged;
    item.getMungedUrl(&munged);
    int32_t requests = 0;
    if (error != kOk || !NaSnapshotGetEngine()->reload(munged.text(), &requests)) {
        if (fpResponse) fpResponse->addInt(kStatusParam, kSnapStsPuntError);
        finish();
        return;
    }
    checkProgress(requests);
}

void NaSnapshotSnapper::checkProgress(int32_t moreRequests) {
    fRequestCount += moreRequests;
    if (fRequestCount != 0) return; // still waiting for the engine
    NaSnapshotItem item;
    int32_t error = item.load(fPageID);
    if (error == kOk) {
        item.touch();
        error = item.update();
    }
    if (fpResponse) {
        fpResponse->addInt(kStatusParam, fWorstStatus);
        fpResponse->addInt(kErrorParam, error);
    }
    finish();
}

void NaSnapshotSnapper::requestFinished(int32_t status) {
    if (!NQ_CHECK_MSG(fOperation == kResnap, "fOperation == kResnap")) return;
    if (!NQ_CHECK_MSG(fRequestCount > 0, "fRequestCount > 0")) return;
    NQ_ASSERT_MSG(status >= 0 && status < kSnapSts_COUNT, "status < kSnapSts_COUNT");
    fRequestCount--;
    fRequestsDone++;
    if (status > fWorstStatus) fWorstStatus = status;
    checkProgress(0);
}

bool NaSnapshotSnapper::HandleEvent(NqEvent* event) {
    if (!NaSnapshotEventIs(event)) return NqEventSink::HandleEvent(event);
    // A step that throws still answers its requester (with what the reply holds so far).
    volatile bool thrown = false;
    NQ_TRY(frame) {
        switch (event->getFast16()) {
        case kSnapEvtRequestDone: {
            int32_t status = kSnapStsPuntError;
            if (!event->findInt(kNaSnapshotEventStatus, &status)) status = kSnapStsPuntError;
            requestFinished(status);
            break;
        }
        case kSnapEvtSave:
            doSave();
            break;
        case kSnapEvtUpdate:
            doUpdate();
            break;
        case kSnapEvtTick:
            tick(event);
            break;
        default:
            break;
        }
    }
    NQ_CATCH(frame) {
        thrown = true;
    }
    NQ_END_TRY
    if (thrown) {
        NQ_ASSERT_MSG(fRequestCount == 0, "fRequestCount == 0");
        fRequestCount = 0;
        finish();
    }
    return true;
}
