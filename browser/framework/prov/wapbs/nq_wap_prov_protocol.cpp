// The WAP provisioning protocol: the push listener, the fetched documents, and the fetch of the
// provisioning URL with its question, its progress notice and its authentication.
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/prov/wapbs/nq_wap_bs.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"

namespace {

constexpr const char* kConnectivityTypes[] = {"application/vnd.wap.connectivity-wbxml",
                                              "text/vnd.wap.connectivity-xml"};
constexpr int32_t kMaxDocument = 65535;

char* copy_text(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* c = static_cast<char*>(NqMalloc(int32_t(n + 1)));
    if (c) memcpy(c, text, n + 1);
    return c;
}

// The response's media type (without parameters) is the given one.
bool type_is(MimeHeaderList* headers, const char* type) {
    char* text = nullptr;
    if (!headers || MimeHeaderGetString(headers, kHeaderContentType, &text) <= 0 || !text)
        return false;
    size_t n = strlen(type);
    bool same = !strncasecmp(text, type, n) && (text[n] == 0 || text[n] == ';' || text[n] == ' ');
    MimeHeaderFreeString(text);
    return same;
}

bool connectivity(MimeHeaderList* headers) {
    for (const char* t : kConnectivityTypes)
        if (type_is(headers, t)) return true;
    return false;
}

// Body types the browser can show in place of a refused document.
bool showable(MimeHeaderList* headers) {
    for (const char* t : {"text/html", "text/plain", "text/vnd.wap.wml",
                          "application/vnd.wap.wmlc", "application/xhtml+xml"})
        if (type_is(headers, t)) return true;
    return false;
}

// The answers to the protocol's own questions.
class ProtocolHandler : public NqProvHandler {
  public:
    enum Kind { kStart, kProgress, kLogin };
    ProtocolHandler(NqWapProvProtocol* p, Kind kind) : fProtocol(p), fKind(kind) {
        fProtocol->AddRef();
    }
    ~ProtocolHandler() override { fProtocol->Release(); }
    void SessionStartAnswer(int32_t decline) override {
        if (fKind == kStart) fProtocol->SessionStartAnswer(decline);
        NqProvHandler::SessionStartAnswer(decline);
    }
    void LoginAnswer(const char* user, const char* password) override {
        if (fKind == kLogin) fProtocol->AuthenticationAnswer(0, false, user, password);
        NqProvHandler::LoginAnswer(user, password);
    }
    void Done() override {
        if (fKind == kStart) fProtocol->SessionStartAnswer(1);
        else if (fKind == kProgress) fProtocol->CancelFetch();
        else fProtocol->AuthenticationAnswer(2, true, nullptr, nullptr);
        NqProvHandler::Done();
    }

  private:
    NqWapProvProtocol* fProtocol;
    Kind fKind;
};

void on_start(void* owner, int32_t status, MimeHeaderList* headers) {
    static_cast<NqWapProvProtocol*>(owner)->OnStart(status, headers);
}
void on_data(void* owner, NqMID* data) {
    static_cast<NqWapProvProtocol*>(owner)->OnData(data);
}
void on_end(void* owner, int32_t status) {
    static_cast<NqWapProvProtocol*>(owner)->OnEnd(status);
}
const NqRequestStream kStream = {on_start, on_data, on_end, 4096};

void notify(int32_t prompt, int32_t closesAfter, NqProvHandler* handler) {
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestNotify);
    u->SetPromptStd(prompt);
    u->SetNotifyOptions(true, closesAfter);
    if (handler) {
        u->SetHandler(handler);
        handler->Release(); // the request holds it now
    }
    NqWapProvPostUI(u);
}

// The listener of pushed provisioning documents: a whole push, acknowledged at once.
class ProvPushListener : public NqNetPushCollector {
  public:
    ProvPushListener() { SetAppURI(NqWapProvProtocol::kAppURI); }
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override {
        NqWapProvProtocol::PushReceived(headers, data);
        txn->AddRef(); // the acknowledgement releases the reference it is given
        txn->ack(0);
    }
};
ProvPushListener* gPushListener;

} // namespace

void NqWapProvPostUI(NqProvUIEvent* event) {
    if (!event) return;
    NqProvRequest* active = NqProvRequest::Active();
    if (active && active->ReplyTarget()) {
        NqEvent::PostTo(event, active->ReplyTarget());
        return;
    }
    NqEvent* s = NqProvWrapUIEvent(event);
    if (!NqService::Dispatch("provagent", s)) {
        NqAssertFailed("couldn't post provisioning service event", __FILE__, __LINE__);
        delete s;
    }
}

void NqWapProvPushStart() {
    if (!gPushListener) gPushListener = new ProvPushListener;
}

void NqWapProvPushStop() {
    if (gPushListener) gPushListener->Release();
    gPushListener = nullptr;
}

NqWapProvProtocol::NqWapProvProtocol() = default;

NqWapProvProtocol::~NqWapProvProtocol() {
    if (fAction) {
        RequestCancel(fAction, true);
        RequestRelease(fAction);
    }
    if (fAnnounced) NqWapProvPostUI(new NqProvUIEvent(kNqProvRequestActivityEnd));
    if (fHeaders) MimeHeaderFree(fHeaders);
    if (fBody) NqMidUnref(fBody);
    if (fUrl) NqFree(fUrl);
}

void NqWapProvProtocol::PushReceived(MimeHeaderList* headers, NqMID* document) {
    if (!headers || !document) return;
    NqWapBS* bs = new NqWapBS(headers, document);
    if (!bs->Usable() || !bs->Precheck()) {
        bs->Dispose(); // a second push while one runs, or one the handset cannot check
        return;
    }
    bs->AskSessionStart();
}

void NqWapProvProtocol::DocumentFetched(MimeHeaderList* headers, NqMID* document,
                                        const char* sourceUrl, bool secure) {
    NqWapBS* bs = new NqWapBS(headers, document);
    if (!bs->Usable()) {
        bs->Fail(NqWapBS::kNotUsable);
        return;
    }
    if (secure && NqWapBS::ProvUrlMatch(sourceUrl, true)) {
        bs->BindRequest();
        bs->Start();
        return;
    }
    // Not from exactly the provisioning URL over a verified connection: the document has to
    // carry its operator's code like a pushed one.
    if (!NqWapBS::ProvUrlMatch(sourceUrl, false) || !bs->Precheck()) {
        bs->Fail(NqWapBS::kWrongUrl);
        return;
    }
    bs->BindRequest();
    bs->SessionStartAnswer(0); // the user agreed when the fetch started
}

bool NqWapProvProtocol::Start(int32_t, const char*, const char*, const char*) {
    if (fUrl) NqFree(fUrl);
    fUrl = nullptr;
    for (int32_t n = 0; n <= 9 && !fUrl; n++) {
        char key[48], value[256];
        snprintf(key, sizeof key, "browser:bootstrap..%d.provurl", n);
        int32_t length = int32_t(sizeof value);
        if (NqConfigGetStringBuf(key, value, &length) && length > 0 &&
            length < int32_t(sizeof value) && value[0])
            fUrl = copy_text(value);
    }
    if (!fUrl) {
        notify(6, kNoSettingsCloses, nullptr);
        return false;
    }
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestSessionStart);
    u->SetPromptStd(5);
    ProtocolHandler* h = new ProtocolHandler(this, ProtocolHandler::kStart);
    u->SetHandler(h);
    h->Release();
    NqWapProvPostUI(u);
    return true;
}

void NqWapProvProtocol::Finish(uint8_t result) {
    if (fFinished) return;
    fFinished = true;
    if (fAction) {
        NqRequestAction* a = fAction;
        fAction = nullptr;
        RequestRelease(a);
    }
    AddRef(); // the base's Finish drops the active reference
    NqProvRequest::Finish(this, result);
    Release();
}

void NqWapProvProtocol::SessionStartAnswer(int32_t decline) {
    if (fFinished) return;
    if (decline) Finish(0);
    else Fetch();
}

void NqWapProvProtocol::Fetch() {
    if (fAction || fFinished) return;
    NqWapProvPostUI(new NqProvUIEvent(kNqProvRequestActivityStart));
    fAnnounced = true;
    notify(8, 0, new ProtocolHandler(this, ProtocolHandler::kProgress));
    MimeHeaderList* h = MimeHeaderNew();
    MimeHeaderSetString(h, kHeaderAccept,
                        "application/vnd.wap.connectivity-wbxml, text/vnd.wap.connectivity-xml");
    MimeHeaderSetString(h, MimeHeaderNameToId("Cache-Control"), "no-cache");
    MimeHeaderSetString(h, MimeHeaderNameToId("Pragma"), "no-cache");
    NqRequestRecord record = {};
    record.url = fUrl;
    record.method = 0;
    record.stream = &kStream;
    record.headers = h;
    record.owner = this;
    record.ownerRef = this;
    AddRef(); // the fetch's own reference, dropped when it ends
    fAction = RequestStart(&record);
    MimeHeaderFree(h);
    if (!fAction) {
        Finish(0);
        Release();
    }
}

void NqWapProvProtocol::CancelFetch() {
    fMayRetry = false;
    if (fAction) RequestCancel(fAction, true);
    Finish(0);
}

void NqWapProvProtocol::AuthenticationAnswer(int32_t code, bool cancelled, const char* user,
                                             const char* password) {
    if (fFinished) return;
    if (cancelled || code == 2 || !fAuthAsked || !fAction) {
        if (fAuthAsked && fAction) RequestCancel(fAction, false);
        Finish(0);
        return;
    }
    fAuthAsked = false;
    if (code == 0) RequestSetCredentials(fAction, user ? user : "", password ? password : "");
    if (fHeaders) MimeHeaderFree(fHeaders);
    fHeaders = nullptr;
    if (fBody) NqMidUnref(fBody);
    fBody = nullptr;
    fDocument = false;
    AddRef(); // the retried fetch's reference
    RequestRetry(fAction, this, this);
}

void NqWapProvProtocol::OnStart(int32_t status, MimeHeaderList* headers) {
    fStatus = status & 0x7FFF;
    if (fHeaders) MimeHeaderFree(fHeaders);
    fHeaders = headers;
    if (headers) MimeHeaderAddRef(headers);
    fDocument = fStatus >= 200 && fStatus < 300 && connectivity(headers);
}

void NqWapProvProtocol::OnData(NqMID* data) {
    if (!data) return;
    int32_t add = NqMidGetSize(data), have = fBody ? NqMidGetSize(fBody) : 0;
    if (add <= 0 || have + add > kMaxDocument) {
        if (have + add > kMaxDocument) fDocument = false; // too large to be a document
        return;
    }
    NqMID* grown = NqMidNew(have + add);
    if (!grown) return;
    uint8_t* to = static_cast<uint8_t*>(NqMidLock(grown));
    if (have) {
        memcpy(to, NqMidLock(fBody), size_t(have));
        NqMidUnlock(fBody);
        NqMidUnref(fBody);
    }
    memcpy(to + have, NqMidLock(data), size_t(add));
    NqMidUnlock(data);
    NqMidUnlock(grown);
    fBody = grown;
}

void NqWapProvProtocol::OnEnd(int32_t) {
    if (fFinished) {
        Release();
        return;
    }
    if (fDocument && fBody) {
        const char* url = fAction && RequestGetFinalUrl(fAction) ? RequestGetFinalUrl(fAction)
                                                                   : fUrl;
        char* source = copy_text(url);
        bool secure = source && !strncasecmp(source, "https://", 8);
        MimeHeaderList* h = fHeaders;
        NqMID* body = fBody;
        fHeaders = nullptr;
        fBody = nullptr;
        Finish(1);
        DocumentFetched(h, body, source, secure);
        MimeHeaderFree(h);
        NqMidUnref(body);
        if (source) NqFree(source);
    } else if (fStatus == 401 && fMayRetry) {
        fAuthAsked = true;
        NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestLogin); // its dialog says why
        ProtocolHandler* h = new ProtocolHandler(this, ProtocolHandler::kLogin);
        u->SetHandler(h);
        h->Release();
        NqWapProvPostUI(u);
    } else if (fStatus >= 400 && fStatus < 600 && fBody && showable(fHeaders)) {
        char* type = nullptr;
        MimeHeaderGetString(fHeaders, kHeaderContentType, &type);
        NqBrowserInvocationService::ShowContent(fBody, type ? type : "text/html", fUrl, fHeaders);
        if (type) MimeHeaderFreeString(type);
        Finish(0);
    } else {
        notify(7, 0, nullptr); // "Network self-adjustment has failed."
        Finish(0);
    }
    Release(); // the fetch's reference
}
