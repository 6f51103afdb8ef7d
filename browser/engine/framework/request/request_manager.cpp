// The request manager: five queues, the kick that moves actions through them by their proxies'
// states, the single activation of a proxy for a blocked action, the 30-second wait of
// background work after the last foreground action, request groups and the network events.
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/push/push_receive.h"
#include "browser/engine/framework/push/push_sl_run.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_wsp.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint32_t kBackgroundWait = 30000;

struct RequestQueue {
    RequestList newQ, fgReadyQ, bgReadyQ, blockedQ, runningQ;
    uint32_t lastForegroundEnd;
    uint32_t retryTimer;
};
RequestQueue gRequestQueue;
NqNetProxyInstance* gActivating;
NqMID* activatingAction;
bool gAvailable;
bool gKickPending;
uint8_t gGroupCounter;
uint8_t gGroupInUse;

class Locked {
  public:
    Locked() { ReqManLock(); }
    ~Locked() { ReqManUnlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

RequestList* queue_of(RequestQueueId id) {
    switch (id) {
    case kNewQ:
        return &gRequestQueue.newQ;
    case kFgReadyQ:
        return &gRequestQueue.fgReadyQ;
    case kBgReadyQ:
        return &gRequestQueue.bgReadyQ;
    case kBlockedQ:
        return &gRequestQueue.blockedQ;
    default:
        return &gRequestQueue.runningQ;
    }
}

struct Facts {
    NqNetProxyInstance* proxy;
    bool foreground;
    uint8_t workFlags;
    uint32_t yieldHook;
    uint8_t group;
    uint8_t options;
    int32_t workStatus;
};

Facts facts(NqMID* action) {
    ActionLock a(action);
    RequestWork* w = a.work();
    return Facts{word_ptr<NqNetProxyInstance>(a->proxy),
                 (a->controlFlags & kReqForeground) != 0,
                 w ? w->workFlags : uint8_t(0),
                 a->request.yieldHook,
                 a->groupId,
                 a->controlOptions,
                 w ? w->status : 0};
}

void set_work_flags(NqMID* action, uint8_t set, uint8_t clear) {
    ActionLock a(action);
    if (RequestWork* w = a.work()) w->workFlags = uint8_t((w->workFlags | set) & ~clear);
}

int32_t state_of(NqNetProxyInstance* proxy) {
    return proxy ? proxy->fMethods->GetState(proxy) : int32_t(kProxyNotUsable);
}

RequestList* ready_queue(NqMID* action) {
    return facts(action).foreground ? &gRequestQueue.fgReadyQ : &gRequestQueue.bgReadyQ;
}

void ready_listener(NqNetProxyInstance* proxy, int32_t state, void* data);
void waiting_listener(NqNetProxyInstance* proxy, int32_t state, void* data);
void activation_listener(NqNetProxyInstance* proxy, int32_t state, void* data);
void conflict_listener(NqNetProxyInstance* proxy, int32_t state, void* data);
void stop_activation(NqMID* action);
void activate(NqMID* action);
void make_background_yield();
NqMID* blocked_candidate(bool background);

// The queue's reference ends with a failure delivered.
void fail(NqMID* action, int32_t code) {
    RequestDeliverFailure(action, code);
    RequestRelease(action);
}

void wait_on_proxy(NqMID* action, bool alreadyBlocked) {
    stop_activation(action);
    Facts f = facts(action);
    if (f.proxy) ProxyAddStatusCallback(f.proxy, waiting_listener, action);
    set_work_flags(action, kWorkWaiting, 0);
    const RequestFeedbackTable* feedback;
    {
        ActionLock a(action);
        feedback = word_ptr<const RequestFeedbackTable>(a->feedback);
    }
    if (feedback && feedback->blocked) feedback->blocked(action);
    if (!alreadyBlocked && !RequestListHasAction(&gRequestQueue.blockedQ, action))
        RequestListAppend(&gRequestQueue.blockedQ, action);
}

void stop_waiting(NqMID* action) {
    Facts f = facts(action);
    if (f.workFlags & kWorkWaiting) {
        if (f.proxy) ProxyRemoveStatusCallback(f.proxy, waiting_listener, action);
        set_work_flags(action, 0, kWorkWaiting);
    }
}

void put_ready(NqMID* action, bool front, bool listen) {
    Facts f = facts(action);
    if (listen && f.proxy) ProxyAddStatusCallback(f.proxy, ready_listener, action);
    RequestList* q = f.foreground ? &gRequestQueue.fgReadyQ : &gRequestQueue.bgReadyQ;
    if (front)
        RequestListPrepend(q, action);
    else
        RequestListAppend(q, action);
}

void ready_listener(NqNetProxyInstance* proxy, int32_t state, void* data) {
    auto* action = static_cast<NqMID*>(data);
    if (state == kProxyConnected) return;
    if (action == activatingAction && state != kProxyUnavailable) return;
    Locked locked;
    ProxyRemoveStatusCallback(proxy, ready_listener, action);
    if (!RequestListDelete(ready_queue(action), action)) return;
    if (state == kProxyUnavailable)
        fail(action, kReqProxyUnavailable);
    else
        wait_on_proxy(action, false);
}

void waiting_listener(NqNetProxyInstance*, int32_t state, void* data) {
    auto* action = static_cast<NqMID*>(data);
    Locked locked;
    if (!RequestListHasAction(&gRequestQueue.blockedQ, action)) return;
    bool foreground = facts(action).foreground;
    if (state == kProxyIdle && foreground) {
        make_background_yield();
    } else if (state == kProxyConnected) {
        if (foreground || !blocked_candidate(false)) {
            RequestRequeue(action, false);
            ReqManKick();
        }
    }
}

void make_background_yield() {
    for (int32_t i = 0; i < RequestListCount(&gRequestQueue.runningQ); i++) {
        NqMID* action = RequestListAt(&gRequestQueue.runningQ, i);
        Facts f = facts(action);
        if (f.foreground || !f.yieldHook || (f.workFlags & kWorkYielded)) continue;
        set_work_flags(action, kWorkYielded, 0);
        word_fn<void(NqMID*)>(f.yieldHook)(action);
    }
    while (NqMID* action = RequestListPop(&gRequestQueue.bgReadyQ)) {
        if (NqNetProxyInstance* p = facts(action).proxy)
            ProxyRemoveStatusCallback(p, ready_listener, action);
        wait_on_proxy(action, false);
    }
}

// The blocked action to activate next: waiting on its proxy and foreground (any when
// background is allowed); state 4 before 3, 2 and 1, first in queue order within a state.
NqMID* blocked_candidate(bool background) {
    NqMID* best[5] = {};
    for (int32_t i = 0; i < RequestListCount(&gRequestQueue.blockedQ); i++) {
        NqMID* action = RequestListAt(&gRequestQueue.blockedQ, i);
        Facts f = facts(action);
        if (!(f.workFlags & kWorkWaiting) || !(f.foreground || background)) continue;
        int32_t state = state_of(f.proxy);
        if (state == kProxyBearerUp) return action;
        if (state >= 1 && state <= 3 && !best[state]) best[state] = action;
    }
    for (int32_t s = 3; s >= 1; s--)
        if (best[s]) return best[s];
    return nullptr;
}

void activation_done(NqMID* action) {
    set_work_flags(action, 0, kWorkActivating);
    if (action != activatingAction) return;
    NqNetProxyInstance* proxy = gActivating;
    gActivating = nullptr;
    activatingAction = nullptr;
    ProxyRelease(proxy);
    RequestRelease(action);
    // A waiting foreground action goes first: a background one activated now would be sent
    // back to wait by the foreground action's yield.
    NqMID* next = blocked_candidate(false);
    if (!next && NqTimer_Now() - gRequestQueue.lastForegroundEnd >= kBackgroundWait)
        next = blocked_candidate(true);
    if (next) {
        int32_t state = state_of(facts(next).proxy);
        if (state == kProxyIdle)
            make_background_yield();
        else if (state == kProxyActivating || state == kProxyBearerUp)
            activate(next);
    }
}

void activation_listener(NqNetProxyInstance* proxy, int32_t state, void* data) {
    if (state != kProxyConnected) return;
    NQ_ASSERT(proxy == gActivating);
    ProxyRemoveStatusCallback(proxy, activation_listener, data);
    ReqManPostEvent(123, data);
}

struct ConflictWalk {
    uint32_t bearer;
    NqMID* action;
    int32_t count;
};

bool add_conflict(NqNetProxyInstance* proxy, void* data) {
    auto* walk = static_cast<ConflictWalk*>(data);
    if (proxy->fMethods->NapConflict(proxy, NqNetProxyBearer(walk->bearer),
                                     NqNetProxyNAP(walk->bearer)) == 1) {
        ProxyAddRef(proxy);
        walk->count++;
        {
            ActionLock a(walk->action);
            if (RequestWork* w = a.work()) w->waitCount++;
        }
        ProxyAddStatusCallback(proxy, conflict_listener, walk->action);
    }
    return true;
}

bool drop_conflict(NqNetProxyInstance* proxy, void* data) {
    if (ProxyRemoveStatusCallback(proxy, conflict_listener, data)) ProxyRelease(proxy);
    return true;
}

void conflict_listener(NqNetProxyInstance* proxy, int32_t state, void* data) {
    if (state == kProxyConnected) return;
    auto* action = static_cast<NqMID*>(data);
    if (!ProxyRemoveStatusCallback(proxy, conflict_listener, action)) return;
    ProxyRelease(proxy);
    uint8_t left = 0;
    {
        ActionLock a(action);
        if (RequestWork* w = a.work()) left = w->waitCount = uint8_t(w->waitCount - 1);
    }
    if (left == 0) ReqManPostEvent(124, action);
}

void activate(NqMID* action) {
    if (!NQ_CHECK_MSG(gActivating == nullptr, "gActivating == NULL")) return;
    {
        ActionLock a(action);
        if (RequestWork* w = a.work()) {
            w->workFlags |= kWorkActivating;
            w->waitCount = 0;
        }
    }
    NqNetProxyInstance* proxy = facts(action).proxy;
    ProxyAddRef(proxy);
    gActivating = proxy;
    NqMidRef(action);
    activatingAction = action;
    ProxyAddStatusCallback(proxy, activation_listener, action);
    int32_t state = state_of(proxy);
    if (state == kProxyIdle) {
        ConflictWalk walk{proxy->fMethods->GetBearer(proxy), action, 0};
        ProxyForEach(add_conflict, &walk);
        if (walk.count) return; // event 124 when the conflicts are gone
    }
    RequestRequeue(action, false);
    ReqManKick();
}

void stop_activation(NqMID* action) {
    if (action != activatingAction || !gActivating) return;
    if (ProxyRemoveStatusCallback(gActivating, activation_listener, action)) {
        ProxyForEach(drop_conflict, action);
        activation_done(action);
    }
}

void background_wait_over(void*) {
    {
        Locked locked;
        gRequestQueue.retryTimer = 0;
    }
    ReqManKick();
}

void blocked_scan() {
    RequestQueue& q = gRequestQueue;
    if (RequestListCount(&q.runningQ) || RequestListCount(&q.fgReadyQ) ||
        RequestListCount(&q.bgReadyQ) || RequestListCount(&q.newQ) || gActivating)
        return;
    NqMID* candidate = blocked_candidate(false);
    if (!candidate) {
        uint32_t since = NqTimer_Now() - q.lastForegroundEnd;
        if (since > kBackgroundWait - 1) {
            candidate = blocked_candidate(true);
        } else if (!q.retryTimer && blocked_candidate(true)) {
            q.retryTimer =
                NetTimerStart(int32_t(kBackgroundWait - since), background_wait_over, nullptr);
        }
    }
    if (!candidate) return;
    NetTimerCancel(q.retryTimer);
    q.retryTimer = 0;
    activate(candidate);
    ReqManKick();
}

// A request of the proxy's start page that carries no Authorization gets the proxy's
// configured user name and password.
void add_start_page_credentials(NqMID* action, NqNetProxyInstance* proxy) {
    if (!proxy) return;
    NqMID* url;
    NqMID* headers;
    {
        ActionLock a(action);
        url = word_ptr<NqMID>(a->request.urlMID);
        headers = word_ptr<NqMID>(a->request.headerMID);
        if (url) NqMidRef(url);
    }
    if (url && headers)
        RequestAddProxyCredentials(static_cast<const char*>(NqMidGetPtr(url)), headers, proxy);
    NqMidUnref(url);
}

void kick() {
    Locked locked;
    gKickPending = false;
    while (NqMID* action = RequestListPop(&gRequestQueue.newQ)) {
        NQ_TRY(frame) {
            RequestStartNew(action);
        }
        NQ_CATCH(frame) {
            while (NqMidGetLocks(action) > 0)
                NqMidUnlock(action);
        }
        NQ_END_TRY
    }
    while (NqMID* action = RequestQueuePeek()) {
        NqNetProxyInstance* proxy = facts(action).proxy;
        add_start_page_credentials(action, proxy);
        if (!proxy || !proxy->fMethods->CanAccept(proxy, action)) break;
        NQ_ASSERT_MSG(RequestQueueGet() == action, "RequestQueueGet() == actionMID");
        const RequestFeedbackTable* feedback;
        {
            ActionLock a(action);
            feedback = word_ptr<const RequestFeedbackTable>(a->feedback);
        }
        if (feedback && feedback->starting) feedback->starting(action);
        proxy->fMethods->StartRequest(proxy, action);
    }
    blocked_scan();
}

void cancel_queue(RequestList* list) {
    while (NqMID* action = RequestListPeek(list)) {
        if (!RequestCancelInQueues(action, 0, kReqCancelled)) {
            RequestListDelete(list, action); // never found: it goes anyway
            RequestRelease(action);
        }
    }
}

bool clear_challenge(NqNetProxyInstance* proxy, void*) {
    if (proxy->fMethods->SetProxyAuthChallenge)
        proxy->fMethods->SetProxyAuthChallenge(proxy, nullptr);
    return true;
}

} // namespace

void RequestQueueAppendNew(NqMID* action) {
    RequestListAppend(&gRequestQueue.newQ, action);
}

uint32_t RequestNow() {
    return NqTimer_Now();
}

bool ReqManGetAvailable() {
    return gAvailable;
}

void ReqManStart() {
    Locked locked;
    gAvailable = false;
    gKickPending = false;
    RequestQueue& q = gRequestQueue;
    RequestListInit(&q.newQ);
    RequestListInit(&q.fgReadyQ);
    RequestListInit(&q.bgReadyQ);
    RequestListInit(&q.blockedQ);
    RequestListInit(&q.runningQ);
    gActivating = nullptr;
    activatingAction = nullptr;
    q.lastForegroundEnd = NqTimer_Now() - kBackgroundWait;
    q.retryTimer = 0;
    gGroupCounter = 0;
    gGroupInUse = 0;
    AuthStoreInit(); // the store on unless switched off; no answer of an earlier run is marked
    gAvailable = true;
}

void ReqManStop() {
    Locked locked;
    if (!gRequestQueue.newQ.mid) return; // never started
    gAvailable = false;
    RequestQueue& q = gRequestQueue;
    cancel_queue(&q.newQ);
    cancel_queue(&q.blockedQ);
    cancel_queue(&q.fgReadyQ);
    cancel_queue(&q.bgReadyQ);
    cancel_queue(&q.runningQ);
    NQ_ASSERT_MSG(RequestListCount(&q.newQ) == 0 && RequestListCount(&q.blockedQ) == 0 &&
                      RequestListCount(&q.fgReadyQ) == 0 && RequestListCount(&q.bgReadyQ) == 0 &&
                      RequestListCount(&q.runningQ) == 0,
                  "RequestListCount(&gRequestQueue.newQ) == 0 && "
                  "RequestListCount(&gRequestQueue.blockedQ) == 0 && "
                  "RequestListCount(&gRequestQueue.fgReadyQ) == 0 && "
                  "RequestListCount(&gRequestQueue.bgReadyQ) == 0 && "
                  "RequestListCount(&gRequestQueue.runningQ) == 0");
    ReqManClearProxyChallenges();
    RequestListFree(&q.newQ);
    RequestListFree(&q.blockedQ);
    RequestListFree(&q.fgReadyQ);
    RequestListFree(&q.bgReadyQ);
    RequestListFree(&q.runningQ);
    if (gActivating) ProxyRemoveStatusCallback(gActivating, activation_listener, activatingAction);
    ProxyRelease(gActivating);
    gActivating = nullptr;
    if (activatingAction) RequestRelease(activatingAction);
    activatingAction = nullptr;
    NetTimerCancel(q.retryTimer);
    q.retryTimer = 0;
}

void ReqManKick() {
    Locked locked;
    if (!gAvailable || gKickPending) return;
    gKickPending = ReqManPostEvent(82, nullptr);
}

void ReqManClearProxyChallenges() {
    ProxyForEach(clear_challenge, nullptr);
}

int32_t ReqManHandleEvent(int32_t code, void* pointer) {
    NQ_ASSERT_MSG(gAvailable, "ReqManGetAvailable()");
    switch (code) {
    case 6:
        ProxyRefreshAll();
        return 0;
    case 9:
        ReqManClearProxyChallenges();
        return 1;
    case 15:
        return 1;
    case 17:
    case 44:
        // A bearer came up or changed: the marks of the cache's entries go, the service
        // loadings waiting for a bearer are fetched, and the device side hears of the change.
        CacheClearMarks();
        SlQueueRun();
        NqEvent_PostLegacy(kLegacyBearerChanged, 0);
        return 1;
    case 49:
        ProxyClearFailures(int32_t(uintptr_t(pointer)));
        return 1;
    case 72:
        RequestWspReply(static_cast<NqMID*>(pointer));
        return 1;
    case 76:
        CacheClockChanged(uint32_t(uintptr_t(pointer)));
        return 1;
    case 77:
        PushFromWsp(static_cast<NqMID*>(pointer));
        return 1;
    case 79:
        return -1;
    case 81: {
        auto* block = static_cast<NqMID*>(pointer);
        uint32_t action = 0;
        uint16_t failure = 0;
        NqMidRead(block, 0, 4, &action);
        NqMidRead(block, 4, 2, &failure);
        NqMidUnref(block);
        RequestWspFailure(word_ptr<NqMID>(action), failure);
        return 1;
    }
    case 82:
        if (gAvailable) kick();
        return 1;
    case 120:
        RequestWspSegment(static_cast<NqMID*>(pointer));
        return 1;
    case 123: {
        Locked locked;
        activation_done(static_cast<NqMID*>(pointer));
        return 1;
    }
    case 124: {
        Locked locked;
        if (pointer == activatingAction) {
            RequestRequeue(activatingAction, false);
            ReqManKick();
        }
        return 1;
    }
    default:
        return 0;
    }
}

NqMID* RequestQueuePeek() {
    Locked locked;
    if (NqMID* a = RequestListPeek(&gRequestQueue.fgReadyQ)) return a;
    return RequestListPeek(&gRequestQueue.bgReadyQ);
}

NqMID* RequestQueueGet() {
    Locked locked;
    NqMID* action = RequestListPop(&gRequestQueue.fgReadyQ);
    if (!action) action = RequestListPop(&gRequestQueue.bgReadyQ);
    if (!action) return nullptr;
    if (NqNetProxyInstance* p = facts(action).proxy)
        ProxyRemoveStatusCallback(p, ready_listener, action);
    // The Cookie header is the cookie store's for the URL, never what the caller put there.
    constexpr int32_t kHeaderCookie = 22;
    NqMID* url;
    NqMID* headers;
    {
        ActionLock a(action);
        url = word_ptr<NqMID>(a->request.urlMID);
        headers = word_ptr<NqMID>(a->request.headerMID);
    }
    if (headers) {
        MimeHeaderRemove(headers, kHeaderCookie);
        CookieAddHeader(url, headers);
    }
    RequestListAppend(&gRequestQueue.runningQ, action);
    return action;
}

NqMID* RequestRunningFirst() {
    return RequestListPeek(&gRequestQueue.runningQ);
}

bool RequestIsRunning(NqMID* action) {
    Locked locked;
    return RequestListHasAction(&gRequestQueue.runningQ, action);
}

int32_t RequestQueueCount(RequestQueueId queue) {
    Locked locked;
    return RequestListCount(queue_of(queue));
}

bool RequestQueueHas(RequestQueueId queue, NqMID* action) {
    Locked locked;
    return RequestListHasAction(queue_of(queue), action);
}

int32_t RequestCountPushRegistrations() {
    Locked locked;
    int32_t n = 0;
    RequestList* lists[] = {&gRequestQueue.newQ, &gRequestQueue.bgReadyQ, &gRequestQueue.runningQ,
                            &gRequestQueue.blockedQ};
    for (RequestList* l : lists)
        for (int32_t i = 0; i < RequestListCount(l); i++) {
            ActionLock a(RequestListAt(l, i));
            if (a->request.requestType == kRequestPushReg) n++;
        }
    return n;
}

void RequestRunningRemove(NqMID* action) {
    Locked locked;
    NQ_CHECK_MSG(RequestListDelete(&gRequestQueue.runningQ, action),
                 "RequestListDelete(&gRequestQueue.runningQ, actionMID)");
    if (facts(action).foreground) gRequestQueue.lastForegroundEnd = NqTimer_Now();
}

void RequestFinished(NqMID* action, NqNetProxyInstance* proxy) {
    {
        Locked locked;
        stop_activation(action); // an action that ends before its proxy connected
    }
    if (proxy) proxy->fMethods->EndRequest(proxy, action);
    RequestRunningRemove(action);
    ReqManKick();
}

void RequestPark(NqMID* action) {
    Locked locked;
    NqMidRef(action);
    RequestListAppend(&gRequestQueue.blockedQ, action);
    stop_activation(action);
}

void RequestPlace(NqMID* action, bool front, bool force) {
    Locked locked;
    Facts f = facts(action);
    if (action == activatingAction || !f.proxy) {
        put_ready(action, front, !force && f.proxy);
        return;
    }
    if (force) {
        put_ready(action, front, false);
        return;
    }
    switch (state_of(f.proxy)) {
    case kProxyNotUsable:
        fail(action, kReqProxyNotUsable);
        return;
    case kProxyUnavailable:
        fail(action, kReqProxyUnavailable);
        return;
    case kProxyIdle:
        wait_on_proxy(action, false);
        if (f.foreground) make_background_yield();
        return;
    case kProxyActivating:
    case kProxyBearerUp:
        wait_on_proxy(action, false);
        if (!gActivating && (f.foreground || !blocked_candidate(false))) activate(action);
        return;
    default:
        if (f.foreground || !blocked_candidate(false))
            put_ready(action, front, true);
        else
            wait_on_proxy(action, false);
        return;
    }
}

void RequestRequeue(NqMID* action, bool force) {
    Locked locked;
    stop_waiting(action);
    bool hadProxy = facts(action).proxy != nullptr;
    if (!hadProxy) {
        NqMID* url = RequestGetUrl(action);
        NqNetProxyInstance* proxy =
            url ? ProxyFindByUrl(static_cast<const char*>(NqMidGetPtr(url))) : nullptr;
        NqMidUnref(url);
        ActionLock a(action);
        a->proxy = ptr_word(proxy);
    }
    NQ_CHECK_MSG(RequestListDelete(&gRequestQueue.blockedQ, action),
                 "RequestListHasAction(&gRequestQueue.blockedQ, actionMID)");
    if (hadProxy || force)
        RequestPlace(action, true, force);
    else
        RequestListAppend(&gRequestQueue.newQ, action);
}

void RequestRunningToReady(NqMID* action) {
    Locked locked;
    stop_activation(action);
    NQ_CHECK_MSG(RequestListDelete(&gRequestQueue.runningQ, action),
                 "RequestListHasAction(&gRequestQueue.runningQ, actionMID)");
    RequestPlace(action, true, false);
}

void RequestWaitProxy(NqMID* action) {
    Locked locked;
    stop_activation(action);
    Facts f = facts(action);
    if (RequestListHasAction(&gRequestQueue.runningQ, action)) {
        if (f.proxy) {
            f.proxy->fMethods->CancelRequest(f.proxy, action);
            f.proxy->fMethods->EndRequest(f.proxy, action);
        }
        RequestRunningRemove(action);
    } else if (!RequestListDelete(&gRequestQueue.fgReadyQ, action)) {
        NQ_CHECK_MSG(RequestListDelete(&gRequestQueue.bgReadyQ, action),
                     "RequestListHasAction(&gRequestQueue.bgReadyQ, actionMID)");
    }
    {
        ActionLock a(action);
        if (RequestWork* w = a.work()) w->status = kReqReconfiguring;
    }
    RequestListAppend(&gRequestQueue.blockedQ, action);
}

bool RequestCancelInQueues(NqMID* action, int32_t how, int32_t code) {
    Locked locked;
    bool found = false;
    Facts f = facts(action);
    if (RequestListHasAction(&gRequestQueue.runningQ, action)) {
        found = true;
        if (f.proxy) f.proxy->fMethods->CancelRequest(f.proxy, action);
        RequestFinished(action, f.proxy);
        if (how) RequestDeliverFailure(action, code);
        RequestRelease(action);
    }
    if (RequestListDelete(&gRequestQueue.blockedQ, action)) {
        found = true;
        stop_waiting(action);
        stop_activation(action);
        if (how) RequestDeliverFailure(action, code);
        RequestRelease(action);
    }
    RequestList* lists[] = {&gRequestQueue.newQ, &gRequestQueue.fgReadyQ, &gRequestQueue.bgReadyQ};
    for (RequestList* l : lists)
        if (RequestListDelete(l, action)) {
            found = true;
            if (l != &gRequestQueue.newQ && f.proxy)
                ProxyRemoveStatusCallback(f.proxy, ready_listener, action);
            if (how) RequestDeliverFailure(action, code);
            RequestRelease(action);
        }
    stop_activation(action);
    if (!found) NqAssertFailed("cancelled", __FILE__, __LINE__);
    return found;
}

void ReqManProxiesDisabled() {
    Locked locked;
    RequestList* lists[] = {&gRequestQueue.fgReadyQ, &gRequestQueue.bgReadyQ,
                            &gRequestQueue.runningQ};
    for (RequestList* l : lists)
        for (int32_t i = RequestListCount(l) - 1; i >= 0; i--) {
            NqMID* action = RequestListAt(l, i);
            if (!action) continue;
            Facts f = facts(action);
            if ((f.options & kReqRunWhileDisabled) || !f.proxy) continue;
            if (f.proxy->fMethods->UsableForRequests(f.proxy, action, uint32_t(f.options) << 25))
                RequestWaitProxy(action);
        }
}

void ReqManProxiesEnabled(bool configured) {
    {
        Locked locked;
        for (int32_t i = RequestListCount(&gRequestQueue.blockedQ) - 1; i >= 0; i--) {
            NqMID* action = RequestListAt(&gRequestQueue.blockedQ, i);
            Facts f = facts(action);
            if (f.workStatus != kReqReconfiguring || (f.workFlags & kWorkWaiting)) continue;
            {
                ActionLock a(action);
                a.work()->status = 0;
            }
            if (configured)
                wait_on_proxy(action, true);
            else
                RequestCancelInQueues(action, 1, kReqNoConfig);
        }
    }
    ReqManClearProxyChallenges();
    ReqManKick();
}

uint8_t RequestGroupNew() {
    Locked locked;
    if (gGroupInUse) {
        NqAssertFailed("all request groups in use", __FILE__, __LINE__);
        return 0;
    }
    if (++gGroupCounter == 0) gGroupCounter = 1;
    gGroupInUse = gGroupCounter;
    return gGroupInUse;
}

void RequestGroupRelease(uint8_t group) {
    {
        Locked locked;
        if (!NQ_CHECK(group != 0)) return;
        if (!NQ_CHECK_MSG(group == gGroupInUse, "i < REQUEST_MANAGER_MAX_GROUPS")) return;
        gGroupInUse = 0;
    }
    ReqManKick();
}

void RequestGroupCancel(uint8_t group, int32_t how) {
    {
        Locked locked;
        RequestList* lists[] = {&gRequestQueue.runningQ, &gRequestQueue.newQ,
                                &gRequestQueue.blockedQ, &gRequestQueue.fgReadyQ,
                                &gRequestQueue.bgReadyQ};
        for (RequestList* l : lists)
            for (int32_t i = RequestListCount(l) - 1; i >= 0; i--) {
                NqMID* action = RequestListAt(l, i);
                if (action && facts(action).group == group)
                    RequestCancelInQueues(action, how, kReqCancelled);
            }
    }
    RequestGroupRelease(group);
}
