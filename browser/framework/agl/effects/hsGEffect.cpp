// The effect base: reference size, scale, flattening.
#include "browser/framework/agl/effects/hsGEffect.h"

void hsGEffectPut32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t hsGEffectGet32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

hsGEffect::hsGEffect(hsGFixed refSize)
    : fRefSize(refSize < 0 ? 0 : refSize), fScale(0x10000), fMadeFor(fRefSize) {}

hsGEffect::hsGEffect(const uint8_t** cursor, hsGFixed targetSize) {
    hsGFixed r = hsGFixed(hsGEffectGet32(*cursor));
    *cursor += 4;
    fRefSize = r < 0 ? 0 : r;
    bool scaled = fRefSize != 0 && targetSize > 0;
    fScale = scaled ? nq_math_fixed_div(targetSize, fRefSize) : 0x10000;
    fMadeFor = scaled ? targetSize : fRefSize;
}

int32_t hsGEffect::Flatten(uint8_t* buffer) const {
    if (buffer) hsGEffectPut32(buffer, uint32_t(fRefSize));
    return 4;
}

bool hsGPathEffect::DrawsTextAsPaths(int32_t, uint32_t) const {
    return false;
}
