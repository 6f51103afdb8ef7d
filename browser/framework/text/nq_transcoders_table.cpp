// Single-byte transcoders through a code table.
#include "browser/framework/text/nq_transcoder_classes.h"

int32_t NqISO8859Transcoder::toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out) {
    if (length <= 0) return 0;
    uint8_t b = bytes[0];
    *out = b <= fTable->fThreshold ? b : fTable->fCodes[b - fTable->fThreshold - 1];
    return 1;
}

// A counting pass (no out) looks the character up too, so that its count is exact.
int32_t NqISO8859Transcoder::fromUnichar(NqUnichar cp, uint8_t* out) {
    uint8_t scratch;
    if (!out) out = &scratch;
    const int32_t t = fTable->fThreshold;
    if (cp >= 0 && cp < 256 && (cp <= t || fTable->fCodes[cp - t - 1] == cp)) {
        *out = static_cast<uint8_t>(cp);
        return 1;
    }
    const int32_t h = fTable->fHashSize;
    if (h == 0 || cp < 0) return 0;
    int32_t slot = cp % h;
    for (int32_t probe = 0; probe < h; probe++) {
        uint8_t index = fTable->fSlots[slot];
        if (index != 0xFF && fTable->fCodes[index] == cp) {
            *out = static_cast<uint8_t>(index + t + 1);
            return 1;
        }
        slot = slot + 1 == h ? 0 : slot + 1;
    }
    return 0;
}
