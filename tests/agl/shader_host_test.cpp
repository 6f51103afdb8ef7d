// Gradient shaders: stops, tiling, the paint alpha, flattening, the 565 table blitter, and
// drawing through the raster device.
#include <gtest/gtest.h>

#include <vector>

#include "browser/framework/agl/effects/hsGGradientShader.h"
#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglShader = Suite;

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536.0 + (v < 0 ? -0.5 : 0.5));
}

const hsGColor kBlack = hsGColor::FromARGB(0xFF000000), kWhite = hsGColor::FromARGB(0xFFFFFFFF),
               kRed = hsGColor::FromARGB(0xFFFF0000), kBlue = hsGColor::FromARGB(0xFF0000FF);

// A gradient from (0, 0) to (100, 0) prepared under the identity with an attribute.
hsGLinearGradient* linear(const hsGColor* stops, int32_t n, const hsGFixed* pos, uint8_t tile,
                          hsGAttribute* attr, hsGPoint p1 = {F(100), 0}) {
    hsGLinearGradient* g = new hsGLinearGradient(hsGPoint{0, 0}, p1);
    g->SetStops(n, stops, pos, tile);
    hsGBitmap device(hsGBitmap::kConfigARGB32);
    g->SetContext(device, *attr, nullptr);
    return g;
}

uint32_t at(hsGLinearGradient* g, int32_t x) {
    uint32_t c = 0xDEADBEEF;
    g->ShadeRow(x, 0, &c, 1);
    return c;
}

TEST_F(AglShader, LinearGradientTiles) {
    hsGAttribute* a = new hsGAttribute(0);
    const hsGColor bw[2] = {kBlack, kWhite};
    struct Case {
        uint8_t tile;
        int32_t x;
        uint32_t want;
    } cases[] = {
        {hsGGradientShader::kTileClamp, 50, 0xFF7F7F7F},   // f = 0.5: 0 + (0x8000 x 255) >> 16
        {hsGGradientShader::kTileClamp, 0, 0xFF000000},    {hsGGradientShader::kTileClamp, 150, 0xFFFFFFFF},
        {hsGGradientShader::kTileClamp, -20, 0xFF000000},  {hsGGradientShader::kTileDecal, 150, 0},
        {hsGGradientShader::kTileDecal, -1, 0},            {hsGGradientShader::kTileDecal, 25, 0xFF3F3F3F},
        {hsGGradientShader::kTileRepeat, 150, 0xFF7F7F7F}, {hsGGradientShader::kTileRepeat, 125, 0xFF3F3F3F},
        {hsGGradientShader::kTileMirror, 150, 0xFF7F7F7F}, {hsGGradientShader::kTileMirror, 125, 0xFFBFBFBF},
        {hsGGradientShader::kTileMirror, -25, 0xFF3F3F3F},
    };
    for (const Case& c : cases) {
        hsGLinearGradient* g = linear(bw, 2, nullptr, c.tile, a);
        EXPECT_EQ(at(g, c.x), c.want) << int(c.tile) << " x " << c.x;
        // Decal leaves pixels transparent: never opaque, so blitters blend.
        EXPECT_EQ(g->IsOpaque(), c.tile != hsGGradientShader::kTileDecal);
        g->Release();
    }
    // Three stops at 0, 0.25 and 1: red, blue, white.
    const hsGColor three[3] = {kRed, kBlue, kWhite};
    const hsGFixed pos[3] = {0, F(0.25), F(1)};
    hsGLinearGradient* g = linear(three, 3, pos, hsGGradientShader::kTileClamp, a);
    EXPECT_EQ(at(g, 25), 0xFFFF0000u);           // blue (bytes R, G, B, A)
    EXPECT_EQ(at(g, 0), 0xFF0000FFu);            // red
    // t = 40632, f = (40632 - 16384) x 87381 (1 / 0.75) = 32331: 0 + (32331 x 255) >> 16 = 125.
    EXPECT_EQ(at(g, 62), 0xFFFF7D7Du);
    EXPECT_TRUE(g->IsOpaque());
    g->Release();
    a->Release();
}

TEST_F(AglShader, GradientStopsAndPaintAlpha) {
    hsGLinearGradient g(hsGPoint{0, 0}, hsGPoint{F(10), 0});
    const hsGColor three[3] = {kRed, kBlue, kWhite};
    EXPECT_EQ(thrown_by([&] { g.SetStops(3, three, nullptr, 0); }), 5000);
    EXPECT_EQ(thrown_by([&] { g.SetStops(1, nullptr, nullptr, 0); }), 5000);
    EXPECT_EQ(thrown_by([&] { g.SetStops(-1, three, nullptr, 0); }), 5000);
    EXPECT_EQ(thrown_by([&] { g.SetStops(2, three, nullptr, 7); }), 5000);
    // Two stops sit at 0 and 1.0 whatever positions are given.
    const hsGFixed odd[2] = {F(0.3), F(0.6)};
    g.SetStops(2, three, odd, 0);
    const hsGFixed* pos;
    ASSERT_EQ(g.GetStops(nullptr, &pos, nullptr), 2);
    EXPECT_EQ(pos[0], 0);
    EXPECT_EQ(pos[1], 0x10000);
    // Paint alpha 127 over an opaque red stop: alpha 0x7F, red (128 x 255) >> 8.
    hsGAttribute* a = new hsGAttribute(0);
    a->SetColor(hsGColor{uint16_t(127 * 257), 0, 0, 0});
    const hsGColor red[2] = {kRed, kRed};
    hsGLinearGradient* r = linear(red, 2, nullptr, 0, a);
    EXPECT_EQ(at(r, 5), hsGPack32(127, 0, 0, 127));
    EXPECT_FALSE(r->IsOpaque());
    r->Release();
    // A single stop paints its colour; coinciding points paint the last stop.
    a->SetColor(kBlack);
    hsGLinearGradient* one = linear(three, 1, nullptr, 0, a);
    EXPECT_EQ(at(one, -50), 0xFF0000FFu);
    EXPECT_EQ(at(one, 500), 0xFF0000FFu);
    one->Release();
    const hsGColor bw[2] = {kBlack, kWhite};
    hsGLinearGradient* dot = linear(bw, 2, nullptr, hsGGradientShader::kTileRepeat, a, hsGPoint{0, 0});
    EXPECT_EQ(at(dot, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(dot, 7), 0xFFFFFFFFu);
    dot->Release();
    // A singular matrix shades transparent black.
    hsGLinearGradient* s = linear(bw, 2, nullptr, 0, a);
    hsGMatrix flat;
    flat.SetScale(0, F(1), 0, 0);
    hsGBitmap device(hsGBitmap::kConfigARGB32);
    EXPECT_FALSE(s->SetContext(device, *a, &flat));
    EXPECT_EQ(at(s, 5), 0u);
    s->Release();
    a->Release();
}

TEST_F(AglShader, GradientFlattenedAndRead) {
    const hsGColor three[3] = {kRed, kBlue, kWhite};
    const hsGFixed pos[3] = {0, F(0.25), F(1)};
    hsGLinearGradient g(hsGPoint{F(3), F(4)}, hsGPoint{F(83), F(24)});
    g.SetStops(3, three, pos, hsGGradientShader::kTileMirror);
    hsGMatrix local;
    local.SetRotate(F(30), 0, 0);
    g.SetLocalMatrix(&local);
    int32_t size = g.Flatten(nullptr);
    EXPECT_EQ(size, 4 + 36 + 4 + 3 * 12 + 1 + 16);
    std::vector<uint8_t> buf(size_t(size), 0);
    ASSERT_EQ(g.Flatten(buf.data()), size);
    const uint8_t* cursor = buf.data();
    hsGEffect* back = g.GetFactory()(&cursor, 0);
    EXPECT_EQ(cursor, buf.data() + size);
    hsGLinearGradient* r = static_cast<hsGLinearGradient*>(back);
    hsGAttribute* a = new hsGAttribute(0);
    hsGBitmap device(hsGBitmap::kConfigARGB32);
    ASSERT_TRUE(g.SetContext(device, *a, nullptr));
    ASSERT_TRUE(r->SetContext(device, *a, nullptr));
    for (int32_t y : {0, 17, 40}) {
        uint32_t ours[120], theirs[120];
        g.ShadeRow(-10, y, ours, 120);
        r->ShadeRow(-10, y, theirs, 120);
        for (int i = 0; i < 120; i++)
            ASSERT_EQ(ours[i], theirs[i]) << i << "," << y;
    }
    back->Release();
    a->Release();
}

TEST_F(AglShader, GradientOn565AndThroughTheDevice) {
    const hsGColor three[3] = {kRed, kBlue, kWhite};
    const hsGFixed pos[3] = {0, F(0.25), F(1)};
    hsGAttribute* a = new hsGAttribute(0);
    hsGLinearGradient* g = new hsGLinearGradient(hsGPoint{F(10), 0}, hsGPoint{F(110), 0});
    g->SetStops(3, three, pos, hsGGradientShader::kTileClamp);
    a->SetShader(g);
    // 565: the table blitter, within one table step of the exact colour.
    hsGBitmap b16(hsGBitmap::kConfig565);
    b16.SetConfigAndSize(hsGBitmap::kConfig565, 130, 4);
    std::vector<uint16_t> px(size_t(b16.RowBytes() / 2) * 4, 0);
    b16.SetPixels(px.data());
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&b16, false);
    d->DrawPaint(a);
    ASSERT_NE(a->CachedBlitter(), nullptr);
    hsGBitmap device(hsGBitmap::kConfigARGB32);
    g->SetContext(device, *a, nullptr);
    for (int32_t x = 0; x < 130; x++) {
        uint32_t c;
        g->ShadeRow(x, 2, &c, 1);
        uint16_t p = px[size_t(2 * b16.RowBytes() / 2 + x)];
        // One table step is 1/32 of an interval; blue to white spans 255 in 75 pixels.
        EXPECT_NEAR(int(p >> 11), int(hsGGetR32(c) >> 3), 3) << x;
        EXPECT_NEAR(int((p >> 5) & 63), int(hsGGetG32(c) >> 2), 5) << x;
        EXPECT_NEAR(int(p & 31), int(hsGGetB32(c) >> 3), 3) << x;
    }
    EXPECT_EQ(px[0], 0xF800);           // before p0: red
    // Past p1: the last table colour, 31/32 of the way from blue to white.
    EXPECT_EQ(px[size_t(b16.RowBytes() / 2) - 1], (30 << 11) | (61 << 5) | 31);
    d->Release();
    // ARGB32 through the shader blitters: exactly the shader's colours.
    hsGBitmap b32(hsGBitmap::kConfigARGB32);
    b32.SetConfigAndSize(hsGBitmap::kConfigARGB32, 130, 4);
    std::vector<uint32_t> p32(130 * 4, 0);
    b32.SetPixels(p32.data());
    d = new hsGRasterDevice();
    d->SetBitmap(&b32, false);
    d->DrawPaint(a);
    g->SetContext(device, *a, nullptr);
    uint32_t row[130];
    g->ShadeRow(0, 3, row, 130);
    for (int32_t x = 0; x < 130; x++)
        ASSERT_EQ(p32[size_t(3 * 130 + x)], row[x]) << x;
    d->Release();
    g->Release();
    a->Release();
}

} // namespace
