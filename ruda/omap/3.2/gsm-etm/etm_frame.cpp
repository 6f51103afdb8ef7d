// Encoding and decoding of test-mode frames; no kernel calls, so the fuzz target builds it alone.
#include "ruda/omap/3.2/gsm-etm/etm_frame.h"

#include <cstring>

namespace {

enum : u8 { kHunt, kStart, kType, kBody };

u32 put_stuffed(u8* out, u32 at, u8 octet) {
    if (octet == ETM_DLE || octet == ETM_STX) out[at++] = ETM_DLE;
    out[at++] = octet;
    return at;
}

} // namespace

u32 etm_encode_frame(u8 type, const u8* payload, u32 length, u8* out) {
    u32 at = 0;
    out[at++] = ETM_STX;
    out[at++] = ETM_DATA;
    out[at++] = type;
    u8 sum = type;
    for (u32 i = 0; i < length; i++) {
        sum ^= payload[i];
        at = put_stuffed(out, at, payload[i]);
    }
    at = put_stuffed(out, at, sum);
    out[at++] = ETM_STX;
    return at;
}

u32 etm_encode_command(u32 value, const char* text, u8* out) {
    u32 n = u32(strlen(text));
    u32 length = n + 5;
    u32 at = 0;
    out[at++] = ETM_STX;
    out[at++] = ETM_COMMAND;
    out[at++] = 0xB7;
    out[at++] = u8(length);
    out[at++] = u8(length >> 8);
    for (u32 i = 0; i < 4; i++)
        out[at++] = u8(value >> (8 * i));
    memcpy(out + at, text, n + 1);
    at += n + 1;
    out[at++] = ETM_STX;
    return at;
}

void etm_decoder_reset(EtmDecoder* d) {
    d->state = kHunt;
    d->kind = d->type = d->escaped = 0;
    d->length = d->dropped = 0;
}

bool etm_decoder_put(EtmDecoder* d, u8 c) {
    switch (d->state) {
    case kHunt:
        if (c == ETM_STX) d->state = kStart;
        return false;
    case kStart:
        if (c == ETM_DATA || c == ETM_COMMAND) {
            d->kind = c;
            d->length = d->dropped = 0;
            d->escaped = 0;
            d->state = c == ETM_DATA ? kType : kBody;
        } else if (c != ETM_STX) {
            d->state = kHunt;
        }
        return false;
    case kType:
        d->type = c;
        d->state = kBody;
        return false;
    default:
        if (!d->escaped && c == ETM_DLE) {
            d->escaped = 1;
            return false;
        }
        if (!d->escaped && c == ETM_STX) {
            d->state = kHunt;
            return true;
        }
        d->escaped = 0;
        if (d->length < sizeof d->data)
            d->data[d->length++] = c;
        else
            d->dropped++;
        return false;
    }
}

u32 etm_frame_payload(const EtmDecoder* d, u8* read_sum, u8* computed_sum) {
    u32 n = d->length ? d->length - 1 : 0;
    u8 sum = d->type;
    for (u32 i = 0; i < n; i++)
        sum ^= d->data[i];
    if (read_sum) *read_sum = d->length ? d->data[n] : 0;
    if (computed_sum) *computed_sum = sum;
    return n;
}
