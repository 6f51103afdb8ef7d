// The source and source-over modes and the Porter-Duff family.
#include "browser/framework/agl/impulse/hsGXferMode.h"

namespace {

inline int32_t lerp(int32_t d, int32_t s, int32_t c) {
    return d + (((s - d) * (c + 1)) >> 8);
}

// Porter-Duff procedures, per byte of all four bytes.
template <typename F> uint32_t per_byte(uint32_t s, uint32_t d, F f) {
    uint32_t sA = s >> 24, dA = d >> 24, out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        uint32_t v = f((s >> sh) & 0xFF, (d >> sh) & 0xFF, sA, dA);
        out |= (v & 0xFF) << sh;
    }
    return out;
}
uint32_t pd_clear(uint32_t, uint32_t) {
    return 0;
}
uint32_t pd_src(uint32_t s, uint32_t) {
    return s;
}
uint32_t pd_srcover(uint32_t s, uint32_t d) {
    return per_byte(s, d, [](uint32_t a, uint32_t b, uint32_t sA, uint32_t) { return a + ((b * (256 - sA)) >> 8); });
}
uint32_t pd_dstover(uint32_t s, uint32_t d) {
    return per_byte(s, d, [](uint32_t a, uint32_t b, uint32_t, uint32_t dA) { return b + ((a * (256 - dA)) >> 8); });
}
uint32_t pd_srcin(uint32_t s, uint32_t d) {
    return per_byte(s, d, [](uint32_t a, uint32_t, uint32_t, uint32_t dA) { return (a * (dA + 1)) >> 8; });
}
uint32_t pd_dstin(uint32_t s, uint32_t d) {
    return per_byte(s, d, [](uint32_t, uint32_t b, uint32_t sA, uint32_t) { return (b * (sA + 1)) >> 8; });
}
uint32_t pd_srcout(uint32_t s, uint32_t d) {
    return per_byte(s, d, [](uint32_t a, uint32_t, uint32_t, uint32_t dA) { return (a * (256 - dA)) >> 8; });
}
uint32_t pd_dstout(uint32_t s, uint32_t d) {
    return per_byte(s, d, [](uint32_t, uint32_t b, uint32_t sA, uint32_t) { return (b * (256 - sA)) >> 8; });
}

uint8_t pd8_clear(uint8_t, uint8_t) {
    return 0;
}
uint8_t pd8_src(uint8_t s, uint8_t) {
    return s;
}
uint8_t pd8_srcover(uint8_t s, uint8_t d) {
    return uint8_t(s + ((d * (256 - s)) >> 8));
}
uint8_t pd8_dstover(uint8_t s, uint8_t d) {
    return uint8_t(d + ((s * (256 - d)) >> 8));
}
uint8_t pd8_srcin(uint8_t s, uint8_t d) {
    return uint8_t((s * (d + 1)) >> 8);
}
uint8_t pd8_dstin(uint8_t s, uint8_t d) {
    return uint8_t((d * (s + 1)) >> 8);
}
uint8_t pd8_srcout(uint8_t s, uint8_t d) {
    return uint8_t((s * (256 - d)) >> 8);
}
uint8_t pd8_dstout(uint8_t s, uint8_t d) {
    return uint8_t((d * (256 - s)) >> 8);
}

const hsGPorterDuffXferMode::Proc32 kProcs32[8] = {pd_clear,  pd_src,   pd_srcover, pd_dstover,
                                                   pd_srcin,  pd_dstin, pd_srcout,  pd_dstout};
const hsGPorterDuffXferMode::Proc8 kProcs8[8] = {pd8_clear, pd8_src,   pd8_srcover, pd8_dstover,
                                                 pd8_srcin, pd8_dstin, pd8_srcout,  pd8_dstout};

// Each of the four bytes of d lerped towards r by coverage c.
uint32_t lerp32(uint32_t d, uint32_t r, int32_t c) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8)
        out |= uint32_t(lerp(int32_t((d >> sh) & 0xFF), int32_t((r >> sh) & 0xFF), c) & 0xFF) << sh;
    return out;
}

uint16_t to565(uint32_t s) {
    return hsGPack565From8(hsGGetR32(s), hsGGetG32(s), hsGGetB32(s));
}

} // namespace

hsGXferMode* hsGXferMode::Create(int32_t mode) {
    if (mode == kSrcOver) return new hsGSrcOverXferMode();
    if (mode < 0 || mode > 7) return nullptr;
    return new hsGPorterDuffXferMode(mode);
}

// Source.

void hsGSrcXferMode::Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) {
    for (int32_t i = 0; i < n; i++) {
        int32_t c = cov ? cov[i] : 255;
        if (c == 0) continue;
        if (c == 255) {
            dst[i] = src[i];
            continue;
        }
        uint32_t d = dst[i], s = src[i];
        int32_t dA = int32_t(hsGGetA32(d));
        uint32_t r = uint32_t(lerp(int32_t(hsGGetR32(d)), int32_t(hsGGetR32(s)), c));
        uint32_t g = uint32_t(lerp(int32_t(hsGGetG32(d)), int32_t(hsGGetG32(s)), c));
        uint32_t b = uint32_t(lerp(int32_t(hsGGetB32(d)), int32_t(hsGGetB32(s)), c));
        uint32_t a = uint32_t(c + dA - ((c * (dA + 1)) >> 8));
        dst[i] = hsGPack32(r & 0xFF, g & 0xFF, b & 0xFF, a & 0xFF);
    }
}

void hsGSrcXferMode::Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) {
    if (cov) {
        for (int32_t i = 0; i < n; i++) {
            int32_t c = cov[i];
            if (c == 0) continue;
            uint32_t s = src[i];
            if (c == 255) {
                dst[i] = to565(s);
                continue;
            }
            uint16_t d = dst[i];
            int32_t r = lerp(d >> 11, int32_t(hsGGetR32(s) >> 3), c);
            int32_t g = lerp((d >> 5) & 63, int32_t(hsGGetG32(s) >> 2), c);
            int32_t b = lerp(d & 31, int32_t(hsGGetB32(s) >> 3), c);
            dst[i] = hsGPack565(uint32_t(r), uint32_t(g), uint32_t(b));
        }
        return;
    }
    // Error diffusion along the span.
    int32_t vr = 0, vg = 0, vb = 0;
    auto field = [](int32_t* v, int32_t c, int bits) {
        *v += c;
        int32_t max = (1 << bits) - 1, f;
        if (*v < 0)
            f = 0;
        else if (*v >= 256)
            f = max;
        else
            f = *v >> (8 - bits);
        int32_t back = bits == 5 ? (f << 3 | f >> 2) : (f << 2 | f >> 4);
        *v -= back;
        return uint32_t(f);
    };
    for (int32_t i = 0; i < n; i++) {
        uint32_t s = src[i];
        uint32_t r = field(&vr, int32_t(hsGGetR32(s)), 5);
        uint32_t g = field(&vg, int32_t(hsGGetG32(s)), 6);
        uint32_t b = field(&vb, int32_t(hsGGetB32(s)), 5);
        dst[i] = hsGPack565(r, g, b);
    }
}

void hsGSrcXferMode::XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t cov[]) {
    for (int32_t i = 0; i < n; i++)
        dst[i] = cov ? uint8_t(lerp(dst[i], src[i], cov[i])) : src[i];
}

// Source-over.

void hsGSrcOverXferMode::Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t s = src[i], d = dst[i], sA = hsGGetA32(s);
        if (!cov) {
            if (sA == 0) continue;
            if (sA == 255) {
                dst[i] = s;
                continue;
            }
            dst[i] = pd_srcover(s, d);
            continue;
        }
        uint32_t c = cov[i];
        if (c == 0 || sA == 0) continue;
        if (c == 255 && sA == 255) {
            dst[i] = s;
            continue;
        }
        uint32_t h = c + 1, l = (h * sA) >> 8, m = 256 - l;
        auto ch = [&](uint32_t sc, uint32_t dc) { return ((h * sc) >> 8) + ((m * dc) >> 8); };
        dst[i] = hsGPack32(ch(hsGGetR32(s), hsGGetR32(d)) & 0xFF, ch(hsGGetG32(s), hsGGetG32(d)) & 0xFF,
                           ch(hsGGetB32(s), hsGGetB32(d)) & 0xFF, (l + ((m * hsGGetA32(d)) >> 8)) & 0xFF);
    }
}

void hsGSrcOverXferMode::Xfer16(int32_t n, const uint32_t src[], uint16_t dst[], const uint8_t cov[]) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t s = src[i], sA = hsGGetA32(s);
        uint32_t d = dst[i], red = d >> 11, green = (d >> 5) & 63, blue = d & 31;
        uint32_t R = hsGGetR32(s), G = hsGGetG32(s), B = hsGGetB32(s);
        if (!cov) {
            uint32_t k = 256 - sA;
            red = ((red * k) >> 8) + (R >> 3);
            green = ((green * k) >> 8) + (G >> 2);
            blue = ((blue * k) >> 8) + (B >> 3);
        } else {
            uint32_t c = cov[i];
            if (c == 255 && sA == 255) {
                dst[i] = to565(s);
                continue;
            }
            uint32_t h = c + 1, m = 256 - ((h * sA) >> 8);
            red = ((h * R) >> 11) + ((red * m) >> 8);
            green = ((h * G) >> 10) + ((green * m) >> 8);
            blue = ((h * B) >> 11) + ((blue * m) >> 8);
        }
        dst[i] = hsGPack565(red & 31, green & 63, blue & 31);
    }
}

void hsGSrcOverXferMode::XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t cov[]) {
    for (int32_t i = 0; i < n; i++) {
        uint8_t r = pd8_srcover(src[i], dst[i]);
        dst[i] = cov ? uint8_t(lerp(dst[i], r, cov[i])) : r;
    }
}

// Porter-Duff.

hsGPorterDuffXferMode::hsGPorterDuffXferMode(int32_t mode)
    : fMode(mode & 7), fProc32(kProcs32[mode & 7]), fProc8(kProcs8[mode & 7]) {}

void hsGPorterDuffXferMode::Xfer32(int32_t n, const uint32_t src[], uint32_t dst[], const uint8_t cov[]) {
    for (int32_t i = 0; i < n; i++) {
        int32_t c = cov ? cov[i] : 255;
        if (c == 0) continue;
        uint32_t r = fProc32(src[i], dst[i]);
        dst[i] = c == 255 ? r : lerp32(dst[i], r, c);
    }
}

void hsGPorterDuffXferMode::XferA8(int32_t n, const uint8_t src[], uint8_t dst[], const uint8_t cov[]) {
    for (int32_t i = 0; i < n; i++) {
        if (fMode == kClear) {
            dst[i] = cov ? uint8_t(((256 - cov[i]) * dst[i]) >> 8) : 0;
            continue;
        }
        int32_t c = cov ? cov[i] : 255;
        if (c == 0) continue;
        uint8_t r = fProc8(src[i], dst[i]);
        dst[i] = c == 255 ? r : uint8_t(lerp(dst[i], r, c));
    }
}
