// Autotest request frames from the station's line: any byte stream reads without touching
// memory past the frame, a good frame's sum is the sum of its bytes, and its reply frame
// carries its count and a sum that the bytes add up to.
#include <cstring>

#include "ruda/omap/3.2/factory-crvl/autotest_frame.h"

namespace {

struct Source {
    const uint8_t* data;
    size_t size, at;
};

s32 next(void* context) {
    auto* s = static_cast<Source*>(context);
    if (s->at + 2 > s->size) return -1;
    u8 b = u8(autotest_hex_value(s->data[s->at]) << 4 | autotest_hex_value(s->data[s->at + 1]));
    s->at += 2;
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Source s{data, size, 0};
    for (;;) {
        AutotestFrame f;
        s32 r = autotest_read_frame(next, &s, &f);
        if (r < 0) break;
        u32 sum = AUTOTEST_REQUEST + f.command + f.count;
        for (u32 i = 0; i < f.count; i++)
            sum += f.data[i];
        if (f.sum != u8(sum) || (r == 1) != (f.checksum == f.sum)) __builtin_trap();
        u8 reply[AUTOTEST_MAX_DATA + 4];
        u32 n = autotest_reply_frame(f.command, f.data, f.count, reply);
        u32 back = 0;
        for (u32 i = 0; i + 1 < n; i++)
            back += reply[i];
        if (n != f.count + 4u || reply[2] != f.count || reply[n - 1] != u8(back)) __builtin_trap();
    }
    return 0;
}
