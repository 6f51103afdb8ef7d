// SMS addresses in the WDP form and back.
#include <cstring>

#include "browser/framework/net/sms/sms_wdp.h"

void SmsPeerToWdp(const NqSMSAddress* peer, WdpAddress* out) {
    memset(out, 0, sizeof *out);
    GsmAddress gsm{};
    gsm.typeOfNumber = peer->type;
    gsm.numberingPlan = peer->plan;
    static_assert(sizeof gsm.digits == sizeof peer->addrval, "the same digits");
    memcpy(gsm.digits, peer->addrval, sizeof gsm.digits);
    gsm.digits[sizeof gsm.digits - 1] = 0;
    if (!GSM2WDP(CBearer_GSM_SMS, &gsm, out)) {
        memset(out, 0, sizeof *out);
        out->bearerType = CBearer_GSM_SMS;
    }
}

bool SmsWdpToPeer(const WdpAddress* wdp, NqSMSAddress* out) {
    memset(out, 0, sizeof *out);
    if (!wdp || wdp->bearerType != CBearer_GSM_SMS) return false;
    GsmAddress gsm{};
    if (!WDP2GSM(&gsm, wdp) || !gsm.digits[0]) return false;
    out->type = gsm.typeOfNumber;
    out->plan = gsm.numberingPlan;
    memcpy(out->addrval, gsm.digits, sizeof out->addrval);
    out->addrval[sizeof out->addrval - 1] = 0;
    return true;
}
