// The presentation state of a cached alert: the policy applied (execute, show or hide, the
// device timer, complete, delete), its stop, and the alert service requests.
#include "browser/framework/alert/nq_alert_policy.h"

#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/alert/nq_alert_impl.h"
#include "browser/framework/alert/nq_alert_list.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_string.h"

namespace {

uint32_t no_timer_start(int32_t, const char*) {
    return 0;
}
void no_timer_stop(uint32_t) {}
NqAlertPolicy::TimerStart gTimerStart = no_timer_start;
NqAlertPolicy::TimerStop gTimerStop = no_timer_stop;

} // namespace

namespace NqAlertPolicy {

bool Evaluate(const char* activity, NqAlertImpl* alert, bool notHandled,
              NqAlertPolicyResult* result) {
    NqString type;
    alert->getText(kNqAlertFieldType, &type);
    PolicyDocument doc;
    return EvaluateDocument(doc.data(), doc.length(), activity, type.text(), alert->getPriority(),
                            notHandled, result);
}

void Apply(NqAlertPresentation* state, NqAlertImpl* alert) {
    NQ_ASSERT_MSG(!state->alert || state->alert == alert, "!fAlert || (fAlert == alert)");
    state->alert = alert;
    uint8_t notify = alert->getNotify();
    bool notHandled = !(notify & kNqAlertNotifyHandled);
    NqAlertPolicyResult r;
    Evaluate(NqAlertList::CurrentApp(), alert, notHandled, &r);
    if (r.actions & kNqAlertActExecute) {
        if (state->flags & kNqAlertStateExecuted) return; // answered once already
        state->flags |= kNqAlertStateExecuted;
        alert->AddRef();
        alert->respond(kNqAlertDefaultResponse);
        bool stored = alert->database() != nullptr;
        if (stored) alert->setNotify(kNqAlertNotifyHandled);
        alert->Release();
        return;
    }
    if ((state->flags & kNqAlertStateShown) && !(r.actions & kNqAlertActNotify)) {
        PostRequest(kNqAlertRequestHide, alert);
        state->flags &= uint8_t(~kNqAlertStateShown);
    } else if (!(state->flags & kNqAlertStateShown) && (r.actions & kNqAlertActNotify)) {
        PostRequest(kNqAlertRequestShow, alert);
        state->flags |= kNqAlertStateShown;
    }
    if ((r.actions & kNqAlertActDevice) &&
        (!(state->flags & kNqAlertStateTimer) || state->timerNumber != r.device)) {
        if (state->flags & kNqAlertStateTimer) gTimerStop(state->timerId);
        NqString type;
        alert->getText(kNqAlertFieldType, &type);
        state->timerId = gTimerStart(r.device, type.text());
        state->timerNumber = r.device;
        state->flags |= kNqAlertStateTimer;
    }
    if (r.actions & kNqAlertActComplete) notify |= kNqAlertNotifyHandled;
    alert->setNotify(notify);
    if (r.actions & kNqAlertActDelete) NqAlertList::Remove(alert);
}

void Stop(NqAlertPresentation* state, bool silent) {
    if (state->flags & kNqAlertStateTimer) gTimerStop(state->timerId);
    state->flags &= uint8_t(~kNqAlertStateTimer);
    state->timerId = 0;
    if ((state->flags & kNqAlertStateShown) && !silent && state->alert)
        PostRequest(kNqAlertRequestHide, state->alert);
    state->flags &= uint8_t(~kNqAlertStateShown);
}

NqEvent* MakeRequest(int32_t kind, NqAlertImpl* alert) {
    NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    e->addRefCnt("impl", alert);
    e->addInt("req", kind);
    return e;
}

void PostRequest(int32_t kind, NqAlertImpl* alert) {
    NqService::Send("alert", MakeRequest(kind, alert));
}

bool IsRequest(const NqEvent* event) {
    return event && event->getType() == kService_NqEvent && event->findRefCnt("impl") &&
           event->findInt("req", nullptr);
}

NqAlertImpl* RequestAlert(const NqEvent* event) {
    return static_cast<NqAlertImpl*>(event->findRefCnt("impl"));
}

int32_t RequestKind(const NqEvent* event) {
    int32_t kind = -1;
    if (!NQ_CHECK_MSG(event->findInt("req", &kind), "req")) return -1;
    return kind;
}

void SetDeviceTimer(TimerStart start, TimerStop stop) {
    gTimerStart = start ? start : no_timer_start;
    gTimerStop = stop ? stop : no_timer_stop;
}

} // namespace NqAlertPolicy
