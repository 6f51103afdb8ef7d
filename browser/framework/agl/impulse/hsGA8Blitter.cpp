// Blitters of 8-bit coverage devices: the chooser, the opaque, alpha and shader blitters and
// the coverage copy.
#include "browser/framework/agl/impulse/hsGA8Blitter.h"

#include <cstring>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGShader.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"

namespace {

// Calls op(pixel) for every set bit of a 1-bit mask inside the clip (its spans when complex).
template <typename Op>
void walk_bits(const hsGBitmap& device, const hsGMask& mask, hsGRegion* clip, Op op) {
    hsGIRect r = mask.fBounds;
    if (r.IsEmpty() || !mask.fImage) return;
    if (clip && (clip->IsEmpty() || !r.Intersect(clip->Bounds()))) return;
    for (int32_t y = r.top; y < r.bottom; y++) {
        const uint8_t* bits = mask.fImage + intptr_t(mask.fRowBytes) * (y - mask.fBounds.top);
        uint8_t* row = device.RowAddr(y);
        auto span = [&](int32_t l, int32_t rr) {
            for (int32_t x = l; x < rr; x++) {
                int32_t i = x - mask.fBounds.left;
                if (bits[i >> 3] & (0x80 >> (i & 7))) op(row + x);
            }
        };
        if (clip && clip->IsComplex())
            hsGRegionRowSpans(*clip, y, r.left, r.right, span);
        else
            span(r.left, r.right);
    }
}

inline uint8_t cover(uint32_t d, uint32_t k) {
    return uint8_t(d + k - ((k * (d + 1)) >> 8));
}

} // namespace

hsGBlitter* hsGA8Blitter::Choose(const hsGBitmap& device, hsGShader* shader, hsGXferMode* xfer,
                                 const hsGColor& colour, bool smooth) {
    if (shader || xfer) return new hsGA8ShaderBlitter(device, shader, xfer, colour);
    if (colour.a < 0xFF00 || smooth) return new hsGA8AlphaBlitter(device, colour);
    return new hsGA8OpaqueBlitter(device);
}

void hsGA8OpaqueBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    memset(Row(y) + x, 255, size_t(width));
}

void hsGA8OpaqueBlitter::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    for (int32_t i = 0; i < height; i++)
        memset(Row(y + i) + x, 255, size_t(width));
}

const hsGBitmap* hsGA8OpaqueBlitter::GetSolidColor(uint32_t* value) {
    if (value) *value = 255;
    return &fDevice;
}

void hsGA8OpaqueBlitter::BlitMask(const hsGMask& mask, hsGRegion* clip) {
    if (mask.fType == hsGMask::kAlpha_MaskType) {
        hsGBlitter::BlitMask(mask, clip);
        return;
    }
    walk_bits(fDevice, mask, clip, [](uint8_t* d) { *d = 255; });
}

bool hsGA8OpaqueBlitter::Reuse(const hsGBitmap& device, const hsGAttribute& attr,
                               int32_t maskType) {
    if (device.GetConfig() != hsGBitmap::kConfigA8 || maskType != 0 || attr.GetColor().a < 0xFF00 ||
        attr.GetShader() || attr.GetXferMode() || (attr.GetFlags() & hsGAttribute::kSmooth_Flag))
        return false;
    SetDevice(device);
    return true;
}

void hsGA8AlphaBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    uint8_t* d = Row(y) + x;
    if (fCoverage) {
        for (int32_t i = 0; i < width; i++)
            d[i] = cover(d[i], ((fAlpha + 1) * fCoverage[i]) >> 8);
        return;
    }
    for (int32_t i = 0; i < width; i++)
        d[i] = uint8_t(fAlpha + (((256 - fAlpha) * d[i]) >> 8));
}

void hsGA8AlphaBlitter::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    const uint8_t* saved = fCoverage;
    fCoverage = nullptr;
    for (int32_t i = 0; i < height; i++)
        BlitH(y + i, x, width);
    fCoverage = saved;
}

void hsGA8AlphaBlitter::BlitMask(const hsGMask& mask, hsGRegion* clip) {
    if (mask.fType != hsGMask::kAlpha_MaskType) {
        uint32_t a = fAlpha;
        walk_bits(fDevice, mask, clip,
                  [a](uint8_t* d) { *d = uint8_t(a + (((256 - a) * *d) >> 8)); });
        return;
    }
    // The base walks the mask bytes as coverage through the clip's bounds and spans.
    hsGBlitter::BlitMask(mask, clip);
}

bool hsGA8AlphaBlitter::Reuse(const hsGBitmap& device, const hsGAttribute& attr, int32_t maskType) {
    if (device.GetConfig() != hsGBitmap::kConfigA8 || attr.GetShader() || attr.GetXferMode())
        return false;
    if (!(attr.GetColor().a < 0xFF00 || maskType != 0 ||
          (attr.GetFlags() & hsGAttribute::kSmooth_Flag)))
        return false;
    SetDevice(device);
    fAlpha = attr.GetColor().a >> 8;
    return true;
}

hsGA8ShaderBlitter::hsGA8ShaderBlitter(const hsGBitmap& device, hsGShader* shader,
                                       hsGXferMode* xfer, const hsGColor& colour)
    : hsGRasterBlitter(device), fShader(shader), fXfer(xfer) {
    if (fShader) {
        fShader->AddRef();
        fOpaque = fShader->IsOpaque();
    } else {
        memset(fBuffer, colour.a >> 8, sizeof fBuffer);
        fOpaque = colour.a > 0xFEFF;
    }
    if (fXfer) {
        fXfer->AddRef();
        fXfer->SetFlags(fOpaque ? uint32_t(hsGXferMode::kOpaqueSource) : 0u);
    } else {
        fXfer = hsGXferMode::Create(fOpaque ? hsGXferMode::kSrc : hsGXferMode::kSrcOver);
    }
}

hsGA8ShaderBlitter::~hsGA8ShaderBlitter() {
    if (fShader) fShader->Release();
    fXfer->Release();
}

void hsGA8ShaderBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    uint8_t* d = Row(y) + x;
    const uint8_t* cov = fCoverage;
    while (width > 0) {
        int32_t n = width < 32 ? width : 32;
        if (fShader) fShader->ShadeAlpha(x, y, fBuffer, n);
        fXfer->XferA8(n, fBuffer, d, cov);
        if (cov) cov += n;
        d += n;
        x += n;
        width -= n;
    }
}

void hsGCoverageCopyBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    if (y < 0 || y >= fDevice.Height()) return;
    int64_t l = x < 0 ? 0 : x, r = int64_t(x) + width;
    if (r > fDevice.Width()) r = fDevice.Width();
    if (l >= r) return;
    uint8_t* row = Row(y);
    // From the run's last pixel to its first.
    for (int64_t i = r - 1; i >= l; i--)
        row[i] = fCoverage ? fCoverage[i - x] : 255;
}
