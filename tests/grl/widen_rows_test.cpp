// The 565-to-ARGB widening by rows of lanes against the pixel rule, in every form of the lanes
// the processor has, and through the renderers' keyed blits of both 32-bit kinds.
#include <gtest/gtest.h>

#include "ruda/grl/fbr/pixel.h"
#include "ruda/grl/fbr/widen_rows.h"
#include "tests/grl/grl_fixture.h"
#include "tests/support/host_kernel.h"

using namespace grltest;

namespace {

u32 widened(u32 p) {
    return 0xFF000000u | rgb565_to_rgb(p);
}

// Every 565 value without a key and with keys at both ends and between; then rows of every
// length up to 100 at an odd start, where a key leaves its pixels and the pixels around the row
// stay as they were.
TEST(WidenRows, EveryFormWidensEveryValueAndKeepsKeyedPixels) {
    std::vector<u16> src(65536);
    for (u32 i = 0; i < 65536; i++)
        src[i] = u16(i * 40503u);
    s32 forms = 0;
    for (u32 kind = 0; kind < 3; kind++) {
        u32 probe = 0;
        u16 one = 0;
        if (!fbr_565_to_argb_row_by(kind, &probe, &one, 1, 0xFFFFFFFFu)) continue;
        forms++;
        for (u32 key : {0xFFFFFFFFu, 0u, 0xF81Fu, 0xFFFFu, 0x10000u}) {
            std::vector<u32> dst(65536, 0x12345678u);
            fbr_565_to_argb_row_by(kind, dst.data(), src.data(), 65536, key);
            s32 bad = 0;
            for (u32 i = 0; i < 65536; i++) {
                u32 want = src[i] == key ? 0x12345678u : widened(src[i]);
                if (dst[i] != want && bad++ < 5)
                    ADD_FAILURE() << "form " << kind << std::hex << " key " << key << ": "
                                  << src[i] << " gave " << dst[i];
            }
        }
        for (s32 n = 0; n <= 100; n++) {
            std::vector<u16> s(n + 2);
            std::vector<u32> d(n + 2);
            for (s32 i = 0; i < n + 2; i++) {
                s[i] = i % 7 == 3 ? 0x07E0 : u16(i * 2654435761u >> 9);
                d[i] = u32(i * 40503u + 0x80000000u);
            }
            std::vector<u32> w = d;
            for (s32 i = 1; i <= n; i++)
                if (s[i] != 0x07E0) w[i] = widened(s[i]);
            fbr_565_to_argb_row_by(kind, d.data() + 1, s.data() + 1, n, 0x07E0);
            EXPECT_EQ(d, w) << "form " << kind << ", " << n << " pixels";
        }
    }
    EXPECT_GE(forms, 1);
}

// The keyed 565 blit into ARGB and xRGB, placed partly off the canvas and through a clip of two
// boxes, with an image array that ends inside its last row: the rule inside the clip and the
// array, the pixels elsewhere untouched, at full alpha (by rows) and below it (by pixels).
TEST(WidenRows, TheKeyedBlitsDrawTheRuleInsideClipAndArray) {
    const s32 W = 75, H = 7, IW = 70, IH = 5;
    const u32 key = 0xF800;
    for (bool rgb : {false, true})
        for (u32 alpha : {255u, 200u}) {
            Arena a;
            Canvas<u32> c(a, W, H);
            for (s32 i = 0; i < W * H; i++)
                c.px[i] = u32(i * 2246822519u);
            std::vector<u32> before = c.pixels();
            std::vector<u16> pixels(IW * IH - 9);
            for (size_t i = 0; i < pixels.size(); i++)
                pixels[i] = i % 5 == 2 ? u16(key) : u16(i * 3266489917u >> 7);
            c.r->clip = a.region({{0, 0, 61, 3}, {20, 3, 75, 7}});
            c.r->alpha = alpha;
            const s32 px = -3, py = 1;
            GrlImage* im = image<u16>(a, IW, IH, pixels, 6, key);
            auto blit = rgb ? fbr_32RGB_blitS16Key : fbr_32_blitS16Key;
            blit(c.r, im, a.rect(0, 0, IW, IH), grl_pack(px, py), 0);
            for (s32 y = 0; y < H; y++)
                for (s32 x = 0; x < W; x++) {
                    bool inside = y < 3 ? x < 61 : x >= 20;
                    s32 ix = x - px, iy = y - py;
                    u32 want = before[y * W + x];
                    size_t i = size_t(iy) * IW + size_t(ix);
                    if (inside && ix >= 0 && ix < IW && iy >= 0 && iy < IH && i < pixels.size() &&
                        pixels[i] != key) {
                        u32 v = widened(pixels[i]);
                        want = alpha >= 255 ? v : rgb ? blend_xrgb(v, want, alpha)
                                                      : blend_argb(v, want, alpha);
                    }
                    ASSERT_EQ(c.at(x, y), want) << rgb << " " << alpha << " " << x << "," << y;
                }
        }
}

} // namespace
