// The sprite members' pixel rules: 32-bit, 565 and indexed sources onto 32-bit and 565
// devices, opaque and under a paint alpha, and 8-bit alpha onto 8-bit alpha. Runs of equal
// source pixels reuse the last result where the destination plays no part.
#include <cstdint>
#include <cstring>

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGSpriteBlitter.h"

namespace {

inline uint32_t ex5(uint32_t v) {
    return v << 3 | v >> 2;
}
inline uint32_t ex6(uint32_t v) {
    return v << 2 | v >> 4;
}
// d + ((s x (c - d)) >> 8), arithmetic.
inline uint32_t mix(uint32_t d, uint32_t c, int32_t s) {
    return uint32_t(int32_t(d) + ((s * (int32_t(c) - int32_t(d))) >> 8));
}

void copy32(uint32_t* d, const uint32_t* s, int32_t n) {
    uint32_t last = ~s[0], out = 0;
    for (int32_t i = 0; i < n; i++) {
        if (s[i] != last) out = (last = s[i]) | 0xFF000000u;
        d[i] = out;
    }
}

void over32(uint32_t* d, const uint32_t* s, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t p = s[i], A = p >> 24;
        if (A == 0) continue;
        if (A == 255) {
            d[i] = p;
            continue;
        }
        uint32_t k = 256 - A, D = d[i];
        uint32_t rb = (((D & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu;
        uint32_t ag = (((D >> 8) & 0x00FF00FFu) * k) & 0xFF00FF00u;
        d[i] = p + rb + ag;
    }
}

void fade32(uint32_t* d, const uint32_t* s, int32_t n, int32_t sc) {
    int32_t v = sc > 128 ? sc - 1 : sc;
    for (int32_t i = 0; i < n; i++) {
        uint32_t p = s[i], D = d[i], dA = D >> 24;
        uint32_t a = uint32_t(v + int32_t(dA) - ((v * int32_t(dA + 1)) >> 8));
        d[i] = hsGPack32(mix(hsGGetR32(D), hsGGetR32(p), sc) & 0xFF,
                         mix(hsGGetG32(D), hsGGetG32(p), sc) & 0xFF,
                         mix(hsGGetB32(D), hsGGetB32(p), sc) & 0xFF, a & 0xFF);
    }
}

void overfade32(uint32_t* d, const uint32_t* s, int32_t n, int32_t sc) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t p = s[i], A = p >> 24;
        if (A == 0) continue;
        int32_t k = 256 - int32_t(A);
        uint32_t D = d[i], out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            int32_t dc = int32_t((D >> sh) & 0xFF), c = int32_t((p >> sh) & 0xFF);
            out |= (uint32_t(dc + (((c + ((dc * k) >> 8) - dc) * sc) >> 8)) & 0xFF) << sh;
        }
        d[i] = out;
    }
}

void to565(uint16_t* d, const uint32_t* s, int32_t n) {
    uint32_t last = ~s[0];
    uint16_t out = 0;
    for (int32_t i = 0; i < n; i++) {
        if (s[i] != last)
            out = hsGPack565From8(hsGGetR32(last = s[i]), hsGGetG32(s[i]), hsGGetB32(s[i]));
        d[i] = out;
    }
}

void over565(uint16_t* d, const uint32_t* s, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t p = s[i], A = p >> 24;
        if (A == 0) continue;
        if (A == 255) {
            d[i] = hsGPack565From8(hsGGetR32(p), hsGGetG32(p), hsGGetB32(p));
            continue;
        }
        uint32_t D = d[i], k = 256 - A;
        uint32_t r = hsGGetR32(p) + ((k * ex5(D >> 11)) >> 8),
                 g = hsGGetG32(p) + ((k * ex6((D >> 5) & 63)) >> 8),
                 b = hsGGetB32(p) + ((k * ex5(D & 31)) >> 8);
        d[i] = hsGPack565((r >> 3) & 31, (g >> 2) & 63, (b >> 3) & 31);
    }
}

void fade565(uint16_t* d, const uint32_t* s, int32_t n, int32_t sc) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t p = s[i], D = d[i];
        d[i] = hsGPack565(mix(D >> 11, hsGGetR32(p) >> 3, sc) & 31,
                          mix((D >> 5) & 63, hsGGetG32(p) >> 2, sc) & 63,
                          mix(D & 31, hsGGetB32(p) >> 3, sc) & 31);
    }
}

void overfade565(uint16_t* d, const uint32_t* s, int32_t n, int32_t sc) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t p = s[i], A = p >> 24;
        if (A == 0) continue;
        int32_t k = 256 - int32_t(A);
        uint32_t D = d[i];
        auto ch = [&](uint32_t dc8, uint32_t c) {
            int32_t dc = int32_t(dc8);
            return uint32_t(dc + (((int32_t(c) + ((dc * k) >> 8) - dc) * sc) >> 8));
        };
        d[i] = hsGPack565((ch(ex5(D >> 11), hsGGetR32(p)) >> 3) & 31,
                          (ch(ex6((D >> 5) & 63), hsGGetG32(p)) >> 2) & 63,
                          (ch(ex5(D & 31), hsGGetB32(p)) >> 3) & 31);
    }
}

// Rows copied 16 pixels a step (unaligned accesses cost this host nothing, so both alignments
// take the wide road), then the rest pixel by pixel.
void copy565(uint16_t* d, const uint16_t* s, int32_t n) {
    uint8_t* db = reinterpret_cast<uint8_t*>(d);
    const uint8_t* sb = reinterpret_cast<const uint8_t*>(s);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __builtin_memcpy(db + 2 * i, sb + 2 * i, 16);
        __builtin_memcpy(db + 2 * i + 16, sb + 2 * i + 16, 16);
    }
    for (; i < n; i++)
        d[i] = s[i];
}

inline uint32_t spread(uint32_t p) {
    return (p & 0xF81Fu) | (p & 0x07C0u) << 15;
}

void blend565(uint16_t* d, const uint16_t* s, int32_t n, int32_t sc) {
    uint32_t w = uint32_t(sc) >> 3;
    for (int32_t i = 0; i < n; i++) {
        uint32_t t = ((w * spread(s[i])) >> 5) + (((32 - w) * spread(d[i])) >> 5);
        d[i] = uint16_t((t & 0xF81Fu) | ((t >> 15) & 0x07C0u));
    }
}

void expand565(uint32_t* d, const uint16_t* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        d[i] = hsG565To32(s[i]);
}

void expandfade565(uint32_t* d, const uint16_t* s, int32_t n, int32_t sc) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t e = hsG565To32(s[i]), D = d[i], dA = D >> 24;
        d[i] = hsGPack32(mix(hsGGetR32(D), hsGGetR32(e), sc) & 0xFF,
                         mix(hsGGetG32(D), hsGGetG32(e), sc) & 0xFF,
                         mix(hsGGetB32(D), hsGGetB32(e), sc) & 0xFF,
                         (dA + (((255 - dA) * uint32_t(sc)) >> 8)) & 0xFF);
    }
}

// The colour table's entries for a row (locked by GetColor's handle for each read).
struct Palette {
    explicit Palette(const hsGBitmap& b) {
        hsGColorTable* t = b.ColorTable();
        if (t)
            t->CopyColors(entries);
        else
            memset(entries, 0, sizeof entries);
        transparent = (b.Flags() & hsGBitmap::kHasTransparentIndex) ? b.TransparentIndex() : -1;
    }
    uint32_t entries[256];
    int32_t transparent;
};

void index32(uint32_t* d, const uint8_t* s, int32_t n, const Palette& pal, int32_t sc, bool fade) {
    for (int32_t i = 0; i < n; i++) {
        if (int32_t(s[i]) == pal.transparent) continue;
        uint32_t e = pal.entries[s[i]];
        if (!fade) {
            d[i] = e;
            continue;
        }
        int32_t c = (sc * int32_t((e >> 24) + 1)) >> 8;
        uint32_t D = d[i], out = 0;
        for (int sh = 0; sh < 32; sh += 8)
            out |= (mix((D >> sh) & 0xFF, (e >> sh) & 0xFF, c) & 0xFF) << sh;
        d[i] = out;
    }
}

void index565(uint16_t* d, const uint8_t* s, int32_t n, const Palette& pal, int32_t sc, bool fade) {
    if (!fade && n >= 64) {
        // A long row: each entry the row uses reduced once, then one look-up a pixel.
        uint16_t packed[256];
        bool seen[256] = {};
        for (int32_t i = 0; i < n; i++) {
            uint8_t k = s[i];
            if (seen[k]) continue;
            seen[k] = true;
            uint32_t e = pal.entries[k];
            packed[k] = hsGPack565From8(hsGGetR32(e), hsGGetG32(e), hsGGetB32(e));
        }
        if (pal.transparent < 0) {
            for (int32_t i = 0; i < n; i++)
                d[i] = packed[s[i]];
            return;
        }
        for (int32_t i = 0; i < n; i++)
            if (int32_t(s[i]) != pal.transparent) d[i] = packed[s[i]];
        return;
    }
    for (int32_t i = 0; i < n; i++) {
        if (int32_t(s[i]) == pal.transparent) continue;
        uint32_t e = pal.entries[s[i]];
        if (!fade) {
            d[i] = hsGPack565From8(hsGGetR32(e), hsGGetG32(e), hsGGetB32(e));
            continue;
        }
        int32_t w = (sc * int32_t((e >> 24) + 1)) >> 8;
        uint32_t D = d[i];
        d[i] = hsGPack565(mix(D >> 11, hsGGetR32(e) >> 3, w) & 31,
                          mix((D >> 5) & 63, hsGGetG32(e) >> 2, w) & 63,
                          mix(D & 31, hsGGetB32(e) >> 3, w) & 31);
    }
}

void alpha8(uint8_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        uint32_t a = s[i], b = d[i];
        d[i] = uint8_t(a + b - ((a * (b + 1)) >> 8));
    }
}

} // namespace

namespace {

using hsGSpriteRows::Proc;
#define AGL_D32 reinterpret_cast<uint32_t*>(d)
#define AGL_D16 reinterpret_cast<uint16_t*>(d)
#define AGL_S32 reinterpret_cast<const uint32_t*>(s)
#define AGL_S16 reinterpret_cast<const uint16_t*>(s)
const Proc kProcs[hsGSpriteRows::kMemberCount] = {
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t, const hsGBitmap&) {
        copy32(AGL_D32, AGL_S32, n);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t, const hsGBitmap&) {
        over32(AGL_D32, AGL_S32, n);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap&) {
        fade32(AGL_D32, AGL_S32, n, a);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap&) {
        overfade32(AGL_D32, AGL_S32, n, a);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t, const hsGBitmap&) {
        to565(AGL_D16, AGL_S32, n);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t, const hsGBitmap&) {
        over565(AGL_D16, AGL_S32, n);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap&) {
        fade565(AGL_D16, AGL_S32, n, a);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap&) {
        overfade565(AGL_D16, AGL_S32, n, a);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t, const hsGBitmap&) {
        copy565(AGL_D16, AGL_S16, n);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap&) {
        blend565(AGL_D16, AGL_S16, n, a);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t, const hsGBitmap&) {
        expand565(AGL_D32, AGL_S16, n);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap&) {
        expandfade565(AGL_D32, AGL_S16, n, a);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap& b) {
        index32(AGL_D32, s, n, Palette(b), a, false);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap& b) {
        index32(AGL_D32, s, n, Palette(b), a, true);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap& b) {
        index565(AGL_D16, s, n, Palette(b), a, false);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t a, const hsGBitmap& b) {
        index565(AGL_D16, s, n, Palette(b), a, true);
    },
    [](uint8_t* d, const uint8_t* s, int32_t n, int32_t, const hsGBitmap&) { alpha8(d, s, n); },
};
#undef AGL_D32
#undef AGL_D16
#undef AGL_S32
#undef AGL_S16

} // namespace

// Several pixels moved as one word (bytes in memory order) only where that order is the
// word's low bits first.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

void hsGSpriteRows::Index565Rows(uint8_t* dst, int32_t dstRowBytes, const uint8_t* src,
                                 int32_t srcRowBytes, int32_t n, int32_t height,
                                 const hsGBitmap& source) {
    const Palette pal(source);
    uint16_t packed[256];
    for (int32_t k = 0; k < 256; k++) {
        uint32_t e = pal.entries[k];
        packed[k] = hsGPack565From8(hsGGetR32(e), hsGGetG32(e), hsGGetB32(e));
    }
    for (int32_t y = 0; y < height; y++, dst += dstRowBytes, src += srcRowBytes) {
        uint16_t* d = reinterpret_cast<uint16_t*>(dst);
        if (pal.transparent < 0) {
            // Four indices read and four pixels written at a time: the look-ups do not wait
            // on one another, and a row takes a quarter of the loads and stores.
            int32_t i = 0;
            for (; kLittleEndian && i + 4 <= n; i += 4) {
                uint32_t four;
                memcpy(&four, src + i, 4);
                uint64_t out = uint64_t(packed[four & 0xFF]) |
                               uint64_t(packed[(four >> 8) & 0xFF]) << 16 |
                               uint64_t(packed[(four >> 16) & 0xFF]) << 32 |
                               uint64_t(packed[four >> 24]) << 48;
                memcpy(d + i, &out, 8);
            }
            for (; i < n; i++)
                d[i] = packed[src[i]];
            continue;
        }
        for (int32_t i = 0; i < n; i++)
            if (int32_t(src[i]) != pal.transparent) d[i] = packed[src[i]];
    }
}

hsGSpriteRows::Proc hsGSpriteRows::ProcOf(Member m) {
    return kProcs[m < 0 || m >= kMemberCount ? kAlpha8 : m];
}
