// Sprite blitters: the base that cuts rows to the sprite, the members over the pixel rules, the
// transfer-mode members, the chooser and the drawing entry.
#include "browser/framework/agl/impulse/hsGSpriteBlitter.h"

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/core/nq_exceptions.h"

hsGSpriteBlitter::hsGSpriteBlitter(const hsGBitmap& device, const hsGBitmap& source, int32_t left,
                                   int32_t top, int32_t scale)
    : hsGRasterBlitter(device), fSource(source), fLeft(left), fTop(top), fScale(scale) {}

void hsGSpriteBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    BlitRect(y, x, width, 1);
}

void hsGSpriteBlitter::BlitRect(int32_t y, int32_t x, int32_t width, int32_t height) {
    if (!fSource.Pixels() || !fDevice.Pixels()) return;
    // The rows and columns that both the sprite and the device hold.
    int64_t l = x, t = y, r = int64_t(x) + width, b = int64_t(y) + height;
    int64_t sl = fLeft, st = fTop, sr = sl + fSource.Width(), sb = st + fSource.Height();
    if (l < sl) l = sl;
    if (t < st) t = st;
    if (r > sr) r = sr;
    if (b > sb) b = sb;
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (r > fDevice.Width()) r = fDevice.Width();
    if (b > fDevice.Height()) b = fDevice.Height();
    if (l >= r || t >= b) return;
    int32_t dbytes = fDevice.BitsPerPixel() >> 3, sbytes = fSource.BitsPerPixel() >> 3;
    uint8_t* d = fDevice.RowAddr(int32_t(t)) + l * dbytes;
    const uint8_t* s = fSource.RowAddr(int32_t(t - st)) + (l - sl) * sbytes;
    Rows(d, s, int32_t(r - l), int32_t(b - t));
}

void hsGSpriteBlitter::Rows(uint8_t* dst, const uint8_t* src, int32_t n, int32_t height) {
    for (int32_t k = 0; k < height; k++, dst += fDevice.RowBytes(), src += fSource.RowBytes())
        Row(dst, src, n);
}

bool hsGSpriteBlitter::SetSource(const hsGBitmap& source, int32_t left, int32_t top) {
    // Members are made for one configuration: an RGB32 member would draw an ARGB32 source as
    // opaque, so the configuration must match, not only the depth.
    if (source.GetConfig() != fSource.GetConfig()) return false;
    fSource = source;
    fLeft = left;
    fTop = top;
    return true;
}

bool hsGNullSpriteBlitter::SetSource(const hsGBitmap& source, int32_t left, int32_t top) {
    fSource = source;
    fLeft = left;
    fTop = top;
    return true;
}

namespace {

// A member over one of the pixel rules.
class RuleSprite : public hsGSpriteBlitter {
  public:
    RuleSprite(const hsGBitmap& device, const hsGBitmap& source, int32_t left, int32_t top,
               int32_t scale, hsGSpriteRows::Member member)
        : hsGSpriteBlitter(device, source, left, top, scale), fProc(hsGSpriteRows::ProcOf(member)),
          fMember(member) {}

  protected:
    void Row(uint8_t* dst, const uint8_t* src, int32_t n) override {
        fProc(dst, src, n, fScale, fSource);
    }
    void Rows(uint8_t* dst, const uint8_t* src, int32_t n, int32_t height) override {
        const int32_t drb = fDevice.RowBytes(), srb = fSource.RowBytes();
        if (fMember == hsGSpriteRows::kIndex565 && height > 1) {
            hsGSpriteRows::Index565Rows(dst, drb, src, srb, n, height, fSource);
            return;
        }
        for (int32_t k = 0; k < height; k++, dst += drb, src += srb)
            fProc(dst, src, n, fScale, fSource);
    }

  private:
    hsGSpriteRows::Proc fProc;
    hsGSpriteRows::Member fMember;
};

// Members with a transfer mode: each row becomes premultiplied 32-bit colours (or alphas on
// an 8-bit alpha device) handed with the destination to the mode's row for the device depth.
class XferSprite : public hsGSpriteBlitter {
  public:
    XferSprite(const hsGBitmap& device, const hsGBitmap& source, int32_t left, int32_t top,
               int32_t scale, hsGXferMode* xfer)
        : hsGSpriteBlitter(device, source, left, top, scale), fXfer(xfer) {
        fXfer->AddRef();
        fXfer->SetFlags(0);
    }
    ~XferSprite() override { fXfer->Release(); }

  protected:
    void Row(uint8_t* dst, const uint8_t* src, int32_t n) override {
        uint8_t cfg = fSource.GetConfig();
        if (fDevice.GetConfig() == hsGBitmap::kConfigA8) {
            fXfer->XferA8(n, src, dst, nullptr);
            return;
        }
        uint32_t palette[256];
        int32_t transparent = -1;
        if (cfg == hsGBitmap::kConfigIndex8) {
            hsGColorTable* t = fSource.ColorTable();
            for (int32_t i = 0; i < 256; i++)
                palette[i] = 0;
            if (t) t->CopyColors(palette);
            if (fSource.Flags() & hsGBitmap::kHasTransparentIndex)
                transparent = fSource.TransparentIndex();
        }
        uint32_t s = uint32_t(fScale);
        while (n > 0) {
            int32_t k = n < 32 ? n : 32;
            for (int32_t i = 0; i < k; i++) {
                uint32_t p;
                if (cfg == hsGBitmap::kConfigIndex8) {
                    p = int32_t(src[i]) == transparent ? 0 : palette[src[i]];
                } else if (fSource.BitsPerPixel() == 16) {
                    uint32_t e = hsG565To32(reinterpret_cast<const uint16_t*>(src)[i]);
                    p = hsGPack32((s * hsGGetR32(e)) >> 8, (s * hsGGetG32(e)) >> 8,
                                  (s * hsGGetB32(e)) >> 8, (255 * s) >> 8);
                } else {
                    p = reinterpret_cast<const uint32_t*>(src)[i];
                    if (cfg == hsGBitmap::kConfigARGB32) {
                        if (s < 256)
                            p = hsGPack32((s * hsGGetR32(p)) >> 8, (s * hsGGetG32(p)) >> 8,
                                          (s * hsGGetB32(p)) >> 8, (s * hsGGetA32(p)) >> 8);
                    } else if (s < 256) {
                        p = hsGPack32((s * hsGGetR32(p)) >> 8, (s * hsGGetG32(p)) >> 8,
                                      (s * hsGGetB32(p)) >> 8, (255 * s) >> 8);
                    } else {
                        p |= 0xFF000000u;
                    }
                }
                fBuffer[i] = p;
            }
            if (fDevice.BitsPerPixel() == 32)
                fXfer->Xfer32(k, fBuffer, reinterpret_cast<uint32_t*>(dst), nullptr);
            else
                fXfer->Xfer16(k, fBuffer, reinterpret_cast<uint16_t*>(dst), nullptr);
            src += k * (fSource.BitsPerPixel() >> 3);
            dst += k * (fDevice.BitsPerPixel() >> 3);
            n -= k;
        }
    }

  private:
    hsGXferMode* fXfer;
    uint32_t fBuffer[32];
};

bool is32(uint8_t config) {
    return config == hsGBitmap::kConfigRGB32 || config == hsGBitmap::kConfigARGB32;
}

} // namespace

hsGSpriteBlitter* hsGSpriteBlitter::Choose(const hsGBitmap& device, const hsGBitmap& source,
                                           int32_t left, int32_t top, const hsGColor& colour,
                                           hsGXferMode* xfer) {
    using namespace hsGSpriteRows;
    int32_t a8 = colour.a >> 8, s = a8 + 1;
    bool opaque = a8 == 255;
    if (colour.a < 256 && !xfer) return new hsGNullSpriteBlitter(device, source, left, top, s);
    auto rule = [&](Member m) -> hsGSpriteBlitter* {
        return new RuleSprite(device, source, left, top, s, m);
    };
    auto transfer = [&]() -> hsGSpriteBlitter* {
        return new XferSprite(device, source, left, top, s, xfer);
    };
    uint8_t dc = device.GetConfig(), sc = source.GetConfig();
    bool dev32 = device.BitsPerPixel() == 32, dev565 = dc == hsGBitmap::kConfig565;
    if (dc == hsGBitmap::kConfigA8) {
        if (sc != hsGBitmap::kConfigA8) hsGThrowBadState();
        return xfer ? transfer() : rule(kAlpha8);
    }
    if (sc == hsGBitmap::kConfigIndex8) {
        if (!dev32 && !dev565) hsGThrowBadState();
        if (xfer) return transfer();
        if (dev32) return rule(opaque ? kIndex32 : kIndexFade32);
        return rule(opaque ? kIndex565 : kIndexFade565);
    }
    if (source.BitsPerPixel() == 16) {
        if (dev565) {
            if (xfer) return transfer();
            return rule(opaque ? kCopy565 : kBlend565);
        }
        if (dev32 && !xfer) return rule(opaque ? kExpand565 : kExpandFade565);
        hsGThrowBadState();
    }
    if (is32(sc)) {
        if (xfer) {
            if (!dev32 && !dev565) NqThrow(kNqExceptionType, 5);
            return transfer();
        }
        bool alpha = sc == hsGBitmap::kConfigARGB32;
        if (dev32)
            return rule(opaque ? (alpha ? kOver32 : kCopy32) : (alpha ? kOverFade32 : kFade32));
        if (device.BitsPerPixel() == 16)
            return rule(opaque ? (alpha ? kOver32To565 : k32To565)
                               : (alpha ? kOverFade32To565 : kFade32To565));
        NqThrow(kNqExceptionType, 5);
    }
    hsGThrowBadState();
}

void hsGSpriteBlitter::DrawSprite(const hsGBitmap& device, const hsGBitmap& source, int32_t x,
                                  int32_t y, const hsGColor* colour, hsGXferMode* xfer,
                                  hsGRegion* clip, hsGSpriteBlitter* reuse) {
    const hsGColor white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    if (!colour) colour = &white;
    hsGIRect r = {x, y, int32_t(int64_t(x) + source.Width()),
                  int32_t(int64_t(y) + source.Height())};
    if (int64_t(x) + source.Width() > INT32_MAX || int64_t(y) + source.Height() > INT32_MAX) return;
    if (!r.Intersect(hsGIRect{0, 0, device.Width(), device.Height()})) return;
    if (clip && (clip->IsEmpty() || !r.Intersect(clip->Bounds()))) return;
    hsGBitmap visible(source);
    if (r.left != x || r.top != y) {
        int32_t bytes = source.BitsPerPixel() == 8    ? 1
                        : source.BitsPerPixel() == 16 ? 2
                        : source.BitsPerPixel() == 32 ? 4
                                                      : 0;
        if (!bytes) hsGThrowBadState();
        if (source.Pixels())
            visible.SetPixels(source.RowAddr(r.top - y) + intptr_t(r.left - x) * bytes);
        visible.SetConfigAndSize(source.GetConfig(), source.Width() - (r.left - x),
                                 source.Height() - (r.top - y));
        visible.SetRowBytes(source.RowBytes());
    }
    hsGSpriteBlitter* b = nullptr;
    if (reuse && reuse->SetSource(visible, r.left, r.top)) {
        b = reuse;
        b->AddRef();
    } else {
        b = Choose(device, visible, r.left, r.top, *colour, xfer);
    }
    hsGAutoBlitter guard(b);
    if (!clip || !clip->IsComplex()) {
        b->BlitRect(r.top, r.left, r.Width(), r.Height());
        return;
    }
    for (int32_t row = r.top; row < r.bottom; row++)
        hsGRegionRowSpans(*clip, row, r.left, r.right,
                          [&](int32_t l, int32_t rr) { b->BlitH(row, l, rr - l); });
}
