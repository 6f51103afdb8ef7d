// Colour blitters of 565 devices.
#include <cstring>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGRegion.h"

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
    // The first row's address and the pitch taken once: the stores may alias the device record.
    uint8_t* row = reinterpret_cast<uint8_t*>(row16(fDevice, y, x));
    intptr_t pitch = fDevice.RowBytes();
    uint16_t value = uint16_t(fValue);
    for (int32_t i = 0; i < height; i++, row += pitch)
        hsGFill16(reinterpret_cast<uint16_t*>(row), width, value);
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

typedef uint16_t Lanes16 __attribute__((vector_size(16)));
typedef uint8_t Lanes8 __attribute__((vector_size(8)));
// The same lanes read and written at any address of the device's pixels or a mask's bytes.
typedef uint8_t Bytes8 __attribute__((vector_size(8), aligned(1), may_alias));
typedef uint64_t Word8 __attribute__((aligned(1), may_alias));

typedef uint64_t Lanes64 __attribute__((vector_size(16)));
typedef uint64_t Lanes1x64 __attribute__((vector_size(8)));
typedef uint32_t Word4 __attribute__((aligned(1), may_alias));
typedef uint16_t Word2 __attribute__((aligned(1), may_alias));

// The first N (1..8) bytes at at in the low bytes of a word, read without passing them: two
// loads that may overlap, whose common bytes agree.
template <int N> uint64_t Low(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    if constexpr (N == 8) return *reinterpret_cast<const Word8*>(b);
    if constexpr (N >= 4 && N < 8)
        return *reinterpret_cast<const Word4*>(b) |
               uint64_t(*reinterpret_cast<const Word4*>(b + N - 4)) << (8 * (N - 4));
    if constexpr (N == 3) return *reinterpret_cast<const Word2*>(b) | uint64_t(b[2]) << 16;
    if constexpr (N == 2) return *reinterpret_cast<const Word2*>(b);
    if constexpr (N == 1) return b[0];
    return 0;
}

// The low N (1..8) bytes of v written at at, nothing past them.
template <int N> void Store(void* at, uint64_t v) {
    uint8_t* b = static_cast<uint8_t*>(at);
    if constexpr (N == 8) {
        *reinterpret_cast<Word8*>(b) = v;
    } else if constexpr (N >= 4) {
        *reinterpret_cast<Word4*>(b) = uint32_t(v);
        *reinterpret_cast<Word4*>(b + N - 4) = uint32_t(v >> (8 * (N - 4)));
    } else if constexpr (N == 3) {
        *reinterpret_cast<Word2*>(b) = uint16_t(v);
        b[2] = uint8_t(v >> 16);
    } else if constexpr (N == 2) {
        *reinterpret_cast<Word2*>(b) = uint16_t(v);
    } else if constexpr (N == 1) {
        b[0] = uint8_t(v);
    }
}

typedef int16_t Signed16 __attribute__((vector_size(16)));

// Rows of coverage bytes blended into 565 pixels eight at a time, as Mix565 blends one: the
// weight of coverage c is k + 1 with k = (alpha + 1) * c >> 8, and 0 where k is 0, which leaves
// the pixel; each channel is (d * (256 - w) + s * w) >> 8, and weight 256 gives the colour
// itself. That is d + floor((s - d) * w / 256), one multiply a channel: (s - d) * w lies within
// +-63 * 256, which the signed 16-bit lanes hold, and their shift right rounds down.
struct Coverage565 {
    explicit Coverage565(const hsGColor& c)
        : fR(Signed16{} + int16_t(c.r >> 11)), fG(Signed16{} + int16_t(c.g >> 10)),
          fB(Signed16{} + int16_t(c.b >> 11)), fAlpha1(uint16_t((c.a >> 8) + 1)) {}

    Lanes16 Mix(Lanes16 d, Lanes8 c8) const {
        Lanes16 c = __builtin_convertvector(c8, Lanes16);
        Lanes16 k = (c * fAlpha1) >> 8;
        Signed16 w = Signed16((k + 1) & Lanes16(k != 0));
        Signed16 dr = Signed16(d >> 11), dg = Signed16(d >> 5 & 63), db = Signed16(d & 31);
        Signed16 r = dr + (((fR - dr) * w) >> 8);
        Signed16 g = dg + (((fG - dg) * w) >> 8);
        Signed16 b = db + (((fB - db) * w) >> 8);
        return Lanes16(r) << 11 | Lanes16(g) << 5 | Lanes16(b);
    }

    // The first N (1..7) pixels of eight. The lanes are put together in general registers
    // from loads that stay within the N pixels and bytes, and stored back the same way (a
    // round trip through memory would stall on the store forwarding).
    template <int N> void Part(uint16_t* p, const uint8_t* coverage) const {
        Lanes64 d = {N >= 4 ? *reinterpret_cast<const Word8*>(p) : Low<2 * N>(p),
                     N > 4 ? Low<2 * N - 8>(p + 4) : 0};
        Lanes8 c = Lanes8(Lanes1x64{Low<N>(coverage)});
        Lanes64 out = Lanes64(Mix(Lanes16(d), c));
        if constexpr (N >= 4) {
            *reinterpret_cast<Word8*>(p) = out[0];
            if constexpr (N > 4) Store<2 * N - 8>(p + 4, out[1]);
        } else {
            Store<2 * N>(p, out[0]);
        }
    }

    // A row of n pixels under n coverage bytes; eight empty bytes are passed over at once
    // (glyph masks are mostly empty).
    void Row(uint16_t* p, const uint8_t* coverage, int32_t n) const {
        int32_t i = 0;
        for (; i + 8 <= n; i += 8)
            Eight(p + i, coverage + i);
        p += i;
        coverage += i;
        switch (n - i) {
        case 1: Part<1>(p, coverage); break;
        case 2: Part<2>(p, coverage); break;
        case 3: Part<3>(p, coverage); break;
        case 4: Part<4>(p, coverage); break;
        case 5: Part<5>(p, coverage); break;
        case 6: Part<6>(p, coverage); break;
        case 7: Part<7>(p, coverage); break;
        default: break;
        }
    }

    // h rows of N (1..16) pixels, the rows pitch bytes apart, under rows of coverage rowBytes
    // apart: glyphs are narrow, so their rows go without a choice of the rest a row.
    template <int N>
    void Rows(uint8_t* p, intptr_t pitch, const uint8_t* coverage, intptr_t rowBytes,
              int32_t h) const {
        for (int32_t y = 0; y < h; y++, p += pitch, coverage += rowBytes) {
            uint16_t* px = reinterpret_cast<uint16_t*>(p);
            if constexpr (N >= 8) Eight(px, coverage);
            if constexpr (N >= 16) Eight(px + 8, coverage + 8);
            if constexpr (N % 8 != 0) Part<N % 8>(px + N / 8 * 8, coverage + N / 8 * 8);
        }
    }

    void Eight(uint16_t* p, const uint8_t* coverage) const {
        if (*reinterpret_cast<const Word8*>(coverage) == 0) return;
        hsGPixels16x8* at = reinterpret_cast<hsGPixels16x8*>(p);
        *at = Mix(*at, *reinterpret_cast<const Bytes8*>(coverage));
    }

    Signed16 fR, fG, fB;
    uint16_t fAlpha1;
};

// The rows of a mask of width n (pixels at p, pitch bytes apart).
void blend_mask_rows(const Coverage565& blend, uint8_t* p, intptr_t pitch, const uint8_t* coverage,
                     intptr_t rowBytes, int32_t n, int32_t h) {
    switch (n) {
#define ROWS(N)                                                                                    \
    case N: blend.Rows<N>(p, pitch, coverage, rowBytes, h); return;
        ROWS(1) ROWS(2) ROWS(3) ROWS(4) ROWS(5) ROWS(6) ROWS(7) ROWS(8)
        ROWS(9) ROWS(10) ROWS(11) ROWS(12) ROWS(13) ROWS(14) ROWS(15) ROWS(16)
#undef ROWS
    default:
        for (int32_t y = 0; y < h; y++, p += pitch, coverage += rowBytes)
            blend.Row(reinterpret_cast<uint16_t*>(p), coverage, n);
    }
}
// A coverage mask (bounds, rows rowBytes apart) within one clip rectangle, or none.
void blend_mask(const Coverage565& blend, const hsGBitmap& device, const hsGIRect& bounds,
                const uint8_t* image, uint16_t rowBytes, const hsGRegion* clip) {
    hsGIRect r = bounds;
    if (!image || r.IsEmpty()) return;
    if (clip && (clip->IsEmpty() || !r.Intersect(clip->Bounds()))) return;
    image += (r.left - bounds.left) + intptr_t(rowBytes) * (r.top - bounds.top);
    blend_mask_rows(blend, reinterpret_cast<uint8_t*>(row16(device, r.top, r.left)),
                    intptr_t(device.RowBytes()), image, intptr_t(rowBytes), r.Width(), r.Height());
}
} // namespace

void hsGAlphaColorBlitter16::BlitH(int32_t y, int32_t x, int32_t width) {
    uint16_t* p = row16(fDevice, y, x);
    int32_t a = fColor.a >> 8;
    if (fBitMask) {
        const Mix565 mix(fColor);
        for (int32_t i = 0; i < width; i++)
            p[i] = mix(p[i], a + 1);
        return;
    }
    if (!fCoverage) {
        if (fColor.a < 0x700) return;
        Uniform(p, width, (a + 1) >> 3);
        return;
    }
    Coverage565(fColor).Row(p, fCoverage, width);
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
        return;
    }
    if (mask.fType != hsGMask::kAlpha_MaskType || (clip && clip->IsComplex())) {
        hsGBlitter::BlitMask(mask, clip);
        return;
    }
    // A coverage mask within one rectangle: its rows blended straight, without a call a row.
    blend_mask(Coverage565(fColor), fDevice, mask.fBounds, mask.fImage, mask.fRowBytes, clip);
}

// The masks' coverage with the colour's blend made once for all.
void hsGAlphaColorBlitter16::BlitLentMasks(const hsGLentMask masks[], int32_t count, uint16_t type,
                                           hsGRegion* clip) {
    if (type != hsGMask::kAlpha_MaskType || (clip && clip->IsComplex())) {
        hsGBlitter::BlitLentMasks(masks, count, type, clip);
        return;
    }
    const Coverage565 blend(fColor);
    for (int32_t i = 0; i < count; i++)
        blend_mask(blend, fDevice, masks[i].fBounds, masks[i].fImage, masks[i].fRowBytes,
                   masks[i].fClipped ? clip : nullptr);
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
