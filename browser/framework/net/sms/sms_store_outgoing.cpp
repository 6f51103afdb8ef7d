// A message to send kept in the fragment store, one PDU a segment under one head.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/net/sms/nq_sms_frags.h"
#include "browser/framework/net/sms/nq_sms_gsm.h"

int32_t NqSMSGSM::storeOutgoing(uint8_t flags) {
    if (fStored) {
        NqSMSFragsDelete(fStored);
        fStored = 0;
    }
    if (!NQ_CHECK_MSG(flags & kSMSFragOutgoing, "flags & kOutgoing")) return 0;
    int32_t n = prepareOnce();
    uint32_t head = 0;
    int32_t stored = 0;
    for (int32_t i = 0; i < n; i++) {
        uint8_t pdu[kSMSMaxPdu];
        int32_t len = encodeSubmit(pdu, sizeof pdu, i);
        if (!len || !NqSMSFragsAddReceived(&head, pdu, len, flags, i, n, &fMeta.smsc)) break;
        stored++;
    }
    if (stored < n) { // all or nothing
        if (head) NqSMSFragsDelete(head);
        return 0;
    }
    fStored = head;
    return stored;
}
