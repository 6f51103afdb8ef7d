// The most fragments a message may hold (plus one), as the handset description sets it.
#include "browser/framework/net/sms/nq_sms_gsm.h"

namespace {
int32_t g_maxFragments = 255;
} // namespace

void NqSMSGSM::SetMaxFragmentsPerMessage(int32_t value) {
    // The concatenation element counts at most 255 segments.
    g_maxFragments = value <= 0 ? 255 : value > GetMaxFragments() ? GetMaxFragments() : value;
}

int32_t NqSMSGSM::MaxFragmentsPerMessage() {
    return g_maxFragments;
}
