#include "browser/framework/core/nq_bytes.h"

#include "browser/framework/core/nq_assert.h"

namespace {
constexpr int kMaxUintvar = 5;
}

const uint8_t* NqUintvarDecode(const uint8_t* bytes, const uint8_t* end, uint32_t* value) {
    if (!bytes || !end) return nullptr;
    uint32_t v = 0;
    for (int i = 0; i < kMaxUintvar; i++) {
        if (bytes + i >= end) return nullptr;
        uint8_t b = bytes[i];
        // A fifth group that would push bits out of 32: the value does not fit.
        if (i == kMaxUintvar - 1 && (v >> 25) != 0) return nullptr;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            if (value) *value = v;
            return bytes + i + 1;
        }
    }
    return nullptr;
}

int32_t NqUintvarEncode(uint32_t value, uint8_t* buffer) {
    uint8_t tmp[kMaxUintvar];
    uint8_t* p = &tmp[kMaxUintvar - 1];
    *p = uint8_t(value & 0x7F);
    value >>= 7;
    while (value) {
        --p;
        NQ_ASSERT(p >= &tmp[0]);
        *p = uint8_t(0x80 | (value & 0x7F));
        value >>= 7;
    }
    int32_t n = int32_t(&tmp[kMaxUintvar] - p);
    if (buffer)
        for (int32_t i = 0; i < n; i++)
            buffer[i] = p[i];
    return n;
}

void* NqSwapBytes16(void* array, int32_t count) {
    if (!NQ_CHECK(count >= 0) || !NQ_CHECK(array != nullptr || count == 0)) return array;
    uint8_t* p = static_cast<uint8_t*>(array);
    for (int32_t i = 0; i < count; i++, p += 2) {
        uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
    return array;
}

void* NqSwapBytes32(void* array, int32_t count) {
    if (!NQ_CHECK(count >= 0) || !NQ_CHECK(array != nullptr || count == 0)) return array;
    uint8_t* p = static_cast<uint8_t*>(array);
    for (int32_t i = 0; i < count; i++, p += 4) {
        uint8_t t0 = p[0], t1 = p[1];
        p[0] = p[3];
        p[1] = p[2];
        p[2] = t1;
        p[3] = t0;
    }
    return array;
}

void NqBytesWipe(void* bytes, int32_t count) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (int32_t i = 0; i < count; i++)
        p[i] = 0;
}
