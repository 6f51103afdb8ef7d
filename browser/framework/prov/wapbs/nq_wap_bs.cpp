// The bootstrap's steps, its answer handler and its init object.
#include "browser/framework/prov/wapbs/nq_wap_bs.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_doc.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_sec.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

NqWapBS* gCurrent;
bool gOwned;

uint16_t step_type() {
    static uint16_t type;
    if (!type) NQ_CHECK_MSG(NqEvent::RegisterCustomType("NqWapProv-event-type", &type), "success");
    return type;
}

// The text of a header of the list as a heap block (nil without it).
char* header_text(MimeHeaderList* headers, int32_t id) {
    char* text = nullptr;
    if (!headers || MimeHeaderGetString(headers, id, &text) <= 0 || !text) return nullptr;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(NqMalloc(int32_t(n + 1)));
    if (copy) memcpy(copy, text, n + 1);
    MimeHeaderFreeString(text);
    return copy;
}

constexpr int32_t kMacHeader = 120, kSecHeader = 121;

// The steps that apply a characteristic type.
const char* step_type_name(int32_t step) {
    switch (step) {
        case 6: return "VENDORCONFIG";
        case 1: return "PXLOGICAL";
        case 2: return "NAPDEF";
        case 3: return "BOOTSTRAP";
        case 4: return "CLIENTIDENTITY";
        case 5: return "APPLICATION";
        case 7: return "ACCESS";
        default: return nullptr;
    }
}

int32_t next_after(int32_t step) {
    switch (step) {
        case 6: return 1;
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        case 4: return 5;
        case 5: return 7;
        case 7: return 8;
        default: return 14;
    }
}

} // namespace

// The answers the user gives to the bootstrap's questions; each answer drops the reference its
// request held. A bootstrap gone by then is left alone.
class NqWapBS::Handler : public NqProvHandler {
  public:
    explicit Handler(NqWapBS* bs) : fBS(bs) {}
    void SessionStartAnswer(int32_t decline) override {
        if (NqWapBS* bs = alive()) bs->SessionStartAnswer(decline);
        NqProvHandler::SessionStartAnswer(decline);
    }
    void BootPINAnswer(const char* pin) override {
        if (NqWapBS* bs = alive()) bs->PinAnswer(pin);
        NqProvHandler::BootPINAnswer(pin);
    }
    void ConfirmationAnswer(int32_t no) override {
        if (NqWapBS* bs = alive()) bs->Cancel(no != 0);
        NqProvHandler::ConfirmationAnswer(no);
    }
    void Done() override {
        if (NqWapBS* bs = alive()) bs->Cancel(true);
        NqProvHandler::Done();
    }

  private:
    NqWapBS* alive() const { return gCurrent == fBS ? fBS : nullptr; }
    NqWapBS* fBS;
};

NqWapBS::NqWapBS(MimeHeaderList* headers, NqMID* document) {
    if (gCurrent) return; // one bootstrap at a time: this one is not usable
    gCurrent = this;
    gOwned = true;
    fOwner = true;
    if (headers) MimeHeaderAddRef(headers);
    fHeaders = headers;
    if (document) NqMidRef(document);
    fDocument = document;
    fSession = new NqProvSessionImpl("wp", "1.0", true);
    fUsable = document && NqMidGetSize(document) > 0 && fSession->Launch();
}

NqWapBS::~NqWapBS() {
    if (fTimer) NqEvent::CancelDelayed(fTimer);
    delete fSession; // what was not committed is rolled back
    delete fDoc;
    if (fBytes) NqMidUnlock(fDocument);
    if (fDocument) NqMidUnref(fDocument);
    if (fHeaders) MimeHeaderFree(fHeaders);
    if (fMac) NqFree(fMac);
    if (fRequest) fRequest->Release();
    if (fOwner) {
        gCurrent = nullptr;
        gOwned = false;
    }
}

NqWapBS* NqWapBS::Current() {
    return gCurrent;
}

void NqWapBS::Dispose() {
    if (fDone) return;
    fDone = true;
    Release();
}

void NqWapBS::Post(NqProvUIEvent* event) {
    if (fSession) fSession->Post(event);
    else delete event;
}

bool NqWapBS::Precheck() {
    if (fMac) NqFree(fMac);
    fMac = header_text(fHeaders, kMacHeader);
    char* sec = header_text(fHeaders, kSecHeader);
    fSec = sec ? sec[0] : 0;
    bool oneChar = sec && sec[0] && !sec[1];
    if (sec) NqFree(sec);
    if (!oneChar || fSec < NqWapProvSec::kNetwPin || fSec > NqWapProvSec::kUserPinMac) return false;
    if (fSec != NqWapProvSec::kUserPinMac && !fMac) return false;
    if (fSec == NqWapProvSec::kNetwPin || fSec == NqWapProvSec::kUserNetwPin) {
        uint8_t pin[NqWapProvSec::kNetworkPinMax + 1];
        int32_t n = int32_t(sizeof pin);
        if (!NqConfigGetBinaryBuf(NqWapProvSec::kNetworkPinKey, pin, &n)) return false;
    }
    return true;
}

bool NqWapBS::CheckSecurity(const char* pin) {
    if (!fDocument) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(NqMidLock(fDocument));
    bool ok = bytes && NqWapProvSec::Check(pin, fMac, fSec, bytes, NqMidGetSize(fDocument));
    if (bytes) NqMidUnlock(fDocument);
    return ok;
}

void NqWapBS::BindRequest() {
    if (fRequest) return;
    fRequest = NqProvRequest::Active();
    if (fRequest) fRequest->AddRef();
    fBound = fRequest != nullptr;
}

bool NqWapBS::SlotCheck() {
    if (!fSession) return false;
    for (int32_t n = 0; n <= 9; n++) {
        for (const char* fmt : {"pxl%dproxy-id", "nap%dnapid"}) {
            char name[32];
            snprintf(name, sizeof name, fmt, n);
            fSession->SetStatus(kNqProvOK);
            NqProvParamImpl* p = fSession->OpenParam(name);
            if (!p) continue;
            bool has = false;
            if (p->OpenRead(true)) {
                char b[4];
                has = p->Read(b, int32_t(sizeof b)) > 0;
                p->CloseRead();
            }
            if (!has) return true;
        }
    }
    fSession->SetStatus(kNqProvOK);
    return false;
}

bool NqWapBS::ProvUrlMatch(const char* url, bool exact) {
    if (!url) return false;
    size_t urlLen = strlen(url);
    for (int32_t n = 0; n <= 9; n++) {
        char key[48], value[256];
        snprintf(key, sizeof key, "browser:bootstrap..%d.provurl", n);
        int32_t length = int32_t(sizeof value);
        if (!NqConfigGetStringBuf(key, value, &length) || length <= 0 ||
            length >= int32_t(sizeof value))
            continue;
        size_t m = strlen(value);
        if (!m) continue;
        if (exact) {
            if (m == urlLen && !memcmp(url, value, m)) return true;
            continue;
        }
        if (urlLen < m || memcmp(url, value, m)) continue;
        char next = url[m];
        if (next == 0 || next == '/' || next == '?' || value[m - 1] == '/' || value[m - 1] == '?')
            return true;
    }
    return false;
}

void NqWapBS::post(int32_t step, int32_t delay) {
    if (fDone) return;
    if (fTimer) NqEvent::CancelDelayed(fTimer);
    fTimer = 0;
    NqEvent* e = new NqEvent(step_type(), getSinkID());
    e->setFast16(uint16_t(step));
    e->setFast32(uint32_t(++fTries << 16) | 1u); // the newest post only
    fStep = step;
    if (delay > 0) fTimer = NqEvent::PostDelayedTo(e, delay, getSinkID());
    else NqEvent::PostTo(e, getSinkID());
}

void NqWapBS::Start() {
    fStep = 0;
    post(0, kFirstStepDelay);
}

void NqWapBS::Fail(int32_t status) {
    fStatus = status;
    if (!fUsable) {
        Dispose();
        return;
    }
    post(11, 0);
}

void NqWapBS::SessionStartAnswer(int32_t decline) {
    if (decline) {
        Dispose();
        return;
    }
    if (fSec == NqWapProvSec::kNetwPin) {
        if (!CheckSecurity(nullptr)) fStatus = kPinFailure;
        Start();
        return;
    }
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestBootPIN);
    u->SetFormat("*x");
    u->SetHandler(new Handler(this));
    Post(u);
}

void NqWapBS::AskSessionStart() {
    if (NqConfigIsTrue("app:provagent.autoprovision")) {
        SessionStartAnswer(0);
        return;
    }
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestSessionStart);
    u->SetPromptStd(SlotCheck() ? 0 : 1);
    u->SetHandler(new Handler(this));
    Post(u);
}

void NqWapBS::PinAnswer(const char* pin) {
    fPinTries++;
    if (CheckSecurity(pin)) {
        Start();
        return;
    }
    if (fPinTries < kPinTries) {
        NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestBootPIN);
        u->SetFormat("*x");
        u->SetHandler(new Handler(this));
        Post(u);
        return;
    }
    fStatus = kPinFailure;
    Start();
}

void NqWapBS::Cancel(bool flag) {
    if (fDone || fStep >= 10) return;
    if (flag && fStep == 0) fStatus = kPinFailure;
    if (fDoc && fDoc->Written() > 0) {
        fStatus = kCancelled;
        if (fSession) fSession->Close(); // nothing of this run is kept
        post(10, 0);
        return;
    }
    if (fSession) fSession->Close();
    fPinShown = true; // a cancel before any write ends silently
    post(14, kCancelDelay);
}

void NqWapBS::progress(bool first) {
    int32_t size = fSize > 0 ? fSize : 1;
    int32_t at = fPosition < size ? fPosition : size;
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestProgress);
    u->SetPromptStd(1);
    u->SetProgress(int32_t(int64_t(at) * 100 / size));
    if (first) u->SetHandler(new Handler(this));
    Post(u);
}

void NqWapBS::notifyResult() {
    int32_t prompt = 2;
    switch (fStatus) {
        case kNoRoom: prompt = 9; break;
        case kPinFailure: prompt = 4, fPinShown = true; break;
        case kCancelled: prompt = 11; break;
        case kSuccess: prompt = 10; break;
        default: break;
    }
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestNotify);
    u->SetPromptStd(prompt);
    u->SetNotifyOptions(true, kNotifyCloses);
    Post(u);
}

int32_t NqWapBS::apply(const char* type) {
    return fDoc ? fDoc->Apply(fSession, type) : NqWapProvDoc::kFailed;
}

bool NqWapBS::HandleEvent(NqEvent* event) {
    if (event->getType() != step_type() || !step_type()) return NqEventSink::HandleEvent(event);
    if (event->getFast32() != (uint32_t(fTries << 16) | 1u)) return true; // replaced by a newer post
    fTimer = 0;
    int32_t step = event->getFast16();
    if (step > 14) {
        NqAssertFailed("Unexpected wap prov state", __FILE__, __LINE__);
        step = 14;
    }
    if (fStatus == kPinFailure && !fPinShown && step != 11 && step < 13) step = 11;
    AddRef(); // a step may destroy the bootstrap
    run(step);
    Release();
    return true;
}

void NqWapBS::run(int32_t step) {
    fStep = step;
    int32_t unit = fSize / 100 > 0 ? fSize / 100 : 1;
    if (step == 0) {
        fSize = fDocument ? NqMidGetSize(fDocument) : 0;
        fBytes = fDocument ? static_cast<uint8_t*>(NqMidLock(fDocument)) : nullptr;
        fDoc = new NqWapProvDoc;
        if (!fBytes || fDoc->Open(fBytes, fSize) != NqWapProvDoc::kOpened) {
            fStatus = kRefused;
            post(11, kStepDelay);
            return;
        }
        Post(new NqProvUIEvent(kNqProvRequestActivityStart));
        fActivity = true;
        fPosition = fSize / 100 > 0 ? fSize / 100 : 1;
        progress(true);
        post(6, kStepDelay);
        return;
    }
    if (const char* type = step_type_name(step)) {
        int32_t r = apply(type);
        if (r != NqWapProvDoc::kDone) {
            fSession->Close();
            fStatus = step == 6 ? r : r == NqWapProvDoc::kNoRoom ? kNoRoom : kProcessing;
            post(10, kStepDelay);
            return;
        }
        fPosition += unit;
        progress(false);
        if (step == 7) Post(new NqProvUIEvent(kNqProvRequestProgressDone));
        post(next_after(step), kStepDelay);
        return;
    }
    switch (step) {
        case 8:
            progress(false);
            post(9, kStepDelay);
            return;
        case 9:
            if (fSession->Commit()) {
                fStatus = kSuccess;
                fPosition = fSize;
                progress(false);
            } else {
                fStatus = kNoRoom;
                fSession->Close();
            }
            post(10, kStepDelay);
            return;
        case 10:
            if (fBytes) NqMidUnlock(fDocument);
            fBytes = nullptr;
            Post(new NqProvUIEvent(kNqProvRequestProgressDone));
            post(11, kStepDelay);
            return;
        case 11:
            notifyResult();
            post(13, kNotifyDelay);
            return;
        case 12:
            return;
        case 13:
            if (fStatus != kNoRoom && fStatus != kCancelled)
                Post(new NqProvUIEvent(kNqProvRequestSessionEnd));
            post(14, kStepDelay);
            return;
        default:
            if (fActivity) Post(new NqProvUIEvent(kNqProvRequestActivityEnd));
            fActivity = false;
            Dispose();
            return;
    }
}

namespace {

// The bootstrap's init object: the current bootstrap is deleted at the stop while it is owned.
class WapBSInit : public NqInitObject {
  public:
    WapBSInit() : NqInitObject(kWapProv) {}
    void Init() override {
        NqWapBS_Start();
        NqWapProvPushStart();
    }
    void Terminate() override {
        NqWapProvPushStop();
        NqWapBS_Stop();
    }
};
WapBSInit gWapBSInit;

} // namespace

void NqWapBS_Start() {
    gOwned = false;
    gCurrent = nullptr;
}

void NqWapBS_Stop() {
    if (gOwned && gCurrent) gCurrent->Dispose();
    gCurrent = nullptr;
    gOwned = false;
}

bool NqWapBSOwned() {
    return gOwned;
}

void NqWapBSSetOwned(bool owned) {
    gOwned = owned;
}
