// The voice-tag recogniser's records from outside: templates that the Java side stores and hands
// back (checked and compared) and PCM that the endpointer and feature extraction read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kits/voicetag/voicetag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1) {
        // Two templates, whatever their bytes.
        u8 a[VT_TEMPLATE_BYTES] = {}, b[VT_TEMPLATE_BYTES] = {};
        memcpy(a, data + 1, size - 1 < sizeof a ? size - 1 : sizeof a);
        if (size > 1 + sizeof a)
            memcpy(b, data + 1 + sizeof a,
                   size - 1 - sizeof a < sizeof b ? size - 1 - sizeof a : sizeof b);
        u32 d = vt_distance(a, b);
        bool valid = vt_template_valid(a) && vt_template_valid(b);
        if (valid != (d != ~0u)) abort();
        if (vt_template_valid(a) && vt_distance(a, a) != 0) abort();
        return 0;
    }
    // PCM samples: a template comes only with a word heard, and it is a valid one.
    std::vector<s16> pcm((size - 1) / 2);
    if (!pcm.empty()) memcpy(pcm.data(), data + 1, pcm.size() * 2);
    u8 t[VT_TEMPLATE_BYTES];
    u32 result = 0;
    bool got = vt_template_of(pcm.data(), u32(pcm.size()), t, &result);
    if (got != (result == VT_HEARD)) abort();
    if (got && !vt_template_valid(t)) abort();
    return 0;
}
