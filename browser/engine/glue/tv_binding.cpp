// The engine binding: the "tovaro-event" type, engine start and stop, and the glue's start and
// stop with its system-notification listener.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_app_neighbours.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/glue/tv_push.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"

uint16_t gNqTovaroEvent;

namespace {

const TVEngineOps* gOps; // null: the engine's own

bool gEngineStarted;
NqReclaimer* gReclaimer;

// The glue's listener of system notifications.
class TVSysNotifySink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kSysNotify_NqEvent) return NqEventSink::HandleEvent(e);
        uint32_t bits = static_cast<NqSysNotifyEvent*>(e)->getBits();
        if (bits & 4) fRelayoutPending = true;
        if ((bits & 1) && fEngineRunning) TVGetEngineOps()->post(8, 0);
        if (bits & 5) return true;
        return NqEventSink::HandleEvent(e);
    }
    ~TVSysNotifySink() override { NqSysEvents_Unsubscribe(getSinkID()); }
    bool fRelayoutPending = false;
    bool fEngineRunning = false;
};
TVSysNotifySink* gListener;

int32_t reclaim(int32_t bytes, int32_t level, void* user) {
    return TVMemoryReclaimer(bytes, level, user);
}

} // namespace

void TVSetEngineOps(const TVEngineOps* ops) {
    gOps = ops;
}

const TVEngineOps* TVGetEngineOps() {
    return gOps ? gOps : TVEngineOwnOps();
}

void TVRegisterTovaroEvent() {
    uint16_t id = 0;
    if (NqEvent::LookupType("tovaro-event", &id) ||
        NqEvent::RegisterCustomType("tovaro-event", &id))
        gNqTovaroEvent = id;
    else
        NqAssertFailed("tovaro-event registration", __FILE__, __LINE__);
}

bool TVIsTovaroEvent(const NqEvent* e) {
    return gNqTovaroEvent != 0 && e && e->getType() == gNqTovaroEvent;
}

bool TVEngineStarted() {
    return gEngineStarted;
}

void TVBrowserStart(NqTovaroApp*) {
    gEngineStarted = true;
    if (gListener) gListener->fEngineRunning = true;
    TVGetEngineOps()->init(0, 0, "");
    if (!gReclaimer) gReclaimer = NqMemAddReclaimer(reclaim, nullptr);
}

void TVBrowserStop() {
    TVSetBrowserTarget(0);
    if (gReclaimer) NqMemRemoveReclaimer(gReclaimer);
    gReclaimer = nullptr;
    if (gEngineStarted) TVGetEngineOps()->shutdown();
    gEngineStarted = false;
    if (gListener) gListener->fEngineRunning = false;
}

bool TVTakeRelayoutPending() {
    bool was = gListener && gListener->fRelayoutPending;
    if (gListener) gListener->fRelayoutPending = false;
    return was;
}

void TVGlueStart() {
    TVWmlUaPushStart();
    if (!gListener) {
        gListener = new TVSysNotifySink();
        NqSysEvents_Subscribe(gListener->getSinkID(), nullptr);
    }
    TVRegisterTovaroEvent();
}

void TVGlueStop() {
    TVWmlUaPushStop();
    if (gListener) gListener->Release();
    gListener = nullptr;
    if (gEngineStarted) TVBrowserStop();
    TVDropEngineRegion();
    gEngineStarted = false;
    gNqTovaroEvent = 0;
}
