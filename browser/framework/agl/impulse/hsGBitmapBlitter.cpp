// Transformed bitmap drawing: the chooser and the members' pixel rules.
#include "browser/framework/agl/impulse/hsGBitmapBlitter.h"

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBitmapShader.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGNearest.h"
#include "browser/framework/agl/impulse/hsGSpriteBlitter.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/core/nq_exceptions.h"

namespace {
bool is32(uint8_t config) {
    return config == hsGBitmap::kConfigRGB32 || config == hsGBitmap::kConfigARGB32;
}
bool is16(uint8_t config) {
    return config == hsGBitmap::kConfig565 || config == hsGBitmap::kConfig16B;
}
int32_t clampi(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The nearest source column or row of a 16.16 coordinate, clamped to the source.
int32_t nearest_index(hsGFixed f, int32_t n) {
    return clampi(int32_t((int64_t(f) + 0x8000) >> 16), 0, n - 1);
}

// Quantised colour (8-bit channels) with alpha a over a 565 pixel (rules A and B).
inline void over565(uint16_t* d, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t a) {
    if (a == 0) return;
    uint32_t r = r8 >> 3, g = g8 >> 2, b = b8 >> 3;
    if (a < 255) {
        uint32_t dst = *d;
        r += ((dst >> 11) * (256 - a)) >> 8;
        g += (((dst >> 5) & 63) * (256 - a)) >> 8;
        b += ((dst & 31) * (256 - a)) >> 8;
    }
    *d = hsGPack565(r & 31, g & 63, b & 31);
}

// Stretched rows (the source column goes up by less than one a pixel) whose coordinates stay in
// 16.16 range are drawn in runs of pixels that sample the same column.
bool runs_fit(hsGFixed fx, hsGFixed dx, int32_t n) {
    return dx >= 0 && dx < 0x10000 && int64_t(fx) + int64_t(n - 1) * dx <= INT32_MAX;
}

// The clamped source column at cur (16.16) in *ix, and how many of the next left pixels,
// stepping by dx >= 0, sample it.
int32_t run_length(int64_t cur, hsGFixed dx, int32_t sw, int32_t left, int32_t* ix) {
    int32_t raw = int32_t((cur + 0x8000) >> 16);
    *ix = clampi(raw, 0, sw - 1);
    if (dx == 0 || raw >= sw - 1) return left;
    // The column changes where cur + 0x8000 reaches the next whole column (column 1 for the
    // columns clamped to 0).
    int64_t boundary = (int64_t(raw < 0 ? 0 : raw) + 1) * 0x10000 - 0x8000;
    int64_t k = (boundary - cur + dx - 1) / dx;
    return k < left ? int32_t(k) : left;
}

// Source pixel p (8-bit channels, alpha A) at paint weight s over a 565 pixel.
inline void pixel_32_to_565(uint16_t* d, uint32_t p, uint32_t A, uint32_t s) {
    if (s >= 256)
        over565(d, hsGGetR32(p), hsGGetG32(p), hsGGetB32(p), A);
    else
        over565(d, (s * hsGGetR32(p)) >> 8, (s * hsGGetG32(p)) >> 8, (s * hsGGetB32(p)) >> 8, (s * A) >> 8);
}

// A 565 source pixel v mixed into a 565 pixel at weight s (1..255).
inline void mix_565(uint16_t* d, int32_t v, int32_t s) {
    int32_t dv = *d, dr = dv >> 11, dg = (dv >> 5) & 63, db = dv & 31;
    *d = hsGPack565(uint32_t(dr + ((s * ((v >> 11) - dr)) >> 8)), uint32_t(dg + ((s * (((v >> 5) & 63) - dg)) >> 8)),
                    uint32_t(db + ((s * ((v & 31) - db)) >> 8)));
}

// One row of a 32-bit source drawn nearest onto 565 pixels: the source column of each pixel
// steps by dx from fx, the row is fixed. alphaBits is 0xFF000000 for opaque sources.
void row_32_to_565(uint16_t* d, int32_t n, const uint32_t* src, int32_t sw, hsGFixed fx, hsGFixed dx,
                   uint32_t alphaBits, uint32_t s) {
    if (runs_fit(fx, dx, n)) {
        int64_t cur = fx;
        for (int32_t i = 0; i < n;) {
            int32_t ix, k = run_length(cur, dx, sw, n - i, &ix);
            uint32_t p = src[ix] | alphaBits, A = hsGGetA32(p);
            // Opaque pixels do not depend on the destination: a run of one is a fill.
            if (s >= 256 && A == 255)
                hsGFill16(d + i, k, hsGPack565From8(hsGGetR32(p), hsGGetG32(p), hsGGetB32(p)));
            else
                for (int32_t j = 0; j < k; j++)
                    pixel_32_to_565(d + i + j, p, A, s);
            i += k;
            cur += int64_t(k) * dx;
        }
        return;
    }
    for (int32_t i = 0; i < n; i++, fx = hsGAdd(fx, dx)) {
        uint32_t p = src[nearest_index(fx, sw)] | alphaBits;
        pixel_32_to_565(d + i, p, hsGGetA32(p), s);
    }
}

// One row of a 565 source drawn nearest onto 565 pixels at weight s (256: copied).
void row_565_to_565(uint16_t* d, int32_t n, const uint16_t* src, int32_t sw, hsGFixed fx, hsGFixed dx,
                    int32_t s) {
    if (runs_fit(fx, dx, n)) {
        int64_t cur = fx;
        for (int32_t i = 0; i < n;) {
            int32_t ix, k = run_length(cur, dx, sw, n - i, &ix);
            if (s == 256)
                hsGFill16(d + i, k, src[ix]);
            else
                for (int32_t j = 0; j < k; j++)
                    mix_565(d + i + j, src[ix], s);
            i += k;
            cur += int64_t(k) * dx;
        }
        return;
    }
    for (int32_t i = 0; i < n; i++, fx = hsGAdd(fx, dx)) {
        if (s == 256)
            d[i] = src[nearest_index(fx, sw)];
        else
            mix_565(d + i, src[nearest_index(fx, sw)], s);
    }
}

// Indexed sources that need alpha, filtering, rotation or a transfer mode: a clamped bitmap
// shader drawn through the shader blitter.
hsGBlitter* indexed_by_shader(const hsGBitmap& device, int32_t maskType, const hsGBitmap& source,
                              const hsGAttribute& attr, const hsGMatrix& matrix) {
    hsGBitmapShader* shader = new hsGBitmapShader(source, hsGBitmapShader::kTileClamp);
    shader->SetContext(device, attr, &matrix);
    hsGShaderBlitter::Rows rows = device.BitsPerPixel() == 32 && !attr.GetXferMode() && maskType != 0
                                      ? hsGShaderBlitter::kCoverageRows
                                      : hsGShaderBlitter::kTransferRows;
    hsGBlitter* b = new hsGShaderBlitter(device, attr, maskType, rows, shader);
    shader->Release();
    return b;
}

} // namespace

hsGBlitter* hsGBitmapBlitter::Choose(const hsGBitmap& device, int32_t maskType, const hsGBitmap& source,
                                     const hsGAttribute& attr, const hsGMatrix& matrix) {
    hsGMatrix m = matrix;
    uint32_t type = m.ComputeType();
    hsGMatrix inv;
    if (!m.Invert(&inv)) return new hsGNullBlitter(device);
    if (type < hsGMatrix::kScale_Type) {
        // A translation: the sprite blitter at the translation rounded to whole pixels.
        int32_t tx = int32_t((int64_t(m.fMat[hsGMatrix::kTransX]) + 0x8000) >> 16);
        int32_t ty = int32_t((int64_t(m.fMat[hsGMatrix::kTransY]) + 0x8000) >> 16);
        return hsGSpriteBlitter::Choose(device, source, tx, ty, attr.GetColor(), attr.GetXferMode());
    }
    uint32_t a8 = attr.GetColor().a >> 8;
    int32_t s = int32_t(a8) + 1;
    bool filter = (attr.GetFlags() & hsGAttribute::kFilterBitmap_Flag) != 0;
    hsGXferMode* xfer = attr.GetXferMode();
    uint8_t sc = source.GetConfig();
    if (device.BitsPerPixel() == 16) {
        if (sc == hsGBitmap::kConfigIndex8) {
            uint32_t it = inv.ComputeType();
            if (!xfer && a8 == 255 && !filter && it <= (hsGMatrix::kTranslate_Type | hsGMatrix::kScale_Type))
                return new hsGBitmapBlitter(device, source, kIndex565, inv, s, nullptr);
            return indexed_by_shader(device, maskType, source, attr, m);
        }
        if (is32(sc)) {
            if (xfer) {
                xfer->SetFlags(sc != hsGBitmap::kConfigARGB32 ? uint32_t(hsGXferMode::kOpaqueSource) : 0u);
                return new hsGBitmapBlitter(device, source, kXfer32To565, inv, s, xfer);
            }
            return new hsGBitmapBlitter(device, source, filter ? k32To565Filter : k32To565, inv, s, nullptr);
        }
        if (is16(sc)) {
            if (xfer) {
                xfer->SetFlags(hsGXferMode::kOpaqueSource);
                return new hsGBitmapBlitter(device, source, kXfer565To565, inv, s, xfer);
            }
            return new hsGBitmapBlitter(device, source, filter ? k565To565Filter : k565To565, inv, s, nullptr);
        }
        NqThrow(kNqExceptionType, 5);
    }
    if (device.BitsPerPixel() == 32) {
        if (sc == hsGBitmap::kConfigIndex8) {
            if (!xfer && attr.GetColor().a >= 0xFF00 && !filter)
                return new hsGBitmapBlitter(device, source, kIndex32, inv, s, nullptr);
            return indexed_by_shader(device, maskType, source, attr, m);
        }
        if (is32(sc)) {
            if (xfer) {
                xfer->SetFlags(sc != hsGBitmap::kConfigARGB32 ? uint32_t(hsGXferMode::kOpaqueSource) : 0u);
                return new hsGBitmapBlitter(device, source, kXfer32To32, inv, s, xfer);
            }
            if (sc == hsGBitmap::kConfigARGB32)
                return new hsGBitmapBlitter(device, source, filter ? kARGB32Filter : kARGB32, inv, s, nullptr);
            int32_t v = int32_t(a8) + 1 <= 128 ? int32_t(a8) + 1 : int32_t(a8);
            return new hsGBitmapBlitter(device, source, filter ? kRGB32Filter : kRGB32, inv, v, nullptr);
        }
        if (is16(sc)) return new hsGBitmapBlitter(device, source, k565To32, inv, s, nullptr);
        NqThrow(kNqExceptionType, 5);
    }
    NqThrow(kNqExceptionType, 3);
}

hsGBitmapBlitter::hsGBitmapBlitter(const hsGBitmap& device, const hsGBitmap& source, Member member,
                                   const hsGMatrix& inverse, int32_t scale, hsGXferMode* xfer)
    : hsGRasterBlitter(device), fSource(source), fMember(member), fInverse(inverse), fScale(scale),
      fXfer(xfer) {
    fInverseType = fInverse.ComputeType();
    fSourceAlpha = source.GetConfig() == hsGBitmap::kConfigARGB32;
    fTransparent = (source.Flags() & hsGBitmap::kHasTransparentIndex) ? source.TransparentIndex() : -1;
    if (fXfer) fXfer->AddRef();
}

hsGBitmapBlitter::~hsGBitmapBlitter() {
    if (fXfer) fXfer->Release();
}

uint32_t hsGBitmapBlitter::Source32(int32_t sx, int32_t sy) const {
    const uint8_t* row = fSource.RowAddr(sy);
    if (is16(fSource.GetConfig())) return hsG565To32(reinterpret_cast<const uint16_t*>(row)[sx]);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[sx];
    return fSourceAlpha ? p : (p | 0xFF000000u);
}

uint32_t hsGBitmapBlitter::Filter32(hsGFixed fx, hsGFixed fy) const {
    int32_t ix = fx >> 16, iy = fy >> 16, u = (fx >> 14) & 3, v = (fy >> 14) & 3;
    int32_t ix1 = ix + 1 < fSource.Width() ? ix + 1 : ix, iy1 = iy + 1 < fSource.Height() ? iy + 1 : iy;
    uint32_t p00 = Source32(ix, iy), p10 = Source32(ix1, iy), p01 = Source32(ix, iy1), p11 = Source32(ix1, iy1);
    uint32_t w00 = uint32_t((4 - u) * (4 - v)), w10 = uint32_t(u * (4 - v)), w01 = uint32_t((4 - u) * v),
             w11 = uint32_t(u * v);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        uint32_t c = (((p00 >> sh) & 0xFF) * w00 + ((p10 >> sh) & 0xFF) * w10 + ((p01 >> sh) & 0xFF) * w01 +
                      ((p11 >> sh) & 0xFF) * w11) >> 4;
        out |= c << sh;
    }
    return out;
}

uint16_t hsGBitmapBlitter::Filter565(hsGFixed fx, hsGFixed fy) const {
    int32_t ix = fx >> 16, iy = fy >> 16, u = (fx >> 14) & 3, v = (fy >> 14) & 3;
    int32_t ix1 = ix + 1 < fSource.Width() ? ix + 1 : ix, iy1 = iy + 1 < fSource.Height() ? iy + 1 : iy;
    auto px = [&](int32_t x, int32_t y) { return reinterpret_cast<const uint16_t*>(fSource.RowAddr(y))[x]; };
    uint32_t p[4] = {px(ix, iy), px(ix1, iy), px(ix, iy1), px(ix1, iy1)};
    uint32_t w[4] = {uint32_t((4 - u) * (4 - v)), uint32_t(u * (4 - v)), uint32_t((4 - u) * v), uint32_t(u * v)};
    uint32_t r = 0, g = 0, b = 0;
    for (int i = 0; i < 4; i++) {
        r += (p[i] >> 11) * w[i];
        g += ((p[i] >> 5) & 63) * w[i];
        b += (p[i] & 31) * w[i];
    }
    return hsGPack565(r >> 4, g >> 4, b >> 4);
}

void hsGBitmapBlitter::Pixel565(uint16_t* d, hsGFixed fx, hsGFixed fy) {
    const int32_t w = fSource.Width(), h = fSource.Height(), s = fScale;
    int32_t dr = *d >> 11, dg = (*d >> 5) & 63, db = *d & 31;
    auto nearest = [&](int32_t* sx, int32_t* sy) {
        *sx = clampi(int32_t((int64_t(fx) + 0x8000) >> 16), 0, w - 1);
        *sy = clampi(int32_t((int64_t(fy) + 0x8000) >> 16), 0, h - 1);
    };
    auto inside = [&]() {
        int32_t ix = fx >> 16, iy = fy >> 16;
        return ix >= 0 && iy >= 0 && ix < w && iy < h;
    };
    auto over = [&](uint32_t r8, uint32_t g8, uint32_t b8, uint32_t a) { over565(d, r8, g8, b8, a); };
    switch (fMember) {
    case kIndex565: {
        int32_t sx, sy;
        nearest(&sx, &sy);
        uint8_t index = fSource.RowAddr(sy)[sx];
        if (int32_t(index) == fTransparent) return;
        uint32_t e = fSource.ColorTable() ? fSource.ColorTable()->GetColor(index) : 0;
        *d = hsGPack565From8(hsGGetR32(e), hsGGetG32(e), hsGGetB32(e));
        return;
    }
    case k32To565: {
        int32_t sx, sy;
        nearest(&sx, &sy);
        uint32_t p = Source32(sx, sy), A = hsGGetA32(p);
        if (s < 256) {
            uint32_t sA = (uint32_t(s) * A) >> 8;
            over((uint32_t(s) * hsGGetR32(p)) >> 8, (uint32_t(s) * hsGGetG32(p)) >> 8,
                 (uint32_t(s) * hsGGetB32(p)) >> 8, sA);
        } else {
            over(hsGGetR32(p), hsGGetG32(p), hsGGetB32(p), fSourceAlpha ? A : 255);
        }
        return;
    }
    case k32To565Filter: {
        hsGFixed cx = hsGFixed(clampi(fx, 0, (w - 1) << 16)), cy = hsGFixed(clampi(fy, 0, (h - 1) << 16));
        uint32_t p = Filter32(cx, cy);
        uint32_t a = fSourceAlpha ? hsGGetA32(p) : 255, r = hsGGetR32(p), g = hsGGetG32(p), b = hsGGetB32(p);
        if (s < 256) {
            a = (a * uint32_t(s)) >> 8;
            r = (r * uint32_t(s)) >> 8;
            g = (g * uint32_t(s)) >> 8;
            b = (b * uint32_t(s)) >> 8;
        }
        over(r, g, b, a);
        return;
    }
    case k565To565:
    case k565To565Filter: {
        uint16_t src;
        if (fMember == k565To565) {
            int32_t sx, sy;
            nearest(&sx, &sy);
            src = reinterpret_cast<const uint16_t*>(fSource.RowAddr(sy))[sx];
        } else {
            if (!inside()) return;
            src = Filter565(fx, fy);
        }
        if (s == 256) {
            *d = src;
            return;
        }
        int32_t sr = src >> 11, sg = (src >> 5) & 63, sb = src & 31;
        *d = hsGPack565(uint32_t(dr + ((s * (sr - dr)) >> 8)), uint32_t(dg + ((s * (sg - dg)) >> 8)),
                        uint32_t(db + ((s * (sb - db)) >> 8)));
        return;
    }
    case kXfer32To565:
    case kXfer565To565: {
        if (!inside()) return;
        uint32_t p = Source32(fx >> 16, fy >> 16);
        if (fSourceAlpha && s < 256) {
            uint32_t q = 0;
            for (int sh = 0; sh < 32; sh += 8)
                q |= ((((p >> sh) & 0xFF) * uint32_t(s)) >> 8) << sh;
            p = q;
        }
        fXfer->Xfer16(1, &p, d, nullptr);
        return;
    }
    default:
        return;
    }
}

void hsGBitmapBlitter::Pixel32(uint32_t* d, hsGFixed fx, hsGFixed fy) {
    const int32_t w = fSource.Width(), h = fSource.Height(), s = fScale;
    auto nearest = [&](int32_t* sx, int32_t* sy) {
        *sx = clampi(int32_t((int64_t(fx) + 0x8000) >> 16), 0, w - 1);
        *sy = clampi(int32_t((int64_t(fy) + 0x8000) >> 16), 0, h - 1);
    };
    auto inside = [&]() {
        int32_t ix = fx >> 16, iy = fy >> 16;
        return ix >= 0 && iy >= 0 && ix < w && iy < h;
    };
    uint32_t D = *d;
    int32_t dA = int32_t(hsGGetA32(D));
    auto rule_f = [&](uint32_t src, int32_t v) {
        uint32_t a = uint32_t(v + dA - ((v * (dA + 1)) >> 8));
        auto ch = [&](uint32_t sc, uint32_t dc) {
            return uint32_t(int32_t(dc) + (((v + 1) * (int32_t(sc) - int32_t(dc))) >> 8)) & 0xFF;
        };
        *d = hsGPack32(ch(hsGGetR32(src), hsGGetR32(D)), ch(hsGGetG32(src), hsGGetG32(D)),
                       ch(hsGGetB32(src), hsGGetB32(D)), a & 0xFF);
    };
    auto rule_g = [&](uint32_t src) {
        uint32_t A = hsGGetA32(src);
        if (A == 0) return;
        if (s == 256) {
            if (A == 255) {
                *d = src;
                return;
            }
            uint32_t out = 0;
            for (int sh = 0; sh < 24; sh += 8)
                out |= ((((src >> sh) & 0xFF) + ((((D >> sh) & 0xFF) * (256 - A)) >> 8)) & 0xFF) << sh;
            *d = out | ((A + ((uint32_t(dA) * (256 - A)) >> 8)) & 0xFF) << 24;
            return;
        }
        if (uint32_t(s) * A <= 255) return;
        uint32_t k = (uint32_t(s) * A) >> 8, out = 0;
        for (int sh = 0; sh < 24; sh += 8)
            out |= ((((uint32_t(s) * ((src >> sh) & 0xFF)) >> 8) + (((256 - k) * ((D >> sh) & 0xFF)) >> 8)) & 0xFF)
                   << sh;
        *d = out | ((((uint32_t(dA) * (256 - k)) >> 8) + k) & 0xFF) << 24;
    };
    switch (fMember) {
    case kIndex32: {
        int32_t sx, sy;
        nearest(&sx, &sy);
        uint8_t index = fSource.RowAddr(sy)[sx];
        if (int32_t(index) == fTransparent) return;
        *d = fSource.ColorTable() ? fSource.ColorTable()->GetColor(index) : 0;
        return;
    }
    case kRGB32:
    case kRGB32Filter: {
        uint32_t src;
        if (fMember == kRGB32) {
            int32_t sx, sy;
            nearest(&sx, &sy);
            src = Source32(sx, sy);
        } else {
            if (!inside()) return;
            src = Filter32(fx, fy) | 0xFF000000u;
        }
        if (s == 255)
            *d = src;
        else
            rule_f(src, s);
        return;
    }
    case kARGB32:
    case kARGB32Filter: {
        uint32_t src;
        if (fMember == kARGB32) {
            int32_t sx, sy;
            nearest(&sx, &sy);
            src = Source32(sx, sy);
        } else {
            if (!inside()) return;
            src = Filter32(fx, fy);
        }
        rule_g(src);
        return;
    }
    case k565To32: {
        int32_t sx, sy;
        nearest(&sx, &sy);
        uint32_t e = Source32(sx, sy);
        if (s == 256) {
            *d = e;
            return;
        }
        uint32_t out = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            int32_t dc = int32_t((D >> sh) & 0xFF), sc = int32_t((e >> sh) & 0xFF);
            out |= (uint32_t(dc + ((s * (sc - dc)) >> 8)) & 0xFF) << sh;
        }
        *d = out | ((uint32_t(dA + (((255 - dA) * s) >> 8)) & 0xFF) << 24);
        return;
    }
    case kXfer32To32: {
        if (!inside()) return;
        uint32_t p = Source32(fx >> 16, fy >> 16);
        if (fSourceAlpha && s < 256) {
            uint32_t q = 0;
            for (int sh = 0; sh < 32; sh += 8)
                q |= ((((p >> sh) & 0xFF) * uint32_t(s)) >> 8) << sh;
            p = q;
        }
        fXfer->Xfer32(1, &p, d, nullptr);
        return;
    }
    default:
        return;
    }
}

void hsGBitmapBlitter::BlitH(int32_t y, int32_t x, int32_t width) {
    if (fSource.Width() <= 0 || fSource.Height() <= 0 || !fSource.Pixels()) return;
    bool transfer = fMember == kXfer32To565 || fMember == kXfer565To565 || fMember == kXfer32To32;
    bool filtered = fMember == k32To565Filter || fMember == k565To565Filter ||
                    fMember == kRGB32Filter || fMember == kARGB32Filter;
    hsGPoint p;
    if (transfer || filtered) {
        p = hsGPoint{hsGFixed(uint32_t(x) << 16), hsGFixed(uint32_t(y) << 16)};
        fInverse.MapPoints(1, &p, &p, fInverseType);
    } else {
        p = hsGNearestStart(fInverse, fInverseType, x, y);
    }
    hsGFixed sdx = fInverse.fMat[hsGMatrix::kScaleX], sdy = fInverse.fMat[hsGMatrix::kSkewY];
    uint8_t* row = Row(y);
    if (sdy == 0 && fDevice.BitsPerPixel() == 16 && (fMember == k32To565 || fMember == k565To565)) {
        // No skew: the whole row samples one source row, so it is drawn as a row.
        const uint8_t* srow = fSource.RowAddr(nearest_index(p.y, fSource.Height()));
        uint16_t* d = reinterpret_cast<uint16_t*>(row) + x;
        if (fMember == k565To565)
            row_565_to_565(d, width, reinterpret_cast<const uint16_t*>(srow), fSource.Width(), p.x, sdx, fScale);
        else
            row_32_to_565(d, width, reinterpret_cast<const uint32_t*>(srow), fSource.Width(), p.x, sdx,
                          fSourceAlpha ? 0u : 0xFF000000u, uint32_t(fScale));
        return;
    }
    for (int32_t i = 0; i < width; i++) {
        if (transfer && i > 0) {
            p = hsGPoint{hsGFixed(uint32_t(x + i) << 16), hsGFixed(uint32_t(y) << 16)};
            fInverse.MapPoints(1, &p, &p, fInverseType);
        }
        if (fDevice.BitsPerPixel() == 16)
            Pixel565(reinterpret_cast<uint16_t*>(row) + x + i, p.x, p.y);
        else
            Pixel32(reinterpret_cast<uint32_t*>(row) + x + i, p.x, p.y);
        if (!transfer) {
            p.x = hsGAdd(p.x, sdx);
            p.y = hsGAdd(p.y, sdy);
        }
    }
}
