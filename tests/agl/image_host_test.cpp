// Sprites, the bitmap shader and the blitters of 8-bit coverage devices: the edge cases of
// their rules, clipping, reuse across depths, tiling, flattening with the checked reader.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser/framework/agl/impulse/hsGA8Blitter.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBitmapBlitter.h"
#include "browser/framework/agl/impulse/hsGBitmapShader.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGSpriteBlitter.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglImage = Suite;

// A bitmap over its own zeroed pixels.
struct Pixels {
    Pixels(uint8_t config, int32_t w, int32_t h) : bitmap(config) {
        bitmap.SetConfigAndSize(config, w, h);
        bytes.assign(size_t(bitmap.ByteSize()) + 4, 0);
        bitmap.SetPixels(bytes.data());
    }
    uint32_t At32(int32_t x, int32_t y) const {
        return reinterpret_cast<const uint32_t*>(bitmap.RowAddr(y))[x];
    }
    uint16_t At16(int32_t x, int32_t y) const {
        return reinterpret_cast<const uint16_t*>(bitmap.RowAddr(y))[x];
    }
    uint8_t At8(int32_t x, int32_t y) const { return bitmap.RowAddr(y)[x]; }
    void Set32(int32_t x, int32_t y, uint32_t v) {
        reinterpret_cast<uint32_t*>(bitmap.RowAddr(y))[x] = v;
    }
    void Set16(int32_t x, int32_t y, uint16_t v) {
        reinterpret_cast<uint16_t*>(bitmap.RowAddr(y))[x] = v;
    }
    hsGBitmap bitmap;
    std::vector<uint8_t> bytes;
};

hsGColor alpha(uint32_t a8) {
    return hsGColor{uint16_t(a8 * 257), 0xFFFF, 0xFFFF, 0xFFFF};
}

TEST_F(AglImage, SpriteOffDeviceAndClipped) {
    Pixels src(hsGBitmap::kConfigRGB32, 10, 10), dev(hsGBitmap::kConfigRGB32, 20, 20);
    for (int32_t y = 0; y < 10; y++)
        for (int32_t x = 0; x < 10; x++)
            src.Set32(x, y, hsGPack32(uint32_t(x), uint32_t(y), 7, 0));
    // At (-5, -5) the device's (0, 0) shows the source's (5, 5), alpha forced to 0xFF.
    hsGSpriteBlitter::DrawSprite(dev.bitmap, src.bitmap, -5, -5, nullptr, nullptr, nullptr,
                                 nullptr);
    EXPECT_EQ(dev.At32(0, 0), hsGPack32(5, 5, 7, 255));
    EXPECT_EQ(dev.At32(4, 4), hsGPack32(9, 9, 7, 255));
    EXPECT_EQ(dev.At32(5, 5), 0u);
    EXPECT_EQ(dev.At32(0, 5), 0u);
    // Entirely outside the device or the clip: nothing is drawn, even for a pairing that has no
    // member (no blitter is made).
    Pixels a8(hsGBitmap::kConfigA8, 4, 4), d565(hsGBitmap::kConfig565, 8, 8);
    hsGRegion far(hsGIRect{100, 100, 110, 110});
    EXPECT_EQ(thrown_by([&] {
                  hsGSpriteBlitter::DrawSprite(d565.bitmap, a8.bitmap, 30, 0, nullptr, nullptr,
                                               nullptr, nullptr);
                  hsGSpriteBlitter::DrawSprite(d565.bitmap, a8.bitmap, 0, 0, nullptr, nullptr, &far,
                                               nullptr);
              }),
              -1);
    // An 8-bit alpha source on a 565 device throws 5000.
    EXPECT_EQ(thrown_by([&] {
                  hsGSpriteBlitter::DrawSprite(d565.bitmap, a8.bitmap, 0, 0, nullptr, nullptr,
                                               nullptr, nullptr);
              }),
              5000);
    // A complex clip draws its spans only.
    Pixels d2(hsGBitmap::kConfigRGB32, 20, 20);
    hsGRegion clip(hsGIRect{0, 0, 3, 20});
    clip.Union(clip, hsGIRect{6, 0, 20, 2});
    hsGSpriteBlitter::DrawSprite(d2.bitmap, src.bitmap, 0, 0, nullptr, nullptr, &clip, nullptr);
    EXPECT_EQ(d2.At32(2, 5), hsGPack32(2, 5, 7, 255));
    EXPECT_EQ(d2.At32(4, 5), 0u);
    EXPECT_EQ(d2.At32(7, 1), hsGPack32(7, 1, 7, 255));
    EXPECT_EQ(d2.At32(7, 2), 0u);
}

TEST_F(AglImage, SpriteReuseAcrossDepths) {
    Pixels s32(hsGBitmap::kConfigRGB32, 2, 1), s16(hsGBitmap::kConfig565, 2, 1),
        dev(hsGBitmap::kConfig565, 4, 1);
    s32.Set32(0, 0, hsGPack32(255, 0, 0, 0));
    s16.Set16(0, 0, 0x07E0);
    s16.Set16(1, 0, 0x001F);
    hsGSpriteBlitter* b =
        hsGSpriteBlitter::Choose(dev.bitmap, s32.bitmap, 0, 0, alpha(255), nullptr);
    EXPECT_FALSE(b->SetSource(s16.bitmap, 1, 0));
    EXPECT_EQ(b->Left(), 0);
    // The offered blitter of another depth is refused and a new one drawn with.
    hsGSpriteBlitter::DrawSprite(dev.bitmap, s16.bitmap, 1, 0, nullptr, nullptr, nullptr, b);
    EXPECT_EQ(dev.At16(1, 0), 0x07E0);
    EXPECT_EQ(dev.At16(2, 0), 0x001F);
    // The same configuration is taken, at its new position.
    hsGSpriteBlitter::DrawSprite(dev.bitmap, s32.bitmap, 3, 0, nullptr, nullptr, nullptr, b);
    EXPECT_EQ(b->Left(), 3);
    EXPECT_EQ(dev.At16(3, 0), 0xF800);
    // An ARGB32 source has the depth of RGB32 but not its member: refused too.
    Pixels argb(hsGBitmap::kConfigARGB32, 1, 1);
    EXPECT_FALSE(b->SetSource(argb.bitmap, 0, 0));
    b->Release();
    // The null sprite (alpha below 1/256) takes every source and draws nothing.
    hsGSpriteBlitter* n =
        hsGSpriteBlitter::Choose(dev.bitmap, s32.bitmap, 0, 0, hsGColor{0xFF, 0, 0, 0}, nullptr);
    EXPECT_TRUE(n->SetSource(s16.bitmap, 0, 0));
    n->BlitRect(0, 0, 4, 1);
    EXPECT_EQ(dev.At16(1, 0), 0x07E0);
    n->Release();
}

TEST_F(AglImage, SpriteBlend565AndIndexed) {
    // 565 blend at alpha 0x80: s = 129, w = 16, equal halves, green's lowest bit 0.
    Pixels s(hsGBitmap::kConfig565, 1, 1), d(hsGBitmap::kConfig565, 1, 1);
    s.Set16(0, 0, 0xFFFF);
    d.Set16(0, 0, 0x0000);
    hsGSpriteBlitter::DrawSprite(d.bitmap, s.bitmap, 0, 0, &(const hsGColor&)alpha(0x80), nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(d.At16(0, 0), (15 << 11) | (30 << 5) | 15);
    EXPECT_EQ(d.At16(0, 0) & 0x20, 0);
    // Indexed sources: the transparent index leaves pixels alone on both depths.
    Pixels idx(hsGBitmap::kConfigIndex8, 3, 1);
    hsGColorTable* t = new hsGColorTable();
    const uint32_t entries[3] = {hsGPack32(255, 0, 0, 255), hsGPack32(0, 255, 0, 255),
                                 hsGPack32(0, 0, 128, 128)};
    t->SetCount(3);
    t->SetColors(0, 3, entries);
    idx.bitmap.SetColorTable(t);
    t->Release();
    idx.bytes[0] = 0;
    idx.bytes[1] = 1;
    idx.bytes[2] = 2;
    idx.bitmap.SetTransparentIndex(1);
    idx.bitmap.SetFlags(hsGBitmap::kHasTransparentIndex);
    Pixels d32(hsGBitmap::kConfigARGB32, 3, 1), d16(hsGBitmap::kConfig565, 3, 1);
    d32.Set32(1, 0, 0x11223344);
    d16.Set16(1, 0, 0x1234);
    hsGSpriteBlitter::DrawSprite(d32.bitmap, idx.bitmap, 0, 0, nullptr, nullptr, nullptr, nullptr);
    hsGSpriteBlitter::DrawSprite(d16.bitmap, idx.bitmap, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(d32.At32(0, 0), entries[0]);
    EXPECT_EQ(d32.At32(1, 0), 0x11223344u);
    EXPECT_EQ(d32.At32(2, 0), entries[2]);
    EXPECT_EQ(d16.At16(0, 0), 0xF800);
    EXPECT_EQ(d16.At16(1, 0), 0x1234);
    EXPECT_EQ(d16.At16(2, 0), 16);
    // A 16-bit source on a 32-bit device with a transfer mode has no member.
    hsGXferMode* x = hsGXferMode::Create(hsGXferMode::kSrcIn);
    EXPECT_EQ(thrown_by([&] {
                  hsGSpriteBlitter::DrawSprite(d32.bitmap, s.bitmap, 0, 0, nullptr, x, nullptr,
                                               nullptr);
              }),
              5000);
    x->Release();
}

// Blocks of long indexed rows onto a 5-6-5 device (the colour table reduced once a block):
// every pixel the entry's 5-6-5 colour, the transparent index leaving the device's pixel, rows
// clipped at the device's edge, the rows past the sprite untouched.
TEST_F(AglImage, IndexedSpriteRowsOn565) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "with a transparent index" : "opaque");
        const int32_t w = 90, h = 5;
        Pixels idx(hsGBitmap::kConfigIndex8, w, h);
        hsGColorTable* t = new hsGColorTable();
        uint32_t entries[256];
        for (int32_t i = 0; i < 256; i++)
            entries[i] = hsGPack32(uint32_t(i), uint32_t(255 - i), uint32_t((i * 37) & 255), 255);
        t->SetCount(256);
        t->SetColors(0, 256, entries);
        idx.bitmap.SetColorTable(t);
        t->Release();
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                idx.bitmap.RowAddr(y)[x] = uint8_t((x * 7 + y * 13) & 255);
        if (transparent) {
            idx.bitmap.SetTransparentIndex(20);
            idx.bitmap.SetFlags(hsGBitmap::kHasTransparentIndex);
        }
        // The device is narrower than the sprite drawn at (3, 1): columns past 80 are cut.
        Pixels d(hsGBitmap::kConfig565, 80, 8);
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 80; x++)
                d.Set16(x, y, 0x5555);
        hsGSpriteBlitter::DrawSprite(d.bitmap, idx.bitmap, 3, 1, nullptr, nullptr, nullptr,
                                     nullptr);
        int wrong = 0;
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 80; x++) {
                uint16_t want = 0x5555;
                int32_t sx = x - 3, sy = y - 1;
                if (sx >= 0 && sy >= 0 && sy < h) {
                    uint8_t k = idx.bitmap.RowAddr(sy)[sx];
                    uint32_t e = entries[k];
                    if (!transparent || k != 20)
                        want = hsGPack565From8(hsGGetR32(e), hsGGetG32(e), hsGGetB32(e));
                }
                wrong += d.At16(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(AglImage, TranslationsDrawAsSprites) {
    Pixels src(hsGBitmap::kConfigRGB32, 2, 2), dev(hsGBitmap::kConfigRGB32, 16, 8);
    src.Set32(0, 0, 0x010203);
    hsGAttribute* a = new hsGAttribute(0);
    hsGMatrix m;
    m.SetTranslate(hsGFixed(10.5 * 65536), hsGFixed(3.49 * 65536));
    hsGBlitter* b = a->GetBitmapBlitter(dev.bitmap, 0, src.bitmap, m);
    hsGSpriteBlitter* sprite = static_cast<hsGSpriteBlitter*>(b);
    EXPECT_EQ(sprite->Left(), 11);
    EXPECT_EQ(sprite->Top(), 3);
    // Rows reaching past the sprite are cut to it.
    b->BlitRect(0, 0, 16, 8);
    EXPECT_EQ(dev.At32(11, 3), 0xFF010203u);
    EXPECT_EQ(dev.At32(10, 3), 0u);
    EXPECT_EQ(dev.At32(13, 3), 0u);
    b->Release();
    a->Release();
}

TEST_F(AglImage, BitmapShaderTiles) {
    Pixels src(hsGBitmap::kConfigRGB32, 10, 1);
    for (int32_t x = 0; x < 10; x++)
        src.Set32(x, 0, uint32_t(x) * 10);
    hsGAttribute* a = new hsGAttribute(0);
    hsGBitmap device(hsGBitmap::kConfigARGB32);
    struct Case {
        uint8_t tile;
        int32_t x;
        int32_t column; // -1: transparent black
    } cases[] = {{hsGBitmapShader::kTileRepeat, 13, 3}, {hsGBitmapShader::kTileRepeat, -3, 7},
                 {hsGBitmapShader::kTileMirror, 13, 6}, {hsGBitmapShader::kTileMirror, -3, 2},
                 {hsGBitmapShader::kTileClamp, -3, 0},  {hsGBitmapShader::kTileClamp, 13, 9},
                 {hsGBitmapShader::kTileDecal, 13, -1}, {hsGBitmapShader::kTileDecal, 4, 4}};
    for (const Case& c : cases) {
        hsGBitmapShader s(src.bitmap, c.tile);
        ASSERT_TRUE(s.SetContext(device, *a, nullptr));
        uint32_t out = 0xDEADBEEF;
        s.ShadeRow(c.x, 0, &out, 1);
        EXPECT_EQ(out, c.column < 0 ? 0u : (uint32_t(c.column) * 10) | 0xFF000000u)
            << int(c.tile) << " " << c.x;
        EXPECT_EQ(s.IsOpaque(), c.tile != hsGBitmapShader::kTileDecal);
    }
    // Paint alpha 0x80 on an opaque bitmap: alpha 0x80, colours x 129 / 256.
    a->SetColor(hsGColor{0x8080, 0, 0, 0});
    src.Set32(5, 0, hsGPack32(200, 100, 50, 0));
    hsGBitmapShader s(src.bitmap, hsGBitmapShader::kTileClamp);
    s.SetContext(device, *a, nullptr);
    uint32_t out;
    s.ShadeRow(5, 0, &out, 1);
    EXPECT_EQ(out, hsGPack32(200 * 129 / 256, 100 * 129 / 256, 50 * 129 / 256, 0x80));
    EXPECT_FALSE(s.IsOpaque());
    // Bitmaps of width or height 0, or without pixels, shade transparent black.
    a->SetColor(hsGColor{0xFFFF, 0, 0, 0});
    Pixels empty(hsGBitmap::kConfigRGB32, 0, 3);
    for (uint8_t tile : {hsGBitmapShader::kTileRepeat, hsGBitmapShader::kTileMirror}) {
        hsGBitmapShader e(empty.bitmap, tile);
        e.SetContext(device, *a, nullptr);
        uint32_t row[4] = {1, 2, 3, 4};
        e.ShadeRow(-7, 2, row, 4);
        EXPECT_EQ(row[0] | row[1] | row[2] | row[3], 0u);
        EXPECT_FALSE(e.IsOpaque());
    }
    // A singular matrix shades transparent black too.
    hsGMatrix flat;
    flat.SetScale(0, 0x10000, 0, 0);
    hsGBitmapShader f(src.bitmap, hsGBitmapShader::kTileClamp);
    EXPECT_FALSE(f.SetContext(device, *a, &flat));
    out = 5;
    f.ShadeRow(0, 0, &out, 1);
    EXPECT_EQ(out, 0u);
    a->Release();
}

TEST_F(AglImage, BitmapShaderIndexedAndFiltered) {
    Pixels idx(hsGBitmap::kConfigIndex8, 2, 2);
    hsGColorTable* t = new hsGColorTable();
    const uint32_t e[2] = {hsGPack32(200, 0, 0, 255), hsGPack32(0, 100, 0, 255)};
    t->SetCount(2);
    t->SetColors(0, 2, e);
    idx.bitmap.SetColorTable(t);
    t->Release();
    idx.bitmap.RowAddr(0)[0] = 0;
    idx.bitmap.RowAddr(0)[1] = 1;
    idx.bitmap.RowAddr(1)[0] = 1;
    idx.bitmap.RowAddr(1)[1] = 0;
    idx.bitmap.SetTransparentIndex(1);
    idx.bitmap.SetFlags(hsGBitmap::kHasTransparentIndex);
    hsGAttribute* a = new hsGAttribute(0);
    hsGBitmap device(hsGBitmap::kConfigARGB32);
    hsGBitmapShader s(idx.bitmap, hsGBitmapShader::kTileClamp);
    s.SetContext(device, *a, nullptr);
    uint32_t row[2];
    s.ShadeRow(0, 0, row, 2);
    // The transparent index gives transparent black although the paint is opaque.
    EXPECT_EQ(row[0], e[0]);
    EXPECT_EQ(row[1], 0u);
    EXPECT_FALSE(s.IsOpaque());
    // Filtered (weights of the quarter pixel): the point (0.5, 0) of an RGB32 row.
    Pixels rgb(hsGBitmap::kConfigRGB32, 2, 1);
    rgb.Set32(0, 0, hsGPack32(0, 0, 0, 0));
    rgb.Set32(1, 0, hsGPack32(160, 80, 40, 0));
    a->SetFlags(hsGAttribute::kFilterBitmap_Flag);
    hsGMatrix up;
    up.SetScale(0x20000, 0x20000, 0, 0);
    hsGBitmapShader fs(rgb.bitmap, hsGBitmapShader::kTileClamp);
    fs.SetContext(device, *a, &up);
    uint32_t f[4];
    fs.ShadeRow(0, 0, f, 4);
    EXPECT_EQ(f[0], 0xFF000000u);
    EXPECT_EQ(f[1], hsGPack32(80, 40, 20, 255)); // u = 2: half of each
    EXPECT_EQ(f[2], hsGPack32(160, 80, 40, 255));
    EXPECT_EQ(f[3], hsGPack32(160, 80, 40, 255)); // the right neighbour past the edge is itself
    a->Release();
}

TEST_F(AglImage, FlattenedBitmapShaderReadBackChecked) {
    Pixels src(hsGBitmap::kConfig565, 7, 3);
    for (int32_t x = 0; x < 7; x++)
        src.Set16(x, 1, uint16_t(0x0841 * x));
    hsGBitmapShader s(src.bitmap, hsGBitmapShader::kTileMirror);
    hsGMatrix local;
    local.SetScale(0x18000, 0x10000, 0, 0);
    s.SetLocalMatrix(&local);
    int32_t size = s.FlattenEntry(nullptr);
    std::vector<uint8_t> entry(static_cast<size_t>(size), 0);
    ASSERT_EQ(s.FlattenEntry(entry.data()), size);
    hsGBitmapShader* back = hsGBitmapShader::ReadEntry(entry.data(), uint32_t(size));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Tile(), hsGBitmapShader::kTileMirror);
    EXPECT_EQ(back->Bitmap().Pixels(), src.bitmap.Pixels());
    hsGAttribute* a = new hsGAttribute(0);
    hsGBitmap device(hsGBitmap::kConfigARGB32);
    s.SetContext(device, *a, nullptr);
    back->SetContext(device, *a, nullptr);
    uint32_t ours[40], theirs[40];
    s.ShadeRow(-20, 1, ours, 40);
    back->ShadeRow(-20, 1, theirs, 40);
    EXPECT_EQ(memcmp(ours, theirs, sizeof ours), 0);
    back->Release();
    // The factory's road reads the same form.
    const uint8_t* cursor = entry.data() + 4;
    hsGEffect* made = s.GetFactory()(&cursor, 0);
    EXPECT_EQ(cursor, entry.data() + size);
    made->Release();
    // Bad records re-create nothing: short data, a config of 8, a depth that is not the
    // config's, rowBytes short of the width, sizes past 31 bits, a tile mode of 4.
    EXPECT_EQ(hsGBitmapShader::ReadEntry(entry.data(), uint32_t(size - 1)), nullptr);
    const int32_t rec = 4 + 40 + 1, ptr = int32_t(sizeof(void*));
    auto patched = [&](int32_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> e = entry;
        memcpy(&e[size_t(at)], bytes.data(), bytes.size());
        hsGBitmapShader* r = hsGBitmapShader::ReadEntry(e.data(), uint32_t(e.size()));
        if (r) r->Release();
        return r != nullptr;
    };
    EXPECT_TRUE(patched(rec + ptr + 8, {14, 0, 0, 0}));         // rowBytes 14 = 7 x 2: enough
    EXPECT_FALSE(patched(rec + ptr + 8, {13, 0, 0, 0}));        // rowBytes 13 < 14
    EXPECT_FALSE(patched(rec + ptr + 8, {15, 0, 0, 0}));        // rows starting inside a pixel
    EXPECT_FALSE(patched(rec + ptr + 13, {8}));                 // config 8
    EXPECT_FALSE(patched(rec + ptr + 14, {32}));                // 32 bits for a 565 config
    EXPECT_FALSE(patched(rec + ptr + 4, {0, 0, 0, 0x10}));      // height 2^28 x rowBytes 16
    EXPECT_FALSE(patched(rec + ptr, {0xFF, 0xFF, 0xFF, 0xFF})); // width -1
    EXPECT_FALSE(patched(rec - 1, {4}));                        // tile mode 4
    EXPECT_FALSE(patched(0, {'X'}));                            // not a bitmap shader entry
    a->Release();
}

TEST_F(AglImage, A8Blitters) {
    Pixels dev(hsGBitmap::kConfigA8, 16, 2);
    hsGAttribute* a = new hsGAttribute(0);
    a->SetColor(hsGColor{uint16_t(128 * 257), 0, 0, 0});
    // Alpha 128 on 0: 128 without coverage; coverage 255: k = (129 x 255) >> 8 = 128.
    hsGBlitter* b = a->GetBlitter(dev.bitmap, 0, nullptr, nullptr);
    b->BlitH(0, 0, 1);
    EXPECT_EQ(dev.At8(0, 0), 128);
    uint8_t cov[2] = {255, 64};
    b->fCoverage = cov;
    b->BlitH(0, 1, 2);
    b->fCoverage = nullptr;
    EXPECT_EQ(dev.At8(1, 0), 128);
    EXPECT_EQ(dev.At8(2, 0), (129 * 64) >> 8);
    // A set 1-bit mask bit: 128 as well; a clear one leaves the pixel.
    uint8_t bits[2] = {0x80, 0x00};
    hsGMask m;
    m.fBounds = {4, 1, 12, 2};
    m.fRowBytes = 1;
    m.fType = hsGMask::kBit_MaskType;
    m.fImage = bits;
    b->BlitMask(m, nullptr);
    EXPECT_EQ(dev.At8(4, 1), 128);
    EXPECT_EQ(dev.At8(5, 1), 0);
    b->Release();
    // Opaque without the smooth flag: the opaque blitter writes 255 and reports it.
    a->SetColor(hsGColor{0xFFFF, 0, 0, 0});
    b = a->GetBlitter(dev.bitmap, 0, nullptr, nullptr);
    uint32_t v = 0;
    EXPECT_EQ(b->GetSolidColor(&v), &static_cast<hsGRasterBlitter*>(b)->Device());
    EXPECT_EQ(v, 255u);
    b->BlitRect(0, 13, 3, 2);
    EXPECT_EQ(dev.At8(15, 1), 255);
    b->Release();
    // With the smooth flag, partial coverage is honoured.
    a->SetFlags(hsGAttribute::kSmooth_Flag);
    b = a->GetBlitter(dev.bitmap, 0, nullptr, nullptr);
    uint8_t half = 128;
    b->fCoverage = &half;
    b->BlitH(1, 8, 1);
    b->fCoverage = nullptr;
    EXPECT_EQ(dev.At8(8, 1), 128);
    b->Release();
    // Without the smooth flag, coverage asked for (mask type 1, an alpha mask) is honoured too.
    a->SetFlags(0);
    b = a->GetBlitter(dev.bitmap, 1, nullptr, nullptr);
    uint8_t cover[3] = {0, 100, 255};
    hsGMask am;
    am.fBounds = {0, 0, 3, 1};
    am.fRowBytes = 3;
    am.fType = hsGMask::kAlpha_MaskType;
    am.fImage = cover;
    Pixels fresh(hsGBitmap::kConfigA8, 4, 1);
    ASSERT_TRUE(b->Reuse(fresh.bitmap, *a, 1));
    b->BlitMask(am, nullptr);
    EXPECT_EQ(fresh.At8(0, 0), 0);
    EXPECT_EQ(fresh.At8(1, 0), 100);
    EXPECT_EQ(fresh.At8(2, 0), 255);
    b->Release();
    // The shader blitter without shader at alpha 0xFFFF copies 255 (the source mode).
    hsGA8ShaderBlitter* sb =
        new hsGA8ShaderBlitter(dev.bitmap, nullptr, nullptr, hsGColor{0xFFFF, 0, 0, 0});
    EXPECT_TRUE(sb->Opaque());
    sb->BlitH(1, 9, 2);
    EXPECT_EQ(dev.At8(9, 1), 255);
    EXPECT_EQ(dev.At8(10, 1), 255);
    sb->Release();
    a->Release();
}

} // namespace
