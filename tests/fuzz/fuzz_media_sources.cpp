// The media models' parsers of host files: the first byte chooses the capture source's WAVE
// reader (0) or the camera's scene decoder (PNG or JPEG, any other value); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/devices/camera_source.h"
#include "sim/devices/media_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string why;
    if (data[0] == 0) {
        std::vector<int16_t> samples;
        if (sim::wav_first_channel(data + 1, size - 1, &samples, &why) && samples.size() > size)
            __builtin_trap(); // more samples than bytes
    } else {
        sim::Picture p;
        if (sim::picture_decode(data + 1, size - 1, &p, &why) &&
            p.rgb.size() != size_t(p.width) * p.height * 3)
            __builtin_trap();
    }
    return 0;
}
