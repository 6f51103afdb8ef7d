// Septets: 7-bit values as one bit string, most significant bit first, cut into octets (eight
// values in seven octets); the last octet is padded with zero bits.
#include "browser/engine/framework/util/inet/inet_util.h"

int32_t Septet8PackedSize(int32_t count) {
    if (count < 0) return -1;
    return int32_t((int64_t(count) * 7 + 7) / 8);
}

int32_t Septet8Pack(const uint8_t* values, int32_t count, uint8_t* buffer) {
    if (count < 0 || (count > 0 && (!values || !buffer))) return -1;
    for (int32_t i = 0; i < count; i++)
        if (values[i] > 0x7F) return -1; // refused whole: nothing is written
    int32_t out = 0;
    uint32_t bits = 0; // pending bits, the oldest the most significant
    int32_t held = 0;
    for (int32_t i = 0; i < count; i++) {
        bits = bits << 7 | values[i];
        held += 7;
        if (held >= 8) {
            held -= 8;
            buffer[out++] = uint8_t(bits >> held);
            bits &= (1u << held) - 1;
        }
    }
    if (held) buffer[out++] = uint8_t(bits << (8 - held));
    return out;
}

int32_t Septet8Unpack(uint8_t* values, int32_t count, const uint8_t* buffer) {
    if (count < 0 || (count > 0 && (!values || !buffer))) return -1;
    int32_t in = 0;
    uint32_t bits = 0;
    int32_t held = 0;
    for (int32_t i = 0; i < count; i++) {
        if (held < 7) {
            bits = (bits << 8 | buffer[in++]) & 0x7FFF; // at most 6 + 8 bits are pending
            held += 8;
        }
        held -= 7;
        values[i] = uint8_t((bits >> held) & 0x7F);
    }
    return in;
}
