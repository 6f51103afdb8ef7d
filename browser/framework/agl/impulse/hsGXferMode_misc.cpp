// The saturation, XOR and invert modes and the XOR blitter.
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/agl/utils/hsGTypes.h"

// Saturation.

hsGSaturationXferMode::hsGSaturationXferMode(int32_t amount) {
    if (amount < 0) amount = 0;
    if (amount > 255) amount = 255;
    fAmount = amount + 1;
}

void hsGSaturationXferMode::Saturate(uint32_t s, int32_t* r, int32_t* g, int32_t* b) const {
    int32_t R = int32_t(hsGGetR32(s)), G = int32_t(hsGGetG32(s)), B = int32_t(hsGGetB32(s));
    int32_t grey = (77 * R + 151 * G + 28 * B) >> 8;
    *r = grey + ((fAmount * (R - grey)) >> 8);
    *g = grey + ((fAmount * (G - grey)) >> 8);
    *b = grey + ((fAmount * (B - grey)) >> 8);
}

void hsGSaturationXferMode::Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) {
    for (int32_t i = n - 1; i >= 0; i--) {
        int32_t r, g, b;
        Saturate(src[i], &r, &g, &b);
        if ((fFlags & 1) && !cov) {
            dst[i] = hsGPack32(uint32_t(r) & 0xFF, uint32_t(g) & 0xFF, uint32_t(b) & 0xFF, 0xFF);
            continue;
        }
        int32_t e = int32_t(hsGGetA32(src[i]));
        if (cov) {
            int32_t c = cov[i] + 1;
            r = (r * c) >> 8;
            g = (g * c) >> 8;
            b = (b * c) >> 8;
            e = (e * c) >> 8;
        }
        int32_t m = e + 1;
        uint32_t d = dst[i];
        auto blend = [&](int32_t s, int32_t dc) { return uint32_t(dc + ((m * (s - dc)) >> 8)) & 0xFF; };
        dst[i] = hsGPack32(blend(r, int32_t(hsGGetR32(d))), blend(g, int32_t(hsGGetG32(d))),
                           blend(b, int32_t(hsGGetB32(d))), (hsGGetA32(d) * uint32_t(m)) >> 8);
    }
}

void hsGSaturationXferMode::Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) {
    for (int32_t i = n - 1; i >= 0; i--) {
        int32_t r, g, b;
        Saturate(src[i], &r, &g, &b);
        r >>= 3;
        g >>= 2;
        b >>= 3;
        int32_t k = int32_t(hsGGetA32(src[i])) + 1;
        if (cov) {
            int32_t c = cov[i] + 1;
            r = (r * c) >> 8;
            g = (g * c) >> 8;
            b = (b * c) >> 8;
            k = (k * c) >> 8;
        }
        uint16_t d = dst[i];
        int32_t fr = d >> 11, fg = (d >> 5) & 63, fb = d & 31;
        fr += (k * (r - fr)) >> 8;
        fg += (k * (g - fg)) >> 8;
        fb += (k * (b - fb)) >> 8;
        dst[i] = hsGPack565(uint32_t(fr) & 31, uint32_t(fg) & 63, uint32_t(fb) & 31);
    }
}

void hsGSaturationXferMode::XferIndex8(int32_t, const uint32_t[], uint8_t[], hsGColorTable*, const uint8_t[]) {
    hsGThrowBadState();
}
void hsGSaturationXferMode::XferA8(int32_t, const uint8_t[], uint8_t[], const uint8_t[]) {
    hsGThrowBadState();
}
void hsGSaturationXferMode::Unsupported() {
    hsGThrowBadState();
}

// XOR.

void hsGXorXferMode::Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) {
    uint32_t x = hsGPack32(fR, fG, fB, 0);
    for (int32_t i = 0; i < n; i++)
        if (!cov || cov[i]) dst[i] ^= (src[i] & 0x00FFFFFF) ^ x;
}

void hsGXorXferMode::Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) {
    uint16_t x = hsGPack565From8(fR, fG, fB);
    for (int32_t i = 0; i < n; i++)
        if (!cov || cov[i])
            dst[i] ^= uint16_t(hsGPack565From8(hsGGetR32(src[i]), hsGGetG32(src[i]), hsGGetB32(src[i])) ^ x);
}

void hsGXorXferMode::XferIndex8(int32_t n, const uint32_t src[], uint8_t dst[], hsGColorTable* table,
                                const uint8_t cov[]) {
    if (!table || table->Count() == 0) return;
    const uint8_t* inverse = table->GetInverseTable();
    for (int32_t i = 0; i < n; i++) {
        if (cov && !cov[i]) continue;
        uint32_t s = src[i], e = table->GetColor(dst[i]);
        uint32_t r = hsGGetR32(s) ^ hsGGetR32(e) ^ fR, g = hsGGetG32(s) ^ hsGGetG32(e) ^ fG,
                 b = hsGGetB32(s) ^ hsGGetB32(e) ^ fB;
        dst[i] = inverse[(r & 0xF0) << 4 | (g & 0xF0) | (b >> 4)];
    }
}

void hsGXorXferMode::XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t[]) {
    for (int32_t i = 0; i < n; i++)
        dst[i] ^= uint8_t(src[i] ^ 0xFF);
}

hsGBlitter* hsGXorXferMode::CreateBlitter(const hsGBitmap& device, bool smooth, const hsGColor& color,
                                          bool flag) {
    if (smooth || flag || color.a != 0xFFFF) return nullptr;
    uint8_t bpp = device.BitsPerPixel();
    if (bpp != 8 && bpp != 16 && bpp != 32) return nullptr;
    if (device.GetConfig() == hsGBitmap::kConfigIndex8 &&
        (!device.ColorTable() || device.ColorTable()->Count() == 0))
        return nullptr;
    return new hsGXorBlitter(device, this, color);
}

// Invert.

void hsGInvertXferMode::Xfer32(int32_t n, const uint32_t[], uint32_t dst[], const uint8_t[]) {
    for (int32_t i = 0; i < n; i++)
        dst[i] = ~dst[i];
}
void hsGInvertXferMode::Xfer16(int32_t n, const uint32_t[], uint16_t dst[], const uint8_t[]) {
    for (int32_t i = 0; i < n; i++)
        dst[i] = uint16_t(~dst[i]);
}
void hsGInvertXferMode::XferIndex8(int32_t n, const uint32_t[], uint8_t dst[], hsGColorTable*, const uint8_t[]) {
    for (int32_t i = 0; i < n; i++)
        dst[i] = uint8_t(~dst[i]);
}
void hsGInvertXferMode::XferA8(int32_t n, const uint8_t[], uint8_t dst[], const uint8_t[]) {
    for (int32_t i = 0; i < n; i++)
        dst[i] = uint8_t(~dst[i]);
}

// The XOR blitter.

hsGXorBlitter::hsGXorBlitter(const hsGBitmap& device, hsGXorXferMode* mode, const hsGColor& color)
    : hsGRasterBlitter(device), fMode(mode) {
    fMode->AddRef();
    fR = uint8_t(color.r >> 8);
    fG = uint8_t(color.g >> 8);
    fB = uint8_t(color.b >> 8);
    fA = uint8_t(color.a >> 8);
    ComputeValue();
}

hsGXorBlitter::~hsGXorBlitter() {
    fMode->Release();
}

void hsGXorBlitter::ComputeValue() {
    uint8_t r = fMode->R(), g = fMode->G(), b = fMode->B();
    switch (fDevice.BitsPerPixel()) {
    case 32:
        fValue = uint32_t(fR ^ r) | uint32_t(fG ^ g) << 8 | uint32_t(fB ^ b) << 16;
        break;
    case 16:
        fValue = hsGPack565From8(fR ^ r, fG ^ g, fB ^ b);
        break;
    default:
        if (fDevice.GetConfig() == hsGBitmap::kConfigIndex8 && fDevice.ColorTable())
            fValue = uint32_t(fDevice.ColorTable()->Lookup(fR, fG, fB) ^ fDevice.ColorTable()->Lookup(r, g, b));
        else
            fValue = uint32_t(fA ^ 255);
        break;
    }
}

void hsGXorBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    uint8_t* row = Row(y);
    switch (fDevice.BitsPerPixel()) {
    case 32: {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + x;
        for (int32_t i = 0; i < width; i++)
            p[i] ^= fValue;
        break;
    }
    case 16: {
        uint16_t* p = reinterpret_cast<uint16_t*>(row) + x;
        for (int32_t i = 0; i < width; i++)
            p[i] ^= uint16_t(fValue);
        break;
    }
    default:
        for (int32_t i = 0; i < width; i++)
            row[x + i] ^= uint8_t(fValue);
        break;
    }
}

void hsGXorBlitter::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    for (int32_t i = 0; i < height; i++)
        BlitH(y + i, x, width);
}

bool hsGXorBlitter::Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t) {
    if (attr.GetXferMode() != fMode || attr.GetShader() || attr.GetColor().a < 0xFF00 ||
        device.GetConfig() != fDevice.GetConfig())
        return false;
    SetDevice(device);
    const hsGColor& c = attr.GetColor();
    fR = uint8_t(c.r >> 8);
    fG = uint8_t(c.g >> 8);
    fB = uint8_t(c.b >> 8);
    fA = uint8_t(c.a >> 8);
    ComputeValue();
    return true;
}
