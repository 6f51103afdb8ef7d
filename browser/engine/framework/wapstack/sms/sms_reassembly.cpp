// Reassembly of a concatenated datagram in one cache buffer: segment i lands at i times the
// payload of an unconcatenated message, and the segments are closed up once all are in.
#include <cstring>

#include "browser/engine/framework/wapstack/sms/sms_adapt.h"

namespace {

SmsReassembly* record(uint8_t* area) {
    return reinterpret_cast<SmsReassembly*>(area);
}

uint8_t* received_set(uint8_t* area, int32_t size) {
    return area + size - kSmsReceivedSet;
}

uint8_t* payload_area(uint8_t* area) {
    return area + kSmsReassemblyBase;
}

} // namespace

void SmsReassemblyInit(uint8_t* area, int32_t size, uint8_t mode) {
    memset(area, 0, size_t(size));
    SmsReassembly* r = record(area);
    r->missing = 0xFFFF;
    r->mode = mode;
    r->segmentPayload = mode == 2 ? 104 : 127;
    r->singlePayload = mode == 2 ? 110 : 133;
    int32_t capacity = size - kSmsReassemblyBase - kSmsReceivedSet;
    r->capacity = uint16_t(capacity > 0 ? capacity : 0);
}

int32_t SmsReassemblyAdd(uint8_t* area, int32_t size, const uint8_t* data, int32_t length) {
    if (size < kSmsReassemblyBase + kSmsReceivedSet) return kSmsErrPastCapacity;
    SmsUdhInfo h;
    if (int32_t e = SmsUdhParse(data, length, &h)) return e;
    if (h.wcmp) return 0;
    SmsReassembly* r = record(area);
    uint8_t* set = received_set(area, size);
    if (r->missing == 0xFFFF || h.reference != r->reference || h.origPort != r->origPort) {
        uint8_t mode = r->mode;
        uint16_t capacity = r->capacity, segment = r->segmentPayload, single = r->singlePayload;
        memset(r, 0, sizeof *r);
        memset(set, 0, kSmsReceivedSet);
        r->mode = mode;
        r->capacity = capacity;
        r->segmentPayload = segment;
        r->singlePayload = single;
        r->reference = h.reference;
        r->origPort = h.origPort;
        r->destPort = h.destPort;
        r->total = h.total;
        r->missing = h.total;
    } else if (h.total != r->total) {
        return kSmsErrOtherTotal;
    }
    const uint8_t* payload = data + h.headerLength;
    int32_t n = length - h.headerLength;
    int32_t i = h.segment - 1;
    int32_t offset = i * r->singlePayload;
    if (n > r->singlePayload || offset + n > r->capacity) return kSmsErrPastCapacity;
    bool last = h.segment == h.total;
    if (!last) {
        if (!r->nonLastKnown) {
            if (int64_t(r->total - 1) * n > r->capacity) return kSmsErrNonLastSize;
        } else if (n != r->nonLastSize) {
            return kSmsErrSegmentSize;
        }
    }
    uint8_t bit = uint8_t(1u << (i & 7));
    if (set[i >> 3] & bit) return 0; // a repeat
    memcpy(payload_area(area) + offset, payload, size_t(n));
    set[i >> 3] = uint8_t(set[i >> 3] | bit);
    if (last) {
        r->dataLength = uint16_t(r->dataLength + n);
    } else if (!r->nonLastKnown) {
        r->nonLastKnown = 1;
        r->nonLastSize = uint16_t(n);
        r->dataLength = uint16_t(r->dataLength + (r->total - 1) * n);
    }
    if (--r->missing == 0) {
        uint8_t* p = payload_area(area);
        int32_t lastLength = r->dataLength - (r->total - 1) * r->nonLastSize;
        for (int32_t k = 1; k < r->total; k++)
            memmove(p + k * r->nonLastSize, p + k * r->singlePayload,
                    size_t(k == r->total - 1 ? lastLength : r->nonLastSize));
    }
    return 0;
}

int32_t SmsReassemblyCopy(const uint8_t* area, uint16_t* destPort, uint16_t* origPort, uint8_t* out,
                          int32_t room) {
    const auto* r = reinterpret_cast<const SmsReassembly*>(area);
    if (destPort) *destPort = r->destPort;
    if (origPort) *origPort = r->origPort;
    int32_t n = r->dataLength < room ? r->dataLength : room;
    if (n > 0) memcpy(out, area + kSmsReassemblyBase, size_t(n));
    return n > 0 ? n : 0;
}
