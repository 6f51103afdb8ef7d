#include "ruda/port/time/ticks_convert.h"

namespace {
// 0.0065 with 32 fraction bits, truncated.
constexpr u64 kNsFactor = 27917287;
constexpr u64 kSmallNsLimit = ~u64(0) / kNsFactor;
} // namespace

u64 ticks_from_ms(u64 ms) {
    return ms * 6500;
}

u64 ticks_from_us(u64 us) {
    return us * 13 / 2;
}

u64 ticks_from_ns(u64 ns) {
    if (ns <= kSmallNsLimit) return (ns * kNsFactor) >> 32;
    // Large values: split so that no product overflows; the result is the same fraction.
    u64 high = ns >> 32, low = ns & 0xFFFFFFFFu;
    return high * kNsFactor + ((low * kNsFactor) >> 32);
}
