// The handset description's "sms" element: "max-fragments-per-message" (at most 255: the
// concatenation element counts no more) and "lock-on-startup".
#include <cstdlib>
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/common/xml/nq_rodom_standin.h"
#include "browser/framework/net/sms/nq_sms_gsm.h"

namespace {
bool g_lockOnStartup;
} // namespace

void NqSMS::ParseHandsetSettings(NqRODom*, const NqRODomNode* element) {
    NqSMSGSM::SetMaxFragmentsPerMessage(255);
    g_lockOnStartup = false;
    if (!element) return;
    if (const char* v = NqRODom::GetAttr(element, "max-fragments-per-message")) {
        char* end = nullptr;
        long n = strtol(v, &end, 10);
        if (end != v && *end == 0 && n > 1) // a bad value keeps the default
            NqSMSGSM::SetMaxFragmentsPerMessage(n > 255 ? 255 : int32_t(n));
    }
    if (const char* v = NqRODom::GetAttr(element, "lock-on-startup"))
        g_lockOnStartup = !strcmp(v, "true") || !strcmp(v, "1");
}

bool NqSMSGetLockOnStartup() {
    return g_lockOnStartup;
}
