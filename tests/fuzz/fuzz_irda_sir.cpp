// The infrared model's SIR deframer on arbitrary air bytes: no frame over the limit, a frame
// whose FCS checks wraps and unwraps to the same bytes, an over-long frame never checks.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sim/devices/irda_sir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t limit = size_t(data[0]) * 5 + 2; // 2 to 1277 bytes, the FCS included
    sim::SirDeframer d(limit);
    for (size_t i = 1; i < size; i++) {
        if (d.take(data[i]) != sim::SirDeframer::kFrame) continue;
        const std::vector<uint8_t>& f = d.frame();
        if (f.size() > limit) abort();
        if (d.too_long() && d.fcs_ok()) abort();
        if (!d.fcs_ok()) continue;
        std::vector<uint8_t> wire = sim::sir_wrap(f.data(), f.size() - 2, data[0] & 3);
        sim::SirDeframer again(limit);
        sim::SirDeframer::Event e = sim::SirDeframer::kNone;
        for (uint8_t b : wire)
            e = again.take(b);
        if (e != sim::SirDeframer::kFrame || !again.fcs_ok() || again.frame() != f) abort();
    }
    return 0;
}
