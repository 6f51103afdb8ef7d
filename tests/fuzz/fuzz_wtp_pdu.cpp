// WTP datagrams of any bytes: split into their PDUs (a concatenation or one PDU), each read
// with its fixed header and TPIs. Every part, the Negative Ack's list, the Info TPI and the
// user data behind the header lie inside the datagram; a plan for the datagram's length never
// asks for more than 256 packets.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/wapstack/wtp/wtp_pdu.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
bool inside(const uint8_t* p, int32_t n, const uint8_t* data, size_t size) {
    return n >= 0 && p >= data && p + n <= data + size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65535) return 0;
    WtpPart parts[64];
    int32_t n = WtpSplit(data, int32_t(size), parts, 64);
    check(n >= 0 && n <= 64);
    for (int32_t i = 0; i < n; i++) {
        check(inside(parts[i].data, parts[i].length, data, size));
        WtpPdu pdu;
        if (WtpPduParse(parts[i].data, parts[i].length, &pdu) != 0) continue;
        check(pdu.headerLength >= 3 && pdu.headerLength <= parts[i].length);
        if (pdu.missing) check(inside(pdu.missing, pdu.missingCount, data, size));
        if (pdu.info) check(inside(pdu.info, pdu.infoLength, data, size));
        check(pdu.unknownCount <= 3);
    }
    for (int32_t limit : {200, 1450}) {
        int32_t packets = 0, payload = 0;
        uint16_t r = WtpSegmentPlan(int32_t(size) * 37, limit, size & 1 ? 5 : 0, int32_t(size & 3),
                                    &packets, &payload);
        check(packets >= 1 && packets <= kWtpMostPackets);
        check(r == kWtpResultOk || r == kWtpTooLarge || r == kWtpClass0TooLarge);
    }
    return 0;
}
