// Colour blitters of 32-bit devices; all honour the device's row parity.
#include <cstring>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "browser/framework/agl/impulse/hsGMask.h"

namespace {
uint32_t* row32(const hsGBitmap& b, int32_t y, int32_t x) {
    return reinterpret_cast<uint32_t*>(b.RowAddr(y)) + x;
}
bool plain_colour32(const hsGBitmap& device, const hsGAttribute& attr) {
    return device.BitsPerPixel() == 32 && !attr.GetShader() && !attr.GetXferMode();
}
} // namespace

// Opaque colour without coverage.

hsGColorBlitter32::hsGColorBlitter32(const hsGBitmap& device, const hsGColor& c) : hsGRasterBlitter(device) {
    fValue = hsGPack32(c.r >> 8, c.g >> 8, c.b >> 8, 0xFF);
}

void hsGColorBlitter32::BlitH(int32_t y, int32_t x, int32_t width) {
    if (!RowDrawn(y)) return;
    uint32_t* p = row32(fDevice, y, x);
    for (int32_t i = 0; i < width; i++)
        p[i] = fValue;
}

void hsGColorBlitter32::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    if (fSkipParity >= 0) {
        int32_t first = RowDrawn(y) ? y : y + 1;
        for (int32_t r = first; r < y + height; r += 2)
            BlitH(r, x, width);
        return;
    }
    if (fDevice.RowBytes() == 4 * width && x == 0) {
        uint32_t* p = row32(fDevice, y, 0);
        int64_t n = int64_t(width) * height;
        for (int64_t i = 0; i < n; i++)
            p[i] = fValue;
        return;
    }
    for (int32_t i = 0; i < height; i++)
        BlitH(y + i, x, width);
}

const hsGBitmap* hsGColorBlitter32::GetSolidColor(uint32_t* value) {
    if (fSkipParity >= 0) return nullptr;
    *value = fValue;
    return &fDevice;
}

bool hsGColorBlitter32::Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) {
    if (!plain_colour32(device, attr) || attr.GetColor().a < 0xFF00 || maskType != 0) return false;
    SetDevice(device);
    const hsGColor& c = attr.GetColor();
    fValue = hsGPack32(c.r >> 8, c.g >> 8, c.b >> 8, 0xFF);
    return true;
}

bool hsGColorBlitter32::SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t* oldColor) {
    if (a != 0xFF) return false;
    if (oldColor) *oldColor = fValue;
    fValue = hsGPack32(r, g, b, 0xFF);
    return true;
}

// Translucent colour, or coverage.

hsGAlphaColorBlitter32::hsGAlphaColorBlitter32(const hsGBitmap& device, const hsGColor& c)
    : hsGRasterBlitter(device) {
    SetColor(uint8_t(c.r >> 8), uint8_t(c.g >> 8), uint8_t(c.b >> 8), uint8_t(c.a >> 8));
}

void hsGAlphaColorBlitter32::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    fR = r;
    fG = g;
    fB = b;
    fA = a;
    uint32_t k = uint32_t(a) + 1;
    fPremul = hsGPack32((k * r) >> 8, (k * g) >> 8, (k * b) >> 8, a);
}

uint32_t hsGAlphaColorBlitter32::Uniform(uint32_t d) const {
    uint32_t m = 256 - fA;
    return fPremul + ((((d & 0x00FF00FF) * m) >> 8) & 0x00FF00FF) + ((((d >> 8) & 0x00FF00FF) * m) & 0xFF00FF00);
}

// The coverage rule with k in 1..255.
uint32_t hsGAlphaColorBlitter32::Cover(uint32_t d, uint32_t k) const {
    int32_t A = int32_t(hsGGetA32(d));
    int32_t kk = int32_t(k);
    uint32_t a = uint32_t(kk + A - ((kk * (A + 1)) >> 8));
    auto ch = [&](int32_t c, int32_t cc) { return uint32_t(c + (((kk + 1) * (cc - c)) >> 8)) & 0xFF; };
    return hsGPack32(ch(int32_t(hsGGetR32(d)), fR), ch(int32_t(hsGGetG32(d)), fG), ch(int32_t(hsGGetB32(d)), fB),
                     a & 0xFF);
}

void hsGAlphaColorBlitter32::BlitH(int32_t y, int32_t x, int32_t width) {
    if (!RowDrawn(y)) return;
    uint32_t* p = row32(fDevice, y, x);
    if (fBitMask) {
        for (int32_t i = 0; i < width; i++)
            p[i] = Cover(p[i], fA);
        return;
    }
    if (!fCoverage) {
        uint32_t lastD = ~p[0], lastR = 0;
        for (int32_t i = 0; i < width; i++) {
            if (p[i] != lastD) {
                lastD = p[i];
                lastR = Uniform(lastD);
            }
            p[i] = lastR;
        }
        return;
    }
    for (int32_t i = 0; i < width; i++) {
        uint32_t k = (uint32_t(fCoverage[i]) * (uint32_t(fA) + 1)) >> 8;
        if (k) p[i] = Cover(p[i], k);
    }
}

void hsGAlphaColorBlitter32::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    const uint8_t* saved = fCoverage;
    fCoverage = nullptr;
    for (int32_t i = 0; i < height; i++)
        hsGAlphaColorBlitter32::BlitH(y + i, x, width);
    fCoverage = saved;
}

void hsGAlphaColorBlitter32::BlitMask(const hsGMask& mask, hsGRegion* clip) {
    if (mask.fType == hsGMask::kBit_MaskType) {
        fBitMask = true;
        hsGBlitter::BlitMask(mask, clip);
        fBitMask = false;
    } else {
        // o = c x (cA + 1): nothing up to 255, else the coverage rule with o >> 8 (BlitH).
        hsGBlitter::BlitMask(mask, clip);
    }
}

bool hsGAlphaColorBlitter32::Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) {
    if (!plain_colour32(device, attr)) return false;
    if (!(attr.GetColor().a < 0xFF00 || maskType == 1)) return false;
    SetDevice(device);
    const hsGColor& c = attr.GetColor();
    SetColor(uint8_t(c.r >> 8), uint8_t(c.g >> 8), uint8_t(c.b >> 8), uint8_t(c.a >> 8));
    return true;
}

bool hsGAlphaColorBlitter32::SwapColor(uint8_t r, uint8_t g, uint8_t b, uint8_t, uint32_t* oldColor) {
    if (oldColor) *oldColor = hsGPack32(fR, fG, fB, fA);
    SetColor(r, g, b, fA);
    return true;
}

// Opaque colour with coverage.

void hsGCoverageColorBlitter32::BlitH(int32_t y, int32_t x, int32_t width) {
    if (!RowDrawn(y)) return;
    if (fBitMask || !fCoverage) {
        // A 1-bit mask (the coverage rule with k = 255) or full coverage: the colour.
        uint32_t* p = row32(fDevice, y, x);
        for (int32_t i = 0; i < width; i++)
            p[i] = fBitMask ? Cover(p[i], fA) : fPremul;
        return;
    }
    uint32_t* p = row32(fDevice, y, x);
    for (int32_t i = 0; i < width; i++) {
        uint32_t c = fCoverage[i];
        if (c == 255)
            p[i] = fPremul;
        else if (c)
            p[i] = Cover(p[i], c);
    }
}

void hsGCoverageColorBlitter32::BlitAntiH(int32_t y, int32_t x, const int32_t runs[], uint8_t alpha[],
                                          hsGBlitter*) {
    if (!RowDrawn(y)) return;
    uint32_t* p = row32(fDevice, y, x);
    for (int32_t i = 0;;) {
        int32_t n = runs[i];
        if (n <= 0 || n > kRunEnd) break;
        uint32_t c = alpha[i];
        for (int32_t k = 0; k < n && c; k++)
            p[i + k] = c == 255 ? fPremul : Cover(p[i + k], c);
        i += n;
    }
}

bool hsGCoverageColorBlitter32::Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) {
    if (!plain_colour32(device, attr) || maskType != 1 || attr.GetColor().a < 0xFF00) return false;
    SetDevice(device);
    const hsGColor& c = attr.GetColor();
    SetColor(uint8_t(c.r >> 8), uint8_t(c.g >> 8), uint8_t(c.b >> 8), uint8_t(c.a >> 8));
    return true;
}
