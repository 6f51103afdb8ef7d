// Entropy: words of the board's random-number generator.
#include <cstring>

#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/omap/engines/engines.h"

void DevGetEntropy(void* buffer, uint32_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length) {
        u32 word = rng_read();
        uint32_t n = length < sizeof word ? length : uint32_t(sizeof word);
        memcpy(p, &word, n);
        p += n;
        length -= n;
    }
}
