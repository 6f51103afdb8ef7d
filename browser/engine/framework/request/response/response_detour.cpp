// The one detour of an action: its consumers saved in the work record while the detour's own
// take the response, and put back when the action runs again.
#include "browser/engine/framework/mime/mime_body.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// Progress goes on to the saved feedback table; the end of the detour's response is its own.
const RequestFeedbackTable* saved_feedback(NqMID* action) {
    ActionLock a(action);
    RequestWork* w = a.work();
    return w ? word_ptr<const RequestFeedbackTable>(w->blockedFeedback) : nullptr;
}

int32_t detour_progress(NqMID* action, int32_t received, int32_t length, NqMID* work) {
    const RequestFeedbackTable* f = saved_feedback(action);
    return f && f->progress ? f->progress(action, received, length, work) : 1;
}

void detour_finished(NqMID* action, int32_t, int32_t) {
    const RequestFeedbackTable* f = saved_feedback(action);
    if (f && f->unused7) f->unused7(action);
}

const RequestFeedbackTable kDetourFeedback = {
    nullptr, nullptr, nullptr, nullptr, nullptr, detour_progress, nullptr, nullptr,
    detour_finished, nullptr,
};

// Both entries: a cancel ends the action, anything else sends it again.
void restart_end(NqMID* action, int32_t code, NqMID*) {
    if (code == kReqCancelled) return;
    DetourRestart(action);
}

const RequestBlockTable kRestartBlock = {restart_end, restart_end};

// A try sent again keeps the conditional request's copy: its headers are still in the request
// (a redirect drops both, cache_request.h).
void keep_cached_copy(RequestWork* w, const RequestWork& kept) {
    w->cachedUri = kept.cachedUri;
    w->cachedHeader = kept.cachedHeader;
    w->cachedEntity = kept.cachedEntity;
    w->cachedRevalidate = kept.cachedRevalidate;
}

} // namespace

int32_t DetourBegin(NqMID* action, uint32_t block, uint32_t stream, uint32_t feedback) {
    return DetourBeginEx(action, block, stream, feedback, nullptr, false);
}

int32_t DetourBeginEx(NqMID* action, uint32_t block, uint32_t stream, uint32_t feedback,
                      DetourEndHook end, bool keepsBody) {
    ActionLock a(action);
    RequestWork* w = a.work();
    if (!w || w->detour) return 0;
    w->detour = keepsBody ? kDetourKeepsBody : kDetourDrops;
    w->detourEnd = end ? fn_word(end) : 0;
    w->blockedBlock = a->block;
    w->blockedStream = a->stream;
    w->blockedFeedback = a->feedback;
    w->blockedStatusHook = a->statusHook;
    a->block = block;
    a->stream = stream;
    a->feedback = feedback;
    a->statusHook = 0;
    return 1;
}

void DetourEnd(NqMID* action) {
    DetourEndHook end;
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        if (!w || !w->detour) return;
        a->block = w->blockedBlock;
        a->stream = w->blockedStream;
        a->feedback = w->blockedFeedback;
        a->statusHook = w->blockedStatusHook;
        w->blockedBlock = w->blockedStream = w->blockedFeedback = w->blockedStatusHook = 0;
        w->detour = 0;
        end = word_fn<void(NqMID*)>(w->detourEnd);
        w->detourEnd = 0;
    }
    if (end) end(action);
}

bool DetourKeepsBody(NqMID* action) {
    ActionLock a(action);
    RequestWork* w = a.work();
    return w && w->detour == kDetourKeepsBody;
}

bool DetourActive(NqMID* action) {
    ActionLock a(action);
    RequestWork* w = a.work();
    return w && w->detour;
}

int32_t DetourBeginRestart(NqMID* action) {
    return DetourBegin(action, ptr_word(&kRestartBlock), 0, ptr_word(&kDetourFeedback));
}

void DetourRestart(NqMID* action) {
    ResponseRestart(action, true);
}

void ResponseRestart(NqMID* action, bool endOnProxy) {
    DetourEnd(action);
    NqNetProxyInstance* proxy;
    NqMID *header, *entity, *type, *file;
    {
        ActionLock a(action);
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
        RequestWork* w = a.work();
        header = w ? word_ptr<NqMID>(w->header) : nullptr;
        if (w) {
            RequestWork kept = *w;
            MimeInflaterFree(word_ptr<MimeInflater>(w->decoder));
            NqMidUnref(word_ptr<NqMID>(w->streamCopy));
            *w = RequestWork{};
            w->detourBudget = kept.detourBudget;
            w->requestConditional = kept.requestConditional;
            keep_cached_copy(w, kept);
        }
        entity = word_ptr<NqMID>(a->document.entityMID);
        type = word_ptr<NqMID>(a->document.originalTypeMID);
        file = word_ptr<NqMID>(a->document.fileNameMID);
        a->document.entityMID = a->document.originalTypeMID = a->document.fileNameMID = 0;
        a->document.type = 0;
        a->document.docFlags = 0;
        a->status = 0;
    }
    MimeHeaderFree(header);
    NqMidUnref(entity);
    NqMidUnref(type);
    NqMidUnref(file);
    if (proxy && endOnProxy) proxy->fMethods->EndRequest(proxy, action);
    RequestRunningToReady(action);
    ReqManKick();
}

void RequestResetDocument(NqMID* action) {
    NqMID *header, *entity, *type, *file;
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        header = w ? word_ptr<NqMID>(w->header) : nullptr;
        if (w) {
            RequestWork kept = *w;
            MimeInflaterFree(word_ptr<MimeInflater>(w->decoder));
            NqMidUnref(word_ptr<NqMID>(w->streamCopy));
            *w = RequestWork{};
            w->detourBudget = kept.detourBudget;
            w->requestConditional = kept.requestConditional;
            w->detour = kept.detour;
            w->blockedBlock = kept.blockedBlock;
            w->blockedStream = kept.blockedStream;
            w->blockedFeedback = kept.blockedFeedback;
            w->blockedStatusHook = kept.blockedStatusHook;
            w->detourEnd = kept.detourEnd;
            keep_cached_copy(w, kept);
        }
        entity = word_ptr<NqMID>(a->document.entityMID);
        type = word_ptr<NqMID>(a->document.originalTypeMID);
        file = word_ptr<NqMID>(a->document.fileNameMID);
        a->document.entityMID = a->document.originalTypeMID = a->document.fileNameMID = 0;
        a->document.type = 0;
        a->document.docFlags = 0;
        a->status = 0;
    }
    MimeHeaderFree(header);
    NqMidUnref(entity);
    NqMidUnref(type);
    NqMidUnref(file);
}

namespace {
RequestLaterRetry gUnqueuedRetry;
} // namespace

void request_later_set_retry(RequestLaterRetry retry) {
    gUnqueuedRetry = retry;
}

void RequestRetryEx(NqMID* action, bool force) {
    if (!action) return;
    DetourEnd(action);
    RequestResetDocument(action);
    // Only a parked action goes again through the queues; one of no queue is a host tool's own.
    if (!RequestQueueHas(kBlockedQ, action)) {
        if (gUnqueuedRetry && !RequestQueueHas(kRunningQ, action)) gUnqueuedRetry(action);
        return;
    }
    RequestRequeue(action, force);
    ReqManKick();
}

void RequestRetry(NqMID* action) {
    RequestRetryEx(action, false);
}
