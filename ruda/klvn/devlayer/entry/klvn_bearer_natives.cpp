// The Java side's "bearer going down": the legacy event 45 for the suite, then a procedure call
// to the SMS/WDP sink (receiver 1) that tells the connection manager the suite has dealt with it.
// Without that sink the call has no target and nothing runs.
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

namespace {

void going_down_processed(NqEventSink*, NqEvent* event) {
    int32_t bearer = 0, nap = 0;
    if (!event->findInt("bearer", &bearer) || !event->findInt("nap", &nap)) return;
    if (ObjHandle* cm = DevGetConnectionManager())
        vm_callMethod(nullptr, cm, "goingDownEventProcessed", "(II)V", bearer, nap);
    devjava::clean();
}

} // namespace

NATIVE_METHOD("com/veltra/svc/klvn/SuiteEvents", "bearerGoingDown", "(II)V",
              klvn_native_bearerGoingDown) {
    int32_t bearer = s32(p[0]), nap = s32(p[1]);
    // Refused below run level 0: then the suite takes no events at all.
    if (DevPostLegacyEvent(45, int32_t(u32(bearer) | u32(nap) << 16)) == -1) return p;
    NqEvent* e = new NqRPCEvent(going_down_processed, NqEvent::GetReceiver(kWdpSms_Receiver));
    e->addInt("bearer", bearer);
    e->addInt("nap", nap);
    NqEvent::Post(e);
    return p;
}
