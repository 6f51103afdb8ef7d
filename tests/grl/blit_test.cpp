// Pixel formats, renderer geometry and the blitters: the exact values the library's rules fix,
// clipping, damage and the copy of a frame buffer onto itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "ruda/grl/fbr/copy_rows.h"
#include "ruda/grl/fbr/pixel.h"
#include "ruda/grl/pixfmt.h"
#include "tests/grl/grl_fixture.h"
#include "tests/support/host_kernel.h"

using namespace grltest;

namespace {

TEST(PixelFormats, ConverterEdgeCases) {
    struct Case {
        u32 s, d, v, want;
    } cases[] = {
        {6, 11, 0xF800, 0xFF0000},
        {11, 6, 0xFF808080, 0x8410},
        {10, 6, 0x0000FF, 0x001F},
        {1, 11, 0xFFFFFFFF, 0},
        {3, 11, 0xFF, 0},
        {11, 3, 0xFFFFFFFF, 0},
        {0, 11, 0x1234, 0},
        {4, 11, 0x80, 0x80000000},
        {11, 4, 0x12345678, 0x12},
        {8, 6, 0xFFFF, 0xFFFF},
        {6, 8, 0xFFFF, 0xF79E},
        {14, 11, 0x123456, 0x560000},
        {7, 11, 0xFFFF, 0},
        {11, 7, 0xFFFFFFFF, 0},
        {5, 11, 0xFF, 0xFCFCF0},
        {2, 11, 1, 0xC0000000},
        {12, 99, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grl_convert_via_table(c.s, c.d, c.v), c.want) << c.s << "->" << c.d;
}

TEST(PixelFormats, GettersWidenTheirFields) {
    Arena a;
    struct Case {
        u32 format;
        u32 pixel;
        u32 r, g, b;
    } cases[] = {{6, 0xFFFF, 255, 255, 255},
                 {9, 0x7FFF, 248, 248, 248},
                 {6, 0x8410, 132, 130, 132},
                 {11, 0x80123456, 0x12, 0x34, 0x56},
                 {12, 0xFF654321, 0x65, 0x43, 0x21}};
    for (const Case& c : cases) {
        GrlImage* im = c.format == 6 || c.format == 9
                           ? image<u16>(a, 1, 1, {u16(c.pixel)}, c.format)
                           : image<u32>(a, 1, 1, {c.pixel}, c.format);
        u32 al, r, g, b;
        ASSERT_NE(fbr_pixel_getters[c.format], nullptr);
        fbr_pixel_getters[c.format](im, 0, 0, &al, &r, &g, &b);
        EXPECT_EQ((std::vector<u32>{al, r, g, b}), (std::vector<u32>{255, c.r, c.g, c.b}))
            << c.format;
    }
    GrlImage* ix = indexed(a, 2, 1, {0, 1}, {0xFF112233, 0x00445566}, 0);
    u32 al, r, g, b;
    fbr_get_rgb_indexed8(ix, 1, 0, &al, &r, &g, &b);
    EXPECT_EQ((std::vector<u32>{al, r, g, b}), (std::vector<u32>{255, 0x44, 0x55, 0x66}));
    for (u32 f : {0u, 1u, 2u, 4u, 5u, 7u, 8u, 10u, 13u, 14u, 15u, 16u, 17u})
        EXPECT_EQ(fbr_pixel_getters[f], nullptr);
}

TEST(Geometry, RotationStepsAndBounds) {
    EXPECT_EQ(fbr_inv_offset(0, 3, 2, 100), 203);
    EXPECT_EQ(fbr_inv_offset(5, 3, 2, 100), -2 + 300);
    Arena a;
    u32 g = a.rect(0, 0, 10, 4);
    struct Case {
        u32 flags;
        FbrRect want;
    } cases[] = {{0, {50, 50, 60, 54}},
                 {1, {41, 50, 51, 54}},
                 {2, {50, 47, 60, 51}},
                 {4, {50, 50, 54, 60}},
                 {7, {47, 41, 51, 51}}};
    for (const Case& c : cases) {
        FbrRect r;
        fbr_rotated_bounds(&r, c.flags, g, grl_pack(50, 50));
        EXPECT_EQ((std::vector<s32>{r.x0, r.y0, r.x1, r.y1}),
                  (std::vector<s32>{c.want.x0, c.want.y0, c.want.x1, c.want.y1}))
            << c.flags;
    }
    // Every flag value: forward and inverse steps undo each other.
    for (u32 f = 0; f < 8; f++)
        for (s32 x = -3; x <= 3; x++)
            for (s32 y = -3; y <= 3; y++) {
                s32 fx = fbr_fwd_x(f, x, y), fy = fbr_fwd_y(f, x, y);
                EXPECT_EQ(fbr_inv_x(f, fx, fy), x);
                EXPECT_EQ(fbr_inv_y(f, fx, fy), y);
            }
}

TEST(Geometry, SurfaceRendererLookupIsBounded) {
    Arena a;
    Fbr* f = a.make<Fbr>();
    u32* refs = a.make<u32>(2);
    refs[0] = a.ref(f, 0);
    refs[1] = 0;
    GrlImage* im = a.make<GrlImage>();
    im->width = 7;
    im->height = 9;
    EXPECT_EQ(grl_surface_fbr(im, 0), nullptr);
    im->renderers = a.ref(refs, 2);
    EXPECT_EQ(grl_surface_fbr(im, 0), f);
    EXPECT_EQ(grl_surface_fbr(im, 2), nullptr);
    EXPECT_EQ(grl_surface_fbr(im, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(grl_image_width(im), 7u);
    EXPECT_EQ(grl_image_height(im), 9u);
}

TEST(Blit16, AlphaZeroChangesNothingAndReportsNoDamage) {
    Arena a;
    Canvas<u16> c(a, 8, 8, 0x1234);
    c.r->alpha = 0;
    GrlImage* im = image<u16>(a, 2, 2, {1, 2, 3, 4}, 6);
    fbr_16_16_blit_at(c.r, 1, 1, im, 0);
    EXPECT_EQ(c.pixels(), std::vector<u16>(64, 0x1234));
    EXPECT_TRUE(damage_is_empty(c.damage));
}

TEST(Blit16, KeyedCopySkipsRedWithAndWithoutRotation) {
    for (u32 flags : {0u, 1u, 5u, 6u}) {
        Arena a;
        Canvas<u16> c(a, 6, 6, 0x0001);
        std::vector<u16> src = {0xF800, 0x07E0, 0x001F, 0xF800, 0x1111, 0xF800};
        GrlImage* im = image<u16>(a, 3, 2, src, 6, 0xF800);
        fbr_16_16_blitTransRectangular(c.r, im, im->bounds, grl_pack(2, 2), flags);
        for (s32 y = 0; y < 2; y++)
            for (s32 x = 0; x < 3; x++) {
                s32 dx = 2 + fbr_fwd_x(flags, x, y), dy = 2 + fbr_fwd_y(flags, x, y);
                u16 s = src[y * 3 + x];
                EXPECT_EQ(c.at(dx, dy), s == 0xF800 ? 0x0001 : s) << flags << " " << x << "," << y;
            }
    }
    Arena a;
    Canvas<u16> c(a, 4, 1, 0);
    host_kernel::take_output();
    fbr_16_16_blitTransRectangular(c.r, image<u16>(a, 2, 1, {0xF800, 5}, 6), a.rect(0, 0, 2, 1),
                                   grl_pack(0, 0), 0);
    EXPECT_EQ(host_kernel::take_output(), "fbr_16_16_blitTransRectangular not transparent\n");
    EXPECT_EQ(c.pixels(), (std::vector<u16>{0xF800, 5, 0, 0}));
}

TEST(Blit16, PixelRulesOfTheSourceKinds) {
    Arena a;
    // 0x80FFFFFF over black at alpha 255: weight 128, the pixel 0x8410.
    Canvas<u16> c(a, 4, 1, 0);
    fbr_16_blitS32Alpha_at(c.r, 0, 0,
                           image<u32>(a, 4, 1, {0x80FFFFFF, 0xFFFFFFFF, 0, 0x01FFFFFF}, 11), 0);
    EXPECT_EQ(c.pixels(), (std::vector<u16>{0x8410, 0xFFFF, 0, 0}));
    // Coverage in clear mode writes 0 at 255; in normal mode, the colour blended.
    Canvas<u16> m(a, 3, 1, 0xFFFF);
    m.r->mode = FBR_MODE_CLEAR;
    fbr_16_blitMask8_at(m.r, 0, 0, image<u8>(a, 3, 1, {255, 0, 128}, 4), 0);
    EXPECT_EQ(m.pixels(), (std::vector<u16>{0, 0xFFFF, 0x7BEF}));
    // Raw palette: the entries' low 16 bits; the transparent index still skips.
    Canvas<u16> p(a, 3, 1, 7);
    p.r->mode = FBR_MODE_RAW_PALETTE;
    fbr_16_blitIndexed8_at(p.r, 0, 0, indexed(a, 3, 1, {0, 1, 2}, {0x00ABCDEF, 0x12345678, 0}, 2),
                           0);
    EXPECT_EQ(p.pixels(), (std::vector<u16>{0xCDEF, 0x5678, 7}));
    // Normal palette: alpha 0 skips, 255 writes, else blends.
    Canvas<u16> q(a, 3, 1, 0);
    fbr_16_blitIndexed8_at(q.r, 0, 0,
                           indexed(a, 3, 1, {0, 1, 2}, {0x00FFFFFF, 0xFFFF0000, 0x80FFFFFF}, 9), 0);
    EXPECT_EQ(q.pixels(), (std::vector<u16>{0, 0xF800, 0x8410}));
    // Bitmap: set bits colour, clear bits background; background alpha 0 skips.
    Canvas<u16> b(a, 8, 1, 3);
    b.r->colour = 0xFFFF;
    b.r->bg_colour = 0x001F;
    fbr_16_blitBitmap1(b.r, image<u8>(a, 8, 1, {0xA0}, 1), a.rect(0, 0, 4, 1), grl_pack(0, 0), 0);
    EXPECT_EQ(b.pixels(), (std::vector<u16>{0xFFFF, 0x1F, 0xFFFF, 0x1F, 3, 3, 3, 3}));
    b.r->bg_alpha = 0;
    fbr_16_blitBitmap1(b.r, image<u8>(a, 8, 1, {0x0F}, 1), a.rect(0, 0, 8, 1), grl_pack(0, 0), 0);
    EXPECT_EQ(b.pixels(),
              (std::vector<u16>{0xFFFF, 0x1F, 0xFFFF, 0x1F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
}

TEST(Blit16, MirroredBlitCoversTheColumnsLeftOfThePosition) {
    Arena a;
    Canvas<u16> c(a, 64, 2, 0);
    std::vector<u16> src(10);
    for (int i = 0; i < 10; i++)
        src[i] = u16(100 + i);
    fbr_16_16_blit(c.r, image<u16>(a, 10, 1, src, 6), a.rect(0, 0, 10, 1), grl_pack(50, 0), 1);
    for (s32 x = 0; x < 64; x++)
        EXPECT_EQ(c.at(x, 0), (x >= 41 && x <= 50) ? 100 + 50 - x : 0) << x;
    EXPECT_EQ((std::vector<s32>{c.damage->x0, c.damage->x1, c.damage->y0, c.damage->y1}),
              (std::vector<s32>{41, 51, 0, 1}));
}

// A source region larger than the image, and positions at the ends of the coordinate range, draw
// only what exists (the image's arrays end at unmapped pages).
TEST(Blit16, SourceRegionIsLimitedToTheImage) {
    Arena a;
    Canvas<u16> c(a, 8, 8, 0);
    GrlImage* im = image<u16>(a, 2, 2, {1, 2, 3, 4}, 6);
    fbr_16_16_blit(c.r, im, a.rect(-5, -5, 40, 40), grl_pack(3, 3), 0);
    fbr_16_blitS32Alpha(c.r, image<u32>(a, 1, 1, {0xFFFFFFFF}, 11), a.rect(0, 0, 300, 300),
                        grl_pack(32767, -32768), 3);
    EXPECT_EQ(c.at(3, 3), 1);
    EXPECT_EQ(c.at(4, 4), 4);
    u32 sum = 0;
    for (u16 p : c.pixels())
        sum += p;
    EXPECT_EQ(sum, 10u);
}

TEST(Blit16, ScaledBlitRepeatsEachSourceColumn) {
    Arena a;
    Canvas<u16> c(a, 4, 2, 0);
    GrlImage* im = image<u16>(a, 2, 1, {7, 9}, 6);
    fbr_16_scaledS16Key(c.r, a.rect(0, 0, 4, 2), im, a.rect(0, 0, 2, 1));
    EXPECT_EQ(c.pixels(), (std::vector<u16>{7, 7, 9, 9, 7, 7, 9, 9}));
    fbr_16_scaledS16Key(c.r, a.rect(0, 0, 0, 2), im, a.rect(0, 0, 2, 1)); // empty destination
}

TEST(Blit16, XorTwiceRestoresTheDestination) {
    Arena a;
    Canvas<u16> c(a, 4, 1, 0);
    for (s32 x = 0; x < 4; x++)
        c.at(x, 0) = u16(0x1111 * x);
    std::vector<u16> before = c.pixels();
    c.r->xor_colour = 0x0F0F;
    GrlImage* im = image<u16>(a, 4, 1, {0xFFFF, 0x1234, 0, 0x8000}, 6);
    fbr_16x_blitS16_at(c.r, 0, 0, im, 0);
    EXPECT_EQ(c.at(1, 0), 0x1111 ^ 0x1234 ^ 0x0F0F);
    fbr_16x_blitS16_at(c.r, 0, 0, im, 0);
    EXPECT_EQ(c.pixels(), before);
}

TEST(Blit16, TextureMaskTakesTheTexelUnderEachPixel) {
    Arena a;
    Canvas<u16> c(a, 4, 2, 0);
    u32* tex = a.copy(std::vector<u32>{0xFFFF0000, 0xFF00FF00, 0x80FFFFFF, 0x00FFFFFF});
    c.r->texels = ptr_word(tex);
    c.r->tex_w = 2;
    c.r->tex_h = 2;
    c.r->tex_x = 1; // texel (0, 0) at column 1
    fbr_16t_blitMask1_at(c.r, 0, 0, image<u8>(a, 4, 2, {0xF0, 0xF0}, 1), 0);
    EXPECT_EQ(c.pixels(), (std::vector<u16>{0x07E0, 0xF800, 0x07E0, 0xF800, 0, 0x8410, 0, 0x8410}));
}

// A frame buffer copied onto itself, through a clip of several rectangles, in every direction:
// the same pixels as a copy through a separate buffer.
constexpr s32 kSelfW = 24, kSelfH = 16;

template <typename T> void self_copy_case(s32 px, s32 py, const std::vector<GrlBox>& clip) {
    Arena a;
    const s32 W = kSelfW, H = kSelfH;
    Canvas<T> c(a, W, H, 0);
    for (s32 i = 0; i < W * H; i++)
        c.px[i] = T(i * 7 + 1);
    std::vector<T> orig = c.pixels();
    c.r->clip = a.region(clip);
    GrlImage* self = a.make<GrlImage>();
    self->width = W;
    self->height = H;
    self->scanline = W;
    self->pixels = a.ref(c.px, 0);
    u32 g = a.rect(0, 0, W, H);
    if constexpr (sizeof(T) == 2)
        fbr_16_16_blit(c.r, self, g, grl_pack(px, py), 0);
    else
        fbr_32RGB_32RGB_blit(c.r, self, g, grl_pack(px, py), 0);
    for (s32 y = 0; y < H; y++)
        for (s32 x = 0; x < W; x++) {
            bool in = false;
            for (const GrlBox& b : clip)
                in |= x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
            s32 sx = x - px, sy = y - py;
            bool src = sx >= 0 && sy >= 0 && sx < W && sy < H;
            T want = in && src ? orig[sy * W + sx] : orig[y * W + x];
            ASSERT_EQ(c.at(x, y), want) << "move " << px << "," << py << " at " << x << "," << y;
        }
}

TEST(BlitSelf, OverlappingCopiesThroughAClipOfManyRectangles) {
    const s32 moves[][2] = {{0, 1}, {0, 3},  {0, -2}, {3, 0}, {-3, 0},
                            {2, 2}, {-2, 1}, {5, -1}, {1, 10}};
    // Bands of one span and of several, none as wide as the buffer.
    std::vector<GrlBox> parts = {
        {0, 0, 10, 6}, {12, 0, 20, 6}, {2, 6, 22, 9}, {0, 11, 6, 16}, {8, 11, 24, 16}};
    // Bands of whole scanlines (each such band is moved as one run) between bands of two spans
    // and of one narrower span.
    std::vector<GrlBox> whole = {{0, 0, kSelfW, 5},       {0, 5, 7, 8},
                                 {9, 5, kSelfW, 8},       {0, 8, kSelfW, 12},
                                 {3, 12, kSelfW - 2, 13}, {0, 13, kSelfW, 16}};
    for (const auto* clip : {&parts, &whole})
        for (auto& m : moves) {
            self_copy_case<u16>(m[0], m[1], *clip);
            self_copy_case<u32>(m[0], m[1], *clip);
        }
}

// Opaque copies of whole scanlines move a band of rows as one run, but never past the end of
// the source's array: a source array that ends inside its last row gives the rows it holds and
// leaves the rest, with and without the band of whole scanlines.
TEST(Blit, WholeScanlineCopiesStopAtTheSourceArray) {
    Arena a;
    const s32 W = 37, H = 9;
    for (bool split : {false, true}) {
        Canvas<u32> c32(a, W, H, 0x55);
        Canvas<u16> c16(a, W, H, 0x55);
        std::vector<u32> p32(size_t(W) * (H - 1) + 5);
        std::vector<u16> p16(p32.size());
        for (size_t i = 0; i < p32.size(); i++) {
            p32[i] = u32(i * 2654435761u);
            p16[i] = u16(i * 40503u);
        }
        GrlImage* i32 = image<u32>(a, W, H, p32, 12);
        GrlImage* i16 = image<u16>(a, W, H, p16, 6);
        if (split)
            c32.r->clip = c16.r->clip = a.region({{0, 0, W, 4}, {0, 4, 20, 9}, {22, 4, W, 9}});
        fbr_32RGB_32RGB_blit(c32.r, i32, a.rect(0, 0, W, H), grl_pack(0, 0), 0);
        fbr_16_16_blit(c16.r, i16, a.rect(0, 0, W, H), grl_pack(0, 0), 0);
        for (s32 y = 0; y < H; y++)
            for (s32 x = 0; x < W; x++) {
                bool drawn = y < H - 1 && (!split || y < 4 || x < 20 || x >= 22);
                size_t i = size_t(y) * W + x;
                ASSERT_EQ(c32.at(x, y), drawn ? p32[i] : 0x55u) << split << " " << x << "," << y;
                ASSERT_EQ(c16.at(x, y), drawn ? p16[i] : 0x55u) << split << " " << x << "," << y;
            }
        EXPECT_EQ(c32.damage->y1, H);
    }
}

TEST(Blit32, PixelRules) {
    Arena a;
    Canvas<u32> argb(a, 2, 1, 0xFF000000);
    fbr_32_blitS32Alpha_at(argb.r, 0, 0, image<u32>(a, 2, 1, {0x80FF0000, 0xFF00FF00}, 11), 0);
    EXPECT_EQ(argb.pixels(), (std::vector<u32>{0xFE800000, 0xFF00FF00}));
    Canvas<u32> rgb(a, 1, 1, 0);
    fbr_32RGB_blitS32Alpha_at(rgb.r, 0, 0, image<u32>(a, 1, 1, {0x80FF0000}, 11), 0);
    EXPECT_EQ(rgb.at(0, 0), 0x00800000u);
    Canvas<u32> key(a, 2, 1, 0x11);
    fbr_32RGB_32RGB_blitTransRectangular(
        key.r, image<u32>(a, 2, 1, {0x00FF00FF, 0xFFFF00FF}, 12, 0x00FF00FF), a.rect(0, 0, 2, 1),
        grl_pack(0, 0), 0);
    EXPECT_EQ(key.pixels(), (std::vector<u32>{0x11, 0xFFFF00FF}));
    Canvas<u32> s16(a, 2, 1, 0);
    fbr_32_blitS16Key(s16.r, image<u16>(a, 2, 1, {0xFFFF, 0x1234}, 6, 0x1234), a.rect(0, 0, 2, 1),
                      grl_pack(0, 0), 0);
    EXPECT_EQ(s16.pixels(), (std::vector<u32>{0xFFFFFFFF, 0}));
    Canvas<u32> key24(a, 2, 1, 5);
    fbr_32_blitS32Key(key24.r, image<u32>(a, 2, 1, {0x7700FF00, 0x12345678}, 11, 0xFF00FF00),
                      a.rect(0, 0, 2, 1), grl_pack(0, 0), 0);
    EXPECT_EQ(key24.pixels(), (std::vector<u32>{5, 0x12345678}));
}

// The run copy of opaque blits, in each form the processor has: every length from 64 to 300
// bytes and a long one, from and to every alignment within a vector; the bytes around the
// destination stay as they were.
TEST(CopyRuns, EveryFormCopiesEveryLengthAndAlignment) {
    std::vector<u8> src(6000), dst(6000);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = u8(i * 131 + 7);
    for (u32 form : {0u, 1u}) {
        std::vector<size_t> lengths;
        for (size_t n = 64; n <= 300; n++)
            lengths.push_back(n);
        lengths.push_back(5003);
        for (size_t n : lengths)
            for (size_t from : {0, 1, 3, 16, 31})
                for (size_t to : {0, 2, 17, 32}) {
                    std::fill(dst.begin(), dst.end(), u8(0xEE));
                    if (!fbr_copy_run_by(form, dst.data() + 64 + to, src.data() + from, n)) break;
                    for (size_t i = 0; i < dst.size(); i++) {
                        bool in = i >= 64 + to && i < 64 + to + n;
                        u8 want = in ? src[from + i - 64 - to] : u8(0xEE);
                        ASSERT_EQ(dst[i], want) << "form " << form << " length " << n << " from "
                                                << from << " to " << to << " byte " << i;
                    }
                }
    }
}

// The ARGB "over" rule as written, with its division, against the renderer's blend: every
// effective alpha and destination alpha, with component values at the edges and in between.
TEST(PixelRules, ArgbBlendDividesByTheResultingAlpha) {
    auto rule = [](u32 s, u32 d, u32 l) {
        u32 A = (l + (((255 - l) * (d >> 24)) >> 8)) & 0xFF;
        u32 out = A << 24;
        for (int sh = 0; sh <= 16; sh += 8) {
            u32 x = (l * (s >> sh & 0xFF) + (255 - l) * (d >> sh & 0xFF) + 255) >> 8;
            out |= (x > A ? 255 : (x * 256) / (A + 1)) << sh;
        }
        return out;
    };
    const u32 colours[] = {0x000000, 0xFFFFFF, 0x01FE80, 0x7F8081, 0x123456, 0xFEDCBA};
    s32 bad = 0;
    for (u32 l = 0; l < 256; l++)
        for (u32 ad = 0; ad < 256; ad++)
            for (u32 cs : colours)
                for (u32 cd : colours) {
                    u32 s = 0x5A000000u | cs, d = ad << 24 | cd;
                    if (blend_argb(s, d, l) != rule(s, d, l) && bad++ < 5)
                        ADD_FAILURE() << std::hex << s << " over " << d << " at " << l;
                }
    EXPECT_EQ(bad, 0);
    // The rule's own example: 0x80FF0000 over opaque black.
    EXPECT_EQ(blend_argb(0x80FF0000u, 0xFF000000u, 0x80), 0xFE800000u);
}

TEST(Yuv, ConversionValuesAndRectangleFixUps) {
    EXPECT_EQ(fbr_yuv_to_565(16, 128, 128), 0x0000u);
    EXPECT_EQ(fbr_yuv_to_565(235, 128, 128), 0xFFFFu);
    u32 red = fbr_yuv_to_565(82, 90, 240);
    EXPECT_EQ(red >> 11, 31u);
    EXPECT_EQ(red & 0x1F, 0u);

    Arena a;
    const s32 S = 8;
    u8* Y = a.make<u8>(S * 8);
    u8* U = a.make<u8>(S / 2 * 4);
    u8* V = a.make<u8>(S / 2 * 4);
    for (s32 i = 0; i < S * 8; i++)
        Y[i] = u8(16 + 20 * (i % S) + (i / S));
    for (s32 i = 0; i < S / 2 * 4; i++)
        U[i] = V[i] = 128;
    Canvas<u16> c(a, 8, 8, 0xAAAA);
    // A rectangle from an odd column over three rows.
    fbr_16_yuv420_rect(c.r, Y, U, V, S, grl_pack(1, 0), grl_pack(7, 3), grl_pack(0, 0), 0);
    for (s32 y = 0; y < 3; y++) {
        EXPECT_EQ(c.at(1, y), c.at(2, y)) << "odd left column copies its right neighbour";
        EXPECT_EQ(c.at(6, y), c.at(5, y)) << "odd right column copies its left neighbour";
        EXPECT_EQ(c.at(0, y), 0xAAAA);
        EXPECT_EQ(c.at(7, y), 0xAAAA);
    }
    for (s32 x = 1; x < 7; x++)
        EXPECT_EQ(c.at(x, 2), c.at(x, 1));
    EXPECT_EQ(c.at(0, 3), 0xAAAA);
    EXPECT_EQ(c.at(2, 0), fbr_yuv_to_565(Y[2], 128, 128));
    EXPECT_EQ(c.at(3, 1), fbr_yuv_to_565(Y[S + 3], 128, 128));
    // Swapped axes: luma rows become destination columns.
    Canvas<u16> t(a, 8, 8, 0);
    fbr_16_yuv420_blit(t.r, Y, U, V, S, a.rect(0, 0, 4, 2), grl_pack(0, 0), 4);
    EXPECT_EQ(t.at(1, 3), fbr_yuv_to_565(Y[1 * S + 3], 128, 128));
    EXPECT_EQ(t.at(0, 2), fbr_yuv_to_565(Y[2], 128, 128));
    EXPECT_EQ((std::vector<s32>{t.damage->x0, t.damage->x1, t.damage->y0, t.damage->y1}),
              (std::vector<s32>{0, 2, 0, 4}));
}

} // namespace
