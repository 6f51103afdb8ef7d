// The service-proxy application's state machine: start on the first start message, suspend
// and resume around messages 3 and 4 unless the application was only sent behind, quitting
// once canQuit agrees.
#include "browser/finder/NqProxyApplication.h"

#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_event_classes.h"

NqProxyApplication::NqProxyApplication(uint32_t flags) : NqApplication(flags) {}

NqProxyApplication::~NqProxyApplication() = default;

bool NqProxyApplication::handleKey(uint16_t) {
    return false;
}
bool NqProxyApplication::handleServiceRequest(NqServiceEvent*) {
    return true;
}
bool NqProxyApplication::canQuit(bool*) {
    return true;
}
void NqProxyApplication::start(const char*, bool) {}
void NqProxyApplication::resume() {}
void NqProxyApplication::suspend() {}
void NqProxyApplication::deactivate(bool, uint8_t*) {}
void NqProxyApplication::activate(bool, uint8_t*) {}
void NqProxyApplication::draw(NqCanvas*) {}

void NqProxyApplication::onDraw(NqCanvas* canvas) {
    draw(canvas);
}

bool NqProxyApplication::HandleEvent(NqEvent* e) {
    bool handled = false;
    if (e->getType() == kService_NqEvent) {
        NqServiceEvent* s = NqServiceEvent::FromEvent(e);
        if (s) {
            if (fState == kNotStarted) fName.set(s->getURL() ? s->getURL() : "");
            handled = handleServiceRequest(s);
        }
    } else if (e->getType() == kKey_NqEvent) {
        handled = handleKey(NqBaseKeyEvent::GetKey(e));
    }
    if (handled) return true;
    return NqApplication::HandleEvent(e);
}

bool NqProxyApplication::handleAppEvent(uint16_t message, NqEvent* e) {
    switch (message) {
    case 0:
    case 1:
        if (fState == kNotStarted) {
            if (fName.isEmpty())
                start(nullptr, true);
            else
                start(fName.text(), false);
        }
        fActive = 1;
        fState = kRunning;
        return true;
    case NqAppEvent::kRequestQuit: {
        NqAppEvent* quit = e ? NqAppEvent::Cast(e) : nullptr;
        bool flag = quit ? quit->getQuitBit0() : true;
        if (!canQuit(&flag)) return true;
        if (quit) quit->setQuitBit0(flag);
        fState = kQuitting;
        break;
    }
    case 3:
        if (fState == kRunning && !fDeactivated) suspend();
        fActive = 0;
        fState = kSuspended;
        break;
    case NqAppEvent::kResume:
        if (!fDeactivated) {
            if (fState == kSuspended) resume();
            fActive = 1;
        }
        fState = kRunning;
        break;
    default:
        break;
    }
    return NqApplication::handleAppEvent(message, e);
}

void NqProxyApplication::activated(bool active) {
    if (uint8_t(active) == fActive) return;
    fActive = active;
    if (fState != kRunning) return;
    if (active) {
        activate(true, &fActive);
        fDeactivated = 0;
    } else {
        deactivate(false, &fActive);
        fDeactivated = 1;
    }
}

void NqProxyApplication::requestQuit(bool flag) {
    NqAppEvent* e = new NqAppEvent(NqAppEvent::kRequestQuit, getSinkID());
    e->setQuitBit0(flag);
    NqEvent::Post(e);
}
