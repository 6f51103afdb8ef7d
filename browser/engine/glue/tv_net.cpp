// The interceptor of an engine request: the trampolines the network layer calls post network
// events; the event loop's delivery calls the engine's own consumers; aborts of one request
// and of a group.
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_net.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* real_start(const RequestAction* record) {
    return RequestStart(record);
}
int32_t real_requeue(NqMID* action) {
    if (!ReqManGetAvailable()) return 0;
    RequestRetain(action); // the queue's reference
    RequestRequeue(action, false);
    ReqManKick();
    return 1;
}
void real_cancel(NqMID* action, int32_t how) {
    RequestCancel(action, how);
}
void real_group_release(uint8_t group) {
    RequestGroupRelease(group);
}

const TVNetRequestCalls kRealCalls = {real_start, real_requeue, real_cancel, real_group_release};
const TVNetRequestCalls* g_calls = &kRealCalls;

// The live interceptors, newest first: the loads a group abort walks.
struct Live {
    TVNetInterceptor* ic;
    Live* next;
};
Live* g_live = nullptr;

void live_add(TVNetInterceptor* ic) {
    g_live = new Live{ic, g_live};
}
void live_remove(TVNetInterceptor* ic) {
    for (Live** p = &g_live; *p; p = &(*p)->next)
        if ((*p)->ic == ic) {
            Live* dead = *p;
            *p = dead->next;
            delete dead;
            return;
        }
}

TVNetInterceptor* interceptor_of(NqMID* action) {
    if (!action) return nullptr;
    ActionLock a(action);
    return word_ptr<TVNetInterceptor>(a->reqInterceptor);
}

void post(TVNetInterceptor* ic, TVNetEvent* e) {
    (void)ic;
    NqEvent::Post(e);
}

// --- trampolines (the network layer's calls) --------------------------------------------------

TVNetEvent* new_event(TVNetInterceptor* ic, uint16_t kind, uint32_t status = 0) {
    TVNetEvent* e = new TVNetEvent(kind, ic->getSinkID());
    e->setFast32(status);
    return e;
}

void on_block(NqMID* action, int32_t status, NqMID* headers) {
    TVNetInterceptor* ic = interceptor_of(action);
    if (!ic) return;
    TVNetEvent* e = new_event(ic, kNetTypeBlock, uint32_t(status));
    e->setHeader(headers);
    ic->fState = 4;
    post(ic, e);
}

int32_t on_start(NqMID* action, int32_t status, NqMID* headers) {
    TVNetInterceptor* ic = interceptor_of(action);
    if (!ic) return 1;
    TVNetEvent* e = new_event(ic, kNetTypeStart, uint32_t(status));
    e->setHeader(headers);
    ic->fState = 2;
    post(ic, e);
    return 1;
}

int32_t on_data(NqMID* action, NqMID* data) {
    TVNetInterceptor* ic = interceptor_of(action);
    if (!ic) return 1;
    TVNetEvent* e = new_event(ic, kNetTypeData);
    e->setData(data);
    ic->fState = 3;
    post(ic, e);
    return 1;
}

void on_end(NqMID* action, int32_t status) {
    TVNetInterceptor* ic = interceptor_of(action);
    if (!ic) return;
    ic->fState = 4;
    post(ic, new_event(ic, kNetTypeEnd, uint32_t(status)));
}

// A feedback trampoline posts only when the engine's own table has the slot.
template <typename F> TVNetInterceptor* feedback_of(NqMID* action, F RequestFeedbackTable::*slot) {
    TVNetInterceptor* ic = interceptor_of(action);
    if (!ic || !ic->fFeedback || !(ic->fFeedback->*slot)) return nullptr;
    return ic;
}

template <auto Slot, uint16_t Kind> void on_plain(NqMID* action) {
    if (TVNetInterceptor* ic = feedback_of(action, Slot)) post(ic, new_event(ic, Kind));
}

void on_redirected(NqMID* action, NqMID* url) {
    TVNetInterceptor* ic = feedback_of(action, &RequestFeedbackTable::redirected);
    if (!ic) return;
    TVNetEvent* e = new_event(ic, kNetTypeRedirected);
    e->setUri(url);
    post(ic, e);
}

int32_t on_progress(NqMID* action, int32_t received, int32_t length, NqMID* work) {
    TVNetInterceptor* ic = feedback_of(action, &RequestFeedbackTable::progress);
    if (!ic) return 1;
    TVNetEvent* e = new_event(ic, kNetTypeDownloaded, uint32_t(received));
    e->setTotal(length);
    e->setWork(work);
    post(ic, e);
    return 1;
}

void on_upload(NqMID* action, int32_t sent, int32_t total) {
    TVNetInterceptor* ic = feedback_of(action, &RequestFeedbackTable::upload);
    if (!ic) return;
    TVNetEvent* e = new_event(ic, kNetTypeUploaded, uint32_t(sent));
    e->setTotal(total);
    post(ic, e);
}

void on_finished(NqMID* action, int32_t success, int32_t code) {
    TVNetInterceptor* ic = feedback_of(action, &RequestFeedbackTable::finished);
    if (!ic) return;
    TVNetEvent* e = new_event(ic, kNetTypeCompleted, success ? 1u : 0u);
    e->setCompletedCode(code);
    post(ic, e);
}

// Takes over the tables the engine's setup callback installed.
void take_tables(TVNetInterceptor* ic, NqMID* action);

void on_setup(NqMID* action, int32_t status) {
    TVNetInterceptor* ic = interceptor_of(action);
    if (!ic || !ic->fSetup) return;
    ic->fSetup(action, status);
    take_tables(ic, action);
}

void take_tables(TVNetInterceptor* ic, NqMID* action) {
    ActionLock a(action);
    if (!NQ_CHECK_MSG(!(a->block && a->stream), "!action->stream")) return;
    if (a->block) {
        if (a->block != ptr_word(&kTVNetBlock)) {
            ic->fBlock = word_ptr<const RequestBlockTable>(a->block);
            a->block = ptr_word(&kTVNetBlock);
        } else {
            NQ_ASSERT_MSG(ic->fBlock, "fBlock");
        }
        ic->fStream = nullptr;
    } else if (NQ_CHECK_MSG(a->stream, "action->stream")) {
        if (a->stream != ptr_word(&kTVNetStream)) {
            ic->fStream = word_ptr<const RequestStreamTable>(a->stream);
            a->stream = ptr_word(&kTVNetStream);
        } else {
            NQ_ASSERT_MSG(ic->fStream, "fStream");
        }
        ic->fBlock = nullptr;
    }
    if (a->feedback) {
        if (a->feedback != ptr_word(&kTVNetFeedback)) {
            ic->fFeedback = word_ptr<const RequestFeedbackTable>(a->feedback);
            a->feedback = ptr_word(&kTVNetFeedback);
        } else {
            NQ_ASSERT_MSG(ic->fFeedback, "fFeedback");
        }
    }
}

void attach(TVNetInterceptor* ic, NqMID* action) {
    {
        ActionLock a(action);
        if (a->statusHook) {
            ic->fSetup = word_fn<void(NqMID*, int32_t)>(a->statusHook);
            a->statusHook = fn_word(on_setup);
        } else {
            if (a->block) {
                ic->fBlock = word_ptr<const RequestBlockTable>(a->block);
                a->block = ptr_word(&kTVNetBlock);
            } else if (NQ_CHECK_MSG(a->stream, "action->stream")) {
                ic->fStream = word_ptr<const RequestStreamTable>(a->stream);
                a->stream = ptr_word(&kTVNetStream);
            }
            if (a->feedback) {
                ic->fFeedback = word_ptr<const RequestFeedbackTable>(a->feedback);
                a->feedback = ptr_word(&kTVNetFeedback);
            }
        }
        a->reqInterceptor = ptr_word(ic);
        a->reqInterceptorFree = fn_word(TVNetInterceptorRelease);
    }
    live_add(ic);
}

// The engine's tables back in the action.
void detach(TVNetInterceptor* ic, NqMID* action) {
    ActionLock a(action);
    if (ic->fSetup) a->statusHook = fn_word(ic->fSetup);
    if (a->block == ptr_word(&kTVNetBlock) || ic->fBlock) a->block = ptr_word(ic->fBlock);
    if (a->stream == ptr_word(&kTVNetStream) || ic->fStream) a->stream = ptr_word(ic->fStream);
    if (a->feedback == ptr_word(&kTVNetFeedback)) a->feedback = ptr_word(ic->fFeedback);
}

void drop(TVNetInterceptor* ic) {
    live_remove(ic);
    ic->fAction = nullptr;
    ic->Release();
}

// End or Block delivered: the action goes back to the engine's tables and the interceptor goes.
void finish(TVNetInterceptor* ic, NqMID* action) {
    {
        ActionLock a(action);
        a->reqInterceptor = a->reqInterceptorFree = 0;
    }
    detach(ic, action);
    drop(ic);
    RequestRelease(action);
}

} // namespace

const RequestBlockTable kTVNetBlock = {on_block, on_block};
const RequestStreamTable kTVNetStream = {on_start, on_data, on_end, 0};
const RequestFeedbackTable kTVNetFeedback = {
    on_plain<&RequestFeedbackTable::starting, kNetTypeStarted>,
    on_plain<&RequestFeedbackTable::unused1, kNetTypeResolved>,
    on_plain<&RequestFeedbackTable::sent, kNetTypeSent>,
    on_redirected,
    on_plain<&RequestFeedbackTable::delivering, kNetTypeLocal>,
    on_progress,
    on_upload,
    on_plain<&RequestFeedbackTable::unused7, kNetTypeIntercepted>,
    on_finished,
    on_plain<&RequestFeedbackTable::blocked, kNetTypeDelayed>,
};

void tv_net_set_request_calls(const TVNetRequestCalls* calls) {
    g_calls = calls ? calls : &kRealCalls;
}

TVNetInterceptor::TVNetInterceptor(NqMID* action) : fAction(action) {}

TVNetInterceptor::~TVNetInterceptor() {
    live_remove(this);
}

TVNetInterceptor* TVNetInterceptorOf(NqMID* action) {
    return interceptor_of(action);
}

void TVNetSetAbortStatus(NqMID* action, int32_t status) {
    if (TVNetInterceptor* ic = interceptor_of(action)) ic->fAbortStatus = status;
}

void TVNetInterceptorRelease(void* interceptor) {
    // The action is being freed with its request still intercepted.
    if (interceptor) drop(static_cast<TVNetInterceptor*>(interceptor));
}

NqMID* TVNetRequestStart(const RequestAction* record) {
    NqMID* action = g_calls->start(record);
    if (!action) return nullptr;
    attach(new TVNetInterceptor(action), action);
    return action;
}

int32_t TVNetRequestRestart(NqMID* action) {
    if (!action) return 0;
    int32_t result = g_calls->requeue(action);
    if (result) attach(new TVNetInterceptor(action), action);
    return result;
}

void TVNetRequestAbort(NqMID* action, int32_t report) {
    TVNetInterceptor* ic = interceptor_of(action);
    if (!NQ_CHECK_MSG(ic, "action->reqInterceptor")) return;
    NqMidRef(action);
    {
        ActionLock a(action);
        a->reqInterceptor = a->reqInterceptorFree = 0;
    }
    if (ic->fState != 4) g_calls->cancel(action, 0);
    if (ic->fHoldsProxy) {
        NqNetProxyInstance* proxy;
        {
            ActionLock a(action);
            proxy = word_ptr<NqNetProxyInstance>(a->proxy);
            a->proxy = 0;
        }
        ProxyRelease(proxy);
        ic->fHoldsProxy = false;
    }
    detach(ic, action);
    // Inside the delivery of the final outcome (an abort the consumer's own call makes, such as
    // the group abort of the page load it starts) the consumer is hearing that outcome: a second
    // one would end the request twice.
    if (report && !ic->fDelivering) {
        int32_t s = ic->fAbortStatus ? ic->fAbortStatus : kReqCancelled;
        if (ic->fSetup) ic->fSetup(action, s);
        if (ic->fFeedback && ic->fFeedback->finished) ic->fFeedback->finished(action, 0, s);
        if (ic->fBlock) {
            if (ic->fBlock->failure) {
                NqMidRef(action);
                ic->fBlock->failure(action, s, nullptr);
                RequestRelease(action);
            }
        } else if (ic->fStream) {
            NqMidRef(action);
            bool end = true;
            if (ic->fState == 1 && ic->fStream->headers)
                end = ic->fStream->headers(action, s, nullptr) != 0;
            if (end && ic->fStream->end) ic->fStream->end(action, s);
            RequestRelease(action);
        }
    }
    drop(ic);
    RequestRelease(action);
}

void TVNetAbortGroup(uint32_t group, int32_t report) {
    uint8_t id = uint8_t(group & 0xFF);
    // Each pass aborts one member: an abort's reports may start or end other requests.
    for (bool again = true; again;) {
        again = false;
        for (Live* l = g_live; l; l = l->next) {
            NqMID* action = l->ic->fAction;
            if (!action) continue;
            uint8_t g;
            {
                ActionLock a(action);
                g = a->groupId;
            }
            if (g != id || interceptor_of(action) != l->ic) continue;
            TVNetRequestAbort(action, report);
            again = true;
            break;
        }
    }
    g_calls->groupRelease(id);
}

bool TVNetInterceptor::HandleEvent(NqEvent* event) {
    TVNetEvent* e = TVNetEventCast(event);
    if (!e) return NqEventSink::HandleEvent(event);
    NqMID* action = fAction;
    if (!action) return true; // finished or aborted since the post
    AddRef();
    NqMidRef(action); // a consumer may drop the engine's last reference in its call
    NqNetProxyInstance* proxy;
    {
        ActionLock a(action);
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
    }
    ProxyAddRef(proxy);
    int32_t abort = -1; // the report flag of an abort the delivery asks for
    switch (e->getNetType()) {
    case kNetTypeStart:
        if (fStream && fStream->headers &&
            !fStream->headers(action, e->getStatus(), e->getHeader()))
            abort = 0;
        break;
    case kNetTypeData:
        if (fStream && fStream->data && !fStream->data(action, e->getData())) abort = 0;
        break;
    case kNetTypeEnd:
        RequestRetain(action);
        fDelivering = true;
        if (fStream && fStream->end) fStream->end(action, e->getStatus());
        fDelivering = false;
        if (fAction)
            finish(this, action);
        else
            RequestRelease(action); // the consumer aborted the request in its call
        break;
    case kNetTypeBlock: {
        RequestRetain(action);
        int32_t s = e->getStatus();
        fDelivering = true;
        if (fBlock) {
            if (s >= 200 && s <= 300) {
                if (fBlock->success) fBlock->success(action, s, e->getHeader());
            } else if (fBlock->failure) {
                fBlock->failure(action, s, e->getHeader());
            }
        }
        fDelivering = false;
        if (fAction)
            finish(this, action);
        else
            RequestRelease(action);
        break;
    }
#define TV_NET_SLOT(kind, slot, ...)                                                               \
    case kind:                                                                                     \
        if (NQ_CHECK_MSG(fFeedback && fFeedback->slot, "fFeedback && fFeedback->" #slot))          \
            fFeedback->slot(action __VA_OPT__(, ) __VA_ARGS__);                                    \
        break;
        TV_NET_SLOT(kNetTypeStarted, starting)
        TV_NET_SLOT(kNetTypeResolved, unused1)
        TV_NET_SLOT(kNetTypeSent, sent)
        TV_NET_SLOT(kNetTypeLocal, delivering)
        TV_NET_SLOT(kNetTypeIntercepted, unused7)
        TV_NET_SLOT(kNetTypeDelayed, blocked)
        TV_NET_SLOT(kNetTypeRedirected, redirected, e->getUri())
        TV_NET_SLOT(kNetTypeUploaded, upload, e->getTransferStatus(), e->getTotal())
        TV_NET_SLOT(kNetTypeCompleted, finished, e->getCompleted() ? 1 : 0, e->getCompletedCode())
#undef TV_NET_SLOT
    case kNetTypeDownloaded:
        if (NQ_CHECK_MSG(fFeedback && fFeedback->progress, "fFeedback && fFeedback->downloaded") &&
            !fFeedback->progress(action, e->getTransferStatus(), e->getTotal(), e->getWork())) {
            fAbortStatus = 22;
            abort = 1;
        }
        break;
    default:
        break;
    }
    if (abort >= 0 && fAction && interceptor_of(action) == this) {
        {
            ActionLock a(action);
            if (!a->proxy && proxy) {
                a->proxy = ptr_word(proxy); // the taken reference is the action's now
                fHoldsProxy = true;
                proxy = nullptr;
            }
        }
        TVNetRequestAbort(action, abort);
    }
    ProxyRelease(proxy);
    RequestRelease(action);
    Release();
    return true;
}

// The engine's end of its page load group: forced, the group's intercepted loads are aborted
// (their consumers hear the abort status) before the group id is released; otherwise the id
// is only released.
void TVNetCloseGroup(uint8_t group, int32_t force) {
    if (force)
        TVNetAbortGroup(group, 1);
    else
        g_calls->groupRelease(group);
}

// --- the engine's starts and cancels ------------------------------------------------------------

int32_t TVNetAvailable() {
    return glue_standin_net_start() || ReqManGetAvailable() ? 1 : 0;
}

NqMID* TVNetStart(const RequestAction* record) {
    // Host tools and tests may answer the engine's fetches themselves (the glue stand-in's hook).
    if (GlueStandinNetStart start = glue_standin_net_start()) return start(record);
    return TVNetRequestStart(record);
}

int32_t TVNetSubmit(NqMID* action) {
    if (!action) return 0;
    if (GlueStandinNetSubmit submit = glue_standin_net_submit()) return submit(action);
    // The block the caller filled goes to the manager; once it took it, the glue intercepts it.
    int32_t submitted = g_calls->submit ? g_calls->submit(action) : RequestSubmit(action);
    if (submitted) attach(new TVNetInterceptor(action), action);
    return submitted;
}

void TVNetCancel(NqMID* action) {
    if (!action) return;
    if (glue_standin_net_start()) {
        if (GlueStandinNetCancel cancel = glue_standin_net_cancel()) cancel(action);
        return;
    }
    // An intercepted action is aborted without a report (its consumers hear no more of it);
    // one that the request manager runs without the glue is cancelled there.
    if (interceptor_of(action))
        TVNetRequestAbort(action, 0);
    else
        g_calls->cancel(action, 0);
}
