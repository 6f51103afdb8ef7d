// The suite's HTTP request object (see nq_http_request.h): requests go to the request manager's
// entry points (nq_request_manager.h), the response comes back through the stream callbacks and
// leaves as network events to the owner, which hands them to the on... operations.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/mime/mime_values.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_flow.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_certificate.h"
#include "browser/framework/net/nq_net_dialog.h"
#include "browser/framework/net/nq_net_proxy.h"
#include "browser/framework/net/nq_network_event.h"
#include "ruda/arm/cpu.h"

namespace {

// The parameter that names the action's turn an event belongs to: events of an action that
// was aborted or retried since are dropped.
constexpr char kTurnParam[] = "nq-http-turn";

bool success(int32_t status) {
    int32_t s = status & 0x7FFF;
    return s >= 200 && s <= 299;
}

bool has_header(MimeHeaderList* headers, const char* name) {
    char* v = nullptr;
    if (!headers || !MimeHeaderGetString(headers, MimeHeaderNameToId(name), &v)) return false;
    MimeHeaderFreeString(v);
    return true;
}

// The realm of a challenge ('Basic realm="x"' or realm=x): false when there is none.
bool challenge_realm(MimeHeaderList* headers, const char* name, char* realm, int32_t size) {
    char* v = nullptr;
    if (!headers || !MimeHeaderGetString(headers, MimeHeaderNameToId(name), &v)) return false;
    bool found = false;
    for (const char* p = v; *p && !found; p++) {
        if (strncasecmp(p, "realm=", 6) != 0 || (p != v && p[-1] != ' ' && p[-1] != ','))
            continue;
        p += 6;
        bool quoted = *p == '"';
        if (quoted) p++;
        int32_t n = 0;
        while (p[n] && (quoted ? p[n] != '"' : p[n] != ',' && p[n] != ' ') && n < size - 1)
            n++;
        memcpy(realm, p, size_t(n));
        realm[n] = 0;
        found = true;
    }
    MimeHeaderFreeString(v);
    return found;
}

} // namespace

// The stream callbacks of the request layer, owner the request.
struct NqHTTPRequestCalls {
    static void start(void* owner, int32_t status, MimeHeaderList* headers) {
        static_cast<NqHTTPRequest*>(owner)->responseStart(status, headers);
    }
    static void data(void* owner, NqMID* data) {
        static_cast<NqHTTPRequest*>(owner)->responseData(data);
    }
    static void end(void* owner, int32_t status) { NqHTTPRequest::actionEnded(owner, status); }
    static void interrupt(void* owner) { static_cast<NqHTTPRequest*>(owner)->responseInterrupt(); }
    static int32_t body(void* owner, int32_t offset, void* buffer, int32_t n) {
        return static_cast<NqHTTPRequest*>(owner)->readBody(offset, buffer, n);
    }

    // The request manager's side: the action names its owner in its requester word while the
    // request is attached; a detached action's calls reach nobody.
    static NqHTTPRequest* owner_of(NqMID* action) {
        if (!action) return nullptr;
        ActionLock a(action);
        if (a->requesterFree != fn_word(owner_free)) return nullptr;
        auto* r = word_ptr<NqHTTPRequest>(a->requesterMID);
        return r && r->fManaged == action ? r : nullptr;
    }
    static void owner_free(NqMID* requester) {
        reinterpret_cast<NqHTTPRequest*>(requester)->Release();
    }
    // Lets the action go of its owner: no call of it reaches the request after this. True when
    // the action held the request (the caller drops that reference).
    static bool detach_owner(NqMID* action) {
        ActionLock a(action);
        if (a->requesterFree != fn_word(owner_free) || !a->requesterMID) return false;
        a->requesterMID = 0;
        a->requesterFree = 0;
        return true;
    }
    static int32_t headers(NqMID* action, int32_t status, NqMID* list) {
        NqHTTPRequest* r = owner_of(action);
        if (!r) return 0;
        r->AddRef();
        r->keepChallenge(status, list);
        r->responseStart(status, list);
        r->Release();
        return 1;
    }
    static int32_t data(NqMID* action, NqMID* block) {
        NqHTTPRequest* r = owner_of(action);
        if (!r) return 0;
        r->AddRef();
        r->responseData(block);
        r->Release();
        return 1;
    }
    static void end(NqMID* action, int32_t status) {
        NqHTTPRequest* r = owner_of(action);
        if (!r) return;
        r->AddRef();
        NqHTTPRequest::actionEnded(r, status);
        r->Release();
    }
    static int32_t managed_body(NqMID* action, void* buffer, int32_t offset, int32_t n) {
        NqHTTPRequest* r = owner_of(action);
        return r ? r->readBody(offset, buffer, n) : 0;
    }
    // The manager's yield: a foreground action needs the bearer this background one holds.
    static void yielded(NqMID* action) {
        NqHTTPRequest* r = owner_of(action);
        if (r) r->responseInterrupt();
    }

    // The feedback table of a request with option bit 0: each call reaches the action's owner.
    template <typename Call>
    static void forward(NqMID* action, Call call) {
        NqHTTPRequest* r = owner_of(action);
        if (!r) return;
        r->AddRef();
        call(r);
        r->Release();
    }
    static void starting(NqMID* a) {
        forward(a, [](NqHTTPRequest* r) { r->feedbackStarting(); });
    }
    static void sent(NqMID* a) {
        forward(a, [](NqHTTPRequest* r) { r->feedbackSent(); });
    }
    static void redirected(NqMID* a, NqMID* url) {
        forward(a, [url](NqHTTPRequest* r) { r->feedbackRedirected(url); });
    }
    static void delivering(NqMID* a) {
        forward(a, [](NqHTTPRequest* r) { r->feedbackDelivering(); });
    }
    static int32_t progress(NqMID* a, int32_t received, int32_t length, NqMID*) {
        bool more = true;
        forward(a, [&](NqHTTPRequest* r) { more = r->feedbackProgress(received, length); });
        return more ? 1 : 0;
    }
    static void upload(NqMID* a, int32_t sent, int32_t total) {
        forward(a, [=](NqHTTPRequest* r) { r->feedbackUpload(sent, total); });
    }
    static void finished(NqMID* a, int32_t success, int32_t code) {
        forward(a, [=](NqHTTPRequest* r) {
            r->feedbackFinished(success != 0, code);
            // The end came first and left the action holding its owner for this call.
            if (r->fFinishPending && r->fManaged == a) {
                r->fFinishPending = false;
                if (detach_owner(a)) r->Release(); // never the last: forward holds one
            }
        });
    }
    static void blocked(NqMID* a) {
        forward(a, [](NqHTTPRequest* r) { r->feedbackBlocked(); });
    }
    static const RequestFeedbackTable kFeedback;
};

const RequestFeedbackTable NqHTTPRequestCalls::kFeedback = {
    NqHTTPRequestCalls::starting,   nullptr, NqHTTPRequestCalls::sent,
    NqHTTPRequestCalls::redirected, NqHTTPRequestCalls::delivering,
    NqHTTPRequestCalls::progress,   NqHTTPRequestCalls::upload,
    nullptr,                        NqHTTPRequestCalls::finished,
    NqHTTPRequestCalls::blocked,
};

NqHTTPRequest::NqHTTPRequest(uint32_t owner, uint32_t options)
    : fOwner(owner), fOptionsA(options & kOptionFeedback) {}

NqHTTPRequest::NqHTTPRequest(uint32_t owner, const NqHTTPRequest& other, uint32_t options)
    : fOwner(owner), fUrlContext(other.fUrlContext), fProxy(other.fProxy),
      fOptionsA((options & 0xFF) | (other.fOptionsA & 0xFE)), fOptionsB(other.fOptionsB & 0x7F) {
    if (fUrlContext) NqMidRef(fUrlContext);
    SetProxy(other.fNetProxy);
}

NqHTTPRequest::~NqHTTPRequest() {
    // No action holds the request any more (each attached one holds a reference).
    if (NqNetDialog* d = fDialog) {
        fDialog = nullptr;
        d->Release();
    }
    releaseManaged(false);
    if (NqRequestAction* a = fAction) {
        fAction = nullptr;
        if (!fEnded && fState != kStateDone) RequestCancel(a, false);
        RequestRelease(a);
    }
    clearError();
    if (fChallenge) MimeHeaderFree(fChallenge);
    if (fUrlContext) NqMidUnref(fUrlContext);
    if (fNetProxy) fNetProxy->Release();
}

void NqHTTPRequest::SetProxy(NqProxy* proxy) {
    fProxy = proxy;
}

void NqHTTPRequest::SetProxy(NqNetProxy* proxy) {
    if (proxy) proxy->AddRef();
    if (fNetProxy) fNetProxy->Release();
    fNetProxy = proxy;
}

void NqHTTPRequest::SetUrlContext(NqMID* context) {
    if (context) NqMidRef(context);
    if (fUrlContext) NqMidUnref(fUrlContext);
    fUrlContext = context;
}

void NqHTTPRequest::setCircuitControl(int32_t value) {
    if (!NQ_CHECK_MSG(value >= 0 && value <= 2, "invalid circuit control value")) value = 2;
    fOptionsA = (fOptionsA & ~0xCu) | uint32_t(value) << 2;
}

void NqHTTPRequest::setOptionValue(uint32_t value) {
    fOptionsB = (fOptionsB & ~0xFu) | (value & 0xF);
}

void NqHTTPRequest::setOptionBits(uint32_t bits) {
    fOptionsB = (fOptionsB & 0xFu) | (bits & 0x70);
}

bool NqHTTPRequest::Get(const char* url, int32_t blockSize, MimeHeaderList* headers) {
    return start(kGet, url, nullptr, blockSize, headers);
}
bool NqHTTPRequest::Post(const char* url, NqMID* body, int32_t blockSize,
                         MimeHeaderList* headers) {
    return start(kPost, url, body, blockSize, headers);
}
bool NqHTTPRequest::Put(const char* url, NqMID* body, int32_t blockSize,
                        MimeHeaderList* headers) {
    return start(kPut, url, body, blockSize, headers);
}
bool NqHTTPRequest::Head(const char* url, MimeHeaderList* headers) {
    return start(kHead, url, nullptr, kHeadBlockSize, headers);
}

bool NqHTTPRequest::start(int32_t method, const char* url, NqMID* body, int32_t blockSize,
                          MimeHeaderList* headers) {
    Abort(false);
    fMethod = method;
    if (!NQ_CHECK_MSG(blockSize > 0, "stream block size should be set to a value > 0"))
        blockSize = 1024;
    NqRequestStream stream = {NqHTTPRequestCalls::start, NqHTTPRequestCalls::data,
                              NqHTTPRequestCalls::end, blockSize};
    // The headers sent: the caller's, and a POST or PUT names its body's type.
    MimeHeaderList* sent = headers ? MimeHeaderCopy(headers) : MimeHeaderNew();
    if (!sent) return false;
    if ((method == kPost || method == kPut) && !has_header(sent, "Content-Type"))
        MimeHeaderSetString(sent, MimeHeaderNameToId("Content-Type"), "application/octet-stream");
    fBlockSize = blockSize;
    if (ReqManGetAvailable()) return startManaged(method, url, body, sent);
    NqRequestRecord record = {};
    record.url = url;
    record.method = method;
    record.stream = &stream;
    record.headers = sent;
    record.body = body;
    record.readBody = NqHTTPRequestCalls::body;
    record.interrupt = (fOptionsA & kOptionInterrupt) ? NqHTTPRequestCalls::interrupt : nullptr;
    record.proxy = fProxy;
    record.options[0] = uint8_t((fOptionsB & 0xF) | (fOptionsB >> 5 & 1) << 4);
    record.options[1] = uint8_t((fOptionsA >> 2 & 3) << 6 | ((fOptionsA & 2) ? 0 : 2));
    record.options[2] = uint8_t((fOptionsA >> 4 & 1) << 1 | (fOptionsA >> 5 & 1) << 2 | 8 |
                                (fOptionsB >> 4 & 1) << 4 | (fOptionsB >> 6 & 1) << 5 |
                                (fOptionsA >> 6 & 1) << 6);
    record.owner = this;
    record.ownerRef = this;
    newTurn();
    fState = kStateIdle;
    fEnded = false;
    AddRef(); // a request layer that answers at once may drop the last other reference
    NqRequestAction* action = RequestStart(&record);
    MimeHeaderFree(sent);
    bool started = action != nullptr;
    if (action) {
        if (fAction) RequestRelease(fAction); // ended and retried meanwhile cannot happen
        fAction = action;
        // A request layer that answered at once ended before the action was known here.
        if (fEnded && fState == kStateDone) detach();
    }
    Release();
    return started;
}

void NqHTTPRequest::detach() {
    if (fAction) RequestCancel(fAction, false);
    if (!fManaged) return;
    // With the feedback forwarded, the action's finished call follows its end: it lets the
    // request go then.
    if (fOptionsA & kOptionFeedback) {
        fFinishPending = true;
        return;
    }
    if (NqHTTPRequestCalls::detach_owner(fManaged)) Release();
}

// The record of the action (the request manager's layout): the proxy when one is set, the URL,
// the stream table with the block size, the method, the headers (Accept kind 5 when they name
// an Accept), the option bits in the cache flags and control bytes, the body or its reader,
// the yield hook for the interrupt, the request as the requester.
bool NqHTTPRequest::startManaged(int32_t method, const char* url, NqMID* body,
                                 MimeHeaderList* sent) {
    fStream = {NqHTTPRequestCalls::headers, NqHTTPRequestCalls::data, NqHTTPRequestCalls::end,
               uint32_t(fBlockSize)};
    RequestAction record{};
    if (fNetProxy && fNetProxy->instance()) {
        ProxyAddRef(fNetProxy->instance());
        record.proxy = ptr_word(fNetProxy->instance());
    }
    record.request.urlMID = ptr_word(NqMidFromCString(url ? url : "", 0));
    record.request.headerMID = ptr_word(sent);
    record.request.requestType = uint8_t(method);
    record.request.acceptKind = has_header(sent, "Accept") ? 5 : 0;
    if (body) {
        NqMidRef(body);
        record.request.bodyMID = ptr_word(body);
    } else if (method == kPost || method == kPut) {
        record.request.bodySource = fn_word(NqHTTPRequestCalls::managed_body);
    }
    record.request.cacheFlags = uint8_t((fOptionsB & 0xF) | (fOptionsB >> 5 & 1) << 4);
    record.controlFlags =
        uint8_t((fOptionsA >> 2 & 3) << 6 | ((fOptionsA & 2) ? 0 : kReqForeground));
    // Control option bit 3 (an error status parks the action for its proxy) stays clear: the
    // owner's onError answers error statuses (its dialogs retry or give up).
    record.controlOptions =
        uint8_t((fOptionsA >> 4 & 1) << 1 | (fOptionsA >> 5 & 1) << 2 | (fOptionsB >> 4 & 1) << 4 |
                (fOptionsB >> 6 & 1) << 5 | (fOptionsA >> 6 & 1) << 6);
    record.stream = ptr_word(&fStream);
    record.feedback = ptr_word((fOptionsA & kOptionFeedback) ? &NqHTTPRequestCalls::kFeedback
                                                             : &gRequestEmptyFeedback);
    if (fOptionsA & kOptionInterrupt)
        record.request.yieldHook = fn_word(NqHTTPRequestCalls::yielded);
    AddRef(); // the action's
    record.requesterMID = ptr_word(this);
    record.requesterFree = fn_word(NqHTTPRequestCalls::owner_free);
    newTurn();
    fState = kStateIdle;
    fEnded = false;
    AddRef(); // an action that answers at once may drop the last other reference
    NqMID* action = RequestStart(&record);
    // The action holds a proxy reference of its own: the record's is given back either way.
    if (record.proxy) ProxyRelease(word_ptr<NqNetProxyInstance>(record.proxy));
    if (!action) {
        // Refused: nothing else of the record was taken.
        RequestParamsRelease(&record.request);
        Release(); // the action's
        responseStart(kErrorNotStarted, nullptr);
        fEnded = true;
        responseEnd(kErrorNotStarted);
        Release();
        return false;
    }
    fManaged = action; // its calls come later, from the manager's kick
    Release();
    return true;
}

void NqHTTPRequest::releaseManaged(bool cancel) {
    NqMID* a = fManaged;
    if (!a) return;
    bool held = NqHTTPRequestCalls::detach_owner(a);
    fManaged = nullptr;
    fFinishPending = false;
    if (!fEnded && fState != kStateDone) RequestCancel(a, cancel ? 1 : 0);
    RequestRelease(a);
    if (held) Release(); // never the last: the caller holds the request
}

// The challenge a 401 or 407 carried, for the credentials of a retry.
void NqHTTPRequest::keepChallenge(int32_t status, MimeHeaderList* headers) {
    int32_t s = status & 0x7FFF;
    if (s != 401 && s != 407) return;
    if (headers) MimeHeaderAddRef(headers);
    if (fChallenge) MimeHeaderFree(fChallenge);
    fChallenge = headers;
    fChallengeStatus = s;
}

// A proxy's challenge is answered by the proxy itself: it keeps the challenge and the
// credentials and answers each request for its own request-URI (a Digest answer computed here
// for the origin's path would not be the proxy's).
void NqHTTPRequest::proxyAnswer(uint32_t proxyWord, MimeHeaderList* headers, const char* user,
                                const char* password) {
    auto* proxy = word_ptr<NqNetProxyInstance>(proxyWord);
    NqMID* challenge =
        fChallenge ? MimeHeaderGet(fChallenge, MimeHeaderNameToId("Proxy-Authenticate")) : nullptr;
    if (proxy && proxy->fMethods && challenge &&
        proxy->fMethods->SetProxyAuthChallenge(proxy, challenge)) {
        NqMID* u = NqMidFromCString(user, 0);
        NqMID* p = NqMidFromCString(password ? password : "", 0);
        proxy->fMethods->SetProxyCredentials(proxy, u, p);
        NqMidUnref(u);
        NqMidUnref(p);
        MimeHeaderRemove(headers, MimeHeaderNameToId("Proxy-Authorization"));
    }
    if (challenge) NqMidUnref(challenge);
}

// Sends the action's request again as a new action (the one before has ended): the same URL,
// method, headers, body and options; with credentials, they answer the kept challenge (Basic or
// Digest, stored for the server unless the options say not) or go as Basic without one.
bool NqHTTPRequest::resendManaged(const char* user, const char* password) {
    NqMID* old = fManaged;
    if (RequestQueueHas(kBlockedQ, old)) {
        // Parked by a detour of the manager: the same action goes again, its consumers restored.
        if (user) {
            NqMID* headers;
            NqMID* url;
            uint8_t type;
            {
                ActionLock a(old);
                headers = word_ptr<NqMID>(a->request.headerMID);
                url = word_ptr<NqMID>(a->request.urlMID);
                type = a->request.requestType;
                a->controlFlags |= kReqUserAsked;
            }
            if (fChallenge && headers && url)
                AuthAnswerGiven(static_cast<const char*>(NqMidGetPtr(url)), type, headers,
                                fChallenge, fChallengeStatus, user, password ? password : "");
        }
        RequestRetain(old);
        RequestRetry(old);
        return true;
    }
    RequestAction record{};
    {
        ActionLock a(old);
        record = *a.get();
    }
    RequestAction fresh{};
    fresh.proxy = record.proxy;
    if (fresh.proxy) ProxyAddRef(word_ptr<NqNetProxyInstance>(fresh.proxy));
    fresh.request = record.request;
    MimeHeaderList* headers = MimeHeaderCopy(word_ptr<NqMID>(record.request.headerMID));
    if (!headers) headers = MimeHeaderNew();
    fresh.request.headerMID = 0;
    RequestParamsAddRef(&fresh.request);
    fresh.request.headerMID = ptr_word(headers);
    fresh.groupId = record.groupId;
    fresh.controlFlags = record.controlFlags | kReqUserAsked;
    fresh.controlOptions = record.controlOptions;
    fresh.stream = ptr_word(&fStream);
    fresh.feedback = record.feedback;
    if (user) {
        NqMID* url = word_ptr<NqMID>(record.request.urlMID);
        const char* u = url ? static_cast<const char*>(NqMidGetPtr(url)) : "";
        bool answered =
            fChallenge && AuthAnswerGiven(u, record.request.requestType, headers, fChallenge,
                                          fChallengeStatus, user, password ? password : "");
        if (answered && fChallengeStatus == 407) proxyAnswer(record.proxy, headers, user, password);
        if (!answered) {
            NqMID* value = MimeBasicCredentials(NqMidFromCString(user, 0),
                                                NqMidFromCString(password ? password : "", 0));
            if (value) {
                int32_t id = fChallengeStatus == 407 ? MimeHeaderNameToId("Proxy-Authorization")
                                                     : MimeHeaderNameToId("Authorization");
                MimeHeaderRemove(headers, id);
                MimeHeaderSetString(headers, id, static_cast<const char*>(NqMidGetPtr(value)));
                NqMidUnref(value);
            }
        }
    }
    if (record.request.yieldHook) fresh.request.yieldHook = record.request.yieldHook;
    // The old action lets the request go; the new one takes it.
    bool held = NqHTTPRequestCalls::detach_owner(old);
    fManaged = nullptr;
    fFinishPending = false;
    if (!fEnded) RequestCancel(old, 0);
    RequestRelease(old);
    fresh.requesterMID = ptr_word(this);
    fresh.requesterFree = fn_word(NqHTTPRequestCalls::owner_free);
    if (!held) AddRef(); // the new action's
    NqMID* action = RequestStart(&fresh);
    if (fresh.proxy) ProxyRelease(word_ptr<NqNetProxyInstance>(fresh.proxy)); // as above
    if (!action) {
        RequestParamsRelease(&fresh.request);
        Release();
        return false;
    }
    fManaged = action;
    return true;
}

void NqHTTPRequest::Abort(bool cancel) {
    if (NqNetDialog* d = fDialog) {
        fDialog = nullptr;
        fDialogTitle = 0;
        d->Release(); // closes its dialog; its completion is not called
    }
    AddRef(); // letting the action go may drop its reference on the request
    releaseManaged(cancel);
    if (NqRequestAction* a = fAction) {
        fAction = nullptr;
        if (!fEnded && fState != kStateDone) RequestCancel(a, cancel);
        RequestRelease(a);
    }
    newTurn();
    clearError();
    fState = kStateIdle;
    fEnded = false;
    Release();
}

void NqHTTPRequest::Retry() {
    if (fManaged) return RetryWithAuth(nullptr, nullptr);
    if (!NQ_CHECK_MSG(fAction != nullptr, "fActionMID != NqNoMID")) return;
    if (NqNetDialog* d = fDialog) {
        fDialog = nullptr;
        fDialogTitle = 0;
        d->Release();
    }
    newTurn();
    clearError();
    fState = kStateIdle;
    fEnded = false;
    AddRef();
    RequestRetry(fAction, this, this);
    Release();
}

void NqHTTPRequest::RetryWithAuth(const char* user, const char* password) {
    if (fManaged) {
        if (NqNetDialog* d = fDialog) {
            fDialog = nullptr;
            fDialogTitle = 0;
            d->Release();
        }
        newTurn();
        clearError();
        fState = kStateIdle;
        fEnded = false;
        AddRef();
        if (!resendManaged(user ? user : nullptr, password)) {
            responseStart(kErrorNotStarted, nullptr);
            fEnded = true;
            responseEnd(kErrorNotStarted);
        }
        Release();
        return;
    }
    if (!NQ_CHECK_MSG(fAction != nullptr, "fActionMID != NqNoMID")) return;
    RequestSetCredentials(fAction, user ? user : "", password ? password : "");
    Retry();
}

const char* NqHTTPRequest::GetFinalUrl() const {
    if (fManaged) {
        ActionLock a(fManaged);
        NqMID* url = word_ptr<NqMID>(a->document.responseUriMID ? a->document.responseUriMID
                                                                : a->request.urlMID);
        return url ? static_cast<const char*>(NqMidGetPtr(url)) : nullptr;
    }
    return fAction ? RequestGetFinalUrl(fAction) : nullptr;
}

namespace {

// The certificates of a chain the certificate store keeps, from the record on.
NqCertificate* certificates_from(NqMID* record, int32_t depth) {
    if (!record || depth > 16) return nullptr;
    auto* info = static_cast<const CertInfo*>(NqMidGetPtr(record));
    NqCertificate* next = certificates_from(info->next, depth + 1);
    const char* texts[NqCertificate::kTextCount];
    for (int32_t i = 0; i < NqCertificate::kTextCount; i++)
        texts[i] = CertInfoText(info, i);
    NqCertificate* c = NqCertificate::FromTexts(info->version, texts, next);
    if (next) next->Release();
    return c;
}

} // namespace

NqCertificate* NqHTTPRequest::GetServerCertificate() const {
    if (fManaged) {
        ActionLock a(fManaged);
        return certificates_from(word_ptr<NqMID>(a->document.certificatesMID), 0);
    }
    return fAction ? RequestGetServerCertificate(fAction) : nullptr;
}
// The security of the TLS connection the response came over: a suite of the first TLS numbering
// by its code, a later one by its standard name.
NqSecInfo* NqHTTPRequest::GetSecurityInfo() const {
    if (fManaged) {
        uint16_t code;
        {
            ActionLock a(fManaged);
            code = a->document.cipher;
        }
        if (code == 0) return nullptr;
        if (code < NqSecInfo::kCipherCount) return new NqSecInfo(int32_t(code));
        char unknown[8];
        const char* name = TlsCipherName(code);
        if (!name) {
            snprintf(unknown, sizeof unknown, "0x%04X", unsigned(code));
            name = unknown;
        }
        return new NqSecInfo(name);
    }
    return fAction ? RequestGetSecurityInfo(fAction) : nullptr;
}

void NqHTTPRequest::feedbackStarting() {}
void NqHTTPRequest::feedbackSent() {}
void NqHTTPRequest::feedbackRedirected(NqMID*) {}
void NqHTTPRequest::feedbackDelivering() {}
bool NqHTTPRequest::feedbackProgress(int32_t, int32_t) {
    return true;
}
void NqHTTPRequest::feedbackUpload(int32_t, int32_t) {}
void NqHTTPRequest::feedbackFinished(bool, int32_t) {}
void NqHTTPRequest::feedbackBlocked() {}

// Events of an earlier turn are dropped unread: the pieces counted for it are gone.
void NqHTTPRequest::newTurn() {
    fTurn++;
    fPiecesPosted = 0;
    fHolding = false;
}

void NqHTTPRequest::post(NqEvent* event) {
    event->addInt(kTurnParam, int32_t(fTurn));
    NqEvent::Post(event);
}

void NqHTTPRequest::enterError(int32_t status, MimeHeaderList* headers) {
    clearError();
    fState = kStateError;
    fErrorStatus = status;
    fErrorHeaders = headers;
    if (headers) MimeHeaderAddRef(headers);
}

void NqHTTPRequest::clearError() {
    fErrorStatus = 0;
    if (fErrorHeaders) MimeHeaderFree(fErrorHeaders);
    fErrorHeaders = nullptr;
    if (fErrorData) NqMidUnref(fErrorData);
    fErrorData = nullptr;
    fErrorOverflow = false;
}

void NqHTTPRequest::responseStart(int32_t status, MimeHeaderList* headers) {
    if (!success(status)) return enterError(status, headers);
    if ((status & 0x7FFF) == 206) return;
    NQ_ASSERT(fState == kStateIdle);
    fState = kStateStarted;
    post(new NqNetworkEvent(NqNetworkEvent::kNetTypeStart, status, headers, owner(), this));
}

void NqHTTPRequest::responseData(NqMID* data) {
    if (!data) return;
    if (fState != kStateError) {
        fState = kStateData;
        post(new NqNetworkEvent(NqNetworkEvent::kNetTypeData, data, owner(), this));
        // The pieces wait in the event queue until the request takes them: with too many
        // waiting the transport stops reading (a body can be far larger than the heap).
        fPiecesPosted++;
        if (fManaged && !fOwner && !fHolding && fPiecesPosted >= kPiecesHeldMax) {
            fHolding = true;
            RequestHoldReading(fManaged);
        }
        return;
    }
    if (fErrorOverflow) return;
    int32_t kept = fErrorData ? NqMidGetSize(fErrorData) : 0;
    int32_t n = NqMidGetSize(data);
    if (n > kErrorBodyMax - kept) {
        n = kErrorBodyMax - kept; // the rest is dropped
        fErrorOverflow = true;
    }
    if (n <= 0) return;
    if (!fErrorData) {
        fErrorData = NqMidNew(n);
        if (!fErrorData) return;
    } else if (!NqMidResize(fErrorData, kept + n)) {
        fErrorOverflow = true;
        return;
    }
    auto* to = static_cast<uint8_t*>(NqMidLock(fErrorData));
    const void* from = NqMidLock(data);
    if (to && from) memcpy(to + kept, from, size_t(n));
    NqMidUnlock(data);
    NqMidUnlock(fErrorData);
}

void NqHTTPRequest::responseEnd(int32_t status) {
    if (!success(status) && fState != kStateError) enterError(status, nullptr);
    if (fState != kStateError) {
        post(new NqNetworkEvent(NqNetworkEvent::kNetTypeEnd, owner(), this));
        fState = kStateDone;
        return;
    }
    post(new NqNetworkEvent(NqNetworkEvent::kNetTypeError, fErrorStatus, fErrorHeaders,
                            fErrorData, owner(), this));
    if ((fErrorStatus & 0x7FFF) == 300) fState = kStateDone;
    clearError();
}

void NqHTTPRequest::responseInterrupt() {
    post(new NqNetworkEvent(NqNetworkEvent::kNetTypeInterrupt, owner(), this));
}

void NqHTTPRequest::actionEnded(void* owner, int32_t status) {
    auto* r = static_cast<NqHTTPRequest*>(owner);
    r->fEnded = true;
    bool error = r->fState == kStateError || !success(status);
    r->responseEnd(status);
    if (!error) {
        r->fState = kStateDone;
        r->detach();
    }
}

bool NqHTTPRequest::HandleEvent(NqEvent* event) {
    if (event->getType() != kNetwork_NqEvent) return NqEventSink::HandleEvent(event);
    const NqNetworkEvent* e = NqNetworkEvent::Checked(event);
    if (!e) return true;
    int32_t turn = 0;
    if (e->getNetType() != NqNetworkEvent::kNetTypeProxy && e->getRequest() == this &&
        event->findInt(kTurnParam, &turn) && uint32_t(turn) != fTurn)
        return true; // of an action aborted or retried since
    AddRef(); // an operation may drop the last other reference
    switch (e->getNetType()) {
    case NqNetworkEvent::kNetTypeStart: {
        MimeHeaderList* h = e->getHeaders();
        if (h) MimeHeaderAddRef(h);
        onStart(int32_t(uint16_t(e->getStatus())), h);
        break;
    }
    case NqNetworkEvent::kNetTypeData: {
        NqMID* d = e->getData();
        if (d) NqMidRef(d);
        if (e->getRequest() == this && fPiecesPosted > 0) fPiecesPosted--;
        onData(d);
        if (fHolding && fPiecesPosted <= kPiecesHeldMax / 2) {
            fHolding = false;
            if (fManaged) RequestResumeReading(fManaged);
        }
        break;
    }
    case NqNetworkEvent::kNetTypeEnd:
        onEnd();
        break;
    case NqNetworkEvent::kNetTypeError: {
        MimeHeaderList* h = e->getHeaders();
        if (h) MimeHeaderAddRef(h);
        NqMID* d = event->findMid(NqNetworkEvent::kDataParam);
        if (d) NqMidRef(d);
        onError(e->getStatus(), h, d);
        break;
    }
    case NqNetworkEvent::kNetTypeInterrupt:
        onInterrupt();
        break;
    default: // a proxy's: nothing to do
        break;
    }
    Release();
    return true;
}

void NqHTTPRequest::onStart(int32_t, MimeHeaderList* headers) {
    if (headers) MimeHeaderFree(headers);
}
void NqHTTPRequest::onData(NqMID* data) {
    if (data) NqMidUnref(data);
}
void NqHTTPRequest::onEnd() {}
void NqHTTPRequest::onInterrupt() {}
int32_t NqHTTPRequest::readBody(int32_t, void*, int32_t) {
    return 0;
}

void NqHTTPRequest::onError(int32_t status, MimeHeaderList* headers, NqMID* data) {
    int32_t s = status & 0x7FFF;
    if (s == kCancelled) {
        fState = kStateDone;
    } else if (s == 401 || s == 407) {
        char realm[128];
        bool proxy = s == 407;
        bool again = has_header(headers, proxy ? "Proxy-Authorization" : "Authorization");
        int32_t title = proxy ? (again ? 85 : 84) : (again ? 87 : 86);
        if (challenge_realm(headers, proxy ? "Proxy-Authenticate" : "WWW-Authenticate", realm,
                            sizeof realm)) {
            fDialog = NqNetDialog::NewAuthentication(title, realm, this, dialogDone);
            fDialogTitle = fDialog ? title : 0;
        } else {
            openErrorDialog(status);
        }
    } else {
        openErrorDialog(status);
        if (s == 500 && !fDialog) Abort(true);
    }
    if (headers) MimeHeaderFree(headers);
    if (data) NqMidUnref(data);
}

void NqHTTPRequest::openErrorDialog(int32_t status) {
    int32_t s = status & 0x7FFF;
    int32_t kind;
    if (s == 9)
        kind = NqNetDialog::kConfirmation;
    else if (s == 14 || s == 39 || s == 41 || s == 42 || s == 300 || s == 500)
        kind = NqNetDialog::kMessage;
    else
        kind = fAction || fManaged ? NqNetDialog::kQuestion : NqNetDialog::kMessage;
    fDialog = new NqNetDialog(kind, s, this, dialogDone);
    fDialogTitle = 0;
}

void NqHTTPRequest::dialogDone(void* context, int32_t kind, int32_t command, int32_t count,
                               const char* const* texts) {
    auto* r = static_cast<NqHTTPRequest*>(context);
    r->fDialog = nullptr; // it ends itself
    r->fDialogTitle = 0;
    if (command == NqNetDialog::kCancel) return r->Abort(true);
    bool attached = r->fAction || r->fManaged;
    if (kind == NqNetDialog::kAuthentication) {
        if (count >= 2 && attached) return r->RetryWithAuth(texts[0], texts[1]);
        if (attached) r->Retry();
    } else if (kind == NqNetDialog::kMessage) {
        r->Abort(true);
    } else if (attached) {
        r->Retry();
    }
}
