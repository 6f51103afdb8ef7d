// Received PDUs to messages. Every field is checked against the PDU's length before it is read;
// a PDU that fails a check is dropped and the reason counted.
#include <cstring>
#include <new>

#include "browser/framework/net/sms/nq_sms_gsm.h"

int32_t NqSMSPutUtf8(uint32_t c, char* out, int32_t at, int32_t room);

namespace {

uint32_t g_drops[kSMSDropReasons];

struct Reader {
    const uint8_t* pdu;
    int32_t length;
    int32_t at;
    NqSMSDrop why;
    bool bad;
    bool need(int32_t n) {
        if (!bad && at + n <= length) return true;
        if (!bad) why = kSMSDropShort;
        bad = true;
        return false;
    }
    uint8_t byte() { return need(1) ? pdu[at++] : 0; }
    void fail(NqSMSDrop reason) {
        if (!bad) why = reason;
        bad = true;
    }
    void address(NqSMSAddress* a) {
        if (!need(2)) return;
        int32_t digits = pdu[at];
        if ((pdu[at + 1] >> 4 & 7) != 5 && digits > kSMSMaxAddressDigits) return fail(kSMSDropAddress);
        int32_t n = NqSMSAddressDecode(pdu + at, length - at, a);
        if (!n) return fail(digits ? kSMSDropShort : kSMSDropAddress);
        at += n;
    }
    void time(NqSMSTime* t) {
        if (!need(7)) return;
        if (!NqSMSGSMDecodeTime(pdu + at, t)) return fail(kSMSDropTime);
        at += 7;
    }
};

// The coding and class of a data coding scheme; false for compressed or unknown groups.
bool scheme(uint8_t dcs, bool deliver, NqSMSGSMMetaData* m, Reader* r) {
    if (dcs < 0x40) {
        if (dcs & 0x20) {
            m->compressed = true;
            r->fail(kSMSDropCoding);
            return false;
        }
        m->coding = uint8_t(dcs >> 2 & 3);
        m->msgClass = dcs & 0x10 ? uint8_t(dcs & 3) : 1;
        return true;
    }
    if (dcs >= 0xF0) {
        m->coding = dcs & 0x04 ? CS_8BIT : CS_DEFAULT;
        m->msgClass = uint8_t(dcs & 3);
        return true;
    }
    if (!deliver) { // the other groups of a submitted message: coding as given, class 1
        m->coding = (dcs & 0xF0) == 0xE0 ? CS_UCS2 : CS_DEFAULT;
        m->msgClass = 1;
        return true;
    }
    r->fail(kSMSDropCoding);
    return false;
}

} // namespace

const uint32_t* NqSMSGSMDropCounts() {
    return g_drops;
}

NqSMSGSM* NqSMSGSMDecode(NqSMSGSM* into, int32_t kind, const uint8_t* pdu, int32_t length,
                         const NqSMSAddress* smsc, int32_t* segmentIndex, int32_t* segmentCount,
                         bool* isNew) {
    if (isNew) *isNew = false;
    if (!pdu || length <= 0 || length > 0xFFFF) {
        g_drops[kSMSDropShort]++;
        return nullptr;
    }
    Reader r = {pdu, length, 0, kSMSDropShort, false};
    NqSMSGSMMetaData m;
    memset(&m, 0, sizeof m);
    NqSMSGSMMetaDataInit(&m);
    uint8_t first = r.byte();
    uint8_t mti = first & 3;
    bool hasUserData = true, report = false;
    m.replyPath = first & 0x80;
    if (mti == 0) {
        if (kind != 0) r.fail(kSMSDropType);
        m.mti = kSMSMtiDeliver;
        r.address(&m.peer);
        m.pid = r.byte();
        uint8_t dcs = r.byte();
        if (!r.bad) scheme(dcs, true, &m, &r);
        r.time(&m.scts);
        m.hasScts = !r.bad;
    } else if (mti == 1 && kind == 0) {
        m.mti = kSMSMtiSubmit;
        m.msgRef = r.byte();
        r.address(&m.peer);
        m.pid = r.byte();
        uint8_t dcs = r.byte();
        if (!r.bad) scheme(dcs, false, &m, &r);
        m.vpFormat = uint8_t(first >> 3 & 3);
        m.statusReport = first & 0x20;
        if (m.vpFormat == kSMSVpRelative) {
            r.byte();
        } else if (m.vpFormat == kSMSVpAbsolute) {
            r.time(&m.validity);
        } else if (m.vpFormat == kSMSVpEnhanced && r.need(7)) {
            r.at += 7;
        }
    } else if (mti == 1 || mti == 2) {
        report = true;
        if (mti == 1) { // SMS-SUBMIT-REPORT
            m.mti = kSMSMtiSubmit;
            if (kind == 2) {
                m.fcs = r.byte();
                m.hasFcs = true;
            }
        } else { // SMS-STATUS-REPORT
            m.mti = kSMSMtiStatusReport;
            m.msgRef = r.byte();
            r.address(&m.peer);
        }
        uint8_t pi = 0;
        if (mti == 1) {
            pi = r.byte();
            for (uint8_t e = pi; (e & 0x80) && !r.bad;) e = r.byte();
        }
        r.time(&m.scts);
        m.hasScts = !r.bad;
        if (mti == 2) {
            r.time(&m.discharge);
            m.hasDischarge = !r.bad;
            m.status = r.byte();
            if (!r.bad && r.at < length) { // the optional parameters
                pi = r.byte();
                for (uint8_t e = pi; (e & 0x80) && !r.bad;) e = r.byte();
            }
        }
        if (pi & 1) m.pid = r.byte();
        if (pi & 2) {
            uint8_t dcs = r.byte();
            NqSMSGSMMetaData probe = m;
            Reader quiet = r;
            if (!r.bad && !scheme(dcs, false, &probe, &quiet)) m.coding = CS_UNDEFINED;
            else m.coding = probe.coding, m.msgClass = probe.msgClass;
        }
        hasUserData = pi & 4;
    } else {
        r.fail(kSMSDropType);
    }

    uint8_t header[kSMSMaxOctets];
    int32_t headerLength = 0;
    char body[kSMSMaxOctets * 4 + 8];
    int32_t bodyLength = 0;
    uint16_t ref = 0;
    uint8_t count = 0, sequence = 0;
    if (hasUserData && !r.bad) {
        int32_t udl = r.byte();
        bool seven = m.coding == CS_DEFAULT;
        int32_t octets = m.coding == CS_UNDEFINED ? 0 : seven ? (udl * 7 + 7) / 8 : udl;
        if (octets > kSMSMaxOctets) r.fail(kSMSDropShort);
        if (r.need(octets)) {
            const uint8_t* ud = pdu + r.at;
            int32_t h = 0;
            if ((first & 0x40) && octets > 0) {
                h = ud[0] + 1;
                if (h > octets || (seven && (8 * h + 6) / 7 > udl)) {
                    r.fail(kSMSDropHeader);
                } else if (!NqSMSGSMValidateHeader(ud + 1, h - 1, false)) {
                    r.fail(kSMSDropHeader);
                }
            } else if (first & 0x40) {
                r.fail(kSMSDropHeader);
            }
            if (!r.bad) {
                const uint8_t* udh = ud + 1;
                int32_t udhl = h ? h - 1 : 0;
                const uint8_t* c8 = NqSMSGSMFindIE(0, udh, udhl);
                const uint8_t* c16 = NqSMSGSMFindIE(8, udh, udhl);
                if (c8 || c16) {
                    ref = c8 ? c8[2] : uint16_t(c16[2] << 8 | c16[3]);
                    count = c8 ? c8[3] : c16[4];
                    sequence = c8 ? c8[4] : c16[5];
                    if (count == 0 || sequence == 0 || sequence > count) r.fail(kSMSDropSequence);
                }
                // The header less the concatenation element.
                for (int32_t i = 0; i < udhl; i += 2 + udh[i + 1]) {
                    const uint8_t* e = udh + i;
                    if (e == (c8 ? c8 : c16)) continue;
                    memcpy(header + headerLength, e, size_t(2 + e[1]));
                    headerLength += 2 + e[1];
                }
                if (seven) {
                    int32_t fill = h ? NqSMSGSMFillBits(h) : 0;
                    int32_t septets = udl - (h ? (8 * h + 6) / 7 : 0);
                    int32_t most = ((octets - h) * 8 - fill) / 7;
                    if (septets > most) septets = most;
                    if (septets > 0)
                        bodyLength = NqSMSGSMDecode7(ud + h, septets, fill, body, sizeof body);
                } else if (m.coding == CS_UCS2) {
                    for (int32_t i = h; i + 1 < octets; i += 2) {
                        uint32_t c = uint32_t(ud[i] << 8 | ud[i + 1]);
                        if (c >= 0xD800 && c < 0xDC00 && i + 3 < octets) {
                            uint32_t lo = uint32_t(ud[i + 2] << 8 | ud[i + 3]);
                            if (lo >= 0xDC00 && lo < 0xE000) {
                                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                                i += 2;
                            }
                        }
                        bodyLength = NqSMSPutUtf8(c, body, bodyLength, sizeof body);
                    }
                } else if (m.coding == CS_8BIT) {
                    memcpy(body, ud + h, size_t(octets - h));
                    bodyLength = octets - h;
                }
                r.at += octets;
            }
        }
    }
    if (r.bad) {
        g_drops[r.why]++;
        return nullptr;
    }
    if (smsc) m.smsc = *smsc;
    int32_t bodyKind = m.coding == CS_8BIT ? kSMSBodyBinary
                       : m.coding == CS_UNDEFINED ? kSMSBodyUndefined
                                                  : kSMSBodyText;
    NqSMSGSM* sms = into;
    if (!sms) {
        sms = new NqSMSGSM(bodyKind, report || kind != 0);
        if (!sms) return nullptr;
        sms->meta() = m;
        sms->setConcat(count, ref);
        if (isNew) *isNew = true;
    } else if (sms->announced() != count || sms->reference() != ref) {
        g_drops[kSMSDropSequence]++;
        return nullptr;
    }
    int32_t index = sequence ? sequence - 1 : 0;
    if (!sms->setFragment(index, header, headerLength, reinterpret_cast<uint8_t*>(body),
                          bodyLength)) {
        if (sms != into) delete sms;
        return nullptr;
    }
    if (segmentIndex) *segmentIndex = index;
    if (segmentCount) *segmentCount = count ? count : 1;
    return sms;
}
