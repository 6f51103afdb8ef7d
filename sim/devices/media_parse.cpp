// The capture source's WAVE file: RIFF chunks walked within the file's bytes, the format chunk
// before the data chunk, 16-bit PCM only.
#include "sim/devices/media_parse.h"

#include <cstring>

namespace sim {

bool wav_first_channel(const uint8_t* b, size_t size, std::vector<int16_t>* out, std::string* why) {
    auto le = [&](size_t at, unsigned bytes) {
        uint32_t v = 0;
        for (unsigned i = 0; i < bytes; i++)
            v |= uint32_t(b[at + i]) << (8 * i);
        return v;
    };
    if (size < 12 || memcmp(b, "RIFF", 4) || memcmp(b + 8, "WAVE", 4)) {
        *why = "not a WAVE file";
        return false;
    }
    unsigned channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= size;) {
        size_t body = at + 8;
        size_t len = le(at + 4, 4);
        if (len > size - body) len = size - body;
        if (!memcmp(b + at, "fmt ", 4) && len >= 16) {
            if (le(body, 2) != 1) {
                *why = "not PCM";
                return false;
            }
            channels = le(body + 2, 2);
            bits = le(body + 14, 2);
        } else if (!memcmp(b + at, "data", 4)) {
            if (bits != 16 || channels == 0) {
                *why = "not 16-bit PCM";
                return false;
            }
            size_t frame = 2 * size_t(channels);
            for (size_t i = 0; i + frame <= len; i += frame)
                out->push_back(int16_t(le(body + i, 2)));
            return true;
        }
        at = body + len + (len & 1);
    }
    *why = "no data chunk";
    return false;
}

} // namespace sim
