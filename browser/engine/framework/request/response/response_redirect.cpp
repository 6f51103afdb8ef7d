// Redirects: the Location applied to the request, and the detour step that follows them.
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/engine/framework/request/retry/request_retry.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kHeaderAuthorization = 9, kHeaderContentLength = 16, kHeaderLocation = 35,
                  kHeaderProxyAuthorization = 42;

const char* text_of(NqMID* m) {
    const char* t = m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    return t && memchr(t, 0, size_t(NqMidGetSize(m))) ? t : nullptr;
}

bool is_redirect(int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307;
}

} // namespace

int32_t RequestApplyRedirect(NqMID* action, int32_t status, NqMID* location) {
    NqMID* base;
    {
        ActionLock a(action);
        base = word_ptr<NqMID>(a->request.urlMID);
        if (base) NqMidRef(base);
    }
    const char* loc = text_of(location);
    const char* old = text_of(base);
    if (!loc || !*loc || !old) {
        NqMidUnref(base);
        return 0;
    }
    NqMID* target;
    if (UrlIsRelative(loc)) {
        char resolved[kUrlMax];
        if (!UrlResolve(resolved, old, loc)) {
            NqMidUnref(base);
            return 0;
        }
        target = NqMidFromCString(resolved, 4);
    } else {
        target = NqMidFromCString(loc, 4);
        if (!strncasecmp(loc, "https:", 6) && !strncasecmp(old, "proxys:", 7))
            target = UrlHttpsToProxys(target);
    }
    if (!target) {
        NqMidUnref(base);
        return 0;
    }
    target = UrlNormalizeMID(target);
    UrlAddRootPath(target);
    bool sameOrigin = ResponseSameOrigin(old, text_of(target));
    // The proxies the selection gives the two URLs: credentials given for one proxy never go
    // to another.
    bool sameProxy = true;
    if (!sameOrigin) {
        NqNetProxyInstance* from = ProxyFindByUrl(old);
        NqNetProxyInstance* to = ProxyFindByUrl(text_of(target));
        sameProxy = from == to;
        if (from) ProxyRelease(from);
        if (to) ProxyRelease(to);
    }
    NqMidUnref(base);
    // Validators of the old URL's entry would let a 304 of the new one serve the old body.
    CacheDropConditional(action);

    const RequestFeedbackTable* feedback;
    NqMID* dropBody = nullptr;
    {
        ActionLock a(action);
        NqMidUnref(word_ptr<NqMID>(a->request.urlMID));
        a->request.urlMID = ptr_word(target);
        NqMidUnref(word_ptr<NqMID>(a->document.responseUriMID));
        NqMidRef(target);
        a->document.responseUriMID = ptr_word(target);
        NqMID* headers = word_ptr<NqMID>(a->request.headerMID);
        if (NqMID* referer = word_ptr<NqMID>(a->request.refererMID); referer && headers)
            MimeHeaderSetMID(headers, kHeaderReferer, referer);
        // Credentials given for one origin never go to another.
        if (!sameOrigin && headers) MimeHeaderRemove(headers, kHeaderAuthorization);
        if (!sameProxy && headers) MimeHeaderRemove(headers, kHeaderProxyAuthorization);
        uint8_t type = a->request.requestType;
        if (status != 307 && type != kRequestGet && type != kRequestHead) {
            a->request.requestType = kRequestGet;
            dropBody = word_ptr<NqMID>(a->request.bodyMID);
            a->request.bodyMID = 0;
            a->request.bodySource = 0;
            if (headers) {
                MimeHeaderRemove(headers, kHeaderContentType);
                MimeHeaderRemove(headers, kHeaderContentLength);
            }
        }
        feedback = word_ptr<const RequestFeedbackTable>(a->feedback);
    }
    if (dropBody) NqMidUnref(dropBody);
    if (feedback && feedback->redirected) feedback->redirected(action, target);
    return 1;
}

namespace {

// A proxy session that expired (499) is dropped and the action sent again, once; a second
// expiry is a refusal (403).
int32_t session_expired(NqMID* action, int32_t* status) {
    NqNetProxyInstance* proxy;
    bool left;
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        if (!w) return 0;
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
        left = (w->detourBudget & kBudgetSession) != 0;
    }
    if (!left || !proxy) {
        *status = 403;
        return 0;
    }
    if (!NQ_CHECK_MSG(!DetourActive(action), "cannot stack session expiry")) return 0;
    proxy->fMethods->Disconnect(proxy);
    if (!DetourBeginRestart(action)) return 0;
    ActionLock a(action);
    a.work()->detourBudget &= uint8_t(~kBudgetSession);
    return 1;
}

// A challenge answered once from what the action knows: a 401 by the credentials stored for
// the realm, a 407 by the proxy's own; the action is sent again with the answer.
int32_t challenge_answered(NqMID* action, int32_t status, NqMID* headers) {
    NqNetProxyInstance* proxy;
    uint8_t budget, options;
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        if (!w) return 0;
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
        budget = w->detourBudget;
        options = a->controlOptions;
    }
    uint8_t bit = status == 407 ? kBudgetProxyAuth : kBudgetAuth;
    if (!(budget & bit) || (status == 401 && (options & kReqNoAuthMarks))) return 0;
    if (!NQ_CHECK_MSG(!DetourActive(action), status == 407 ? "cannot stack proxy auth challenges"
                                                          : "cannot stack auth challenges"))
        return 0;
    bool answered;
    if (status == 407)
        answered = proxy && proxy->fMethods->SetProxyAuthChallenge &&
                   proxy->fMethods->SetProxyAuthChallenge(proxy, headers);
    else
        answered = RequestAuthFromStore(action, headers, 0) != 0;
    if (!answered || !DetourBeginRestart(action)) return 0;
    ActionLock a(action);
    a.work()->detourBudget &= uint8_t(~bit);
    return 1;
}

bool no_auth_marks(NqMID* action) {
    ActionLock a(action);
    return (a->controlOptions & kReqNoAuthMarks) != 0;
}

int32_t follow_redirect(NqMID* action, int32_t* status, NqMID* headers);

// A page load that asks the user: a navigation request handed its page whole (a streamed one
// reads its own answer as it comes, and answers its challenges itself).
bool asks_the_user(NqMID* action) {
    ActionLock a(action);
    return (a->controlFlags & kReqNavRequest) != 0 && !a->stream;
}

// The dialog detour of a navigation request: the response is read to its end and dropped, then
// the user is asked (the retry and credential dialogs), whose answer sends the action again or
// cancels it; the detour budget is full again for the next try. The action keeps its navigation
// context, so the engine hears the page the answer brings, or the cancel that ends its go.
// Both entries. The action has read the response to its end (it is still running) or was
// cancelled meanwhile (already out of the running queue). A whole response parks the action
// and asks the user: the dialogs read the response's challenge from the work record, so its
// header list goes back there, and the handler takes the running queue's reference.
void dialog_end(NqMID* action, int32_t code, NqMID* headers) {
    bool running = RequestIsRunning(action);
    if (running) RequestFinished(action, RequestGetProxy(action));
    if (code >= 100 && running) {
        RequestPark(action);
        {
            ActionLock a(action);
            RequestWork* w = a.work();
            if (w && !w->header && headers) {
                MimeHeaderAddRef(headers);
                w->header = ptr_word(headers);
            }
        }
        RetryDialogHandler(action, code, nullptr);
        return;
    }
    // A cut response or a cancel: the action's own consumers hear it.
    DetourEnd(action);
    RequestDeliverFailure(action, code < 100 ? code : kRespMalformed);
    if (running) RequestRelease(action);
}

const RequestBlockTable kDialogDetour = {dialog_end, dialog_end};

int32_t begin_dialog_detour(NqMID* action) {
    if (!DetourBeginEx(action, ptr_word(&kDialogDetour), 0, 0, nullptr, false)) return 0;
    ActionLock a(action);
    a.work()->detourBudget = kBudgetFull;
    return 1;
}

} // namespace

int32_t RequestDetour(NqMID* action, int32_t* status, NqMID* headers) {
    int32_t s = *status & 0x7FFF;
    if (is_redirect(s)) {
        if (!no_auth_marks(action)) AuthClearLastMark();
        return follow_redirect(action, status, headers);
    }
    if ((s == 401 || s == 407) && challenge_answered(action, s, headers)) return 1;
    if (s == 409 && RequestConflictDetour(action)) return 1;
    if (s == 499 && session_expired(action, status)) return 1;
    s = *status & 0x7FFF;
    // Credentials the last answer stored are kept only once a response takes them.
    if (!no_auth_marks(action)) {
        if (s < 200 || s > 300) AuthForgetLast();
        else AuthClearLastMark();
    }
    // A challenge the stored credentials could not answer: a navigation asks the user.
    if ((s == 401 || s == 407) && asks_the_user(action) && !DetourActive(action))
        return begin_dialog_detour(action);
    return 0;
}

namespace {

int32_t follow_redirect(NqMID* action, int32_t* status, NqMID* headers) {
    int32_t s = *status & 0x7FFF;
    uint8_t budget, options;
    bool navigation;
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        if (!w) return 0;
        budget = w->detourBudget;
        options = a->controlOptions;
        navigation = (a->controlFlags & kReqNavRequest) != 0;
    }
    if (options & kReqNoRedirects) return 0;
    bool left = (budget & kBudgetRedirects) != 0;
    NqMID* location = left ? MimeHeaderGet(headers, kHeaderLocation) : nullptr;
    bool moved = false, crosses = false;
    if (location) {
        if (!NQ_CHECK_MSG(!DetourActive(action), "cannot stack redirects")) {
            NqMidUnref(location);
            return 0;
        }
        NqMID* previous;
        {
            ActionLock a(action);
            previous = word_ptr<NqMID>(a->request.urlMID);
            if (previous) NqMidRef(previous);
        }
        moved = RequestApplyRedirect(action, s, location) != 0;
        // A navigation moved between a secure and a plain page asks first.
        crosses = moved && previous && asks_the_user(action) && RetryCrossesSecurity(action, previous);
        NqMidUnref(previous);
        NqMidUnref(location);
    }
    if (crosses) return begin_dialog_detour(action);
    if (moved && DetourBeginRestart(action)) {
        ActionLock a(action);
        a.work()->detourBudget = uint8_t(budget - 0x08);
        return 1;
    }
    if (navigation) *status = left ? kRespMalformed : kRespTooManyRedirects;
    return 0;
}

} // namespace
