// Key-frame records from any bytes: each record adds a key frame (time, flags or a curve whose
// points may be far outside 0..1, values), stretches the end, sets the repetitions or
// evaluates. An evaluation answers 0, 1 or 2, writes nothing for 0, and every value it writes
// lies between the smallest and largest value of the key frames (no overshoot); nothing may
// divide by zero or leave the heap unsound.
#include <cstdint>
#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/animate/NqInterpolator.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_core.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    nq_fuzz::start_core();
}

struct Reader {
    const uint8_t* p;
    size_t left;
    uint32_t take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes && left; i++, left--)
            v = v << 8 | *p++;
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    Reader in{data, size};
    uint16_t count = uint16_t(1 + in.take(1) % 4);
    NqInterpolator interp(count);
    int32_t lo[4], hi[4];
    bool any = false;
    while (in.left) {
        uint32_t op = in.take(1) % 4;
        if (op == 0 || op == 1) {
            uint32_t time = in.take(2);
            int32_t values[4];
            for (int j = 0; j < count; j++) {
                values[j] = int32_t(in.take(4));
                if (!any || values[j] < lo[j]) lo[j] = values[j];
                if (!any || values[j] > hi[j]) hi[j] = values[j];
                if (j == count - 1) any = true;
            }
            if (op == 0) {
                interp.addKeyFrame(time, values, uint8_t(in.take(1)));
            } else {
                NqTimingCurve c = {int32_t(in.take(4)), int32_t(in.take(4)), int32_t(in.take(4)),
                                   int32_t(in.take(4))};
                interp.addKeyFrame(time, values, c);
            }
        } else if (op == 2) {
            uint32_t what = in.take(1);
            if (what & 1)
                interp.setEndTime(in.take(2));
            else
                interp.setRepeat(int32_t(in.take(4)), (what & 2) != 0);
            interp.repetitionAt(in.take(2));
        } else {
            int32_t out[4] = {0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A};
            int32_t r = interp.evaluate(in.take(3), out);
            if (r < 0 || r > 2) __builtin_trap();
            for (int j = 0; j < count; j++) {
                if (out[j] == 0x5A5A5A5A) continue; // not written
                if (r == 0 || !any || out[j] < lo[j] || out[j] > hi[j]) __builtin_trap();
            }
        }
    }
    interp.removeAll();
    return 0;
}
