// Received SMS PDUs of any kind (the first input byte picks the report kind) through the
// decoder: every refusal is counted, nothing is read past the PDU, and a decoded message's
// slices lie inside its arrays. A decoded text or data is sent again (segmented into SMS-SUBMIT
// PDUs) and each PDU must decode.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "browser/framework/net/sms/nq_sms_gsm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int32_t kind = data[0] % 3;
    uint8_t* pdu = static_cast<uint8_t*>(malloc(size - 1)); // exact size: ASan sees overreads
    memcpy(pdu, data + 1, size - 1);
    int32_t index = -1, count = 0;
    bool isNew = false;
    NqSMSGSM* sms = NqSMSGSMDecode(nullptr, kind, pdu, int32_t(size - 1), nullptr, &index, &count,
                                   &isNew);
    if (sms) {
        if (index < 0 || index >= sms->fragmentCount() || count < 1) abort();
        for (int32_t i = 0; i < sms->fragmentCount(); i++) {
            const NqSMSFragment& f = sms->fragment(i);
            if (f.headerStart + f.headerLength > sms->udhSize() ||
                f.bodyStart + f.bodyLength > sms->bodySize())
                abort();
        }
        // The same segment again joins the same message.
        if (NqSMSGSMDecode(sms, kind, pdu, int32_t(size - 1), nullptr, nullptr, nullptr,
                           nullptr) != sms)
            abort();
        const NqSMSFragment& f = sms->fragment(index);
        NqSMSGSM out(sms->bodyKind() == kSMSBodyBinary ? kSMSBodyBinary : kSMSBodyText, false);
        NqSMSAddressSet(&out.meta().peer, "12345");
        out.setBody(sms->body() + f.bodyStart, f.bodyLength);
        int32_t n = out.prepareOnce();
        for (int32_t i = 0; i < n; i++) {
            uint8_t buf[kSMSMaxPdu];
            int32_t len = out.encodeSubmit(buf, sizeof buf, i);
            if (len <= 0) continue; // a body without a septet for a character
            NqSMSGSM* back = NqSMSGSMDecode(nullptr, 0, buf, len, nullptr, nullptr, nullptr, nullptr);
            if (!back) abort();
            delete back;
        }
        delete sms;
    }
    free(pdu);
    return 0;
}
