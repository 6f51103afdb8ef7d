// Scaled, mirrored and turned bitmaps drawn nearest onto 565 canvases, compared pixel by pixel
// with the pixel rules applied to each device pixel's own source sample (the source pixel under
// the pixel's centre): opaque, alpha and 565
// sources at several paint alphas over a seeded destination. Solid row fills of every start and
// width on both depths.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBitmapBlitter.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglBitmapRows = Suite;

struct Pixels {
    Pixels(uint8_t config, int32_t w, int32_t h) : bitmap(config) {
        bitmap.SetConfigAndSize(config, w, h);
        bytes.assign(size_t(bitmap.ByteSize()), 0);
        bitmap.SetPixels(bytes.data());
    }
    uint16_t* Row16(int32_t y) { return reinterpret_cast<uint16_t*>(bitmap.RowAddr(y)); }
    uint32_t* Row32(int32_t y) { return reinterpret_cast<uint32_t*>(bitmap.RowAddr(y)); }
    hsGBitmap bitmap;
    std::vector<uint8_t> bytes;
};

int32_t clamp(int32_t v, int32_t n) {
    return v < 0 ? 0 : v >= n ? n - 1 : v;
}

// The 565 result of source pixel src (32-bit, or 565 when is565) at paint weight s = alpha + 1
// over destination d.
uint16_t rule(uint32_t src, bool is565, bool opaque, int32_t s, uint16_t d) {
    int32_t dr = d >> 11, dg = (d >> 5) & 63, db = d & 31;
    if (is565) {
        if (s == 256) return uint16_t(src);
        int32_t r = int32_t(src >> 11), g = int32_t((src >> 5) & 63), b = int32_t(src & 31);
        return uint16_t((dr + ((s * (r - dr)) >> 8)) << 11 | (dg + ((s * (g - dg)) >> 8)) << 5 |
                        (db + ((s * (b - db)) >> 8)));
    }
    uint32_t R = src & 0xFF, G = (src >> 8) & 0xFF, B = (src >> 16) & 0xFF,
             A = opaque ? 255 : src >> 24;
    if (s < 256) {
        R = (uint32_t(s) * R) >> 8;
        G = (uint32_t(s) * G) >> 8;
        B = (uint32_t(s) * B) >> 8;
        A = (uint32_t(s) * A) >> 8;
    }
    if (A == 0) return d;
    uint32_t r = R >> 3, g = G >> 2, b = B >> 3;
    if (A < 255) {
        r += (uint32_t(dr) * (256 - A)) >> 8;
        g += (uint32_t(dg) * (256 - A)) >> 8;
        b += (uint32_t(db) * (256 - A)) >> 8;
    }
    return uint16_t((r & 31) << 11 | (g & 63) << 5 | (b & 31));
}

hsGFixed fx(double v) {
    return hsGFixed(v * 65536.0);
}

TEST_F(AglBitmapRows, NearestRowsFollowThePixelRules) {
    struct Mapping {
        const char* name;
        hsGFixed sx, sy, tx, ty; // scale, then translate
        int32_t turns;           // quarter turns about the origin before the translation
    };
    const Mapping kMappings[] = {
        {"x2 y3 at (1.5, -2.25)", fx(2), fx(3), fx(1.5), fx(-2.25), 0},
        {"half", fx(0.5), fx(0.5), fx(3), fx(1), 0},
        {"x3 wide, y1", fx(3), fx(1), fx(-4), fx(0), 0},
        {"mirrored in x", fx(-2), fx(2), fx(20), fx(0.5), 0},
        {"mirrored in y", fx(1.5), fx(-1), fx(0), fx(8), 0},
        {"turned a quarter, x2", fx(2), fx(2), fx(22), fx(0), 1},
        {"x2 at whole pixels: samples on column edges", fx(2), fx(2), fx(3), fx(1), 0},
        {"x2.3 at (0.7, 0)", fx(2.3), fx(1.7), fx(0.7), fx(0), 0},
        {"x0.3, beyond the source", fx(0.3), fx(0.6), fx(-1.2), fx(0.4), 0},
        {"x11, one column over the row", fx(11), fx(3), fx(-30), fx(-1), 0},
    };
    const uint8_t kSources[] = {hsGBitmap::kConfigRGB32, hsGBitmap::kConfigARGB32,
                                hsGBitmap::kConfig565};
    const uint8_t kAlphas[] = {255, 128, 1, 0};
    const int32_t W = 23, H = 11, SW = 7, SH = 5;
    std::mt19937 rng(85);
    for (uint8_t config : kSources) {
        Pixels src(config, SW, SH);
        for (int32_t y = 0; y < SH; y++)
            for (int32_t x = 0; x < SW; x++) {
                uint32_t v = rng();
                // Alpha sources hold the edge alphas too.
                if (config == hsGBitmap::kConfigARGB32 && x == 0)
                    v = (v & 0x00FFFFFF) | (y == 0 ? 0u : 0xFF000000u);
                if (config == hsGBitmap::kConfig565)
                    src.Row16(y)[x] = uint16_t(v);
                else
                    src.Row32(y)[x] = v;
            }
        for (const Mapping& m : kMappings)
            for (uint8_t alpha : kAlphas) {
                std::string what = std::string(m.name) + " config " + std::to_string(config) +
                                   " alpha " + std::to_string(alpha);
                Pixels dst(hsGBitmap::kConfig565, W, H), want(hsGBitmap::kConfig565, W, H);
                for (int32_t y = 0; y < H; y++)
                    for (int32_t x = 0; x < W; x++)
                        dst.Row16(y)[x] = want.Row16(y)[x] = uint16_t(rng());
                hsGMatrix matrix, turn;
                matrix.SetScale(m.sx, m.sy, 0, 0);
                turn.Reset();
                if (m.turns) turn.SetSinCos(0, fx(1), 0, 0);
                matrix.SetConcat(turn, matrix);
                matrix.PostTranslate(m.tx, m.ty);
                hsGAttribute attr(0);
                attr.SetColor(hsGColor{uint16_t(alpha * 257), 0, 0, 0});
                hsGBlitter* b = hsGBitmapBlitter::Choose(dst.bitmap, 0, src.bitmap, attr, matrix);
                hsGBitmapBlitter::Member member = static_cast<hsGBitmapBlitter*>(b)->GetMember();
                ASSERT_EQ(member, config == hsGBitmap::kConfig565 ? hsGBitmapBlitter::k565To565
                                                                  : hsGBitmapBlitter::k32To565)
                    << what;
                // Rows drawn whole, one in parts, and the last one pixel at a time.
                for (int32_t y = 0; y < H - 2; y++)
                    b->BlitH(y, 0, W);
                b->BlitH(H - 2, 0, 9);
                b->BlitH(H - 2, 9, W - 9);
                for (int32_t x = W - 1; x >= 0; x--)
                    b->BlitH(H - 1, x, 1);
                b->Release();
                hsGMatrix inverse;
                ASSERT_TRUE(matrix.Invert(&inverse)) << what;
                for (int32_t y = 0; y < H; y++)
                    for (int32_t x = 0; x < W; x++) {
                        // The source pixel under the device pixel's centre.
                        hsGPoint p = {hsGFixed((uint32_t(x) << 16) + 0x8000),
                                      hsGFixed((uint32_t(y) << 16) + 0x8000)};
                        inverse.MapPoints(1, &p, &p);
                        int32_t ix = clamp(p.x >> 16, SW);
                        int32_t iy = clamp(p.y >> 16, SH);
                        uint32_t s =
                            config == hsGBitmap::kConfig565 ? src.Row16(iy)[ix] : src.Row32(iy)[ix];
                        uint16_t* d = &want.Row16(y)[x];
                        *d = rule(s, config == hsGBitmap::kConfig565,
                                  config == hsGBitmap::kConfigRGB32, alpha + 1, *d);
                    }
                int32_t wrong = 0;
                for (int32_t y = 0; y < H; y++)
                    for (int32_t x = 0; x < W; x++)
                        if (dst.Row16(y)[x] != want.Row16(y)[x] && wrong++ < 3)
                            ADD_FAILURE()
                                << what << " at (" << x << ", " << y << "): " << dst.Row16(y)[x]
                                << " want " << want.Row16(y)[x];
                EXPECT_EQ(wrong, 0) << what;
            }
    }
}

TEST_F(AglBitmapRows, SolidFillsOfEveryStartAndWidth) {
    // Every start within 16 bytes, and runs long enough for several rounds of the widest loop.
    for (int32_t start = 0; start < 9; start++)
        for (int32_t n = 0; n < 150; n++) {
            std::vector<uint16_t> row16(160, 0x1234);
            std::vector<uint32_t> row32(160, 0x12345678u);
            hsGFill16(row16.data() + 1 + start, n, 0xBEEF);
            hsGFill32(row32.data() + 1 + start, n, 0xCAFEF00Du);
            for (int32_t i = 0; i < 160; i++) {
                bool inside = i > start && i <= start + n;
                ASSERT_EQ(row16[size_t(i)], inside ? 0xBEEF : 0x1234)
                    << start << " " << n << " " << i;
                ASSERT_EQ(row32[size_t(i)], inside ? 0xCAFEF00Du : 0x12345678u)
                    << start << " " << n << " " << i;
            }
        }
}

} // namespace
