// The request-manager sink (fixed receiver 3): the request manager's events, the changes of
// "auth:enabled" and "phone:network.current", and the network-reset notifications.
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/push/push_sl_run.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/net_sink_post.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"

NqEventSink* gReqManSink;

namespace {

constexpr char kAuthEnabled[] = "auth:enabled";
constexpr char kNetworkCurrent[] = "phone:network.current";

NqMutex& reqman_mutex() {
    static NqMutex mutex;
    return mutex;
}

// The actions whose destroy event is posted and not yet handled. The sink's stop destroys
// them itself: the events addressed to a sink that is gone are never handled, and their
// actions (with the proxies and handles they hold) would stay for ever. Each destroy event
// carries its list node from its making, so a release allocates nothing.
constexpr char kPendingParam[] = "pending";

struct PendingDestroy {
    NqMID* action;
    PendingDestroy* next;
};
PendingDestroy* gPendingDestroys;

NqMutex& pending_mutex() {
    static NqMutex mutex;
    return mutex;
}

void pending_add(PendingDestroy* node) {
    pending_mutex().lock();
    node->next = gPendingDestroys;
    gPendingDestroys = node;
    pending_mutex().unlock();
}

// Takes the action off the list: false when it is not there (already destroyed).
bool pending_take(NqMID* action) {
    pending_mutex().lock();
    PendingDestroy** at = &gPendingDestroys;
    while (*at && (*at)->action != action)
        at = &(*at)->next;
    PendingDestroy* found = *at;
    if (found) *at = found->next;
    pending_mutex().unlock();
    delete found;
    return found != nullptr;
}

// Destroys every action still waiting for its event.
void destroy_pending() {
    for (;;) {
        pending_mutex().lock();
        PendingDestroy* node = gPendingDestroys;
        if (node) gPendingDestroys = node->next;
        pending_mutex().unlock();
        if (!node) return;
        NqMID* action = node->action;
        delete node;
        RequestDestroy(action);
        NqMidUnref(action);
    }
}

// The keys an event changed (each acted on once, however often the event names it).
struct Changed {
    bool auth;
    bool network;
};

bool on_change(const char* key, int32_t, void* user, int32_t) {
    auto* changed = static_cast<Changed*>(user);
    if (NqConfigChangeEvent::KeyMatchesPath(key, kAuthEnabled)) changed->auth = true;
    if (NqConfigChangeEvent::KeyMatchesPath(key, kNetworkCurrent)) changed->network = true;
    return true;
}

void config_changed(NqEvent* event) {
    Changed changed{};
    NqConfigChangeEvent::EnumChanges(event, on_change, &changed);
    if (changed.auth) {
        char text[2];
        int32_t length = sizeof text;
        if (NqConfigGetStringBuf(kAuthEnabled, text, &length) && length > 0 && text[0] == '0')
            AuthEntriesDeleteAll();
    }
    if (changed.network) ProxyRefreshAll();
}

void network_reset(uint16_t bits) {
    if (bits & 0x1) {
        ClearCache();
        RetryAfterListClear();
    }
    if (bits & 0x4) CookiesDeleteAll();
    if (bits & 0x8) AuthEntriesDeleteAll();
    if (bits & 0x20) ReqManClearProxyChallenges(); // the proxies' stored challenges
}

class ReqManSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        switch (event->getType()) {
        case kCustom_NqEvent:
            switch (event->getFast16()) {
            case 27:
                SlQueueSuspend(); // the service loading's fetch waits
                return true;
            case 28:
                SlQueueResume();
                return true;
            case 83: {
                void* p = nullptr;
                auto* action = event->findPtr("action", &p)
                                   ? static_cast<NqMID*>(p)
                                   : reinterpret_cast<NqMID*>(uintptr_t(event->getFast32()));
                if (action && pending_take(action)) {
                    RequestDestroy(action);
                    NqMidUnref(action);
                }
                return true;
            }
            default:
                return ReqManHandleEvent(event->getFast16(),
                                         reinterpret_cast<void*>(uintptr_t(event->getFast32()))) ==
                       1;
            }
        case kConfigChange_NqEvent:
            config_changed(event);
            return true;
        case kSysNotify_NqEvent:
            if (NqSysNotifyEvent::GetBits(event) & NqSysNotifyEvent::kNetworkReset_ChangeBit)
                if (NqSysNotifyEvent* n = NqSysNotifyEvent::Cast(event))
                    network_reset(n->GetNetworkReset());
            return NqEventSink::HandleEvent(event);
        default:
            return NqEventSink::HandleEvent(event);
        }
    }
};

} // namespace

void ReqManSinkStart() {
    ReqManStart();
    NqEventSink* sink = new ReqManSink;
    NqEventSink* old = NetSinkExchange(&gReqManSink, sink, kNetworkEvent_Receiver);
    NQ_ASSERT(!old);
    if (old) old->Release();
    NqConfigAddListener(kAuthEnabled, sink->getSinkID());
    NqConfigAddListener(kNetworkCurrent, sink->getSinkID());
    NqSysEvents_Subscribe(sink->getSinkID(), nullptr); // every notification
}

void ReqManSinkStop() {
    NqEventSink* old = NetSinkExchange(&gReqManSink, nullptr, kNetworkEvent_Receiver);
    if (old) {
        NqSysEvents_Unsubscribe(old->getSinkID());
        NqConfigRemoveAllListeners(old->getSinkID());
        old->Release();
    }
    ReqManStop();
    destroy_pending();
}

bool ReqManPostEvent(int32_t code, void* pointer) {
    return NetSinkPost(&gReqManSink, NetSinkCustomEvent(code, uint32_t(uintptr_t(pointer))));
}

namespace {

PendingDestroy* node_of(NqEvent* event) {
    void* p = nullptr;
    return event && event->findPtr(kPendingParam, &p) ? static_cast<PendingDestroy*>(p) : nullptr;
}

} // namespace

NqEvent* ReqManNewFreeEvent() {
    NqEvent* volatile made = nullptr;
    PendingDestroy* volatile node = nullptr;
    NQ_TRY(frame) {
        made = NetSinkCustomEvent(83, 0);
        node = new PendingDestroy{nullptr, nullptr};
        made->addPtr(kPendingParam, node);
    }
    NQ_CATCH(frame) {
        delete node;
        delete made;
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

void ReqManDeleteEvent(NqEvent* event) {
    delete node_of(event);
    delete event;
}

void ReqManFreeActionLater(NqMID* action, NqEvent* pending) {
    bool terminating = NqInitObject::IsTerminating();
    PendingDestroy* node = node_of(pending);
    if (node && terminating) {
        delete node;
        node = nullptr;
    }
    if (node) {
        node->action = action;
        pending->setFast32(uint32_t(uintptr_t(action)));
        // The full pointer beside the 32-bit payload (64-bit hosts).
        pending->addPtr("action", action);
        pending_add(node);
        if (NetSinkPost(&gReqManSink, pending)) return;
        pending = nullptr; // refused: freed by the post; the action goes now
        if (!pending_take(action)) return; // the sink's stop destroyed it meanwhile
    }
    delete pending;
    RequestDestroy(action);
    NqMidUnref(action);
}

void ReqManLock() {
    reqman_mutex().lock();
}

void ReqManUnlock() {
    reqman_mutex().unlock();
}
