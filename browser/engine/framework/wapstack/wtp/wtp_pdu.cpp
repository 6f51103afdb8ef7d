// WTP PDUs, TPIs, concatenation and the segmentation plan.
#include "browser/engine/framework/wapstack/wtp/wtp_pdu.h"

#include <cstring>

namespace {

uint32_t big_endian(const uint8_t* p, int32_t n) {
    uint32_t v = 0;
    for (int32_t i = 0; i < n; i++)
        v = v << 8 | p[i];
    return v;
}

void unknown(WtpPdu* out, uint8_t identity, uint8_t kind, uint8_t extra) {
    if (out->unknownCount < 3) out->unknown[out->unknownCount++] = {identity, kind, extra};
}

// The TPIs from at (while CON is set); false when one runs past the datagram or is not known.
bool parse_tpis(const uint8_t* data, int32_t length, int32_t at, bool con, WtpPdu* out) {
    while (con) {
        if (at >= length) return false;
        uint8_t b = data[at++];
        con = b & 0x80;
        uint8_t identity = (b >> 3) & 0xF;
        int32_t n = b & 3;
        if (b & 4) {
            if (at >= length) return false;
            n = data[at++];
        }
        if (n > length - at) return false;
        const uint8_t* v = data + at;
        at += n;
        switch (identity) {
        case 0: // Error
        case 1: // Info
            if (identity == 1) {
                out->info = v;
                out->infoLength = uint8_t(n);
            }
            break;
        case 2: { // Option: identity byte and a 1-4 byte value
            if (n < 1) return false;
            int32_t vn = n - 1;
            if (vn > 4) {
                unknown(out, 2, 2, v[0]);
                break;
            }
            uint32_t value = big_endian(v + 1, vn);
            switch (v[0]) {
            case 1:
                out->mru = value;
                break;
            case 2:
                out->totalSize = value;
                break;
            case 3:
                out->delay = value;
                break;
            case 4:
                out->groupSize = value;
                break;
            default:
                unknown(out, 2, 2, v[0]);
                break;
            }
            break;
        }
        case 3: // Packet Sequence Number
            if (n != 1) return false;
            out->hasPsnTpi = true;
            out->psnTpi = v[0];
            break;
        default:
            unknown(out, identity, 1, 0);
            return false;
        }
    }
    out->headerLength = at;
    return true;
}

} // namespace

int32_t WtpPduParse(const uint8_t* data, int32_t length, WtpPdu* out) {
    memset(out, 0, sizeof *out);
    if (!data || length < 3) return kWtpAbortProtoErr;
    uint8_t b = data[0];
    out->con = b & 0x80;
    out->type = (b >> 3) & 0xF;
    out->gtr = b & 4;
    out->ttr = b & 2;
    out->rid = b & 1;
    out->tid = uint16_t(data[1] << 8 | data[2]);
    int32_t fixed = 0;
    switch (out->type) {
    case kWtpResult:
    case kWtpAck:
        fixed = 3;
        break;
    case kWtpInvoke:
    case kWtpAbort:
    case kWtpSegInvoke:
    case kWtpSegResult:
    case kWtpNack:
        fixed = 4;
        break;
    default:
        return kWtpAbortProtoErr;
    }
    if (length < fixed) return kWtpAbortProtoErr;
    switch (out->type) {
    case kWtpInvoke:
        out->version = data[3] >> 6;
        out->tidNew = (data[3] >> 5) & 1;
        out->up = (data[3] >> 4) & 1;
        out->tclass = data[3] & 3;
        break;
    case kWtpAbort:
        out->abortType = b & 7;
        out->reason = data[3];
        out->gtr = out->ttr = out->rid = false;
        break;
    case kWtpSegInvoke:
    case kWtpSegResult:
        out->psn = data[3];
        break;
    case kWtpNack:
        out->missingCount = data[3];
        if (out->missingCount > length - 4) return kWtpAbortProtoErr;
        out->missing = data + 4;
        fixed += out->missingCount;
        break;
    default:
        break;
    }
    if (!parse_tpis(data, length, fixed, out->con, out)) return kWtpAbortProtoErr;
    return 0;
}

int32_t WtpSplit(const uint8_t* data, int32_t length, WtpPart* parts, int32_t most) {
    if (!data || length <= 0 || most <= 0) return 0;
    if (data[0] != 0) {
        parts[0] = {data, length};
        return 1;
    }
    int32_t n = 0, at = 1;
    while (at < length && n < most) {
        int32_t size = data[at++];
        if (size & 0x80) {
            if (at >= length) break;
            size = (size & 0x7F) << 8 | data[at++];
        }
        if (size > length - at) break;
        parts[n++] = {data + at, size};
        at += size;
    }
    return n;
}

uint16_t WtpSegmentPlan(int32_t length, int32_t sendLimit, int32_t lowerHeader, int32_t tclass,
                        int32_t* packets, int32_t* payload) {
    int32_t h = 4 + lowerHeader;
    int32_t p =
        (sendLimit < kWtpDefaultSendLimit ? sendLimit : kWtpDefaultSendLimit) - lowerHeader - 4;
    if (payload) *payload = p;
    *packets = 1;
    if (int64_t(length) + 2 * h <= sendLimit || length <= p) return kWtpResultOk;
    if (p <= 0) return kWtpTooLarge;
    int64_t n = (int64_t(length) + p) / p;
    if (n > kWtpMostPackets) return kWtpTooLarge;
    if (tclass == 0) return kWtpClass0TooLarge;
    *packets = int32_t(n);
    return kWtpResultOk;
}
