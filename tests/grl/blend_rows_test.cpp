// The ARGB "over" blends onto ARGB and RGB565 by rows of lanes against the pixel-at-a-time
// rules, in every form of the lanes the processor has, and through the renderers' blits.
#include <gtest/gtest.h>

#include "ruda/grl/fbr/blend_rows.h"
#include "ruda/grl/fbr/pixel.h"
#include "tests/grl/grl_fixture.h"
#include "tests/support/host_kernel.h"

using namespace grltest;

namespace {

// One source pixel over one RGB565 pixel as the 16-bit blitter's pixel walk draws it.
u16 over565(u32 s, u16 d, u32 alpha) {
    u32 w = fbr_weight(s >> 24, alpha);
    if (w == 0) return d;
    return u16(w >= 255 ? argb_to_565(s) : blend565(s, d, w));
}

// One source pixel over one destination pixel as the blitter's pixel walk draws it.
u32 over(u32 s, u32 d, u32 alpha) {
    u32 w = fbr_weight(s >> 24, alpha);
    if (w == 0) return d;
    return w >= 255 ? s : blend_argb(s, d, w);
}

// Rows of every length up to 40 at an odd start through one form of a blend, at renderer
// alphas 200 and 255 (a form may take each weight straight from the source alpha there): each
// pixel of the row is the rule's, the pixels around it stay as they were.
template <typename D, typename Seed, typename Rule, typename Row>
void expect_rows_of_every_length(u32 kind, Seed seed, Rule rule, Row row) {
    for (u32 alpha : {200u, 255u})
        for (s32 n = 0; n <= 40; n++) {
            std::vector<u32> s(n + 2);
            std::vector<D> d(n + 2);
            for (s32 i = 0; i < n + 2; i++) {
                s[i] = u32(i * 2654435761u);
                d[i] = seed(u32(i));
            }
            std::vector<D> w = d;
            for (s32 i = 1; i <= n; i++)
                w[i] = rule(s[i], d[i], alpha);
            row(kind, d.data() + 1, s.data() + 1, n, alpha);
            EXPECT_EQ(d, w) << "form " << kind << ", " << n << " pixels, alpha " << alpha;
        }
}

// Every component over every alpha, those above it included (they give 255), in every form.
TEST(BlendRows, TheLanesDivisionIsExactForEveryQuotient) {
    std::vector<u32> x(256), q(256);
    for (u32 i = 0; i < 256; i++)
        x[i] = i;
    s32 forms = 0;
    for (u32 kind = 0; kind < 3; kind++) {
        if (!fbr_blend_lane_divide_by(kind, q.data(), x.data(), 256, 0)) continue;
        forms++;
        s32 bad = 0;
        for (u32 A = 0; A < 256; A++) {
            fbr_blend_lane_divide_by(kind, q.data(), x.data(), 256, A);
            for (u32 i = 0; i < 256; i++) {
                u32 want = i > A ? 255 : i * 256 / (A + 1);
                if (q[i] != want && bad++ < 5)
                    ADD_FAILURE() << "form " << kind << ": " << i << " / " << A << " gave " << q[i];
            }
        }
        EXPECT_EQ(bad, 0) << "form " << kind;
    }
    EXPECT_GE(forms, 1);
}

// Every source alpha over every destination alpha, with components at the edges and between,
// for renderer alphas that make weights 0, 255 and everything between; then rows of every
// length up to 40 at an odd start, where the pixels around the row must stay as they were.
TEST(BlendRows, EveryFormGivesThePixelRule) {
    const u32 colours[] = {0x000000, 0xFFFFFF, 0x01FE80, 0x7F8081, 0x123456, 0xFEDCBA};
    const u32 alphas[] = {255, 254, 128, 1, 0};
    std::vector<u32> src(256), dst(256), want(256);
    s32 forms = 0;
    for (u32 kind = 0; kind < 3; kind++) {
        u32 probe = 0;
        if (!fbr_blend_argb_row_by(kind, &probe, &probe, 1, 255)) continue;
        forms++;
        s32 bad = 0;
        for (u32 alpha : alphas)
            for (u32 ad = 0; ad < 256; ad++)
                for (u32 cs : colours)
                    for (u32 cd : colours) {
                        for (u32 as = 0; as < 256; as++) {
                            src[as] = as << 24 | (cs ^ as * 0x010101u);
                            dst[as] = ad << 24 | cd;
                            want[as] = over(src[as], dst[as], alpha);
                        }
                        fbr_blend_argb_row_by(kind, dst.data(), src.data(), 256, alpha);
                        for (u32 i = 0; i < 256; i++)
                            if (dst[i] != want[i] && bad++ < 5)
                                ADD_FAILURE()
                                    << "form " << kind << std::hex << ": " << src[i] << " over "
                                    << (ad << 24 | cd) << " alpha " << alpha << " gave " << dst[i];
                    }
        expect_rows_of_every_length<u32>(
            kind, [](u32 i) { return u32(i * 40503u + 0x80000000u); }, over, fbr_blend_argb_row_by);
        EXPECT_EQ(bad, 0) << "form " << kind;
    }
    EXPECT_GE(forms, 1);
}

// The renderer's unturned ARGB blit, placed partly off the canvas and through a clip of two
// boxes, equals the rule pixel by pixel, with the pixels outside the clip untouched.
TEST(BlendRows, TheBlitDrawsTheRuleInsideItsClip) {
    Arena a;
    const s32 W = 53, H = 7, IW = 41, IH = 5;
    Canvas<u32> c(a, W, H, 0x80336699);
    for (s32 i = 0; i < W * H; i++)
        c.px[i] = u32(i * 2246822519u) | 0x01000000;
    std::vector<u32> before = c.pixels(), pixels(IW * IH);
    for (s32 i = 0; i < IW * IH; i++)
        pixels[i] = u32(i * 3266489917u);
    // Rows 0-2 columns 0-30 and rows 3-6 columns 20-52.
    c.r->clip = a.region({{0, 0, 31, 3}, {20, 3, 53, 7}});
    c.r->alpha = 230;
    const s32 px = -3, py = 1;
    fbr_32_blitS32Alpha(c.r, image<u32>(a, IW, IH, pixels, 11), a.rect(0, 0, IW, IH),
                        grl_pack(px, py), 0);
    for (s32 y = 0; y < H; y++)
        for (s32 x = 0; x < W; x++) {
            bool inside = y < 3 ? x < 31 : x >= 20;
            s32 ix = x - px, iy = y - py;
            u32 want = before[y * W + x];
            if (inside && ix >= 0 && ix < IW && iy >= 0 && iy < IH)
                want = over(pixels[iy * IW + ix], want, 230);
            ASSERT_EQ(c.at(x, y), want) << x << "," << y;
        }
}

// Every destination value under sources of every alpha, for renderer alphas that make weights
// 0, 255 and everything between; then rows of every length up to 40 at an odd start, where the
// pixels around the row must stay as they were.
TEST(BlendRows, EveryFormGivesThe565Rule) {
    const u32 colours[] = {0x000000, 0xFFFFFF, 0x01FE80, 0x7F8081, 0x123456, 0xFEDCBA};
    const u32 alphas[] = {255, 254, 128, 1, 0};
    std::vector<u32> src(65536);
    std::vector<u16> dst(65536), want(65536);
    s32 forms = 0;
    for (u32 kind = 0; kind < 3; kind++) {
        u16 probe = 0;
        u32 one = 0;
        if (!fbr_blend_argb_565_row_by(kind, &probe, &one, 1, 255)) continue;
        forms++;
        s32 bad = 0;
        for (u32 alpha : alphas)
            for (u32 cs : colours) {
                for (u32 i = 0; i < 65536; i++) {
                    src[i] = (i * 157 & 255) << 24 | (cs ^ (i >> 8) * 0x010101u);
                    dst[i] = u16(i);
                    want[i] = over565(src[i], dst[i], alpha);
                }
                fbr_blend_argb_565_row_by(kind, dst.data(), src.data(), 65536, alpha);
                for (u32 i = 0; i < 65536; i++)
                    if (dst[i] != want[i] && bad++ < 5)
                        ADD_FAILURE() << "form " << kind << std::hex << ": " << src[i] << " over "
                                      << i << " alpha " << alpha << " gave " << dst[i];
            }
        expect_rows_of_every_length<u16>(
            kind, [](u32 i) { return u16(i * 40503u); }, over565, fbr_blend_argb_565_row_by);
        EXPECT_EQ(bad, 0) << "form " << kind;
    }
    EXPECT_GE(forms, 1);
}

// The 16-bit renderer's unturned ARGB blit, partly off the canvas, through a clip of two boxes
// and from an array that ends inside its last row, equals the rule pixel by pixel.
TEST(BlendRows, The565BlitDrawsTheRuleInsideClipAndArray) {
    Arena a;
    const s32 W = 75, H = 7, IW = 70, IH = 5;
    Canvas<u16> c(a, W, H);
    for (s32 i = 0; i < W * H; i++)
        c.px[i] = u16(i * 2246822519u >> 11);
    std::vector<u16> before = c.pixels();
    std::vector<u32> pixels(IW * IH - 9);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = u32(i * 3266489917u);
    c.r->clip = a.region({{0, 0, 61, 3}, {20, 3, 75, 7}});
    c.r->alpha = 230;
    const s32 px = -3, py = 1;
    fbr_16_blitS32Alpha(c.r, image<u32>(a, IW, IH, pixels, 11), a.rect(0, 0, IW, IH),
                        grl_pack(px, py), 0);
    for (s32 y = 0; y < H; y++)
        for (s32 x = 0; x < W; x++) {
            bool inside = y < 3 ? x < 61 : x >= 20;
            s32 ix = x - px, iy = y - py;
            size_t i = size_t(iy) * IW + size_t(ix);
            u16 want = before[y * W + x];
            if (inside && ix >= 0 && ix < IW && iy >= 0 && iy < IH && i < pixels.size())
                want = over565(pixels[i], want, 230);
            ASSERT_EQ(c.at(x, y), want) << x << "," << y;
        }
}

} // namespace
