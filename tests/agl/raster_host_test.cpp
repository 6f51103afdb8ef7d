// Bitmaps and colour conversions, attributes, colour tables, the rectangle and path scan
// converters' edge cases, blitters (masks, anti-aliased runs, choice per device and colour) and
// transfer modes' edge cases.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBitmapBlitter.h"
#include "browser/framework/agl/impulse/hsGColorBlitters.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGEdge.h"
#include "browser/framework/agl/impulse/hsGMask.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglRaster = Suite;

// A blitter that records its calls.
class Recorder : public hsGBlitter {
  public:
    void BlitH(int32_t y, int32_t x, int32_t w) override {
        std::string c = fCoverage ? " cov" : "";
        if (fCoverage)
            for (int32_t i = 0; i < w; i++)
                c += " " + std::to_string(fCoverage[i]);
        calls.push_back("H " + std::to_string(y) + " " + std::to_string(x) + " " + std::to_string(w) + c);
    }
    void BlitRect(int32_t y, int32_t x, int32_t w, int32_t h) override {
        calls.push_back("R " + std::to_string(y) + " " + std::to_string(x) + " " + std::to_string(w) + " " +
                        std::to_string(h));
    }
    void BlitAntiH(int32_t y, int32_t x, const int32_t runs[], uint8_t alpha[], hsGBlitter*) override {
        std::string s = "A " + std::to_string(y) + " " + std::to_string(x);
        for (int32_t i = 0; runs[i] > 0 && runs[i] <= kRunEnd; i += runs[i])
            s += " " + std::to_string(runs[i]) + ":" + std::to_string(alpha[i]);
        calls.push_back(s);
    }
    std::vector<std::string> calls;
};

// A canvas of host memory.
struct Canvas {
    Canvas(uint8_t config, int32_t w, int32_t h) : bitmap(config) {
        bitmap.SetConfigAndSize(config, w, h);
        pixels.assign(size_t(bitmap.ByteSize()), 0);
        bitmap.SetPixels(pixels.data());
    }
    uint32_t At32(int32_t x, int32_t y) const { return reinterpret_cast<const uint32_t*>(bitmap.RowAddr(y))[x]; }
    uint16_t At16(int32_t x, int32_t y) const { return reinterpret_cast<const uint16_t*>(bitmap.RowAddr(y))[x]; }
    hsGBitmap bitmap;
    std::vector<uint8_t> pixels;
};

TEST_F(AglRaster, RowBytesAndRefusedSizes) {
    struct Case {
        uint8_t config;
        int32_t width, rowBytes;
    } cases[] = {{4, 3, 8}, {3, 3, 12}, {6, 3, 4}, {1, 3, 12}, {0, 5, 8}, {5, 1, 4}, {7, 2, 4}};
    for (const Case& c : cases) {
        hsGBitmap b;
        EXPECT_TRUE(b.SetConfigAndSize(c.config, c.width, 2));
        EXPECT_EQ(b.RowBytes(), c.rowBytes) << int(c.config);
    }
    hsGBitmap b;
    EXPECT_FALSE(b.SetConfigAndSize(hsGBitmap::kConfigARGB32, 0x40000000, 1));
    EXPECT_EQ(b.GetConfig(), 0);
    EXPECT_FALSE(b.SetConfigAndSize(hsGBitmap::kConfig565, 40000, 40000));
    EXPECT_EQ(b.GetConfig(), 0);
    EXPECT_EQ(b.RowBytes(), 0);
    EXPECT_FALSE(b.SetConfigAndSize(hsGBitmap::kConfigA8, -4, 4));
    EXPECT_EQ(thrown_by([&] { b.SetConfig(8); }), 3);
}

TEST_F(AglRaster, ColourConversionsRoundTrip) {
    hsGColor c = hsGColor::FromARGB(0x80FF0000);
    EXPECT_EQ(c, (hsGColor{0x8080, 0xFFFF, 0, 0}));
    EXPECT_EQ(hsGColorToPixel565(c), 0x8000);
    EXPECT_EQ(hsGColorToPixel32(c), hsGPack32(128, 0, 0, 128));
    EXPECT_EQ(hsGColorToPixel8(c), 0x80);
    // Opaque colours survive 32 bits exactly and 565 within the fields' steps.
    for (uint32_t v = 0; v < 256; v += 5) {
        hsGColor o = hsGColor::FromARGB(0xFF000000 | v << 16 | (255 - v) << 8 | (v ^ 0x5A));
        uint32_t p = hsGColorToPixel32(o);
        EXPECT_EQ(hsGGetR32(p), v);
        EXPECT_EQ(hsGGetG32(p), 255 - v);
        uint32_t e = hsG565To32(hsGColorToPixel565(o));
        EXPECT_LE(int(v) - int(hsGGetR32(e)), 7);
        EXPECT_GE(int(v) - int(hsGGetR32(e)), -7);
        EXPECT_EQ(hsGColorToPixel565(hsGColor::FromARGB(0xFF000000 | hsGGetR32(e) << 16 | hsGGetG32(e) << 8 | hsGGetB32(e))),
                  hsGColorToPixel565(o));
    }
    EXPECT_EQ(hsGChannelToFixed(0xFFFF), 0x10000);
    EXPECT_EQ(hsGChannelToFixed(0x7FFF), 0x7FFF);
    for (uint32_t ch : {0u, 1u, 0x7FFFu, 0x8000u, 0xFFFEu, 0xFFFFu})
        EXPECT_EQ(hsGFixedToChannel(hsGChannelToFixed(uint16_t(ch))), ch);
    EXPECT_EQ(hsGFixedToChannel(-5), 0);
    EXPECT_EQ(hsGFixedToChannel(0x20000), 0xFFFF);
}

TEST_F(AglRaster, EraseByConfigAndClip) {
    Canvas idx(hsGBitmap::kConfigIndex8, 5, 2);
    idx.bitmap.EraseColor(hsGColor::FromARGB(0x40123456));
    EXPECT_EQ(idx.pixels[0], 0x40); // the alpha byte, not an index
    EXPECT_EQ(idx.pixels[4], 0x40);
    Canvas c(hsGBitmap::kConfig565, 20, 3);
    hsGRegion clip, t(hsGIRect{0, 0, 3, 3});
    clip.Union(t, hsGIRect{10, 1, 19, 2});
    c.bitmap.EraseColor(hsGColor::FromARGB(0xFFFFFFFF), &clip);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 20; x++)
            EXPECT_EQ(c.At16(x, y), clip.Contains(x, y) ? 0xFFFF : 0) << x << "," << y;
    Canvas n(hsGBitmap::kConfig16B, 2, 2);
    EXPECT_EQ(thrown_by([&] { n.bitmap.EraseColor(hsGColor::FromARGB(0xFFFFFFFF)); }), 5000);
}

TEST_F(AglRaster, AttributeSettersAndCaches) {
    hsGAttribute a(0);
    EXPECT_FALSE(a.SetFlags(0x100));
    EXPECT_TRUE(a.SetFlags(0x80000001));
    EXPECT_FALSE(a.SetFlags(0x80000001));
    EXPECT_FALSE(a.SetStrokeWidth(-1));
    EXPECT_FALSE(a.SetStrokeCap(3));
    EXPECT_TRUE(a.SetStrokeCap(2));
    EXPECT_TRUE(a.SetStrokeJoin(1));
    EXPECT_EQ(a.GetStrokeStyleCode(), 9u);
    a.SetStrokeStyleCode(6);
    EXPECT_EQ(a.GetStrokeCap(), 1);
    EXPECT_EQ(a.GetStrokeJoin(), 2);
    EXPECT_FALSE(a.SetTextSize(0));
    EXPECT_FALSE(a.SetTextEncoding(2));
    hsGTextStyle style;
    EXPECT_FALSE(a.SetTextStyle(&style)); // identity: nothing stored
    style.weight = 0;
    EXPECT_FALSE(a.SetTextStyle(&style));
    style.weight = 0x15555;
    EXPECT_TRUE(a.SetTextStyle(&style));
    ASSERT_NE(a.GetTextStyle(), nullptr);
    style.weight = 0x10000;
    EXPECT_TRUE(a.SetTextStyle(&style));
    EXPECT_EQ(a.GetTextStyle(), nullptr);
    hsGTextLayout layout;
    layout.flags = 2;
    EXPECT_FALSE(a.SetTextLayout(&layout));

    // Effective stroke width: 0 stays hairline; a 0.5 scale and a minimum of 1 doubles 1.0.
    hsGMatrix half;
    half.SetScale(0x8000, 0x8000, 0, 0);
    EXPECT_EQ(a.GetEffectiveStrokeWidth(&half), 0);
    a.SetMinStrokeWidth(0x10000);
    EXPECT_EQ(a.GetEffectiveStrokeWidth(&half), 0);
    a.SetStrokeWidth(0x10000);
    EXPECT_EQ(a.GetEffectiveStrokeWidth(&half), 0x20000);
    EXPECT_EQ(a.GetEffectiveStrokeWidth(nullptr), 0x10000);

    // The blitter cache: reused for the same device and colour kind, dropped by a transfer mode.
    Canvas c(hsGBitmap::kConfig565, 4, 4);
    hsGBlitter* b1 = a.GetBlitter(c.bitmap, 0, nullptr, nullptr);
    a.SetColor(hsGColor::FromARGB(0xFF00FF00));
    hsGBlitter* b2 = a.GetBlitter(c.bitmap, 0, nullptr, nullptr);
    EXPECT_EQ(b1, b2);
    uint32_t v;
    EXPECT_EQ(b2->GetSolidColor(&v), &static_cast<hsGColorBlitter16*>(b2)->Device());
    EXPECT_EQ(v, 0x07E0u);
    hsGXferMode* x = new hsGInvertXferMode();
    a.SetXferMode(x);
    x->Release();
    EXPECT_EQ(a.CachedBlitter(), nullptr);
    EXPECT_EQ(b1->RefCount(), 2);
    b1->Release();
    b2->Release();
    hsGAttribute copy(a);
    EXPECT_EQ(copy.GetXferMode(), a.GetXferMode());
    EXPECT_EQ(a.GetXferMode()->RefCount(), 2);
}

// An attribute's text style and layout belong to it alone: a copy (made, assigned, assigned
// over one with its own) reads back the values the original had, each keeps its own after the
// other changes, clears or ends, and a style or layout set, cleared and set again reads back
// the new values.
TEST_F(AglRaster, TextStyleAndLayoutAreEachAttributesOwn) {
    hsGTextStyle bold, italic;
    bold.weight = 0x15555;
    italic.skew = -0x4000;
    hsGTextLayout centred, spaced;
    centred.alignment = 0x8000;
    spaced.letterSpacing = 0x20000;
    spaced.wordSpacing = 0x10000;
    auto* a = new hsGAttribute(0);
    ASSERT_TRUE(a->SetTextStyle(&bold));
    ASSERT_TRUE(a->SetTextLayout(&centred));
    hsGAttribute made(*a), assigned(0), over(0);
    assigned = *a;
    ASSERT_TRUE(over.SetTextStyle(&italic));
    ASSERT_TRUE(over.SetTextLayout(&spaced));
    over = *a;
    a->SetTextStyle(&italic);
    a->SetTextLayout(&spaced);
    for (hsGAttribute* c : {&made, &assigned, &over}) {
        ASSERT_NE(c->GetTextStyle(), nullptr);
        ASSERT_NE(c->GetTextLayout(), nullptr);
        EXPECT_NE(c->GetTextStyle(), a->GetTextStyle());
        EXPECT_NE(c->GetTextLayout(), a->GetTextLayout());
        EXPECT_TRUE(*c->GetTextStyle() == bold);
        EXPECT_TRUE(*c->GetTextLayout() == centred);
    }
    EXPECT_TRUE(*a->GetTextStyle() == italic);
    EXPECT_TRUE(*a->GetTextLayout() == spaced);
    delete a;
    EXPECT_TRUE(*made.GetTextStyle() == bold);
    EXPECT_TRUE(*over.GetTextLayout() == centred);
    EXPECT_TRUE(made.SetTextStyle(nullptr));
    EXPECT_TRUE(made.SetTextLayout(nullptr));
    EXPECT_EQ(made.GetTextStyle(), nullptr);
    EXPECT_EQ(made.GetTextLayout(), nullptr);
    EXPECT_TRUE(*assigned.GetTextStyle() == bold);
    EXPECT_TRUE(made.SetTextStyle(&italic));
    EXPECT_TRUE(made.SetTextLayout(&spaced));
    EXPECT_TRUE(*made.GetTextStyle() == italic);
    EXPECT_TRUE(*made.GetTextLayout() == spaced);
    const hsGAttribute& self = made;
    made = self; // onto itself: nothing changes
    EXPECT_TRUE(*made.GetTextLayout() == spaced);
}

TEST_F(AglRaster, ColourTablePalettes) {
    hsGColorTable* t = new hsGColorTable();
    t->SetCount(300);
    EXPECT_EQ(t->Count(), 256);
    t->SetDefaultColors();
    const uint8_t* inv = t->GetInverseTable();
    EXPECT_EQ(inv[0xFFF], 215);
    EXPECT_EQ(inv[0], 0);
    EXPECT_EQ(inv[0x111], 246); // (0x11, 0x11, 0x11): the grey 17
    uint32_t e = 0x12345678;
    t->SetColors(256, 1, &e);
    EXPECT_EQ(t->GetInverseTable(), inv); // nothing changed, the inverse table kept
    t->Set332Colors();
    EXPECT_EQ(t->GetInverseTable()[0xFFF], 255);
    EXPECT_EQ(t->GetInverseTable()[0x800], 128);
    EXPECT_EQ(t->GetColor(255), hsGPack32(255, 255, 255, 255));
    hsGColorTable* u = new hsGColorTable();
    u->Set332Colors();
    EXPECT_TRUE(*t == *u);
    u->SetCount(0);
    EXPECT_EQ(u->ColorMID(), nullptr);
    EXPECT_FALSE(*t == *u);
    t->Release();
    u->Release();
}

TEST_F(AglRaster, RectangleScanConversion) {
    Recorder r;
    HSScan::AntiFillRect(hsGRect{0x8000, 0x8000, 0x28000, 0x28000}, nullptr, &r, &r);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A 0 0 1:64 1:128 1:64", "H 1 0 1 cov 128", "H 1 2 1 cov 127",
                                                 "R 1 1 1 1", "A 2 0 1:63 1:127 1:63"}));
    r.calls.clear();
    HSScan::AntiFillRect(hsGRect{0x14000, 0x14000, 0x1C000, 0x1C000}, nullptr, &r, &r);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A 1 1 1:63"})); // 127 x 128 >> 8
    r.calls.clear();
    HSScan::FillRect(hsGRect{0x30000, 0x30000, 0x30000, 0x30000}, true, nullptr, &r);
    HSScan::FillRect(hsGRect{0x30000, 0x30000, 0x30000, 0x30000}, false, nullptr, &r);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"R 3 3 1 1"}));
    r.calls.clear();
    HSScan::FrameRect(hsGRect{0, 0, 0x40000, 0x40000}, 0xA0000, 0xA0000, nullptr, &r);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"R -5 -5 14 14"}));
    r.calls.clear();
    HSScan::FrameRect(hsGRect{0, 0, 0x80000, 0x80000}, 0x20000, 0x20000, nullptr, &r);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"R -1 -1 10 2", "R 7 -1 10 2", "R 1 -1 2 6", "R 1 7 2 6"}));
    r.calls.clear();
    HSScan::FrameHairRect(hsGRect{0x10000, 0x10000, 0x48000, 0x40000}, nullptr, &r);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"H 1 1 4", "H 4 1 4", "R 2 1 1 2", "R 2 4 1 2"}));
    r.calls.clear();
    hsGRegion clip(hsGIRect{2, 0, 10, 10});
    HSScan::FrameHairRect(hsGRect{0x10000, 0x10000, 0x48000, 0x40000}, &clip, &r);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"H 1 2 3", "H 4 2 3", "R 2 4 1 2"}));
    EXPECT_TRUE(HSScan::IsTooBig(hsGIRect{0, 0, 8192, 10}));
    EXPECT_FALSE(HSScan::IsTooBig(hsGIRect{-8192, -8192, 8191, 8191}));
}

// Pixels of a path filled into an 8-bit canvas (255 inside).
std::vector<std::string> fill_rows(const hsPath& path, int32_t w, int32_t h) {
    Canvas c(hsGBitmap::kConfigA8, w, h);
    hsGAttribute a(0);
    a.SetColor(hsGColor::FromARGB(0xFFFFFFFF));
    hsGBlitter* b = a.GetBlitter(c.bitmap, 0, nullptr, nullptr);
    hsGRegion clip(hsGIRect{0, 0, w, h});
    HSScan::FillPath(path, &clip, b, true);
    b->Release();
    std::vector<std::string> rows;
    for (int32_t y = 0; y < h; y++) {
        std::string s;
        for (int32_t x = 0; x < w; x++)
            s += c.bitmap.RowAddr(y)[x] ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

TEST_F(AglRaster, PathEdgesSampleRowCentres) {
    hsGEdge e;
    EXPECT_FALSE(e.SetLine(0, 0x20000, 0x50000, 0x20000, 1, nullptr)); // horizontal
    EXPECT_TRUE(e.SetLine(0, 0x6666, 0x10000, 0x9999, 1, nullptr));  // 0.4 .. 0.6: row 0
    EXPECT_EQ(e.fFirstRow, 0);
    EXPECT_EQ(e.fRowCount, 1);
    EXPECT_FALSE(e.SetLine(0, 0x9999, 0x10000, 0x16666, 1, nullptr)); // 0.6 .. 1.4: none
    EXPECT_TRUE(e.SetLine(0, 0x50000, 0, 0x10000, 1, nullptr));
    EXPECT_EQ(e.fWinding, -1);

    hsPathTemp r;
    r.path.AddRect(hsGRect{0x8000, 0x8000, 0x28000, 0x28000});
    EXPECT_EQ(fill_rows(r.path, 4, 4), (std::vector<std::string>{"....", ".##.", ".##.", "...."}));

    // Nested squares of one direction: the hole is filled under non-zero, empty under even-odd.
    hsPathTemp n;
    n.path.AddRect(hsGRect{0, 0, 6 << 16, 6 << 16});
    n.path.AddRect(hsGRect{2 << 16, 2 << 16, 4 << 16, 4 << 16});
    std::vector<std::string> nz = fill_rows(n.path, 6, 6);
    n.path.SetFlags(1);
    std::vector<std::string> eo = fill_rows(n.path, 6, 6);
    EXPECT_EQ(nz[2], "######");
    EXPECT_EQ(eo[2], "##..##");
    EXPECT_EQ(eo[0], "######");

    // A quadratic left of the clip still sets the winding of the spans to its right.
    hsPathTemp q;
    q.path.MoveTo(-20 << 16, 0);
    q.path.QuadTo(-30 << 16, 4 << 16, -20 << 16, 8 << 16);
    q.path.LineTo(5 << 16, 8 << 16);
    q.path.LineTo(5 << 16, 0);
    q.path.Close();
    std::vector<std::string> rows = fill_rows(q.path, 8, 8);
    EXPECT_EQ(rows[0], "#####...");
    EXPECT_EQ(rows[7], "#####...");

    // Four points on one row draw nothing.
    Recorder rec;
    hsGPoint flat[4] = {{0, 0x18000}, {0x50000, 0x18000}, {0x50000, 0x18000}, {0, 0x18000}};
    HSScan::FillQuad(flat, nullptr, &rec, false);
    EXPECT_TRUE(rec.calls.empty());
    hsGPoint quad[4] = {{0x8000, 0x8000}, {0x28000, 0x8000}, {0x28000, 0x28000}, {0x8000, 0x28000}};
    HSScan::FillQuad(quad, nullptr, &rec, false);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"H 1 1 2", "H 2 1 2"}));
    EXPECT_EQ(thrown_by([&] { HSScan::FillPath(q.path, nullptr, nullptr, false); }), 5000);
}

TEST_F(AglRaster, FarOffPathsStayWithinTheBitmap) {
    hsPathTemp p;
    p.path.MoveTo(-0x7FFF0000, -0x7FFF0000);
    p.path.LineTo(0x7FFF0000, -0x7FFF0000);
    p.path.LineTo(0x7FFF0000, 0x7FFF0000);
    p.path.LineTo(-0x7FFF0000, 0x7FFF0000);
    p.path.Close();
    std::vector<std::string> rows = fill_rows(p.path, 4, 3);
    EXPECT_EQ(rows, (std::vector<std::string>{"####", "####", "####"}));
    hsGRegion r;
    r.SetPath(p.path, false);
    EXPECT_EQ(r.Bounds(), (hsGIRect{-32767, -32767, 32766, 32766}));
}

// A quadrilateral that crosses itself (a bow tie) is not the convex shape the quadrilateral road
// expects: it may draw less than the shape, but never a row that none of its sides reaches (the
// old walk went on below the points, where without a clip the rows may lie past the bitmap).
TEST_F(AglRaster, BowTieQuadKeepsToItsRows) {
    hsGPoint q[4] = {{0, 0}, {20 << 16, 20 << 16}, {20 << 16, 0}, {0, 20 << 16}};
    Recorder r;
    HSScan::FillQuad(q, nullptr, &r, false);
    ASSERT_FALSE(r.calls.empty());
    for (const std::string& call : r.calls) {
        int32_t y = -1, x = -1, w = 0;
        ASSERT_EQ(sscanf(call.c_str(), "H %d %d %d", &y, &x, &w), 3) << call;
        EXPECT_TRUE(y >= 0 && y < 20 && x >= 0 && x + w <= 20) << call;
    }
}

// A path whose first segment has no move starts its walk at the origin, outside the points'
// bounds: the fills must keep to the clip all the same, and draw what the walk meets inside it.
TEST_F(AglRaster, MovelessPathsKeepToTheClip) {
    hsPathTemp p;
    p.path.QuadTo(30 << 16, 20 << 16, 20 << 16, 30 << 16);
    p.path.Close();
    hsGRegion clip(hsGIRect{10, 10, 40, 40});
    Recorder plain, cov, opaque;
    HSScan::FillPath(p.path, &clip, &plain, false);
    HSScan::AntiFillPath(p.path, &clip, &cov, &opaque);
    for (const Recorder* r : {&plain, &cov, &opaque})
        for (const std::string& call : r->calls) {
            int32_t y = 0, x = 0;
            ASSERT_EQ(sscanf(call.c_str() + 2, "%d %d", &y, &x), 2) << call;
            EXPECT_TRUE(y >= 10 && y < 40 && x >= 10 && x < 40) << call;
        }
    ASSERT_FALSE(plain.calls.empty());
    EXPECT_EQ(plain.calls.front().substr(0, 5), "H 10 ");
    ASSERT_FALSE(cov.calls.empty());
    EXPECT_EQ(cov.calls.front().substr(0, 5), "A 10 ");
}

// A comb of many lines, each tooth a quarter pixel wide, through a clip region; a path of as
// many edges as it holds needs more edge memory than the suite heap has and fails with the
// out-of-memory exception, leaving nothing behind.
TEST_F(AglRaster, PathsOfManyEdges) {
    for (int32_t n : {10000, int32_t(hsPath::kMaxPoints) - 1}) {
        hsPathTemp p;
        p.path.MoveTo(0, 0);
        for (int32_t i = 1; i < n; i++)
            p.path.LineTo(((i + 1) / 2) << 14, (i & 1) ? 0x28000 : 0x8000);
        p.path.Close();
        Canvas c(hsGBitmap::kConfigA8, 64, 4);
        hsGAttribute a(0);
        a.SetColor(hsGColor::FromARGB(0xFFFFFFFF));
        hsGBlitter* b = a.GetBlitter(c.bitmap, 0, nullptr, nullptr);
        hsGRegion clip, t(hsGIRect{0, 0, 64, 4});
        clip.Difference(t, hsGIRect{10, 0, 20, 4});
        int32_t thrown = thrown_by([&] { HSScan::FillPath(p.path, &clip, b, true); });
        b->Release();
        int filled = 0;
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 64; x++) {
                if (c.bitmap.RowAddr(y)[x]) filled++;
                if (x >= 10 && x < 20) {
                    EXPECT_EQ(c.bitmap.RowAddr(y)[x], 0);
                }
            }
        if (n == 10000) {
            EXPECT_EQ(thrown, -1);
            EXPECT_GT(filled, 64);
        } else {
            EXPECT_EQ(thrown, 1);
            EXPECT_EQ(filled, 0);
        }
    }
}

// 12 000 unit squares (48 000 points, near a path's limit; 24 000 edges across the rows), each
// set a quarter pixel
// off the grid so that it covers exactly one pixel, half of them turning the other way, some
// beyond the clip: the sort and the walk over a hundred active edges per row must give every
// pixel its own winding number, signed for non-zero and counted for even-odd.
TEST_F(AglRaster, ThousandsOfEdgesKeepEveryPixelsWinding) {
    constexpr int32_t W = 120, H = 100, kSquares = 12000;
    hsPathTemp p;
    std::vector<int32_t> signedSum(size_t(W) * H), count(size_t(W) * H);
    uint32_t seed = 81;
    for (int32_t i = 0; i < kSquares; i++) {
        seed = seed * 1103515245u + 12345u;
        int32_t x = int32_t(seed >> 8) % (W + 8) - 4, y = int32_t(seed >> 20) % (H + 8) - 4;
        bool ccw = (seed >> 3) & 1;
        hsGRect r = {(x << 16) + 0x4000, (y << 16) + 0x4000, (x << 16) + 0x14000,
                     (y << 16) + 0x14000};
        p.path.AddRect(r, ccw);
        if (x >= 0 && x < W && y >= 0 && y < H) {
            signedSum[size_t(y) * W + x] += ccw ? -1 : 1;
            count[size_t(y) * W + x]++;
        }
    }
    for (bool evenOdd : {false, true}) {
        p.path.SetFlags(evenOdd ? 1 : 0);
        Canvas c(hsGBitmap::kConfigA8, W, H);
        hsGAttribute a(0);
        a.SetColor(hsGColor::FromARGB(0xFFFFFFFF));
        hsGBlitter* b = a.GetBlitter(c.bitmap, 0, nullptr, nullptr);
        hsGRegion clip(hsGIRect{0, 0, W, H});
        EXPECT_EQ(thrown_by([&] { HSScan::FillPath(p.path, &clip, b, false); }), -1);
        b->Release();
        int32_t wrong = 0, set = 0;
        for (int32_t y = 0; y < H; y++)
            for (int32_t x = 0; x < W; x++) {
                size_t k = size_t(y) * W + x;
                bool want = evenOdd ? (count[k] & 1) != 0 : signedSum[k] != 0;
                bool got = c.bitmap.RowAddr(y)[x] != 0;
                wrong += want != got;
                set += got;
            }
        EXPECT_EQ(wrong, 0) << (evenOdd ? "even-odd" : "non-zero");
        EXPECT_GT(set, W * H / 3);
    }
}

TEST_F(AglRaster, MasksAndAntiRuns) {
    Recorder r;
    uint8_t bits[3] = {0x81, 0x00, 0xFF};
    hsGMask m;
    m.fBounds = {0, 0, 24, 1};
    m.fRowBytes = 3;
    m.fType = hsGMask::kBit_MaskType;
    m.SetImage(bits);
    r.BlitMask(m, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"H 0 0 1", "H 0 7 1", "H 0 16 8"}));
    r.calls.clear();
    int32_t runs[16] = {3, 0, 0, 2, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40000};
    uint8_t alpha[16] = {0x80, 0, 0, 0x40, 0, 0xFF};
    Recorder opaque;
    r.hsGBlitter::BlitAntiH(0, 0, runs, alpha, &opaque);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"H 0 0 5 cov 128 128 128 64 64"}));
    EXPECT_EQ(opaque.calls, (std::vector<std::string>{"H 0 5 10"}));

    // An alpha mask with coverage 0 pixels leaves them unchanged.
    Canvas c(hsGBitmap::kConfigARGB32, 4, 1);
    for (int x = 0; x < 4; x++)
        reinterpret_cast<uint32_t*>(c.pixels.data())[x] = 0xFF102030;
    hsGAttribute a(0);
    a.SetColor(hsGColor::FromARGB(0xFFFFFFFF));
    hsGBlitter* b = a.GetBlitter(c.bitmap, 1, nullptr, nullptr);
    uint8_t cov[4] = {0, 255, 0, 128};
    hsGMask am;
    am.fBounds = {0, 0, 4, 1};
    am.fRowBytes = 4;
    am.fType = hsGMask::kAlpha_MaskType;
    am.SetImage(cov);
    b->BlitMask(am, nullptr);
    b->Release();
    EXPECT_EQ(c.At32(0, 0), 0xFF102030u);
    EXPECT_EQ(c.At32(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(c.At32(2, 0), 0xFF102030u);
    EXPECT_NE(c.At32(3, 0), 0xFF102030u);
}

// The 565 coverage blend of every destination pixel with every coverage, for an opaque black,
// white and odd colour and a translucent one, against the blend written out channel by channel:
// d + floor(w * (s - d) / 256) at w = coverage + 1 (times the colour's alpha when translucent),
// coverage 0 leaving the pixel and full coverage of an opaque colour giving the colour itself.
// Then a mask with runs of empty bytes between written ones.
uint16_t blend565(uint16_t d, uint32_t argb, int32_t c) {
    int32_t a = int32_t(argb >> 24), R5 = int32_t(argb >> 19 & 31), G6 = int32_t(argb >> 10 & 63),
            B5 = int32_t(argb >> 3 & 31);
    int32_t w;
    if (a == 255) {
        if (c == 0) return d;
        if (c == 255) return uint16_t(R5 << 11 | G6 << 5 | B5);
        w = c + 1;
    } else {
        int32_t k = ((a + 1) * c) >> 8;
        if (k == 0) return d;
        w = k + 1;
    }
    int32_t r = d >> 11, g = d >> 5 & 63, b = d & 31;
    r += (w * (R5 - r)) >> 8;
    g += (w * (G6 - g)) >> 8;
    b += (w * (B5 - b)) >> 8;
    return uint16_t(r << 11 | g << 5 | b);
}

TEST_F(AglRaster, CoverageBlendOf565PixelsForEveryPixelAndCoverage) {
    std::vector<uint8_t> cov(256 * 256);
    for (uint32_t colour : {0xFF000000u, 0xFFFFFFFFu, 0xFF12A5C7u, 0x80FF4020u}) {
        size_t wrong = 0;
        for (int32_t k = 0; k < 256; k++) {
            Canvas c(hsGBitmap::kConfig565, 256, 256);
            uint16_t* px = reinterpret_cast<uint16_t*>(c.pixels.data());
            for (int32_t i = 0; i < 256 * 256; i++) {
                px[i] = uint16_t(i);
                cov[size_t(i)] = uint8_t((i % 256 + i / 256 + k) & 255);
            }
            hsGAttribute a(0);
            a.SetColor(hsGColor::FromARGB(colour));
            hsGBlitter* b = a.GetBlitter(c.bitmap, 1, nullptr, nullptr);
            hsGMask m;
            m.fBounds = {0, 0, 256, 256};
            m.fRowBytes = 256;
            m.fType = hsGMask::kAlpha_MaskType;
            m.SetImage(cov.data());
            b->BlitMask(m, nullptr);
            m.SetImage(nullptr);
            b->Release();
            for (int32_t i = 0; i < 256 * 256; i++)
                if (px[i] != blend565(uint16_t(i), colour, cov[size_t(i)]) && wrong++ < 5)
                    ADD_FAILURE() << std::hex << "colour " << colour << " pixel " << i
                                  << " coverage " << int(cov[size_t(i)]) << ": " << px[i];
        }
        EXPECT_EQ(wrong, 0u) << std::hex << colour;
    }
    // A 37-pixel row: eight empty, eight written, nine empty, twelve written at odd offsets.
    Canvas c(hsGBitmap::kConfig565, 37, 1);
    uint16_t* px = reinterpret_cast<uint16_t*>(c.pixels.data());
    uint8_t row[37] = {};
    for (int32_t x = 0; x < 37; x++) {
        px[x] = uint16_t(0x1234 + x * 977);
        if ((x >= 8 && x < 16) || x >= 25) row[x] = uint8_t(x * 41 + 1);
    }
    std::vector<uint16_t> before(px, px + 37);
    hsGAttribute a(0);
    a.SetColor(hsGColor::FromARGB(0xFF3366CC));
    hsGBlitter* b = a.GetBlitter(c.bitmap, 1, nullptr, nullptr);
    hsGMask m;
    m.fBounds = {0, 0, 37, 1};
    m.fRowBytes = 37;
    m.fType = hsGMask::kAlpha_MaskType;
    m.SetImage(row);
    b->BlitMask(m, nullptr);
    m.SetImage(nullptr);
    b->Release();
    for (int32_t x = 0; x < 37; x++)
        EXPECT_EQ(px[x], blend565(before[size_t(x)], 0xFF3366CC, row[x])) << x;
}

// Coverage masks of every width from 1 to 19 (whole eights and every shorter rest) at several
// left edges, with rows longer than the mask's width, blended under no clip, a clip rectangle
// cutting the mask on each side and a clip of two rectangles: each pixel inside the mask and the
// clip is the blend of its own coverage, every other pixel (the bytes around the mask's rows
// too) is as it was.
TEST_F(AglRaster, CoverageMasksOfEveryWidthBlendOnlyTheirPixels) {
    constexpr int32_t kW = 40, kH = 6;
    hsGRegion twoRects(hsGIRect{0, 0, 9, kH});
    twoRects.Union(twoRects, hsGIRect{14, 2, kW, 4});
    struct Clip {
        const char* name;
        hsGIRect rect; // empty: no clip, or the two rectangles
        bool complex;
    } clips[] = {{"none", {0, 0, 0, 0}, false},
                 {"rect", {5, 1, 13, 5}, false},
                 {"two rects", {0, 0, 0, 0}, true}};
    size_t wrong = 0;
    for (uint32_t colour : {0xFF000000u, 0xFFFFFFFFu, 0xFF3366CCu, 0x9020E0A0u})
        for (const Clip& k : clips)
            for (int32_t width = 1; width <= 19; width++)
                for (int32_t left : {0, 3, 8, 21}) {
                    Canvas c(hsGBitmap::kConfig565, kW, kH);
                    uint16_t* px = reinterpret_cast<uint16_t*>(c.pixels.data());
                    for (int32_t i = 0; i < kW * kH; i++)
                        px[i] = uint16_t(0x9A5F + i * 2741);
                    std::vector<uint16_t> before(px, px + kW * kH);
                    int32_t rowBytes = width + 5;
                    std::vector<uint8_t> cov(size_t(rowBytes * (kH - 2)));
                    for (size_t i = 0; i < cov.size(); i++)
                        cov[i] = uint8_t(i % 5 == 0 ? 0 : i % 7 == 0 ? 255 : i * 37 + width);
                    hsGRegion rect(k.rect);
                    hsGRegion* clip = k.complex ? &twoRects : k.rect.IsEmpty() ? nullptr : &rect;
                    hsGAttribute a(0);
                    a.SetColor(hsGColor::FromARGB(colour));
                    hsGBlitter* b = a.GetBlitter(c.bitmap, 1, nullptr, nullptr);
                    hsGMask m;
                    m.fBounds = {left, 1, left + width, kH - 1};
                    m.fRowBytes = rowBytes;
                    m.fType = hsGMask::kAlpha_MaskType;
                    m.SetImage(cov.data());
                    b->BlitMask(m, clip);
                    m.SetImage(nullptr);
                    b->Release();
                    for (int32_t y = 0; y < kH; y++)
                        for (int32_t x = 0; x < kW; x++) {
                            size_t i = size_t(y * kW + x);
                            bool in = x >= left && x < left + width && y >= 1 && y < kH - 1 &&
                                      (!clip || clip->Contains(x, y));
                            uint16_t want =
                                in ? blend565(before[i], colour,
                                              cov[size_t((y - 1) * rowBytes + x - left)])
                                   : before[i];
                            if (px[i] != want && wrong++ < 5)
                                ADD_FAILURE() << std::hex << "colour " << colour << " clip "
                                              << k.name << std::dec << " width " << width
                                              << " left " << left << " at " << x << "," << y;
                        }
                }
    EXPECT_EQ(wrong, 0u);
}

// A run of lent masks drawn in one call gives the pixels of each mask drawn by BlitMask in
// turn (with the clip where the mask says it applies): masks that overlap (the order shows in
// translucent blends), one without an image, an empty one, one cut by the clip, one marked
// inside the clip; coverage and bit masks, no clip, a rectangle and two rectangles, 565 and
// 32-bit targets, opaque and translucent colours.
TEST_F(AglRaster, LentMaskRunsDrawAsEachMaskInTurn) {
    constexpr int32_t kW = 40, kH = 12;
    std::vector<uint8_t> cov(16 * 10);
    for (size_t i = 0; i < cov.size(); i++)
        cov[i] = uint8_t(i % 6 == 0 ? 0 : i % 11 == 0 ? 255 : i * 53 + 7);
    const hsGLentMask masks[] = {
        {{2, 1, 9, 9}, cov.data(), 16, true},
        {{6, 3, 17, 11}, cov.data() + 3, 16, true}, // over the first
        {{20, 2, 24, 6}, nullptr, 16, true},
        {{26, 4, 26, 8}, cov.data(), 16, true},
        {{30, 0, 40, 10}, cov.data() + 1, 16, true}, // cut by the rectangle
        {{12, 2, 16, 6}, cov.data() + 5, 16, false}, // inside the rectangle: no clip
        {{1, 1, 17, 3}, cov.data(), 16, true},
    };
    constexpr int32_t kCount = int32_t(sizeof masks / sizeof masks[0]);
    hsGRegion rect(hsGIRect{1, 1, 34, 11});
    hsGRegion twoRects(hsGIRect{0, 0, 9, kH});
    twoRects.Union(twoRects, hsGIRect{14, 2, kW, 8});
    hsGRegion* clips[] = {nullptr, &rect, &twoRects};
    for (uint8_t config : {hsGBitmap::kConfig565, hsGBitmap::kConfigARGB32})
        for (uint32_t colour : {0xFF000000u, 0xFF3366CCu, 0x9020E0A0u})
            for (uint16_t type : {uint16_t(hsGMask::kAlpha_MaskType), uint16_t(hsGMask::kBit_MaskType)})
                for (hsGRegion* clip : clips) {
                    SCOPED_TRACE(testing::Message() << "config " << int(config) << std::hex << " colour "
                                                    << colour << std::dec << " type " << type << " clip "
                                                    << (clip == nullptr ? 0 : clip == &rect ? 1 : 2));
                    Canvas run(config, kW, kH), each(config, kW, kH);
                    for (size_t i = 0; i < run.pixels.size(); i++)
                        run.pixels[i] = each.pixels[i] = uint8_t(0x9A + i * 41);
                    const std::vector<uint8_t> before = run.pixels;
                    hsGAttribute a(0);
                    a.SetColor(hsGColor::FromARGB(colour));
                    hsGBlitter* b = a.GetBlitter(run.bitmap, type, nullptr, nullptr);
                    b->BlitLentMasks(masks, kCount, type, clip);
                    b->Release();
                    hsGAttribute e(0);
                    e.SetColor(hsGColor::FromARGB(colour));
                    b = e.GetBlitter(each.bitmap, type, nullptr, nullptr);
                    for (const hsGLentMask& l : masks) {
                        hsGMask m;
                        m.fBounds = l.fBounds;
                        m.fRowBytes = l.fRowBytes;
                        m.fType = type;
                        m.SetImage(const_cast<uint8_t*>(l.fImage));
                        b->BlitMask(m, l.fClipped ? clip : nullptr);
                        m.SetImage(nullptr);
                    }
                    b->Release();
                    EXPECT_TRUE(run.pixels == each.pixels);
                    EXPECT_FALSE(run.pixels == before);
                }
}

// An attribute's blitter taken again for a target over the same pixels with another layout
// (row pitch, row parity, width and height) fills by the new layout: each fill equals the same
// fill by a fresh attribute's blitter.
TEST_F(AglRaster, AReusedBlitterFillsByItsNewTargetsLayout) {
    struct Layout {
        uint8_t config;
        int32_t width, height, rowBytes;
        uint8_t flags;
    } const layouts[] = {
        {hsGBitmap::kConfig565, 16, 8, 32, 0},  {hsGBitmap::kConfig565, 16, 8, 48, 0},
        {hsGBitmap::kConfig565, 16, 4, 64, 0},
        {hsGBitmap::kConfig565, 8, 8, 32, 0},   {hsGBitmap::kConfig565, 16, 8, 32, 0},
        {hsGBitmap::kConfigARGB32, 8, 8, 64, 0}, {hsGBitmap::kConfigARGB32, 8, 8, 64, 1},
        {hsGBitmap::kConfigARGB32, 8, 8, 64, 2}, {hsGBitmap::kConfigARGB32, 4, 4, 128, 2},
        {hsGBitmap::kConfigARGB32, 8, 8, 64, 0},
    };
    std::vector<uint8_t> kept(512), fresh(512);
    hsGAttribute a(0);
    int i = 0;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(i);
        for (std::vector<uint8_t>* px : {&kept, &fresh})
            for (size_t k = 0; k < px->size(); k++)
                (*px)[k] = uint8_t(k * 29 + 3);
        a.SetColor(hsGColor::FromARGB(0xFF000000u | uint32_t(i * 0x231F17 + 0x102030)));
        auto fill = [&](hsGAttribute* attr, std::vector<uint8_t>& px) {
            hsGBitmap b(l.config);
            b.SetConfigAndSize(l.config, l.width, l.height);
            b.SetRowBytes(l.rowBytes);
            b.SetFlags(l.flags);
            b.SetPixels(px.data());
            hsGBlitter* blitter = attr->GetBlitter(b, 0, nullptr, nullptr);
            blitter->BlitRect(1, 1, l.width - 2, l.height - 2);
            blitter->Release();
        };
        fill(&a, kept);
        hsGAttribute once(0);
        once.SetColor(a.GetColor());
        fill(&once, fresh);
        EXPECT_TRUE(kept == fresh);
        i++;
    }
}

TEST_F(AglRaster, BlitterChoicePerDeviceAndColour) {
    Canvas c16(hsGBitmap::kConfig565, 4, 4), c32(hsGBitmap::kConfigARGB32, 4, 4), odd(hsGBitmap::kConfigRGB32, 4, 4),
        idx(hsGBitmap::kConfigIndex8, 4, 4), a8(hsGBitmap::kConfigA8, 4, 4);
    odd.bitmap.SetFlags(1);
    struct Case {
        const hsGBitmap* device;
        uint32_t colour;
        int32_t mask;
        const char* kind;
    } cases[] = {
        {&c16.bitmap, 0xFF102030, 0, "Color16"},     {&c16.bitmap, 0xFF102030, 1, "Alpha16"},
        {&c16.bitmap, 0x80102030, 0, "Alpha16"},     {&c32.bitmap, 0xFF102030, 0, "Color32"},
        {&c32.bitmap, 0xFF102030, 1, "Coverage32"},  {&c32.bitmap, 0xFE102030, 0, "Alpha32"},
        {&c32.bitmap, 0x00FFFFFF, 0, "Null"},        {&a8.bitmap, 0x80000000, 0, "A8"},
    };
    for (const Case& k : cases) {
        hsGAttribute a(0);
        a.SetColor(hsGColor::FromARGB(k.colour));
        hsGBlitter* b = hsGBlitter::Choose(*k.device, a, k.mask);
        uint32_t v;
        std::string kind = b->GetSolidColor(&v) ? (k.device->BitsPerPixel() == 16 ? "Color16" : "Color32") : "";
        // The chooser's classes told apart by behaviour: a solid colour, coverage handling.
        if (kind.empty()) {
            if (std::string(k.kind) == "Color16" || std::string(k.kind) == "Color32") ADD_FAILURE() << k.kind;
        } else {
            EXPECT_EQ(kind, k.kind);
        }
        b->Release();
    }
    hsGAttribute a(0);
    a.SetColor(hsGColor::FromARGB(0xFF0000FF));
    EXPECT_EQ(thrown_by([&] { hsGBlitter::Choose(idx.bitmap, a, 0); }), 5000);
    // Odd rows only: even rows untouched, no solid colour reported.
    for (const char* mode : {"opaque", "alpha"}) {
        hsGAttribute o(0);
        o.SetColor(hsGColor::FromARGB(std::string(mode) == "opaque" ? 0xFFFFFFFF : 0x80FFFFFF));
        hsGBlitter* b = hsGBlitter::Choose(odd.bitmap, o, 0);
        uint32_t v;
        EXPECT_EQ(b->GetSolidColor(&v), nullptr);
        b->BlitRect(0, 0, 4, 4);
        for (int y = 0; y < 4; y++)
            EXPECT_EQ(odd.At32(1, y) != 0, (y & 1) == 1) << mode << " row " << y;
        b->Release();
        std::fill(odd.pixels.begin(), odd.pixels.end(), 0);
    }
    // Alpha 0x06 draws nothing on 565 rows without coverage; 0x07 blends with weight 1/32.
    for (uint32_t alpha : {0x06u, 0x07u}) {
        hsGAttribute t(0);
        t.SetColor(hsGColor::FromARGB(alpha << 24 | 0xFFFFFF));
        std::fill(c16.pixels.begin(), c16.pixels.end(), 0);
        hsGBlitter* b = hsGBlitter::Choose(c16.bitmap, t, 0);
        b->BlitH(0, 0, 4);
        EXPECT_EQ(c16.At16(0, 0), alpha == 6 ? 0 : hsGPack565(0, 1, 0)) << alpha;
        b->Release();
    }
}

TEST_F(AglRaster, TransferModeEdges) {
    uint32_t white = 0xFFFFFFFF, src = hsGPack32(0x40, 0, 0, 0x80);
    hsGXferMode* over = hsGXferMode::Create(hsGXferMode::kSrcOver);
    over->Xfer32(1, &src, &white, nullptr);
    EXPECT_EQ(white, hsGPack32(0xBF, 0x7F, 0x7F, 0xFF));
    over->Release();
    hsGXferMode* clear = hsGXferMode::Create(hsGXferMode::kClear);
    uint8_t d = 200, s = 0, cov = 64;
    clear->XferA8(1, &s, &d, &cov);
    EXPECT_EQ(d, (192 * 200) >> 8);
    clear->Release();
    hsGSaturationXferMode keep(255), grey(0);
    uint32_t red = hsGPack32(255, 0, 0, 255), out = 0;
    grey.SetFlags(1);
    grey.Xfer32(1, &red, &out, nullptr);
    EXPECT_EQ(out, hsGPack32(76, 75, 75, 255));
    keep.SetFlags(1);
    keep.Xfer32(1, &red, &out, nullptr);
    EXPECT_EQ(out, red);
    EXPECT_EQ(thrown_by([&] { grey.XferA8(1, &s, &d, nullptr); }), 5000);
    // Dithering 8 pixels of (4, 4, 4) into 565: the error reaches a step on the second.
    hsGSrcXferMode copy;
    uint32_t dim[8];
    uint16_t px[8];
    for (uint32_t& p : dim)
        p = hsGPack32(4, 4, 4, 255);
    copy.Xfer16(8, dim, px, nullptr);
    EXPECT_EQ(px[0] >> 11, 0);
    EXPECT_EQ(px[1] >> 11, 1);
    // XOR drawn twice with its blitter restores the pixels, on every depth it serves.
    hsGColorTable* table = new hsGColorTable();
    table->SetDefaultColors();
    for (uint8_t config : {hsGBitmap::kConfigRGB32, hsGBitmap::kConfig565, hsGBitmap::kConfigIndex8}) {
        Canvas c(config, 8, 2);
        if (config == hsGBitmap::kConfigIndex8) c.bitmap.SetColorTable(table);
        for (size_t i = 0; i < c.pixels.size(); i++)
            c.pixels[i] = uint8_t(i * 37);
        std::vector<uint8_t> before = c.pixels;
        hsGAttribute a(0);
        hsGXorXferMode* x = new hsGXorXferMode(0x12, 0x34, 0x56);
        a.SetXferMode(x);
        x->Release();
        a.SetColor(hsGColor::FromARGB(0xFFC08040));
        hsGBlitter* b = a.GetBlitter(c.bitmap, 0, nullptr, nullptr);
        EXPECT_NE(static_cast<hsGXorBlitter*>(b)->Value(), 0u);
        b->BlitRect(0, 0, 8, 2);
        EXPECT_NE(c.pixels, before);
        hsGBlitter* again = a.GetBlitter(c.bitmap, 0, nullptr, nullptr);
        EXPECT_EQ(again, b); // reused
        again->BlitRect(0, 0, 8, 2);
        EXPECT_EQ(c.pixels, before) << int(config);
        b->Release();
        again->Release();
    }
    table->Release();
}

TEST_F(AglRaster, BitmapBlitterChoice) {
    Canvas dst(hsGBitmap::kConfigRGB32, 8, 4), src(hsGBitmap::kConfigRGB32, 4, 4);
    for (int i = 0; i < 16; i++)
        reinterpret_cast<uint32_t*>(src.pixels.data())[i] = 0x00000000u | uint32_t(i + 1); // alpha bytes 0
    hsGAttribute a(0);
    hsGMatrix m;
    m.SetTranslate(0xA8000, 0x37AE1); // (10.5, 3.49): whole pixels (11, 3)
    m.SetTranslate(0x18000, 0); // (1.5, 0) -> 2
    hsGBlitter* b = hsGBitmapBlitter::Choose(dst.bitmap, 0, src.bitmap, a, m);
    b->BlitRect(0, 0, 8, 4);
    // A config-1 source is opaque whatever its alpha bytes hold; column 2 shows source column 0.
    EXPECT_EQ(dst.At32(2, 0), 0xFF000001u);
    EXPECT_EQ(dst.At32(5, 1), 0xFF000008u);
    b->Release();
    hsGMatrix singular;
    singular.SetScale(0, 0x10000, 0, 0);
    b = hsGBitmapBlitter::Choose(dst.bitmap, 0, src.bitmap, a, singular);
    std::vector<uint8_t> before = dst.pixels;
    b->BlitRect(0, 0, 8, 4);
    EXPECT_EQ(dst.pixels, before);
    b->Release();
    // An indexed source's transparent index stays untouched on both depths.
    hsGColorTable* t = new hsGColorTable();
    t->SetDefaultColors();
    Canvas is(hsGBitmap::kConfigIndex8, 2, 1);
    is.bitmap.SetColorTable(t);
    is.pixels[0] = 215;
    is.pixels[1] = 0;
    is.bitmap.SetFlags(hsGBitmap::kHasTransparentIndex);
    is.bitmap.SetTransparentIndex(0);
    for (uint8_t config : {hsGBitmap::kConfig565, hsGBitmap::kConfigRGB32}) {
        Canvas d(config, 2, 1);
        hsGMatrix id;
        id.Reset();
        hsGBlitter* ib = hsGBitmapBlitter::Choose(d.bitmap, 0, is.bitmap, a, id);
        ib->BlitH(0, 0, 2);
        ib->Release();
        EXPECT_NE(d.pixels[0], 0);
        EXPECT_EQ(d.pixels[d.bitmap.BitsPerPixel() / 8], 0);
    }
    t->Release();
    // Scaled drawing onto or from an 8-bit alpha bitmap has no member (translations go to the
    // sprite blitters, whose chooser refuses those pairs with 5000).
    Canvas bad(hsGBitmap::kConfigA8, 2, 2);
    hsGMatrix twice, id;
    twice.SetScale(0x20000, 0x20000, 0, 0);
    id.Reset();
    EXPECT_EQ(thrown_by([&] { hsGBitmapBlitter::Choose(bad.bitmap, 0, src.bitmap, a, twice); }), 3);
    EXPECT_EQ(thrown_by([&] { hsGBitmapBlitter::Choose(dst.bitmap, 0, bad.bitmap, a, twice); }), 5);
    EXPECT_EQ(thrown_by([&] { hsGBitmapBlitter::Choose(bad.bitmap, 0, src.bitmap, a, id); }), 5000);
    EXPECT_EQ(thrown_by([&] { hsGBitmapBlitter::Choose(dst.bitmap, 0, bad.bitmap, a, id); }), 5000);
}

// An indexed row long enough to be reduced through a table of its own entries draws onto 565
// exactly as the same row drawn two pixels at a time, with and without a transparent index
// (whose pixels keep what was there).
TEST_F(AglRaster, LongIndexedRowsDrawAsShortRunsDo) {
    hsGColorTable* t = new hsGColorTable();
    t->SetDefaultColors();
    Canvas is(hsGBitmap::kConfigIndex8, 100, 1);
    is.bitmap.SetColorTable(t);
    for (int i = 0; i < 100; i++) is.pixels[size_t(i)] = uint8_t((i * 37) % 256);
    hsGAttribute a(0);
    hsGMatrix id;
    id.Reset();
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        is.bitmap.SetFlags(transparent ? hsGBitmap::kHasTransparentIndex : 0);
        is.bitmap.SetTransparentIndex(uint8_t(3 * 37)); // pixel 3
        Canvas whole(hsGBitmap::kConfig565, 100, 1), runs(hsGBitmap::kConfig565, 100, 1);
        std::fill(whole.pixels.begin(), whole.pixels.end(), 0xAB);
        std::fill(runs.pixels.begin(), runs.pixels.end(), 0xAB);
        hsGBlitter* b = hsGBitmapBlitter::Choose(whole.bitmap, 0, is.bitmap, a, id);
        b->BlitH(0, 0, 100);
        b->Release();
        b = hsGBitmapBlitter::Choose(runs.bitmap, 0, is.bitmap, a, id);
        for (int x = 0; x < 100; x += 2) b->BlitH(0, x, 2);
        b->Release();
        EXPECT_EQ(whole.pixels, runs.pixels);
        EXPECT_EQ(whole.At16(3, 0) == 0xABAB, transparent);
        EXPECT_NE(whole.At16(1, 0), 0xABAB);
    }
    t->Release();
}

} // namespace
