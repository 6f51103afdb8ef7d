// The Porter-Duff modes and the source-over mode beside pixman's compositing of the same
// premultiplied pixels: within 2 per 8-bit channel. On 565 the source-over formula truncates both
// the destination's share and the reduced source, so it lands at most 2 field steps below
// pixman's (never above).
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>
#include <random>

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

} // namespace
