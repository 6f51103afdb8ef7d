// The life of an action block: start, preparation, references, release and destruction, and
// the small accessors the engine and the proxies use.
#include <cstring>

#include "browser/engine/framework/mime/mime_body.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "ruda/arm/cpu.h"

const RequestFeedbackTable gRequestEmptyFeedback = {};

namespace {

int32_t swallow_headers(NqMID*, int32_t, NqMID*) {
    return 1;
}
int32_t swallow_data(NqMID*, NqMID*) {
    return 1;
}
void swallow_end(NqMID*, int32_t) {}

void ref(uint32_t word) {
    if (word) NqMidRef(word_ptr<NqMID>(word));
}

void unref(uint32_t word) {
    if (word) NqMidUnref(word_ptr<NqMID>(word));
}

void unref_field(uint32_t* word) {
    uint32_t w = *word;
    *word = 0;
    unref(w);
}

const char kHome[] = "device:home";

// "device:home" and what follows it expanded; the expanded URL as a new handle, or null to keep
// the URL.
NqMID* expand_home(NqNetProxyInstance* proxy, const char* url) {
    const size_t n = sizeof kHome - 1;
    if (strncmp(url, kHome, n) != 0) return nullptr;
    if (url[n] == '\0') {
        NqMID* page = ProxyGetHomePage(proxy);
        if (!page) return nullptr;
        auto* text = static_cast<char*>(NqMidLock(page));
        if (char* hash = strchr(text, '#')) *hash = '\0';
        NqMID* cut = NqMidNew(int32_t(strlen(text)) + 1);
        memcpy(NqMidGetPtr(cut), text, strlen(text) + 1);
        NqMidUnlock(page);
        NqMidUnref(page);
        return cut;
    }
    NqMID* start = ProxyGetStartPage(proxy);
    if (!start) return nullptr;
    const char* rest = url + n;
    if (*rest == '/') rest++;
    char out[kUrlMax];
    int32_t ok = UrlResolve(out, static_cast<const char*>(NqMidLock(start)), rest);
    NqMidUnlock(start);
    NqMidUnref(start);
    if (!ok) return nullptr;
    NqMID* resolved = NqMidNew(int32_t(strlen(out)) + 1);
    memcpy(NqMidGetPtr(resolved), out, strlen(out) + 1);
    return resolved;
}

NqNetProxyInstance* find_proxy(NqMID* url) {
    if (!url) return nullptr;
    NqNetProxyInstance* proxy = ProxyFindByUrl(static_cast<const char*>(NqMidLock(url)));
    NqMidUnlock(url);
    return proxy;
}

void destroy_path(NqMID* action) {
    NqEvent* event;
    {
        ActionLock a(action);
        event = word_ptr<NqEvent>(a->destroyEvent);
        a->destroyEvent = 0;
    }
    // Posted: RequestDestroy runs later on the manager's receiver (never inside the caller's
    // callback); while the suite terminates, or without an event, at once.
    ReqManFreeActionLater(action, event);
}

} // namespace

const RequestStreamTable swallowStream = {swallow_headers, swallow_data, swallow_end, 0};

ActionLock::ActionLock(NqMID* action)
    : fAction(action), fRecord(static_cast<RequestAction*>(NqMidLock(action))) {}

ActionLock::~ActionLock() {
    NqMidUnlock(fAction);
}

RequestWork* ActionLock::work() const {
    return fRecord->workMID
               ? static_cast<RequestWork*>(NqMidGetPtr(word_ptr<NqMID>(fRecord->workMID)))
               : nullptr;
}

void RequestParamsAddRef(RequestParams* p) {
    ref(p->urlMID);
    if (p->headerMID) MimeHeaderAddRef(word_ptr<NqMID>(p->headerMID));
    ref(p->refererMID);
    ref(p->bodyMID);
    ref(p->multipart);
}

void RequestParamsRelease(RequestParams* p) {
    unref(p->urlMID);
    if (p->headerMID) MimeHeaderFree(word_ptr<NqMID>(p->headerMID));
    unref(p->refererMID);
    unref(p->bodyMID);
    unref(p->multipart);
}

void RequestResultAddRef(RequestResult* r) {
    ref(r->entityMID);
    ref(r->responseUriMID);
    ref(r->fileNameMID);
    ref(r->originalTypeMID);
    ref(r->certificatesMID); // the copy's own holder reference, dropped by its release
}

void RequestResultRelease(RequestResult* r) {
    unref(r->entityMID);
    unref(r->responseUriMID);
    unref(r->fileNameMID);
    unref(r->originalTypeMID);
    if (r->certificatesMID) CertStoreFree(word_ptr<void>(r->certificatesMID));
}

void RequestWorkFree(NqMID* work) {
    if (work) {
        auto* w = static_cast<RequestWork*>(NqMidGetPtr(work));
        MimeInflaterFree(word_ptr<MimeInflater>(w->decoder));
        NqMidUnref(word_ptr<NqMID>(w->streamCopy));
        NqMidUnref(word_ptr<NqMID>(w->pendingSegment));
        CacheCopyRelease(w);
    }
    NqMidUnref(work);
}

NqMID* RequestActionNew() {
    NqMID* action = NqMidNew(int32_t(sizeof(RequestAction)));
    memset(NqMidGetPtr(action), 0, sizeof(RequestAction));
    return action;
}

NqMID* RequestStart(const RequestAction* record) {
    if (!record || !ReqManGetAvailable()) return nullptr;
    NqMID* action = RequestActionNew();
    memcpy(NqMidGetPtr(action), record, sizeof(RequestAction));
    RequestSubmit(action);
    return action;
}

int32_t RequestSubmit(NqMID* action) {
    if (!action) return 0;
    if (!ReqManGetAvailable()) {
        {
            ActionLock a(action);
            a->feedback = 0;
        }
        RequestRelease(action);
        return 0;
    }
    RequestPrepare(action);
    // The queue's reference; the caller keeps its own.
    RequestRetain(action);
    ReqManLock();
    RequestQueueAppendNew(action);
    ReqManUnlock();
    ReqManKick();
    return 1;
}

void RequestPrepare(NqMID* action) {
    NqMID* work = NqMidNew(int32_t(sizeof(RequestWork)));
    memset(NqMidGetPtr(work), 0, sizeof(RequestWork));
    static_cast<RequestWork*>(NqMidGetPtr(work))->detourBudget = 0x3F;
    NqEvent* destroy = ReqManNewFreeEvent();

    NqNetProxyInstance* proxy;
    NqMID* url;
    {
        ActionLock a(action);
        a->destroyEvent = ptr_word(destroy);
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
        url = word_ptr<NqMID>(a->request.urlMID);
    }
    bool given = proxy != nullptr;
    if (given)
        ProxyAddRef(proxy);
    else
        proxy = find_proxy(url);

    NqMID* expanded = nullptr;
    if (url) {
        expanded = expand_home(proxy, static_cast<const char*>(NqMidLock(url)));
        NqMidUnlock(url);
        if (!expanded) {
            NqMidRef(url);
            expanded = url;
        }
        expanded = UrlNormalizeMID(expanded);
        UrlAddRootPath(expanded);
    }
    if (!proxy) proxy = find_proxy(expanded);

    NqMID* headers = MimeHeaderNew();
    NqMID* callerHeaders;
    NqMID* referer;
    {
        ActionLock a(action);
        callerHeaders = word_ptr<NqMID>(a->request.headerMID);
        referer = word_ptr<NqMID>(a->request.refererMID);
    }
    if (callerHeaders) MimeHeaderAddAll(headers, callerHeaders, false);
    if (referer && NqMidGetSize(referer) > 1) {
        if (NQ_CHECK_MSG(!MimeHeaderSetP(headers, kHeaderReferer),
                         "!MimeHeaderSetP(header, kHeaderReferer)"))
            MimeHeaderSetMID(headers, kHeaderReferer, referer);
    }
    if (callerHeaders) MimeHeaderFree(callerHeaders);

    ActionLock a(action);
    a->proxy = ptr_word(proxy);
    if (url) NqMidUnref(url);
    a->request.urlMID = ptr_word(expanded);
    unref_field(&a->document.responseUriMID);
    if (expanded) {
        NqMidRef(expanded);
        a->document.responseUriMID = ptr_word(expanded);
    }
    a->request.headerMID = ptr_word(headers);
    a->workMID = ptr_word(work);
    a->workFree = fn_word(RequestWorkFree);
    if (!a->feedback) a->feedback = ptr_word(&gRequestEmptyFeedback);
}

bool RequestIsReleased(NqMID* action) {
    if (!action) return false;
    ActionLock a(action);
    return a->stream == ptr_word(&swallowStream);
}

void RequestRetain(NqMID* action) {
    if (!action) return;
    if (!NQ_CHECK_MSG(!RequestIsReleased(action), "action->stream != &swallowStream")) return;
    NqMidRef(action);
}

void RequestRelease(NqMID* action) {
    if (!action) return;
    if (NqMidGetRefs(action) > 1) {
        NqMidUnref(action);
        return;
    }
    uint32_t requester, requesterFree, interceptor, interceptorFree;
    {
        ActionLock a(action);
        requester = a->requesterMID;
        requesterFree = a->requesterFree;
        interceptor = a->reqInterceptor;
        interceptorFree = a->reqInterceptorFree;
        a->requesterMID = a->requesterFree = 0;
        a->reqInterceptor = a->reqInterceptorFree = 0;
        a->block = 0;
        a->stream = ptr_word(&swallowStream);
        a->feedback = ptr_word(&gRequestEmptyFeedback);
    }
    if (requester) {
        if (requesterFree)
            word_fn<void(NqMID*)>(requesterFree)(word_ptr<NqMID>(requester));
        else
            unref(requester);
    }
    if (interceptor) {
        if (NQ_CHECK_MSG(interceptorFree, "!action->reqInterceptor"))
            word_fn<void(void*)>(interceptorFree)(word_ptr<void>(interceptor));
    }
    destroy_path(action);
}

void RequestDestroy(NqMID* action) {
    if (!action) return;
    NQ_ASSERT_MSG(NqMidGetRefs(action) == 1, "NqMidGetRefs(actionMID) == 1");
    RequestAction copy;
    {
        ActionLock a(action);
        copy = *a.get();
        RequestAction* r = a.get();
        r->destroyEvent = 0;
        r->request = RequestParams{};
        r->document = RequestResult{};
        r->requesterMID = r->requesterFree = 0;
        r->workMID = r->workFree = 0;
        r->navContextMID = 0;
        r->proxy = 0;
    }
    if (copy.destroyEvent) ReqManDeleteEvent(word_ptr<NqEvent>(copy.destroyEvent));
    RequestParamsRelease(&copy.request);
    RequestResultRelease(&copy.document);
    if (copy.requesterMID) {
        if (copy.requesterFree)
            word_fn<void(NqMID*)>(copy.requesterFree)(word_ptr<NqMID>(copy.requesterMID));
        else
            unref(copy.requesterMID);
    }
    if (copy.workMID) {
        if (copy.workFree)
            word_fn<void(NqMID*)>(copy.workFree)(word_ptr<NqMID>(copy.workMID));
        else
            unref(copy.workMID);
    }
    ProxyRelease(word_ptr<NqNetProxyInstance>(copy.proxy));
}

void RequestCancelEx(NqMID* action, int32_t how, int32_t code) {
    if (!action) return;
    uint8_t flags;
    {
        ActionLock a(action);
        flags = a->controlFlags;
    }
    if (flags & kReqNavRequest) NavGoClearPendingFor(action);
    RequestCancelInQueues(action, how, code);
    ReqManKick();
}

void RequestCancel(NqMID* action, int32_t how) {
    RequestCancelEx(action, how, kReqCancelled);
}

NqNetProxyInstance* RequestGetProxy(NqMID* action) {
    if (!action) return nullptr;
    ActionLock a(action);
    return word_ptr<NqNetProxyInstance>(a->proxy);
}

int32_t RequestGetStatus(NqMID* action) {
    if (!action) return 0;
    ActionLock a(action);
    return a->status;
}

NqMID* RequestGetNavContext(NqMID* action) {
    if (!action) return nullptr;
    ActionLock a(action);
    return word_ptr<NqMID>(a->navContextMID);
}

NqMID* RequestSetNavContext(NqMID* action, NqMID* context) {
    if (!action) return nullptr;
    ActionLock a(action);
    NqMID* previous = word_ptr<NqMID>(a->navContextMID);
    a->navContextMID = ptr_word(context);
    return previous;
}

NqMID* RequestGetUrl(NqMID* action) {
    if (!action) return nullptr;
    ActionLock a(action);
    NqMID* url = word_ptr<NqMID>(a->request.urlMID);
    if (url) NqMidRef(url);
    return url;
}

void RequestNotifySent(NqMID* action) {
    if (!action) return;
    const RequestFeedbackTable* feedback;
    {
        ActionLock a(action);
        if (!NQ_CHECK_MSG(a->feedback, "action->feedback")) return;
        feedback = word_ptr<const RequestFeedbackTable>(a->feedback);
        if (RequestWork* w = a.work()) w->workFlags |= kWorkSent;
    }
    if (feedback->sent) feedback->sent(action);
}

void RequestNotifyUpload(NqMID* action, int32_t sent, int32_t total) {
    if (!action) return;
    const RequestFeedbackTable* feedback;
    {
        ActionLock a(action);
        feedback = word_ptr<const RequestFeedbackTable>(a->feedback);
    }
    if (feedback && feedback->upload) feedback->upload(action, sent, total);
}

void RequestDeliverFailure(NqMID* action, int32_t code) {
    const RequestStreamTable* stream;
    const RequestBlockTable* block;
    const RequestFeedbackTable* feedback;
    {
        ActionLock a(action);
        a->status = code;
        stream = word_ptr<const RequestStreamTable>(a->stream);
        block = word_ptr<const RequestBlockTable>(a->block);
        feedback = word_ptr<const RequestFeedbackTable>(a->feedback);
    }
    NqMidRef(action); // consumers may release the caller's references inside their calls
    if (stream) {
        if (stream->headers) stream->headers(action, code, nullptr);
        if (stream->end) stream->end(action, code);
    } else if (block && block->failure) {
        block->failure(action, code, nullptr);
    }
    if (feedback && feedback->finished) feedback->finished(action, 0, code);
    RequestRelease(action); // the hold: a consumer's release never frees the block in its call
}
