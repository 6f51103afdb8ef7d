// Colour blitters of 565 devices.
#include <cstring>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "browser/framework/agl/impulse/hsGMask.h"

namespace {
uint16_t* row16(const hsGBitmap& b, int32_t y, int32_t x) {
    return reinterpret_cast<uint16_t*>(b.RowAddr(y)) + x;
}
bool plain_colour(const hsGBitmap& device, const hsGAttribute& attr, uint8_t config) {
    return device.GetConfig() == config && !attr.GetShader() && !attr.GetXferMode();
}
} // namespace

// Opaque colour.

hsGColorBlitter16::hsGColorBlitter16(const hsGBitmap& device, const hsGColor& c)
    : hsGRasterBlitter(device) {
    SetColor(uint8_t(c.r >> 8), uint8_t(c.g >> 8), uint8_t(c.b >> 8), uint8_t(c.a >> 8));
}

void hsGColorBlitter16::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    fR = r;
    fG = g;
    fB = b;
    fA = a;
    fValue = hsGPack565From8(r, g, b);
}

void hsGColorBlitter16::BlitH(int32_t y, int32_t x, int32_t width) {
    hsGFill16(row16(fDevice, y, x), width, fValue);
}

void hsGColorBlitter16::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    for (int32_t i = 0; i < height; i++)
        hsGFill16(row16(fDevice, y + i, x), width, fValue);
}

const hsGBitmap* hsGColorBlitter16::GetSolidColor(uint32_t* value) {
    *value = fValue;
    return &fDevice;
}

bool hsGColorBlitter16::Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) {
    if (!plain_colour(device, attr, hsGBitmap::kConfig565) || attr.GetColor().a < 0xFF00 ||
        maskType != 0)
        return false;
    SetDevice(device);
    const hsGColor& c = attr.GetColor();
    SetColor(uint8_t(c.r >> 8), uint8_t(c.g >> 8), uint8_t(c.b >> 8), uint8_t(c.a >> 8));
    return true;
}

bool hsGColorBlitter16::SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t* oldColor) {
    if (oldColor) *oldColor = hsGPack32(fR, fG, fB, fA);
    SetColor(r, g, b, a);
    return true;
}

// Translucent colour, or coverage.

hsGAlphaColorBlitter16::hsGAlphaColorBlitter16(const hsGBitmap& device, const hsGColor& c)
    : hsGRasterBlitter(device), fColor(c) {}

// Uniform blend with a 5-bit weight h: the three channels spread over one word, one multiply.
void hsGAlphaColorBlitter16::Uniform(uint16_t* p, int32_t n, int32_t h) {
    uint32_t R5 = fColor.r >> 11, G6 = fColor.g >> 10, B5 = fColor.b >> 11;
    uint32_t add = (R5 * uint32_t(h)) << 21 | (G6 * uint32_t(h)) << 10 | (B5 * uint32_t(h));
    fLastDst = uint16_t(~p[0]); // the remembered pixel is of this run only
    for (int32_t i = 0; i < n; i++) {
        uint16_t d = p[i];
        if (d != fLastDst) {
            uint32_t s = uint32_t(d & 0xF800) << 10 | uint32_t(d & 0x07E0) << 5 | (d & 0x001F);
            uint32_t t = s * uint32_t(32 - h) + add;
            fLastDst = d;
            fLastResult = uint16_t((t >> 15 & 0xF800) | (t >> 10 & 0x07E0) | (t >> 5 & 0x001F));
        }
        p[i] = fLastResult;
    }
}

namespace {
// The colour's 565 channels mixed into destination pixels at weight w (1..256): per channel
// d + floor(w * (s - d) / 256), which is (d * (256 - w) + s * w) >> 8 and has no negative term,
// so the three channels ride in one 64-bit word, 16 bits apart, through two multiplies.
struct Mix565 {
    explicit Mix565(const hsGColor& c)
        : fSource(uint64_t(c.r >> 11) << 32 | uint64_t(c.g >> 10) << 16 | uint64_t(c.b >> 11)) {}
    uint16_t operator()(uint16_t d, int32_t w) const {
        uint64_t s = uint64_t(d >> 11) << 32 | uint64_t(d >> 5 & 63) << 16 | uint64_t(d & 31);
        uint64_t t = s * uint64_t(256 - w) + fSource * uint64_t(w);
        return uint16_t((t >> 40 & 31) << 11 | (t >> 24 & 63) << 5 | (t >> 8 & 31));
    }
    uint64_t fSource;
};
} // namespace

void hsGAlphaColorBlitter16::BlitH(int32_t y, int32_t x, int32_t width) {
    uint16_t* p = row16(fDevice, y, x);
    int32_t a = fColor.a >> 8;
    const Mix565 mix(fColor);
    if (fBitMask) {
        for (int32_t i = 0; i < width; i++)
            p[i] = mix(p[i], a + 1);
        return;
    }
    if (!fCoverage) {
        if (fColor.a < 0x700) return;
        Uniform(p, width, (a + 1) >> 3);
        return;
    }
    const uint8_t* coverage = fCoverage;
    if (a != 255) {
        for (int32_t i = 0; i < width; i++) {
            int32_t k = ((a + 1) * coverage[i]) >> 8;
            if (k != 0) p[i] = mix(p[i], k + 1);
        }
        return;
    }
    // Glyph masks are mostly empty: eight empty bytes are passed over at once.
    uint16_t solid = hsGPack565(fColor.r >> 11, fColor.g >> 10, fColor.b >> 11);
    int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        uint64_t eight;
        memcpy(&eight, coverage + i, 8);
        if (eight == 0) continue;
        for (int32_t k = i; k < i + 8; k++) {
            int32_t c = coverage[k];
            if (c != 0) p[k] = c == 255 ? solid : mix(p[k], c + 1);
        }
    }
    for (; i < width; i++) {
        int32_t c = coverage[i];
        if (c != 0) p[i] = c == 255 ? solid : mix(p[i], c + 1);
    }
}

void hsGAlphaColorBlitter16::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    if (fColor.a < 0x700) return;
    int32_t h = ((fColor.a >> 8) + 1) >> 3;
    for (int32_t i = 0; i < height; i++)
        Uniform(row16(fDevice, y + i, x), width, h);
}

void hsGAlphaColorBlitter16::BlitAntiH(int32_t y, int32_t x, const int32_t runs[], uint8_t alpha[],
                                       hsGBlitter*) {
    uint16_t* p = row16(fDevice, y, x);
    int32_t a = fColor.a >> 8;
    uint16_t solid = hsGPack565(fColor.r >> 11, fColor.g >> 10, fColor.b >> 11);
    const Mix565 mix(fColor);
    for (int32_t i = 0;;) {
        int32_t n = runs[i];
        if (n <= 0 || n > kRunEnd) break;
        int32_t al = alpha[i];
        if (al != 0) {
            if (a != 255) {
                int32_t l = ((a + 1) * (al + 1)) >> 11;
                if (l) Uniform(p + i, n, l);
            } else if (al == 255) {
                for (int32_t k = 0; k < n; k++)
                    p[i + k] = solid;
            } else {
                for (int32_t k = 0; k < n; k++)
                    p[i + k] = mix(p[i + k], al + 1);
            }
        }
        i += n;
    }
}

void hsGAlphaColorBlitter16::BlitMask(const hsGMask& mask, hsGRegion* clip) {
    if (mask.fType == hsGMask::kBit_MaskType) {
        fBitMask = true;
        hsGBlitter::BlitMask(mask, clip);
        fBitMask = false;
    } else {
        hsGBlitter::BlitMask(mask, clip);
    }
}

bool hsGAlphaColorBlitter16::Reuse(const hsGBitmap& device, const hsGAttribute& attr,
                                   int32_t maskType) {
    if (!plain_colour(device, attr, hsGBitmap::kConfig565)) return false;
    if (!(attr.GetColor().a < 0xFF00 || maskType == 1)) return false;
    SetDevice(device);
    fColor = attr.GetColor();
    return true;
}

bool hsGAlphaColorBlitter16::SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                                       uint32_t* oldColor) {
    if (oldColor) *oldColor = hsGPack32(fColor.r >> 8, fColor.g >> 8, fColor.b >> 8, fColor.a >> 8);
    fColor = hsGColor{uint16_t(a * 257), uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)};
    return true;
}
