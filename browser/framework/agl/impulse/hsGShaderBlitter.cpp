// Shader blitters: shader colours (or the colour) through a transfer mode or with coverage.
#include "browser/framework/agl/impulse/hsGA8Blitter.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "browser/framework/agl/impulse/hsGShader.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"

hsGShaderBlitter::hsGShaderBlitter(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType,
                                   Rows rows)
    : hsGShaderBlitter(device, attr, maskType, rows, attr.GetShader()) {}

hsGShaderBlitter::hsGShaderBlitter(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType,
                                   Rows rows, hsGShader* shader)
    : hsGRasterBlitter(device), fShader(shader), fXfer(attr.GetXferMode()), fMaskType(maskType),
      fRows(rows) {
    fColor = hsGColorToPixel32(attr.GetColor());
    if (fShader) {
        fShader->AddRef();
        fOpaque = fShader->IsOpaque();
    } else {
        for (uint32_t& c : fBuffer)
            c = fColor;
        fOpaque = hsGGetA32(fColor) == 255;
    }
    if (fXfer) {
        fXfer->AddRef();
        fXfer->SetFlags(fOpaque ? uint32_t(hsGXferMode::kOpaqueSource) : 0u);
    } else {
        fXfer = fOpaque ? static_cast<hsGXferMode*>(new hsGSrcXferMode())
                        : static_cast<hsGXferMode*>(new hsGSrcOverXferMode());
    }
}

hsGShaderBlitter::~hsGShaderBlitter() {
    if (fShader) fShader->Release();
    fXfer->Release();
}

void hsGShaderBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    bool wide = fDevice.BitsPerPixel() == 32;
    if (wide && !RowDrawn(y)) return;
    const uint8_t* cov = fCoverage;
    uint8_t* row = Row(y);
    while (width > 0) {
        int32_t n = width < 32 ? width : 32;
        if (fShader) fShader->ShadeRow(x, y, fBuffer, n);
        if (!wide) {
            fXfer->Xfer16(n, fBuffer, reinterpret_cast<uint16_t*>(row) + x, cov);
        } else if (fRows == kTransferRows) {
            fXfer->Xfer32(n, fBuffer, reinterpret_cast<uint32_t*>(row) + x, cov);
        } else {
            uint32_t* d = reinterpret_cast<uint32_t*>(row) + x;
            for (int32_t i = 0; i < n; i++) {
                uint32_t c = cov ? cov[i] : 255, s = fBuffer[i], sA = hsGGetA32(s);
                if (c == 255 && sA == 255) {
                    d[i] = s;
                    continue;
                }
                uint32_t k = ((c + 1) * sA) >> 8;
                if (k == 0) continue;
                uint32_t t = 256 - k, D = d[i];
                auto ch = [&](uint32_t sc, uint32_t dc) {
                    return ((c == 255 ? sc : ((c + 1) * sc) >> 8) + ((dc * t) >> 8)) & 0xFF;
                };
                d[i] = hsGPack32(ch(hsGGetR32(s), hsGGetR32(D)), ch(hsGGetG32(s), hsGGetG32(D)),
                                 ch(hsGGetB32(s), hsGGetB32(D)), (k + ((hsGGetA32(D) * t) >> 8)) & 0xFF);
            }
        }
        if (cov) cov += n;
        x += n;
        width -= n;
    }
}

hsGShaderDirectBlitter::hsGShaderDirectBlitter(const hsGBitmap& device, hsGShader* shader)
    : hsGRasterBlitter(device), fShader(shader) {
    fShader->AddRef();
}

hsGShaderDirectBlitter::~hsGShaderDirectBlitter() {
    fShader->Release();
}

void hsGShaderDirectBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    fShader->ShadeRow(x, y, reinterpret_cast<uint32_t*>(Row(y)) + x, width);
}

hsGBlitter* hsGBlitter::Choose(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) {
    hsGXferMode* xfer = attr.GetXferMode();
    hsGShader* shader = attr.GetShader();
    const hsGColor& color = attr.GetColor();
    if (xfer) {
        hsGBlitter* b = xfer->CreateBlitter(device, (attr.GetFlags() & hsGAttribute::kSmooth_Flag) != 0,
                                            color, maskType != 0);
        if (b) return b;
    } else if (color.a < 256) {
        return new hsGNullBlitter(device);
    }
    if (device.GetConfig() == hsGBitmap::kConfigA8)
        // Coverage asked for is honoured like the smooth flag's.
        return hsGA8Blitter::Choose(device, shader, xfer, color,
                                    (attr.GetFlags() & hsGAttribute::kSmooth_Flag) != 0 || maskType != 0);
    if (device.BitsPerPixel() == 32) {
        if (shader) {
            if (shader->IsOpaque() && !xfer && maskType == 0) return new hsGShaderDirectBlitter(device, shader);
            return new hsGShaderBlitter(device, attr, maskType,
                                        xfer || maskType == 0 ? hsGShaderBlitter::kTransferRows
                                                              : hsGShaderBlitter::kCoverageRows);
        }
        if (xfer) return new hsGShaderBlitter(device, attr, maskType, hsGShaderBlitter::kTransferRows);
        if (color.a <= 0xFEFF) return new hsGAlphaColorBlitter32(device, color);
        if (maskType == 1) return new hsGCoverageColorBlitter32(device, color);
        return new hsGColorBlitter32(device, color);
    }
    if (device.GetConfig() == hsGBitmap::kConfig565) {
        if (shader || xfer) return new hsGShaderBlitter(device, attr, maskType, hsGShaderBlitter::kTransferRows);
        if (color.a < 0xFF00 || maskType == 1) return new hsGAlphaColorBlitter16(device, color);
        return new hsGColorBlitter16(device, color);
    }
    hsGThrowBadState();
}
