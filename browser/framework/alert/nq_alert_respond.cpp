// Answering an alert: the chosen response's action as a service request, the responded bit and
// the response's intent (handled, removed, kept or made unhandled again).
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/alert/nq_alert_impl.h"
#include "browser/framework/alert/nq_alert_list.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_string.h"

bool NqAlertImpl::respond(uint16_t n) {
    NqString copy;
    NqAlertResponse r{};
    int32_t intent;
    if (getResponse(n, &copy, &r)) {
        intent = r.intent;
        if (r.action && *r.action) NqService::RequestURL(r.action);
    } else {
        if (n != kNqAlertDefaultResponse) return false;
        intent = kNqAlertResponseIntentCancel;
    }
    AddRef(); // the alert may leave the list below
    setNotify(uint8_t(getNotify() | kNqAlertNotifyResponded));
    if (!isCombo()) {
        switch (intent) {
        case kNqAlertResponseIntentDismiss:
        case kNqAlertResponseIntentRemove:
        case kNqAlertResponseIntentCancel:
            NqAlertList::CompleteAlert(this, false);
            NqAlertList::Remove(this);
            break;
        case kNqAlertResponseIntentKeep:
            break;
        case kNqAlertResponseIntentUnhandle:
            setNotify(uint8_t(getNotify() & ~kNqAlertNotifyHandled));
            NqAlertList::CompleteAlert(this, false);
            break;
        default:
            NQ_ASSERT_MSG(intent == kNqAlertResponseIntentNone ||
                              intent == kNqAlertResponseIntentHandled,
                          "known response intent");
            setNotify(uint8_t(getNotify() | kNqAlertNotifyHandled));
            NqAlertList::CompleteAlert(this, true);
            break;
        }
    }
    Release();
    return true;
}
