// The text form of a WDP address, for logs and settings.
#include <cstring>

#include "browser/engine/framework/wapstack/wdp_address.h"

namespace {

// Appends to a cleared buffer, keeping its last byte for the NUL.
struct Text {
    char* p;
    int32_t size;
    int32_t used;
    void put(const char* s) {
        while (*s && used < size - 1)
            p[used++] = *s++;
    }
    void num(int32_t v) {
        char digits[12];
        int32_t n = 0;
        uint32_t u = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
        do
            digits[n++] = char('0' + u % 10);
        while (u /= 10);
        if (v < 0) put("-");
        while (n) {
            char one[2] = {digits[--n], 0};
            put(one);
        }
    }
};

} // namespace

char* WdpAddrToText(const WdpAddress* wdp, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return buffer;
    memset(buffer, 0, size_t(size));
    Text t{buffer, size, 0};
    t.num(wdp->bearerType);
    t.put("/");
    t.num(WdpAddrPort(wdp));
    t.put("/");
    GsmAddress sms;
    if (WDP2SmsAddr(&sms, wdp)) {
        t.put("TON(");
        t.num(sms.typeOfNumber);
        t.put("),NPI(");
        t.num(sms.numberingPlan);
        t.put("),");
        t.put(sms.digits);
        return buffer;
    }
    int32_t n = wdp->addrLen <= MAX_WDP_ADDR_LEN ? wdp->addrLen : MAX_WDP_ADDR_LEN;
    for (int32_t i = 0; i < n; i++) {
        if (i) t.put(".");
        t.num(wdp->address[i]);
    }
    return buffer;
}

const char* WdpAddrText(const WdpAddress* wdp) {
    static char text[100];
    return WdpAddrToText(wdp, text, sizeof text);
}
