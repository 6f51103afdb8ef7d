// The blitter base: rows, blocks, generic mask and anti-aliased-run drawing; the raster and
// null blitters and the two clip wrappers.
#include "browser/framework/agl/impulse/hsGBlitter.h"

#include <cstring>

#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGRegion.h"

void hsGBlitter::BlitH(int32_t, int32_t, int32_t) {}

void hsGBlitter::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    for (int32_t i = 0; i < height; i++)
        BlitH(y + i, x, width);
}

const hsGBitmap* hsGBlitter::GetSolidColor(uint32_t*) {
    return nullptr;
}

void hsGBlitter::BeginBounds(const hsGIRect&) {}

bool hsGBlitter::Reuse(const hsGBitmap&, const hsGAttribute&, int32_t) {
    return false;
}

bool hsGBlitter::SwapColor(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t*) {
    return false;
}

void hsGBlitter::BlitMask(const hsGMask& mask, hsGRegion* clip) {
    if (!mask.fImage) return;
    if (mask.fType == hsGMask::kAlpha_MaskType)
        BlitAlphaMask(mask, clip);
    else
        BlitBitMask(mask, clip);
}

void hsGBlitter::BlitLentMasks(const hsGLentMask masks[], int32_t count, uint16_t type,
                               hsGRegion* clip) {
    hsGMask mask;
    mask.fType = type;
    for (int32_t i = 0; i < count; i++) {
        mask.fBounds = masks[i].fBounds;
        mask.fRowBytes = masks[i].fRowBytes;
        mask.fImage = const_cast<uint8_t*>(masks[i].fImage);
        BlitMask(mask, masks[i].fClipped ? clip : nullptr);
    }
    mask.fImage = nullptr;
}

void hsGBlitter::BlitAlphaMask(const hsGMask& mask, hsGRegion* clip) {
    hsGIRect r = mask.fBounds;
    if (r.IsEmpty()) return;
    if (clip && (clip->IsEmpty() || !r.Intersect(clip->Bounds()))) return;
    const uint8_t* image = mask.fImage;
    auto at = [&](int32_t y, int32_t x) {
        return image + intptr_t(mask.fRowBytes) * (y - mask.fBounds.top) + (x - mask.fBounds.left);
    };
    if (clip && clip->IsComplex()) {
        for (int32_t y = r.top; y < r.bottom; y++)
            hsGRegionRowSpans(*clip, y, r.left, r.right, [&](int32_t l, int32_t rr) {
                fCoverage = at(y, l);
                BlitH(y, l, rr - l);
            });
    } else {
        for (int32_t y = r.top; y < r.bottom; y++) {
            fCoverage = at(y, r.left);
            BlitH(y, r.left, r.Width());
        }
    }
    fCoverage = nullptr;
}

void hsGBlitter::BlitBitMask(const hsGMask& mask, hsGRegion* clip) {
    hsGIRect r = mask.fBounds;
    if (r.IsEmpty()) return;
    if (clip && clip->IsEmpty()) return;
    hsGRegionClipBlitter wrapper(this, clip);
    hsGBlitter* to = clip ? static_cast<hsGBlitter*>(&wrapper) : this;
    int32_t width = r.Width();
    for (int32_t y = r.top; y < r.bottom; y++) {
        const uint8_t* row = mask.fImage + intptr_t(mask.fRowBytes) * (y - r.top);
        int32_t x = 0;
        while (x < width) {
            // A run of set bits.
            while (x < width && !(row[x >> 3] & (0x80 >> (x & 7))))
                x++;
            int32_t start = x;
            while (x < width && (row[x >> 3] & (0x80 >> (x & 7))))
                x++;
            if (x > start) to->BlitH(y, r.left + start, x - start);
        }
    }
}

void hsGBlitter::BlitAntiH(int32_t y, int32_t x, const int32_t runs[], uint8_t alpha[],
                           hsGBlitter* opaque) {
    if (!opaque) opaque = this;
    int32_t i = 0;
    for (;;) {
        int32_t n = runs[i];
        if (n <= 0 || n > kRunEnd) break;
        uint8_t a = alpha[i];
        if (a == 0) {
            i += n;
            continue;
        }
        if (a == 255) {
            opaque->fCoverage = nullptr;
            opaque->BlitH(y, x + i, n);
            i += n;
            continue;
        }
        memset(alpha + i, a, size_t(n));
        int32_t j = i + n;
        // Short partial runs that follow join this row call.
        while (runs[j] > 0 && runs[j] <= 4) {
            memset(alpha + j, alpha[j], size_t(runs[j]));
            j += runs[j];
        }
        fCoverage = alpha + i;
        BlitH(y, x + i, j - i);
        fCoverage = nullptr;
        i = j;
    }
}

hsGRasterBlitter::hsGRasterBlitter(const hsGBitmap& device) {
    SetDevice(device);
}

void hsGRasterBlitter::SetDevice(const hsGBitmap& device) {
    // A blitter reused on the target it has keeps its copy of it.
    if (device.Pixels() == fDevice.Pixels() && device.RowBytes() == fDevice.RowBytes() &&
        device.Width() == fDevice.Width() && device.Height() == fDevice.Height() &&
        device.Flags() == fDevice.Flags() && device.GetConfig() == fDevice.GetConfig() &&
        device.BitsPerPixel() == fDevice.BitsPerPixel() &&
        device.TransparentIndex() == fDevice.TransparentIndex() &&
        device.ColorTable() == fDevice.ColorTable())
        return;
    fDevice = device;
    uint8_t parity = device.Flags() & hsGBitmap::kParityMask;
    fSkipParity = parity == 1 ? 0 : parity == 2 ? 1 : -1;
}

void hsGRectClipBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    if (y < fClip.top || y >= fClip.bottom) return;
    int64_t l = x, r = int64_t(x) + width;
    if (l < fClip.left) l = fClip.left;
    if (r > fClip.right) r = fClip.right;
    if (l < r) fTarget->BlitH(y, int32_t(l), int32_t(r - l));
}

void hsGRectClipBlitter::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    hsGIRect r = {x, y, x + width, y + height};
    if (r.Intersect(fClip)) fTarget->BlitRect(r.top, r.left, r.Width(), r.Height());
}

void hsGRegionClipBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    hsGRegionRowSpans(*fClip, y, x, x + width,
                      [&](int32_t l, int32_t r) { fTarget->BlitH(y, l, r - l); });
}

void hsGRegionClipBlitter::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    for (int32_t i = 0; i < height; i++)
        BlitH(y + i, x, width);
}
