// Hex text to bytes and back.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/strutil.h"

int32_t StrHexDecode(const char* text, int32_t length, uint8_t* buffer, int32_t size) {
    if (!text || length < 0 || size < 0 || (length > 0 && !buffer)) return -1;
    if (int64_t(length) > 2 * int64_t(size)) return -1;
    int32_t count = 0;
    for (int32_t i = 0; i < length; i++) {
        int32_t v = nq_xdigit_value(static_cast<uint8_t>(text[i]));
        if (i % 2 == 0) buffer[count] = 0;
        if (v < 0) return -1; // the byte begun so far stays stored
        buffer[count] = uint8_t(buffer[count] << 4 | v);
        if (i % 2 == 1 || i == length - 1) count++;
    }
    return count;
}

void StrHexEncode(const uint8_t* bytes, int32_t n, char* out) {
    static const char kDigits[] = "0123456789abcdef";
    for (int32_t i = 0; i < n; i++) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}
