// The LZRW1 coder: one hash of the next three bytes finds the one candidate match.
#include "browser/framework/common/nq_lzrw1.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

constexpr uint32_t kHashSize = 4096;
constexpr uint32_t kItemMax = 16;
constexpr uint32_t kNone = 0xFFFFFFFF;

} // namespace

uint32_t nq_lzrw1_compress(const void* source, uint32_t length, void* destination) {
    NQ_ASSERT_MSG(source && length && destination, "p_src_first && src_len && p_dst_first");
    if (!source || !length || !destination) return 0;
    // Positions, not pointers: 4096 words are the 16 KiB table.
    uint32_t* table = static_cast<uint32_t*>(NqTempAlloc(int32_t(kHashSize * 4), 3));
    if (!table) return 0;
    for (uint32_t i = 0; i < kHashSize; i++)
        table[i] = kNone;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // The last 16 bytes are literals; within the last 256 the overflow test runs per item.
    int64_t max1 = int64_t(length) - kItemMax;
    int64_t max16 = int64_t(length) - 16 * kItemMax;
    uint32_t p = 0;
    uint32_t out = kNqLzrw1FlagBytes;
    dst[0] = 0;
    uint32_t control_at = out;
    out += 2;
    uint32_t control = 0, bits = 0;
    bool overrun = false;
    while (true) {
        if (out > length) {
            overrun = true;
            break;
        }
        uint32_t unroll = 16;
        if (int64_t(p) >= max16) {
            unroll = 1;
            if (p == length) break;
        }
        do {
            bool copied = false;
            if (int64_t(p) < max1) {
                uint32_t index =
                    ((40543u * ((((uint32_t(src[p]) << 4) ^ src[p + 1]) << 4) ^ src[p + 2])) >> 4) &
                    0xFFF;
                uint32_t candidate = table[index];
                table[index] = p;
                uint32_t offset = p - candidate;
                if (candidate < p && offset <= 4095 && src[candidate] == src[p] &&
                    src[candidate + 1] == src[p + 1] && src[candidate + 2] == src[p + 2]) {
                    uint32_t n = 3;
                    while (n < kItemMax && src[candidate + n] == src[p + n])
                        n++;
                    dst[out++] = uint8_t(((offset & 0xF00) >> 4) | (n - 1));
                    dst[out++] = uint8_t(offset & 0xFF);
                    p += n;
                    control = (control >> 1) | 0x8000;
                    copied = true;
                }
            }
            if (!copied) {
                dst[out++] = src[p++];
                control >>= 1;
            }
            bits++;
        } while (--unroll);
        if (bits == 16) {
            dst[control_at] = uint8_t(control);
            dst[control_at + 1] = uint8_t(control >> 8);
            control_at = out;
            out += 2;
            control = bits = 0;
        }
    }
    NqTempFree(table);
    if (overrun) return 0;
    control >>= 16 - bits;
    dst[control_at] = uint8_t(control);
    dst[control_at + 1] = uint8_t(control >> 8);
    if (control_at + 2 == out) out -= 2; // a control word without items is not written
    return out > length ? 0 : out;
}

int32_t nq_lzrw1_decompress(const void* source, uint32_t length, void* destination,
                            uint32_t capacity) {
    if (!source || length < kNqLzrw1FlagBytes || (!destination && capacity)) return kNqLzrw1Damaged;
    const uint8_t* src = static_cast<const uint8_t*>(source) + kNqLzrw1FlagBytes;
    const uint8_t* end = static_cast<const uint8_t*>(source) + length;
    uint8_t* dst = static_cast<uint8_t*>(destination);
    uint32_t out = 0;
    uint32_t control = 0, bits = 0;
    while (src != end) {
        if (bits == 0) {
            if (end - src < 2) return kNqLzrw1Damaged;
            control = uint32_t(src[0]) | uint32_t(src[1]) << 8;
            src += 2;
            bits = 16;
            if (src == end) break; // a control word closing the block
        }
        if (control & 1) {
            if (end - src < 2) return kNqLzrw1Damaged;
            uint32_t offset = uint32_t(src[0] & 0xF0) << 4 | src[1];
            uint32_t n = 1 + (src[0] & 0x0F);
            src += 2;
            if (offset == 0 || offset > out || n > capacity - out) return kNqLzrw1Damaged;
            // Overlapping copies repeat the bytes just written, one at a time.
            for (uint32_t i = 0; i < n; i++, out++)
                dst[out] = dst[out - offset];
        } else {
            if (out == capacity) return kNqLzrw1Damaged;
            dst[out++] = *src++;
        }
        control >>= 1;
        bits--;
    }
    return int32_t(out);
}
