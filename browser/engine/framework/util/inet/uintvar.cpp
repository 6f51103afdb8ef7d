// Uintvars: 7-bit groups, most significant first, bit 7 set on every octet but the last.
#include "browser/engine/framework/util/inet/inet_util.h"

int32_t UintvarDecode(uint32_t* value, const uint8_t* data, int32_t length) {
    if (!data || length <= 0 || data[0] == 0x80) return 0;
    int32_t limit = length < 5 ? length : 5;
    uint64_t v = 0;
    for (int32_t i = 0; i < limit; i++) {
        v = v << 7 | (data[i] & 0x7F);
        if (data[i] & 0x80) continue;
        if (v > 0xFFFFFFFFu) return 0; // five octets carry 35 bits
        if (value) *value = uint32_t(v);
        return i + 1;
    }
    return 0;
}

int32_t UintvarEncode(uint32_t value, uint8_t* buffer, int32_t size) {
    int32_t n = 1;
    while (n < 5 && (value >> (7 * n)))
        n++;
    if (!buffer) return n;
    if (size < n) return 0;
    for (int32_t i = 0; i < n; i++) {
        uint8_t group = uint8_t((value >> (7 * (n - 1 - i))) & 0x7F);
        buffer[i] = i + 1 < n ? uint8_t(group | 0x80) : group;
    }
    return n;
}
