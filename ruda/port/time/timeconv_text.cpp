#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"

namespace {
constexpr s64 kMaxExactProduct = 9223372036854; // the largest t with t x 1,000,000 in 63 bits
} // namespace

int ticks_text(char* buf, int size, s64 t) {
    if (t == 0x7FFFFFFFFFFFFFFFll) return ksnprintf(buf, size, "MAX_TIME");
    if (u64(t) == 0x8000000000000000ull) return ksnprintf(buf, size, "MIN_TIME");
    u64 m = t < 0 ? u64(-t) : u64(t);
    u64 us = s64(m) <= kMaxExactProduct ? m * 1000000 / 6500000 : (m / 65000) * 10000;
    return ksnprintf(buf, size, "%s%lld.%6.6d", t < 0 ? "-" : "", (long long)(us / 1000000),
                     int(us % 1000000));
}
