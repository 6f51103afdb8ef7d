// The provisioning session, the handler base and the registry of the active request.
#include "browser/framework/prov/param/nq_prov_session.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

char* dup(const char* s) {
    size_t n = strlen(s ? s : "");
    char* d = static_cast<char*>(NqMalloc(int32_t(n + 1)));
    if (d) memcpy(d, s ? s : "", n + 1);
    return d;
}

} // namespace

NqProvSessionImpl::NqProvSessionImpl(const char* name, const char* version, bool start)
    : fName(dup(name)), fVersion(dup(version)) {
    fFlags = kConnected; // the provisioning server is built in and always answers
    if (NqProvRequest* r = NqProvRequest::Active()) fTarget = r->ReplyTarget();
    fStatus = (fFlags & kConnected) ? kNqProvOK : kNqProvNotConnected;
    if (start) Start();
}

NqProvSessionImpl::~NqProvSessionImpl() {
    Close();
    NqProvFree(fName);
    NqProvFree(fVersion);
}

void NqProvSessionImpl::Start() {
    fFlags |= kHaveServer;
    fOwner = kNqProvOwnerAny;
    fStatus = kNqProvOK;
}

bool NqProvSessionImpl::Launch() {
    DevLaunchBrowserForProv();
    fFlags |= kLaunched;
    return true;
}

bool NqProvSessionImpl::LaunchBuiltIn() {
    fFlags |= kLaunched | kBuiltIn;
    return true;
}

NqConfigTransaction* NqProvSessionImpl::Transaction() {
    if (!fTxn) fTxn = NqConfigTxnOpen();
    return fTxn;
}

NqProvParamImpl* NqProvSessionImpl::adopt(NqProvParamMap* descriptor) {
    if (!descriptor) {
        if (fStatus == kNqProvOK) fStatus = kNqProvNoParam;
        return nullptr;
    }
    for (int32_t i = 0; i < fCount; i++) {
        if (descriptor->Equal(fParams[i]->Descriptor())) {
            delete descriptor;
            return fParams[i];
        }
    }
    if (descriptor->Kind() != kNqProvNamespaceConfig &&
        descriptor->Kind() != kNqProvNamespaceFile) {
        NqAssertFailed("parameter of a known storage", __FILE__, __LINE__);
        delete descriptor;
        fStatus = kNqProvNoParam;
        return nullptr;
    }
    if (fCount == kMaxParams) {
        delete descriptor;
        fStatus = kNqProvNoParam;
        return nullptr;
    }
    NqProvParamImpl* p = descriptor->Kind() == kNqProvNamespaceFile
                             ? new NqProvFileParamImpl(this, descriptor)
                             : new NqProvParamImpl(this, descriptor);
    fParams[fCount++] = p;
    return p;
}

NqProvParamImpl* NqProvSessionImpl::OpenParam(const char* name) {
    if ((fFlags & (kConnected | kLaunched)) != (kConnected | kLaunched)) {
        fStatus = kNqProvNotConnected;
        return nullptr;
    }
    return adopt(NqProvParamMap::OpenByName(fName, fVersion, name));
}

NqProvParamImpl* NqProvSessionImpl::OpenParamByKey(int32_t space, const char* key) {
    if ((fFlags & (kConnected | kLaunched)) != (kConnected | kLaunched)) {
        fStatus = kNqProvNotConnected;
        return nullptr;
    }
    return adopt(NqProvParamMap::OpenByKey(space, key));
}

void NqProvSessionImpl::ReleaseParam(NqProvParamImpl* param) {
    for (int32_t i = 0; i < fCount; i++) {
        if (fParams[i] != param) continue;
        delete param;
        memmove(fParams + i, fParams + i + 1, sizeof fParams[0] * size_t(fCount - i - 1));
        fParams[--fCount] = nullptr;
        return;
    }
    NqAssertFailed("releasing parameter not in session", __FILE__, __LINE__);
}

bool NqProvSessionImpl::Commit() {
    fStatus = kNqProvOK;
    NqConfigTransaction* txn = Transaction();
    if (!txn) {
        fStatus = kNqProvStoreRefused;
        return false;
    }
    bool all = true;
    for (int32_t i = 0; i < fCount && all; i++) all = fParams[i]->Commit();
    fTxn = nullptr;
    if (!all) {
        NqConfigTxnRollback(txn);
        return false;
    }
    if (!NqConfigTxnCommit(txn)) {
        fStatus = kNqProvStoreRefused;
        return false;
    }
    NqSysNotifyEvent n(NqSysNotifyEvent::kNetworkReset_ChangeBit, 0);
    n.SetNetworkReset(1);
    NqSysEvents_Broadcast(&n);
    return true;
}

void NqProvSessionImpl::Close() {
    for (int32_t i = 0; i < fCount; i++) {
        delete fParams[i];
        fParams[i] = nullptr;
    }
    fCount = 0;
    if (fTxn) {
        NqConfigTxnRollback(fTxn);
        fTxn = nullptr;
    }
    if (fFlags & kLaunched) {
        fFlags &= uint8_t(~kLaunched);
        if (!(fFlags & kBuiltIn)) DevProvisioningDone();
    }
    fFlags &= uint8_t(~kConnected);
}

// Handler base: each answer drops the pending request's reference.
void NqProvHandler::SessionStartAnswer(int32_t) {
    Release();
}
void NqProvHandler::BootPINAnswer(const char*) {
    Release();
}
void NqProvHandler::LoginAnswer(const char*, const char*) {
    Release();
}
void NqProvHandler::ConfirmationAnswer(int32_t) {
    Release();
}
void NqProvHandler::TextAnswer(const char*) {
    Release();
}
void NqProvHandler::SelectionAnswer(int32_t) {
    Release();
}
void NqProvHandler::Done() {
    Release();
}

namespace {
NqCriticalSection* gActiveLock;
NqProvRequest* gActive;

NqCriticalSection* active_lock() {
    if (!gActiveLock) gActiveLock = new NqCriticalSection();
    return gActiveLock;
}
} // namespace

void NqMMC_Start() {
    active_lock();
}

// The lock lives as long as the process: a request may finish on another thread's report.
void NqMMC_Stop() {}

bool NqProvRequest::Begin(NqProvRequest* request, int32_t kind, const char* name, const char* a,
                          const char* b, Completion completion, uint32_t user,
                          uint32_t replyTarget) {
    if (!request) return false;
    NqCriticalSection* lock = active_lock();
    lock->enter();
    if (gActive) {
        lock->leave();
        return false;
    }
    gActive = request;
    lock->leave();
    request->fCompletion = completion;
    request->fUser = user;
    request->fReplyTarget = replyTarget;
    request->fKind = kind;
    if (!request->Start(kind, name, a, b)) {
        lock->enter();
        gActive = nullptr;
        lock->leave();
        return false;
    }
    request->AddRef();
    return true;
}

void NqProvRequest::Finish(NqProvRequest* request, uint8_t result) {
    if (!request) return;
    if (request->fCompletion) request->fCompletion(request->fUser, result);
    NqCriticalSection* lock = active_lock();
    lock->enter();
    if (gActive == request) gActive = nullptr;
    lock->leave();
    request->Release();
}

NqProvRequest* NqProvRequest::Active() {
    return gActive;
}
