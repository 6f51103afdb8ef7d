// WDP address conversions: IPv4 host addresses, the 6-byte form for non-IP bearers, and the
// GSM (semi-octet) and ANSI-136 SMS forms.
#include "browser/engine/framework/wapstack/wdp_address.h"

#include <cstring>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/core/nq_assert.h"

namespace {

// Address bytes of wdp that lie inside its block.
int32_t held_length(const WdpAddress* wdp) {
    return wdp->addrLen <= MAX_WDP_ADDR_LEN ? wdp->addrLen : MAX_WDP_ADDR_LEN;
}

int32_t digit_count(const GsmAddress* gsm) {
    int32_t n = 0;
    while (n < int32_t(sizeof gsm->digits) && gsm->digits[n])
        n++;
    return n;
}

void clear_address(WdpAddress* out) {
    memset(out->address, 0, MAX_WDP_ADDR_LEN);
}

int32_t ansi_nibble(char c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c == '0') return 10;
    if (c == '*') return 11;
    if (c == '#') return 12;
    return -1;
}

char ansi_digit(int32_t nibble) {
    static const char kDigits[] = "?1234567890*#";
    return kDigits[nibble];
}

} // namespace

uint16_t WdpAddrPort(const WdpAddress* wdp) {
    return uint16_t(wdp->port[0] << 8 | wdp->port[1]);
}

void WdpAddrSetPort(WdpAddress* wdp, uint16_t port) {
    wdp->port[0] = uint8_t(port >> 8);
    wdp->port[1] = uint8_t(port);
}

bool WdpBearerIsIPv4(uint8_t t) {
    return t == 0 || (t >= 6 && t <= 15) || t == 17 || t == 18 || t == 21 || t == 25;
}

bool WdpBearerIsGsmForm(uint8_t t) {
    return t == CBearer_GSM_SMS || t == CBearer_IS95_SMS || t == CBearer_SMS_252 ||
           t == CBearer_SMS_253;
}

void WDP2IP(IPv4HostAddress* out, const WdpAddress* wdp) {
    NQ_ASSERT_MSG(WdpBearerIsIPv4(wdp->bearerType), "WDP2IP: WDP isn't IPv4");
    NQ_ASSERT_MSG(wdp->addrLen == sizeof out->address, "wdp->addrLen == sizeof(IPv4HostAddress)");
    memcpy(out->address, wdp->address, 4);
    out->port = WdpAddrPort(wdp);
}

void IP2WDP(const IPv4HostAddress* ip, WdpAddress* out) {
    out->addrLen = 4;
    out->bearerType = CBearer_IPv4;
    WdpAddrSetPort(out, ip->port);
    memcpy(out->address, ip->address, 4);
}

void IPX2WDP(const IPv4HostAddressX* ip, WdpAddress* out) {
    out->addrLen = 6;
    out->bearerType = CBearer_IPX;
    WdpAddrSetPort(out, ip->value);
    memcpy(out->address, ip->address, 4);
    out->address[4] = uint8_t(ip->port >> 8);
    out->address[5] = uint8_t(ip->port);
}

void WDP2IPX(IPv4HostAddressX* out, const WdpAddress* wdp) {
    NQ_ASSERT(wdp->bearerType != CBearer_IPv4 && wdp->bearerType != CBearer_IPv6 &&
              wdp->bearerType != CBearer_UNKNOWN);
    NQ_ASSERT(wdp->addrLen == 6);
    memcpy(out->address, wdp->address, 4);
    out->port = uint16_t(wdp->address[4] << 8 | wdp->address[5]);
    out->value = WdpAddrPort(wdp);
}

void WdpIPv4ToX(WdpAddress* wdp) {
    NQ_ASSERT_MSG(wdp->bearerType == CBearer_IPv4, "ipaddr->bearerType == CBearer_IPv4");
    wdp->address[4] = wdp->port[0];
    wdp->address[5] = wdp->port[1];
    wdp->port[0] = wdp->port[1] = 0;
    wdp->addrLen = uint8_t(wdp->addrLen + 2);
    wdp->bearerType = CBearer_IPX;
}

void WDP2IPAny(IPv4HostAddressX* out, const WdpAddress* wdp) {
    if (wdp->bearerType == CBearer_IPv4) {
        IPv4HostAddress ip;
        WDP2IP(&ip, wdp);
        memcpy(out->address, ip.address, 4);
        out->port = ip.port;
        out->value = 0;
        return;
    }
    WDP2IPX(out, wdp);
}

int32_t GSM2WDP(uint8_t bearerType, const GsmAddress* gsm, WdpAddress* out) {
    int32_t n = digit_count(gsm);
    clear_address(out);
    out->bearerType = bearerType;
    WdpAddrSetPort(out, gsm->port);
    int32_t bytes = (n + 1) / 2;
    out->addrLen = uint8_t(bytes + 2);
    NQ_ASSERT_MSG(out->addrLen <= MAX_WDP_ADDR_LEN, "wdp->addrLen <= MAX_WDP_ADDR_LEN");
    out->address[0] = uint8_t(n);
    out->address[1] = uint8_t(0x80 | (gsm->typeOfNumber & 7) << 4 | (gsm->numberingPlan & 0xF));
    for (int32_t i = 0; i < n; i++) {
        char c = gsm->digits[i];
        if (c < '0' || c > '9') return 0;
        uint8_t& b = out->address[2 + i / 2];
        if (i % 2 == 0)
            b = uint8_t(c - '0');
        else
            b = uint8_t(b + (c - '0') * 16);
    }
    if (n % 2) out->address[2 + n / 2] = uint8_t(out->address[2 + n / 2] | 0xF0);
    return 1;
}

int32_t ANSI2WDP(uint8_t bearerType, const GsmAddress* gsm, WdpAddress* out) {
    clear_address(out);
    out->bearerType = bearerType;
    WdpAddrSetPort(out, gsm->port);
    int32_t ton = gsm->typeOfNumber & 7, npi = gsm->numberingPlan & 0xF;
    if (npi == 13) {
        if (ton != 0) return 0;
        uint32_t ip = 0;
        char text[sizeof gsm->digits + 1] = {};
        memcpy(text, gsm->digits, sizeof gsm->digits);
        if (!InetAddrParse(text, &ip)) return 0;
        out->addrLen = 6;
        out->address[0] = 5;
        out->address[1] = uint8_t(ton << 5 | ((npi << 1) & 0x1E));
        for (int32_t i = 0; i < 4; i++)
            out->address[2 + i] = uint8_t(ip >> (24 - 8 * i));
        return 1;
    }
    int32_t n = digit_count(gsm);
    int32_t bytes = (n + 1) / 2;
    out->addrLen = uint8_t(bytes + 2);
    NQ_ASSERT_MSG(out->addrLen <= MAX_WDP_ADDR_LEN, "wdp->addrLen <= MAX_WDP_ADDR_LEN");
    out->address[0] = uint8_t(bytes + 1);
    out->address[1] = uint8_t(ton << 5 | ((npi << 1) & 0x1E) | 1);
    for (int32_t i = 0; i < n; i++) {
        int32_t v = ansi_nibble(gsm->digits[i]);
        if (v < 0) return 0;
        uint8_t& b = out->address[2 + i / 2];
        b = uint8_t(i % 2 ? b | v << 4 : v);
    }
    return 1;
}

int32_t WDP2GSM(GsmAddress* out, const WdpAddress* wdp) {
    memset(out, 0, sizeof *out);
    int32_t held = wdp->addrLen;
    if (held < 2 || held > MAX_WDP_ADDR_LEN) return 0;
    int32_t count = wdp->address[0];
    if (count > kWdpAddrMaxDigits) return 0;
    out->typeOfNumber = (wdp->address[1] >> 4) & 7;
    out->numberingPlan = wdp->address[1] & 0xF;
    out->port = WdpAddrPort(wdp);
    int32_t n = 0;
    for (int32_t i = 2; i < held && n < count; i++) {
        uint8_t b = wdp->address[i];
        int32_t low = b & 0xF, high = b >> 4;
        if (low > 9) return 0;
        out->digits[n++] = char('0' + low);
        if (n == count || high == 0xF) break;
        if (high > 9) return 0;
        out->digits[n++] = char('0' + high);
    }
    if (n != count) return 0;
    return 1;
}

int32_t WDP2ANSI(GsmAddress* out, const WdpAddress* wdp) {
    memset(out, 0, sizeof *out);
    int32_t held = wdp->addrLen;
    if (held < 2 || held > MAX_WDP_ADDR_LEN) return 0;
    uint8_t flags = wdp->address[1];
    out->typeOfNumber = flags >> 5;
    out->numberingPlan = (flags & 0x1E) >> 1;
    out->port = WdpAddrPort(wdp);
    if (!(flags & 1)) {
        if (out->numberingPlan != 13 || held < 6) return 0;
        char* p = out->digits;
        for (int32_t i = 0; i < 4; i++) {
            int32_t v = wdp->address[2 + i];
            if (i) *p++ = '.';
            if (v >= 100) *p++ = char('0' + v / 100);
            if (v >= 10) *p++ = char('0' + v / 10 % 10);
            *p++ = char('0' + v % 10);
        }
        return 1;
    }
    int32_t bytes = wdp->address[0] - 1;
    if (bytes < 0 || bytes > held - 2 || bytes * 2 > int32_t(sizeof out->digits) - 1) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < bytes; i++) {
        uint8_t b = wdp->address[2 + i];
        int32_t low = b & 0xF, high = b >> 4;
        if (low == 0 || low > 12) return 0;
        out->digits[n++] = ansi_digit(low);
        if (high == 0) break;
        if (high > 12) return 0;
        out->digits[n++] = ansi_digit(high);
    }
    return 1;
}

int32_t SmsAddr2WDP(uint8_t bearerType, const GsmAddress* gsm, WdpAddress* out) {
    if (WdpBearerIsGsmForm(bearerType)) return GSM2WDP(bearerType, gsm, out);
    if (bearerType == CBearer_ANSI136) return ANSI2WDP(bearerType, gsm, out);
    clear_address(out);
    return 0;
}

int32_t WDP2SmsAddr(GsmAddress* out, const WdpAddress* wdp) {
    if (WdpBearerIsGsmForm(wdp->bearerType)) return WDP2GSM(out, wdp);
    if (wdp->bearerType == CBearer_ANSI136) return WDP2ANSI(out, wdp);
    return 0;
}

bool WdpAddrEqual(const WdpAddress* a, const WdpAddress* b) {
    if (memcmp(a, b, 4) != 0) return false;
    int32_t n = held_length(a);
    if (a->bearerType == CBearer_GSM_SMS && n >= 2)
        return a->address[0] == b->address[0] &&
               memcmp(a->address + 2, b->address + 2, size_t(n - 2)) == 0;
    return memcmp(a->address, b->address, size_t(n)) == 0;
}
