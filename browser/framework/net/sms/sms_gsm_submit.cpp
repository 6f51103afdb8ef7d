// One SMS-SUBMIT PDU of a prepared message's segment.
#include <cstring>

#include "browser/framework/net/sms/nq_sms_gsm.h"

uint32_t NqSMSNextCodePoint(const uint8_t* s, int32_t length, int32_t* i);

namespace {
uint16_t g_reference; // the last concatenation reference used

int32_t relative_validity(const NqSMSTime& v) {
    if (v.year || v.month) {
        int32_t weeks = (v.year * 365 + v.month * 30 + v.day + 6) / 7 + 192;
        return weeks > 255 ? 255 : weeks;
    }
    if (v.day) return v.day > 30 ? 196 : v.day + 166;
    if (v.hour < 12) {
        int32_t n = (v.hour * 60 + v.minute) / 5 - 1;
        return n < 0 ? 0 : n;
    }
    return v.hour > 23 ? 167 : v.hour * 2 + 120 - (v.minute == 0 ? 1 : 0);
}
} // namespace

void NqSMSGSMRaiseCounter(uint16_t atLeast) {
    if (atLeast > g_reference) g_reference = atLeast;
}

int32_t NqSMSGSM::encodeSubmit(uint8_t* out, int32_t size, int32_t segment) {
    if (!fPrepared || segment < 0 || segment >= fCount || size < kSMSMaxPdu) return 0;
    const NqSMSFragment& f = fFrags[segment];
    int32_t n = fCount;
    if (segment == 0 && !fRefTaken) {
        fRef = ++g_reference;
        fRefTaken = true;
    }
    bool wide = NqSMSGSMFindIE(20, fUDH + fFrags[0].headerStart, fFrags[0].headerLength);
    bool header = f.headerLength || n > 1;
    uint8_t first = 0x05; // SMS-SUBMIT, reject duplicates
    if (header) first |= 0x40;
    first |= uint8_t((fMeta.vpFormat & 3) << 3);
    if (fMeta.replyPath) first |= 0x80;
    if (fMeta.statusReport) first |= 0x20;
    int32_t p = 0;
    out[p++] = first;
    out[p++] = 0; // the message reference, given when the PDU is sent
    int32_t alen = 0;
    if (!NqSMSAddressEncode(&fMeta.peer, out + p, 12, &alen)) return 0;
    p += alen;
    out[p++] = fMeta.pid;
    out[p++] = uint8_t(fMeta.coding * 4);
    if (fMeta.vpFormat == kSMSVpRelative) {
        out[p++] = uint8_t(relative_validity(fMeta.validity));
    } else if (fMeta.vpFormat == kSMSVpAbsolute) {
        NqSMSGSMEncodeTime(out + p, &fMeta.validity);
        p += 7;
    } else if (fMeta.vpFormat == kSMSVpEnhanced) {
        memset(out + p, 0, 7); // no enhanced period: the functionality indicator says none
        p += 7;
    }
    int32_t udlAt = p++;
    uint8_t* ud = out + p;
    int32_t h = 0; // header octets, its length byte included
    if (header) {
        int32_t udhl = f.headerLength + (n > 1 ? (wide ? 6 : 5) : 0);
        ud[h++] = uint8_t(udhl);
        if (n > 1) {
            if (wide) {
                const uint8_t e[6] = {8, 4, uint8_t(fRef >> 8), uint8_t(fRef), uint8_t(n),
                                      uint8_t(segment + 1)};
                memcpy(ud + h, e, 6), h += 6;
            } else {
                const uint8_t e[5] = {0, 3, uint8_t(fRef), uint8_t(n), uint8_t(segment + 1)};
                memcpy(ud + h, e, 5), h += 5;
            }
        }
        if (f.headerLength) memcpy(ud + h, fUDH + f.headerStart, f.headerLength);
        h += f.headerLength;
    }
    const uint8_t* body = fBody + f.bodyStart;
    int32_t bl = f.bodyLength;
    int32_t room = kSMSMaxOctets - h;
    if (room < 0) return 0;
    int32_t udl = 0, octets = h;
    switch (fMeta.coding) {
    case CS_DEFAULT: {
        int32_t fill = h ? NqSMSGSMFillBits(h) : 0;
        int32_t consumed = 0, septets = 0;
        memset(ud + h, 0, size_t(room));
        if (!NqSMSGSMEncode7(reinterpret_cast<const char*>(body), bl, ud + h, room, fill,
                             &consumed, &septets, fMeta.optimise))
            return 0; // the body does not encode
        int32_t headerSeptets = h ? (8 * h + 6) / 7 : 0;
        udl = headerSeptets + septets;
        octets = h + (fill + 7 * septets + 7) / 8;
        break;
    }
    case CS_8BIT:
        if (bl > room) return 0;
        if (bl) memcpy(ud + h, body, size_t(bl));
        udl = octets = h + bl;
        break;
    case CS_UCS2: {
        int32_t i = 0, q = h;
        while (i < bl) {
            uint32_t c = NqSMSNextCodePoint(body, bl, &i);
            if (q + 2 > kSMSMaxOctets) return 0;
            ud[q++] = uint8_t(c >> 8);
            ud[q++] = uint8_t(c);
        }
        udl = octets = q;
        break;
    }
    default: // undefined coding: no user data
        udl = 0;
        octets = h;
        break;
    }
    out[udlAt] = uint8_t(udl);
    return p + octets;
}

int32_t NqSMSGSMBuildSubmitReport(uint8_t* out, int32_t size, int32_t cause, uint8_t pi,
                                  uint32_t now) {
    int32_t n = 0;
    if (!out || size < 10) return 0;
    out[n++] = 0x01; // SMS-SUBMIT-REPORT
    if (cause >= 0) out[n++] = uint8_t(cause);
    out[n++] = pi;
    // The civil date of the seconds (UTC) as the service centre's time stamp.
    int64_t days = now / 86400, s = now % 86400;
    days += 719468;
    int64_t era = days / 146097, doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    int64_t y = yoe + era * 400 + (m <= 2);
    NqSMSTime t{uint8_t(y % 100), uint8_t(m), uint8_t(d), uint8_t(s / 3600), uint8_t(s / 60 % 60),
                uint8_t(s % 60), 0};
    NqSMSGSMEncodeTime(out + n, &t);
    return n + 7;
}
