// The management exchange's context, its commands on provisioning parameters, and the request
// that fetches the management document.
#include "browser/framework/prov/mmc/nq_mmc_prov.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/mmc/nq_mmc.h"
#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"

namespace {

NqMMCProv* gCurrent;  // the running exchange
NqMMCProv* gFinished; // the finished one, destroyed at the next finish or the stop

// The answers of the exchange's notice and confirmation; the exchange may be gone by then.
class MMCHandler : public NqProvHandler {
  public:
    enum Kind { kNotice, kConfirm, kError };
    MMCHandler(NqMMCProv* p, Kind k) : fProv(p), fKind(k) {}
    void ConfirmationAnswer(int32_t no) override {
        if (NqMMCProv* p = alive()) {
            if (fKind == kConfirm && !no) NqMMCRunPending(p);
            else if (fKind == kConfirm) p->Abort(kNqMMCDeclined);
        }
        NqProvHandler::ConfirmationAnswer(no);
    }
    void Done() override {
        if (NqMMCProv* p = alive()) {
            if (fKind == kError) NqMMCShutdown();
            else p->Abort(kNqMMCDeclined);
        }
        NqProvHandler::Done();
    }

  private:
    NqMMCProv* alive() const {
        return fProv == gCurrent || fProv == gFinished ? fProv : nullptr;
    }
    NqMMCProv* fProv;
    Kind fKind;
};

void post(NqProvUIEvent* u, NqProvHandler* h) {
    if (h) {
        u->SetHandler(h);
        h->Release();
    }
    NqWapProvPostUI(u);
}

int16_t by_status(int32_t status, int16_t other) {
    switch (status) {
        case kNqProvStoreRefused: return kNqMMCStoreFailed;
        case kNqProvAccessDenied: return kNqMMCDenied;
        default: return other;
    }
}

int16_t set(NqMMCCommand* c, int16_t code) {
    c->result = code;
    return code;
}

bool text_type(const char* type) {
    return !type || !type[0] || !strncasecmp(type, "text/", 5);
}

} // namespace

NqMMCProv* NqMMCProv::Create(Completion completion, uint32_t user, uint32_t flags) {
    if (gCurrent) return nullptr;
    if ((flags & (kNqMMCFlagConfigure | kNqMMCFlagUpdate)) == 0 ||
        (flags & (kNqMMCFlagConfigure | kNqMMCFlagUpdate)) ==
            (kNqMMCFlagConfigure | kNqMMCFlagUpdate))
        NqAssertFailed("invalid flags passed to NqMMCRequest", __FILE__, __LINE__);
    NqMMCProv* p = new NqMMCProv;
    p->fSession = new NqProvSessionImpl("mmc", "", true);
    if (!p->fSession->Launch()) {
        delete p;
        return nullptr;
    }
    p->fCompletion = completion;
    p->fUser = user;
    p->fFlags = flags;
    gCurrent = p;
    if (!(flags & kNqMMCFlagSilent)) {
        NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestNotify);
        u->SetPromptStd(flags & kNqMMCFlagConfigure ? 1 : 0);
        post(u, new MMCHandler(p, MMCHandler::kNotice));
        p->fNotice = true;
    }
    return p;
}

NqMMCProv* NqMMCProv::Current() {
    return gCurrent;
}

NqMMCProv::~NqMMCProv() {
    if (fAction) {
        RequestCancel(fAction, true);
        RequestRelease(fAction);
    }
    NqMMCAbortExchange(this, kNqMMCFailed); // the module lets go of what it held of it
    delete fSession; // uncommitted writes are rolled back
    if (gCurrent == this) gCurrent = nullptr;
    if (gFinished == this) gFinished = nullptr;
}

int16_t NqMMCProv::ReadParam(NqMMCCommand* c) {
    if (!c->name || !c->name[0]) return set(c, kNqMMCNoName);
    fSession->SetStatus(kNqProvOK);
    NqProvParamImpl* p = fSession->OpenParam(c->name);
    if (!p) return set(c, fSession->Status() == kNqProvAccessDenied ? kNqMMCDenied : kNqMMCNoParam);
    int32_t type = p->Type();
    if (!p->OpenRead(true)) {
        switch (fSession->Status()) {
            case kNqProvNoValue:
                c->readLength = 0;
                return set(c, kNqMMCNoValue);
            default:
                return set(c, by_status(fSession->Status(), kNqMMCFailed));
        }
    }
    int32_t n = p->Available();
    uint8_t* bytes = static_cast<uint8_t*>(NqMalloc(n + 1));
    if (!bytes) {
        p->CloseRead();
        return set(c, kNqMMCFailed);
    }
    int32_t got = 0, r;
    while (got < n && (r = p->Read(bytes + got, n - got)) > 0) got += r;
    p->CloseRead();
    bytes[got] = 0;
    NqFree(c->readValue);
    c->readValue = bytes;
    switch (type) {
        case kNqProvTypeBin: {
            const char* ct = p->GetHeader("Content-Type");
            snprintf(c->readType, sizeof c->readType, "%s",
                     ct && ct[0] ? ct : "application/octet-stream");
            c->readContentId = NqMMCNewContentId();
            c->readLength = got;
            break;
        }
        case kNqProvTypeBool:
            bytes[0] = got > 0 && bytes[0] ? 't' : 'f';
            bytes[1] = 0;
            c->readLength = 1;
            break;
        case kNqProvTypeInt:
        case kNqProvTypeChr:
        case kNqProvTypeXml:
            c->readLength = got + 1; // with its terminating zero
            break;
        default:
            NqAssertFailed("Unhandled MMC Provsioning parameter type", __FILE__, __LINE__);
            return set(c, kNqMMCFailed);
    }
    return set(c, kNqMMCOk);
}

int16_t NqMMCProv::PostDocument(NqMMCCommand* c) {
    if (!c->name || !c->name[0]) return set(c, kNqMMCNoName);
    fSession->SetStatus(kNqProvOK);
    NqProvParamImpl* p = fSession->OpenParam(c->name);
    if (!p) return set(c, fSession->Status() == kNqProvAccessDenied ? kNqMMCDenied : kNqMMCNoParam);
    const char* type = c->contentType && c->contentType[0] ? c->contentType : "text/plain";
    if (!p->OpenWrite(type, true)) return set(c, by_status(fSession->Status(), kNqMMCFailed));
    if (c->header) p->SetHeader("header", c->header);
    if (c->valueLength < 0 || (c->valueLength && !c->value) ||
        !p->Write(c->value, c->valueLength)) {
        p->CloseWrite(false);
        return set(c, kNqMMCStoreFailed);
    }
    if (c->contentId) p->SetHeader("content-type", type);
    if (!p->CloseWrite(false)) {
        int32_t s = fSession->Status();
        return set(c, s == kNqProvStoreRefused ? kNqMMCStoreFailed
                      : s == kNqProvBadValue   ? kNqMMCBadValue
                                               : kNqMMCFailed);
    }
    return set(c, kNqMMCOk);
}

int16_t NqMMCProv::Commit() {
    fCommitRequested = true;
    if (fSession->Commit()) {
        fCommitted = true;
        return kNqMMCOk;
    }
    return fSession->Status() == kNqProvStoreRefused ? kNqMMCStoreFailed : kNqMMCFailed;
}

int16_t NqMMCProv::EndSession() {
    fSession->Close();
    return kNqMMCOk;
}

void NqMMCProv::End(int32_t code) {
    if (fEnded) return;
    fEnded = true;
    fCode = code;
    if (code != 2) {
        finish();
        return;
    }
    if (fNotice) NqWapProvPostUI(new NqProvUIEvent(kNqProvRequestSessionEnd));
    fNotice = false;
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestNotify);
    u->SetPromptStd(2);
    u->SetNotifyOptions(true, 0);
    post(u, new MMCHandler(this, MMCHandler::kError));
    if (gCurrent == this) gCurrent = nullptr;
    if (gFinished && gFinished != this) delete gFinished;
    gFinished = this;
}

void NqMMCProv::finish() {
    if (gCurrent == this) gCurrent = nullptr;
    if (gFinished && gFinished != this) delete gFinished;
    gFinished = this;
    NqMMCShutdown();
}

int16_t NqMMCProv::NotifyPrompt(NqMMCCommand* c) {
    if (!text_type(c->contentType)) return set(c, kNqMMCNotText);
    char text[512];
    int32_t n = c->valueLength < int32_t(sizeof text) - 1 ? c->valueLength : int32_t(sizeof text) - 1;
    if (n > 0 && c->value) memcpy(text, c->value, size_t(n));
    text[n > 0 ? n : 0] = 0;
    fNotice = true;
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestNotify);
    u->SetPromptText(text);
    NqWapProvPostUI(u);
    return set(c, kNqMMCOk);
}

int16_t NqMMCProv::ConfirmPrompt(NqMMCCommand* c) {
    if (!text_type(c->contentType)) return set(c, kNqMMCNotText);
    char text[512];
    int32_t n = c->valueLength < int32_t(sizeof text) - 1 ? c->valueLength : int32_t(sizeof text) - 1;
    if (n > 0 && c->value) memcpy(text, c->value, size_t(n));
    text[n > 0 ? n : 0] = 0;
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestConfirmation);
    u->SetPromptText(text);
    post(u, new MMCHandler(this, MMCHandler::kConfirm));
    return set(c, kNqMMCOk);
}

void NqMMCProv::Abort(int16_t code) {
    NqMMCAbortExchange(this, code);
    End(2);
}

void NqMMCShutdown() {
    NqMMCProv* p = gFinished;
    if (!p) return;
    gFinished = nullptr;
    if (p->NoticeShown()) NqWapProvPostUI(new NqProvUIEvent(kNqProvRequestSessionEnd));
    NqMMCProv::Completion done = nullptr;
    uint32_t user = 0;
    int32_t code = p->Code();
    p->TakeCompletion(&done, &user);
    delete p;
    if (done) done(user, code);
}

namespace {

void on_start(void* owner, int32_t status, MimeHeaderList*) {
    NqMMCProv* p = static_cast<NqMMCProv*>(owner);
    if (p != NqMMCProv::Current()) return;
    if ((status & 0x7FFF) >= 400) p->End(2);
}
void on_data(void* owner, NqMID* data) {
    NqMMCProv* p = static_cast<NqMMCProv*>(owner);
    if (p == NqMMCProv::Current() && !NqMMCModuleTake(p, data)) p->End(2);
}
// The whole document came (the end names the answer's 2xx status, or 0): the module runs it,
// and the exchange ends with the outcome. Any other end is the request layer's failure code.
void on_end(void* owner, int32_t status) {
    NqMMCProv* p = static_cast<NqMMCProv*>(owner);
    if (p != NqMMCProv::Current()) return;
    int32_t s = status & 0x7FFF;
    if (status != 0 && (s < 200 || s >= 300)) {
        NqMMCAbortExchange(p, kNqMMCFailed);
        p->End(2);
        return;
    }
    int32_t code = NqMMCModuleRun(p);
    if (code >= 0) p->End(code); // otherwise the user's answer to a confirmation ends it
}
const NqRequestStream kStream = {on_start, on_data, on_end, 4096};

} // namespace

bool NqMMCRequest(const char* url, bool write, NqMMCProv::Completion completion, uint32_t user,
                  uint32_t flags) {
    if (!url || NqMMCProv::Current()) return false;
    NqMMCProv* p = NqMMCProv::Create(completion, user, flags);
    if (!p) return false;
    NqRequestRecord record = {};
    record.url = url;
    record.method = write ? 1 : 0;
    record.stream = &kStream;
    record.owner = p;
    p->fAction = RequestStart(&record);
    if (!p->fAction) {
        p->End(2);
        return false;
    }
    return true;
}

namespace {

// The life cycle resets the exchanges at the provisioning level's start and aborts a running
// one at its stop.
class MMCInit : public NqInitObject {
  public:
    MMCInit() : NqInitObject(kProvMgr) {}
    void Init() override { stop(); }
    void Terminate() override { stop(); }

  private:
    static void stop() {
        delete NqMMCProv::Current();
        NqMMCShutdown();
    }
};
MMCInit gMMCInit;

} // namespace
