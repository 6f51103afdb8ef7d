// The Porter-Duff modes and the source-over mode beside pixman's compositing of the same
// premultiplied pixels: within 2 per 8-bit channel. On 565 the source-over formula truncates both
// the destination's share and the reduced source, so it lands at most 2 field steps below
// pixman's (never above).
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglPixman = Suite;

// A premultiplied pixel: bytes R, G, B, A with every colour at most the alpha.
uint32_t random_premul(std::mt19937& rng) {
    uint32_t a = rng() % 256;
    if (rng() % 4 == 0) a = rng() % 2 ? 255 : 0;
    uint32_t c[3];
    for (uint32_t& v : c)
        v = a ? rng() % (a + 1) : 0;
    return hsGPack32(c[0], c[1], c[2], a);
}

uint32_t pixman_op(pixman_op_t op, uint32_t src, uint32_t dst, pixman_format_code_t fmt) {
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8b8g8r8, 1, 1, &src, 4);
    pixman_image_t* d = pixman_image_create_bits(fmt, 1, 1, &dst, 4);
    pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, 1, 1);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return dst;
}

TEST_F(AglPixman, PorterDuffTable) {
    const struct {
        int32_t mode;
        pixman_op_t op;
    } kModes[] = {{hsGXferMode::kClear, PIXMAN_OP_CLEAR},    {hsGXferMode::kSrc, PIXMAN_OP_SRC},
                  {hsGXferMode::kSrcOver, PIXMAN_OP_OVER},   {hsGXferMode::kDstOver, PIXMAN_OP_OVER_REVERSE},
                  {hsGXferMode::kSrcIn, PIXMAN_OP_IN},       {hsGXferMode::kDstIn, PIXMAN_OP_IN_REVERSE},
                  {hsGXferMode::kSrcOut, PIXMAN_OP_OUT},     {hsGXferMode::kDstOut, PIXMAN_OP_OUT_REVERSE}};
    std::mt19937 rng(81);
    for (const auto& m : kModes) {
        hsGXferMode* x = hsGXferMode::Create(m.mode);
        int worst = 0;
        for (int i = 0; i < 4000; i++) {
            uint32_t s = random_premul(rng), d = random_premul(rng), ours = d;
            x->Xfer32(1, &s, &ours, nullptr);
            uint32_t theirs = pixman_op(m.op, s, d, PIXMAN_a8b8g8r8);
            for (int sh = 0; sh < 32; sh += 8) {
                int diff = std::abs(int((ours >> sh) & 0xFF) - int((theirs >> sh) & 0xFF));
                if (diff > worst) worst = diff;
                ASSERT_LE(diff, 2) << "mode " << m.mode << " src " << std::hex << s << " dst " << d << " ours "
                                   << ours << " pixman " << theirs;
            }
        }
        x->Release();
    }
}

TEST_F(AglPixman, SourceOverOn565) {
    std::mt19937 rng(565);
    hsGXferMode* x = hsGXferMode::Create(hsGXferMode::kSrcOver);
    for (int i = 0; i < 4000; i++) {
        uint32_t s = random_premul(rng);
        uint16_t d = uint16_t(rng()), ours = d;
        x->Xfer16(1, &s, &ours, nullptr);
        uint32_t dd = d;
        uint32_t theirs = pixman_op(PIXMAN_OP_OVER, s, dd, PIXMAN_r5g6b5) & 0xFFFF;
        int fr = int(theirs >> 11) - int(ours >> 11), fg = int((theirs >> 5) & 63) - int((ours >> 5) & 63),
            fb = int(theirs & 31) - int(ours & 31);
        for (int f : {fr, fg, fb}) {
            ASSERT_GE(f, -1) << std::hex << s << " " << d;
            ASSERT_LE(f, 2) << std::hex << s << " " << d;
        }
    }
    x->Release();
}

// Nearest scaling of an RGB32 bitmap through the bitmap blitters beside pixman's nearest filter
// with the same inverse matrix, padded at the edges as the nearest members clamp. Both map pixel
// centres; the engine takes the source pixel that holds the mapped centre, pixman truncates just
// below it, so pixman's translation is moved by one unit to sample the same pixel where the
// centre falls on a source pixel's edge.
TEST_F(AglPixman, NearestScaling) {
    std::mt19937 rng(83);
    const int sw = 7, sh = 5, dw = 40, dh = 30;
    std::vector<uint32_t> src(size_t(sw) * sh);
    for (uint32_t& p : src)
        p = rng() | 0xFF000000u;
    hsGBitmap source(hsGBitmap::kConfigRGB32);
    source.SetConfigAndSize(hsGBitmap::kConfigRGB32, sw, sh);
    source.SetPixels(src.data());
    const struct {
        double sx, sy, tx, ty;
    } kScales[] = {{2, 3, 0, 0}, {3, 2, -4, 1.5}, {4.5, 5.25, 2, -3}, {1.75, 2.5, 0.25, 0.5}};
    for (const auto& k : kScales) {
        hsGMatrix m, inv;
        m.SetScale(hsGFixed(k.sx * 65536), hsGFixed(k.sy * 65536), 0, 0);
        m.PostTranslate(hsGFixed(k.tx * 65536), hsGFixed(k.ty * 65536));
        ASSERT_TRUE(m.Invert(&inv));
        for (uint8_t config : {hsGBitmap::kConfigARGB32, hsGBitmap::kConfig565}) {
            bool wide = config == hsGBitmap::kConfigARGB32;
            std::vector<uint32_t> ours(size_t(dw) * dh, 0), theirs(size_t(dw) * dh, 0);
            hsGBitmap device(config);
            device.SetConfigAndSize(config, dw, dh);
            device.SetPixels(ours.data());
            hsGAttribute* a = new hsGAttribute(0);
            hsGBlitter* b = a->GetBitmapBlitter(device, 0, source, m);
            for (int y = 0; y < dh; y++)
                b->BlitH(y, 0, dw);
            b->Release();
            a->Release();
            pixman_image_t* ps =
                pixman_image_create_bits(PIXMAN_x8b8g8r8, sw, sh, src.data(), sw * 4);
            pixman_image_t* pd = pixman_image_create_bits(wide ? PIXMAN_a8b8g8r8 : PIXMAN_r5g6b5, dw, dh,
                                                          theirs.data(), wide ? dw * 4 : device.RowBytes());
            const int32_t* im = inv.fMat;
            pixman_transform_t t = {{{im[0], im[1], im[2] + 1}, {im[3], im[4], im[5] + 1}, {0, 0, 0x10000}}};
            ASSERT_TRUE(pixman_image_set_transform(ps, &t));
            pixman_image_set_filter(ps, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_set_repeat(ps, PIXMAN_REPEAT_PAD);
            pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, dw, dh);
            pixman_image_unref(ps);
            pixman_image_unref(pd);
            for (int y = 0; y < dh; y++)
                for (int x = 0; x < dw; x++) {
                    uint32_t o, p;
                    if (wide) {
                        o = ours[size_t(y) * dw + x];
                        p = theirs[size_t(y) * dw + x];
                    } else {
                        o = hsG565To32(reinterpret_cast<const uint16_t*>(ours.data())[size_t(y) * dw + x]);
                        p = hsG565To32(reinterpret_cast<const uint16_t*>(theirs.data())[size_t(y) * dw + x]);
                    }
                    for (int sh8 = 0; sh8 < 32; sh8 += 8)
                        ASSERT_LE(std::abs(int((o >> sh8) & 0xFF) - int((p >> sh8) & 0xFF)), 2)
                            << "scale " << k.sx << " x " << k.sy << " at " << x << "," << y << std::hex << " ours " << o
                            << " pixman " << p;
                }
        }
    }
}

} // namespace
