// Image filters: transform, convolution and lookup, including arguments that point outside the
// images (every image array ends at an unmapped page).
#include <gtest/gtest.h>

#include "ruda/grl/draw/filters.h"
#include "tests/grl/grl_fixture.h"
#include "tests/support/host_kernel.h"

using namespace grltest;

namespace {

std::vector<u16> ramp16(s32 n) {
    std::vector<u16> v(n);
    for (s32 i = 0; i < n; i++)
        v[i] = u16(i * 2113 + 5);
    return v;
}

TEST(Filters, IdentityTransformCopiesAndSingularChangesNothing) {
    Arena a;
    GrlImage* src = image<u16>(a, 6, 5, ramp16(30), 6);
    GrlImage* dst = image<u16>(a, 6, 5, std::vector<u16>(30, 0), 6);
    const s32 id[6] = {256, 0, 0, 256, 0, 0}, rect[4] = {0, 0, 6, 5};
    EXPECT_EQ(fbr_16_transform(src, dst, id, rect), 1u);
    EXPECT_EQ(std::vector<u16>(grl_deref<u16>(dst->pixels), grl_deref<u16>(dst->pixels) + 30),
              ramp16(30));
    GrlImage* d2 = image<u16>(a, 6, 5, std::vector<u16>(30, 9), 6);
    const s32 flat[6] = {256, 512, 128, 256, 0, 0};
    EXPECT_EQ(fbr_16_transform(src, d2, flat, rect), 0u);
    EXPECT_EQ(grl_deref<u16>(d2->pixels)[7], 9);
}

TEST(Filters, TransformLeavesPixelsWithoutSourceAndStaysInsideTheImages) {
    Arena a;
    GrlImage* src = image<u32>(a, 4, 4, std::vector<u32>(16, 0x00ABCDEF), 12);
    GrlImage* dst = image<u32>(a, 8, 8, std::vector<u32>(64, 1), 12);
    const s32 shift[6] = {256, 0, 0, 256, 2 * 256, 3 * 256}; // source (x, y) lands at (x+2, y+3)
    const s32 huge[4] = {-100000, -100000, 100000, 100000};
    EXPECT_EQ(fbr_32RGB_transform(src, dst, shift, huge), 1u);
    const u32* p = grl_deref<u32>(dst->pixels);
    for (s32 y = 0; y < 8; y++)
        for (s32 x = 0; x < 8; x++)
            EXPECT_EQ(p[y * 8 + x], (x >= 2 && x < 6 && y >= 3 && y < 7) ? 0x00ABCDEFu : 1u);
    // A 16-bit source into a 32-bit destination goes through the getter.
    GrlImage* s16 = image<u16>(a, 1, 1, {0xF800}, 6);
    GrlImage* d32 = image<u32>(a, 1, 1, {0}, 12);
    const s32 id[6] = {256, 0, 0, 256, 0, 0}, one[4] = {0, 0, 1, 1};
    EXPECT_EQ(fbr_32RGB_transform(s16, d32, id, one), 1u);
    EXPECT_EQ(grl_deref<u32>(d32->pixels)[0], 0x00FF0000u);
    // A mirrored matrix: x' = 3 - x.
    GrlImage* row = image<u16>(a, 4, 1, {1, 2, 3, 4}, 6);
    GrlImage* out = image<u16>(a, 4, 1, {0, 0, 0, 0}, 6);
    const s32 mirror[6] = {-256, 0, 0, 256, 4 * 256, 0}, all[4] = {0, 0, 4, 1};
    EXPECT_EQ(fbr_16_transform(row, out, mirror, all), 1u);
    const u16* q = grl_deref<u16>(out->pixels);
    EXPECT_EQ((std::vector<u16>(q, q + 4)), (std::vector<u16>{4, 3, 2, 1}));
}

TEST(Filters, ConvolutionWithTheUnitKernelAndBothEdgeModes) {
    Arena a;
    GrlImage* src = image<u16>(a, 5, 4, ramp16(20), 6);
    const s32 k[9] = {0, 0, 0, 0, 0x10000, 0, 0, 0, 0};
    for (u32 edge : {0u, 1u}) {
        GrlImage* dst = image<u16>(a, 5, 4, std::vector<u16>(20, 0x5555), 6);
        EXPECT_EQ(fbr_16_convolve(src, dst, 3, 3, k, edge), 1u);
        const u16* p = grl_deref<u16>(dst->pixels);
        std::vector<u16> s = ramp16(20);
        for (s32 y = 0; y < 4; y++)
            for (s32 x = 0; x < 5; x++) {
                bool border = x < 1 || x > 3 || y < 1 || y > 2;
                // The getter widens and the store narrows: 565 comes back unchanged.
                u16 want = border && edge ? 0 : s[y * 5 + x];
                EXPECT_EQ(p[y * 5 + x], want) << edge << " " << x << "," << y;
            }
    }
    // The kernel is applied mirrored: the first window pixel meets the last value.
    GrlImage* g = image<u32>(a, 3, 3, {0x000010, 0, 0, 0, 0, 0, 0, 0, 0x000020}, 12);
    GrlImage* d = image<u32>(a, 3, 3, std::vector<u32>(9, 0), 12);
    const s32 last[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0x20000};
    fbr_32RGB_convolve(g, d, 3, 3, last, 1);
    EXPECT_EQ(grl_deref<u32>(d->pixels)[4], 0x20u);
    host_kernel::take_output();
    GrlImage* nogetter = image<u8>(a, 2, 2, {1, 2, 3, 4}, 4);
    EXPECT_EQ(fbr_16_convolve(nogetter, d, 3, 3, k, 0), 0u);
    EXPECT_EQ(host_kernel::take_output(), "could not get pixel getter for 4!");
}

TEST(Filters, LookupTablesAndTheirBounds) {
    Arena a;
    std::vector<u8> ident(256), shortt(16);
    for (int i = 0; i < 256; i++)
        ident[i] = u8(i);
    for (int i = 0; i < 16; i++)
        shortt[i] = u8(200 + i);
    GrlImage* src = image<u32>(a, 3, 1, {0x00102030, 0x00FFFFFF, 0x00000005}, 12);
    auto tables = [&](std::vector<std::vector<u8>> t) {
        u32* refs = a.make<u32>(t.size());
        for (size_t i = 0; i < t.size(); i++)
            refs[i] = a.ref(a.copy(t[i]), u32(t[i].size()));
        return a.ref(refs, u32(t.size()));
    };
    GrlImage* dst = image<u32>(a, 3, 1, {0, 0, 0}, 12);
    const u32* p = grl_deref<u32>(dst->pixels);
    EXPECT_EQ(fbr_32RGB_lookup8(src, dst, tables({ident}), 0), 1u);
    EXPECT_EQ((std::vector<u32>(p, p + 3)), (std::vector<u32>{0x00102030, 0x00FFFFFF, 5}));
    // A component past the table uses its last entry; the offset moves down and stops at 0.
    EXPECT_EQ(fbr_32RGB_lookup8(src, dst, tables({shortt, ident, ident}), 3), 1u);
    EXPECT_EQ(p[0], u32(212) << 16 | 0x1D2D);
    EXPECT_EQ(p[2] >> 16, 200u);
    // Offsets far outside either way stay inside the tables.
    EXPECT_EQ(fbr_32RGB_lookup8(src, dst, tables({shortt}), -100000), 1u);
    EXPECT_EQ(p[1], u32(215) << 16 | 215 << 8 | 215);
    EXPECT_EQ(fbr_32RGB_lookup8(src, dst, tables({shortt}), 100000), 1u);
    EXPECT_EQ(p[1], u32(200) << 16 | 200 << 8 | 200);
    host_kernel::take_output();
    EXPECT_EQ(fbr_16_lookup(src, dst, tables({ident, ident}), 0), 0u);
    EXPECT_EQ(host_kernel::take_output(), "unexpected table array in fbr_16_lookup\n");
    EXPECT_EQ(fbr_32RGB_lookup(src, dst, tables({}), 0), 0u);
    EXPECT_EQ(host_kernel::take_output(), "unexpected table array in fbr_32RGB_lookup\n");
}

} // namespace
