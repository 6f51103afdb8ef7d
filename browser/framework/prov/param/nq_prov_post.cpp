// The session's road to the user: UI requests to the active request's reply target or to the
// "provagent" service inside a service event.
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"

NqEvent* NqProvWrapUIEvent(NqProvUIEvent* event) {
    NqServiceEvent* s = new NqServiceEvent(NqServiceEvent::kNoMessage, 0, 0);
    s->addEvent("uie", event);
    return s;
}

bool NqProvIsUIServiceEvent(NqEvent* service) {
    return NqProvGetUIEvent(service) != nullptr;
}

NqProvUIEvent* NqProvGetUIEvent(NqEvent* service) {
    if (!service || service->getType() != kService_NqEvent) return nullptr;
    return NqProvUIEvent::Cast(service->findEvent("uie"));
}

NqProvUIEvent* NqProvDetachUIEvent(NqEvent* service) {
    if (!NqProvGetUIEvent(service)) return nullptr;
    return static_cast<NqProvUIEvent*>(service->detachEvent("uie"));
}

void NqProvSessionImpl::Post(NqProvUIEvent* event) {
    if (!event) return;
    if (fTarget) {
        NqEvent::PostTo(event, fTarget);
        return;
    }
    NqEvent* s = NqProvWrapUIEvent(event);
    if (!NqService::Dispatch("provagent", s)) {
        NqAssertFailed("couldn't post provisioning service event", __FILE__, __LINE__);
        delete s;
    }
}

