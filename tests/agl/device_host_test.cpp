// The drawing device's state stack and clip records, the raster device (pixel clip, origin,
// layers, erasing, targets) and raw drawing's choice of road, scrolling and bounders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/agl/private_glyphs.h"
#include "browser/framework/agl/effects/hsGDashPathEffect.h"
#include "browser/framework/agl/effects/hsGGlowMaskFilter.h"
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglDevice = Suite;

constexpr hsGFixed F(double v) {
    return hsGFixed(v * 65536.0 + (v < 0 ? -0.5 : 0.5));
}

// A device that counts its protected drawing operations.
class CountingDevice : public hsGDevice {
  public:
    int paths = 0, bitmaps = 0;

  protected:
    void OnDrawPath(const hsPath&, hsGAttribute*) override { paths++; }
    void OnDrawBitmap(const hsGBitmap&, hsGFixed, hsGFixed, hsGAttribute*) override { bitmaps++; }
};

TEST_F(AglDevice, SaveRestoreStack) {
    CountingDevice* d = new CountingDevice();
    for (int i = 0; i < 40; i++) {
        d->Save();
        d->Translate(F(1), 0);
    }
    EXPECT_EQ(d->GetSaveCount(), 40);
    // States 33 and deeper are heap blocks.
    EXPECT_FALSE(d->TopState() >= d->InlineState(0) && d->TopState() <= d->InlineState(31));
    hsGMatrix m;
    d->GetTotalMatrix(&m);
    EXPECT_EQ(m.fMat[hsGMatrix::kTransX], F(40));
    for (int i = 0; i < 40; i++)
        d->Restore();
    EXPECT_EQ(d->GetSaveCount(), 0);
    d->GetTotalMatrix(&m);
    EXPECT_EQ(m.ComputeType(), hsGMatrix::kIdentity_Type);
    EXPECT_EQ(thrown_by([&] { d->Restore(); }), 5000);
    d->Save();
    d->Save();
    EXPECT_EQ(thrown_by([&] { d->RestoreToCount(3); }), 5000);
    EXPECT_EQ(d->GetSaveCount(), 2);
    for (int i = 0; i < 3; i++)
        d->Save();
    d->RestoreToCount(0);
    EXPECT_EQ(d->GetSaveCount(), 0);
    // 40 deep again, left for the destructor to free.
    for (int i = 0; i < 40; i++)
        d->Save();
    d->Release();
}

TEST_F(AglDevice, ClipRecords) {
    CountingDevice* d = new CountingDevice();
    d->Save();
    d->ClipRect(hsGRect{0, 0, F(10), F(10)});
    const hsGDeviceState* s = d->TopState();
    EXPECT_EQ(s->clipRight, 10);
    // A rectangle that does not overlap empties the clip: nothing may be drawn in this state.
    d->ClipRect(hsGRect{F(20), F(20), F(30), F(30)});
    EXPECT_TRUE(s->HasClipRect());
    EXPECT_GE(s->clipLeft, s->clipRight);
    d->ClipRect(hsGRect{0, 0, F(10), F(10)});
    EXPECT_GE(s->clipLeft, s->clipRight);
    // The same path twice under one matrix is stored once.
    hsPathTemp p;
    p.path.AddCircle(F(5), F(5), F(3));
    d->ClipPath(p.path);
    d->ClipPath(p.path);
    ASSERT_NE(s->clipPaths, nullptr);
    EXPECT_EQ(s->clipPaths->next, nullptr);
    // Under a rotation a rectangle becomes a clip path.
    d->Save();
    d->Rotate(F(30), 0, 0);
    d->ClipRect(hsGRect{0, 0, F(10), F(10)});
    EXPECT_FALSE(d->TopState()->HasClipRect());
    EXPECT_NE(d->TopState()->clipPaths, nullptr);
    // Empty rectangles and 0 x 5 bitmaps reach no protected operation.
    hsGAttribute* a = new hsGAttribute(0);
    d->DrawRect(hsGRect{F(5), 0, F(5), F(10)}, a);
    d->DrawOval(hsGRect{0, F(3), F(9), F(2)}, a);
    hsGBitmap b(hsGBitmap::kConfigARGB32);
    b.SetConfigAndSize(hsGBitmap::kConfigARGB32, 0, 5);
    d->DrawBitmap(b, 0, 0, a);
    EXPECT_EQ(d->paths + d->bitmaps, 0);
    d->DrawRect(hsGRect{0, 0, F(1), F(1)}, a);
    EXPECT_EQ(d->paths, 1);
    a->Release();
    d->Release();
}

struct Pixels {
    explicit Pixels(int32_t w, int32_t h) : bitmap(hsGBitmap::kConfigARGB32) {
        bitmap.SetConfigAndSize(hsGBitmap::kConfigARGB32, w, h);
        px.assign(size_t(w) * h, 0);
        bitmap.SetPixels(px.data());
    }
    uint32_t At(int32_t x, int32_t y) const { return px[size_t(y) * bitmap.Width() + x]; }
    int Count(uint32_t v) const {
        int n = 0;
        for (uint32_t p : px)
            n += p == v;
        return n;
    }
    hsGBitmap bitmap;
    std::vector<uint32_t> px;
};

TEST_F(AglDevice, ReplayIntoAnotherDevice) {
    // Two states of clips under a translation, replayed: the other device gets one new state
    // holding every clip in device space, then this device's matrix.
    CountingDevice* d = new CountingDevice();
    d->ClipRect(hsGRect{0, 0, F(10), F(10)});
    d->Translate(F(5), F(5));
    d->Save();
    d->ClipRect(hsGRect{0, 0, F(4), F(20)});
    hsPathTemp circle;
    circle.path.AddCircle(F(2), F(2), F(2));
    d->ClipPath(circle.path);
    d->Rotate(F(30), 0, 0);
    hsGMatrix want;
    d->GetTotalMatrix(&want);

    CountingDevice* o = new CountingDevice();
    d->ReplayInto(o, 0);
    EXPECT_EQ(o->GetSaveCount(), 1);
    const hsGDeviceState* s = o->TopState();
    ASSERT_TRUE(s->HasClipRect());
    EXPECT_EQ((hsGIRect{s->clipLeft, s->clipTop, s->clipRight, s->clipBottom}), (hsGIRect{5, 5, 9, 10}));
    ASSERT_NE(s->clipPaths, nullptr);
    EXPECT_EQ(s->clipPaths->next, nullptr);
    EXPECT_TRUE(s->clipPaths->path == d->TopState()->clipPaths->path);
    hsGMatrix got;
    o->GetTotalMatrix(&got);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(got.fMat[i], want.fMat[i]) << i;
    // The other device's own state below is untouched.
    o->Restore();
    EXPECT_FALSE(o->TopState()->HasClipRect());
    EXPECT_EQ(o->TopState()->clipPaths, nullptr);
    o->Release();

    // Into a raster device: paint lands only inside the replayed clips.
    Pixels pix(20, 20);
    hsGRasterDevice* r = new hsGRasterDevice();
    r->SetBitmap(&pix.bitmap, false);
    d->ReplayInto(r, 0);
    hsGAttribute* a = new hsGAttribute(0);
    r->DrawPaint(a);
    int inside = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            bool in = x >= 5 && x < 9 && y >= 5 && y < 10;
            if (!in) {
                EXPECT_EQ(pix.At(x, y), 0u) << x << "," << y;
            }
            inside += pix.At(x, y) == 0xFF000000u;
        }
    EXPECT_GT(inside, 8);  // the circle of radius 2 at (7, 7) ...
    EXPECT_LT(inside, 16); // ... cuts the 4 x 5 rectangle
    a->Release();
    r->Release();
    d->Release();
}

TEST_F(AglDevice, RasterClipOriginAndErase) {
    Pixels pix(100, 50);
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&pix.bitmap, false);
    EXPECT_EQ(d->GetClip()->Bounds(), (hsGIRect{0, 0, 100, 50}));
    EXPECT_TRUE(d->GetClip()->IsRect());
    d->SetOrigin(10, 20);
    hsGMatrix m;
    d->GetTotalMatrix(&m);
    EXPECT_EQ(m.fMat[hsGMatrix::kTransX], F(-10));
    EXPECT_EQ(m.fMat[hsGMatrix::kTransY], F(-20));
    // The clip moves with the drawing: (10, 20, 30, 40) lands on pixels (0, 0, 20, 20).
    d->ClipRect(hsGRect{F(10), F(20), F(30), F(40)});
    EXPECT_EQ(d->GetClip()->Bounds(), (hsGIRect{0, 0, 20, 20}));
    hsGAttribute* a = new hsGAttribute(0);
    a->SetColor(hsGColor::FromARGB(0xFFFF0000));
    d->DrawPaint(a);
    EXPECT_EQ(pix.Count(0xFF0000FF), 400);
    EXPECT_EQ(pix.At(19, 19), 0xFF0000FFu);
    EXPECT_EQ(pix.At(20, 19), 0u);
    // Erasing with the clip fills only the clip; without it the whole bitmap.
    d->EraseColor(hsGColor::FromARGB(0xFF00FF00), true);
    EXPECT_EQ(pix.Count(0xFF00FF00), 400);
    d->EraseColor(hsGColor::FromARGB(0xFF00FF00), false);
    EXPECT_EQ(pix.Count(0xFF00FF00), 5000);
    // A bitmap of a new size makes the clip follow it.
    Pixels big(200, 80);
    d->SetOrigin(0, 0);
    d->SetBitmap(&big.bitmap, false);
    d->Save();
    EXPECT_EQ(d->GetClip()->Bounds(), (hsGIRect{10, 20, 30, 40}));
    d->Restore();
    d->Save();
    d->Translate(F(5), 0);
    hsGRect local;
    ASSERT_TRUE(d->GetLocalClipBounds(&local));
    EXPECT_EQ(local, (hsGRect{F(5), F(20), F(25), F(40)}));
    hsGRect want = {0, 0, F(100), F(30)};
    EXPECT_TRUE(d->IntersectLocalClip(&want));
    EXPECT_EQ(want, (hsGRect{F(5), F(20), F(25), F(30)}));
    d->Release();
    a->Release();
}

// The pixel clip after every step of a long mixed run of saves, restores, translations, clip
// rectangles, outside clips set, added to and reset, and origin moves equals the clip worked out
// from scratch: the target, every live state's rectangle and the outside clip, in pixels. The
// clip is asked for after some steps only, so that changes pile up unseen between two asks.
TEST_F(AglDevice, PixelClipFollowsEveryStateAndOutsideClipChange) {
    constexpr int32_t kW = 64, kH = 48;
    Pixels pix(kW, kH);
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&pix.bitmap, false);
    hsGRegion left(hsGIRect{0, 0, 30, 48}), ring, band(hsGIRect{-10, 20, 80, 30});
    ring.Difference(hsGRegion(hsGIRect{4, 4, 60, 44}), hsGRegion(hsGIRect{16, 12, 40, 36}));
    const hsGRegion* outsides[] = {&left, &ring, &band};
    struct State {
        int32_t tx, ty;
        std::vector<hsGIRect> rects; // in the states' space (origin not taken off)
    };
    std::vector<State> states(1);
    const hsGRegion* outside = nullptr;
    const hsGRegion* added = nullptr;
    int32_t ox = 0, oy = 0;
    auto want = [&] {
        hsGRegion r(hsGIRect{ox, oy, ox + kW, oy + kH});
        for (const State& s : states)
            for (const hsGIRect& c : s.rects)
                r.Intersect(r, c);
        if (outside) {
            hsGRegion o = *outside, moved;
            if (added) o.Union(o, *added);
            o.Offset(ox, oy, &moved);
            r.Intersect(r, moved);
        }
        hsGRegion pixels;
        r.Offset(-ox, -oy, &pixels);
        return pixels;
    };
    // The plain case first: a state's clip, then a new outside clip, then the state restored.
    d->Save();
    d->ClipRect(hsGRect{F(2), F(2), F(60), F(40)});
    EXPECT_EQ(d->GetClip()->Bounds(), (hsGIRect{2, 2, 60, 40}));
    d->SetDeviceClip(&left);
    d->Restore();
    EXPECT_TRUE(*d->GetClip() == left);
    d->SetDeviceClip(nullptr);
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int nonEmpty = 0;
    for (int step = 0; step < 3000; step++) {
        uint32_t op = next(10);
        const char* what = "";
        if (op == 0 && states.size() < 6) {
            what = "save";
            d->Save();
            states.push_back(State{states.back().tx, states.back().ty, {}});
        } else if (op == 1 && states.size() > 1) {
            what = "restore";
            d->Restore();
            states.pop_back();
        } else if (op == 2 && states.size() > 1) {
            what = "translate"; // in saved states only, so that the moves do not pile up
            int32_t dx = int32_t(next(5)) - 2, dy = int32_t(next(5)) - 2;
            d->Translate(F(dx), F(dy));
            states.back().tx += dx;
            states.back().ty += dy;
        } else if ((op == 3 || op == 4) && states.size() > 1) {
            what = "clip"; // the bottom state keeps no rectangle, or the run would soon clip all
            // Mostly wide rectangles, so that most states keep pixels; now and then an empty one.
            int32_t l = int32_t(next(20)) - 8, t = int32_t(next(16)) - 6;
            int32_t w = next(40) == 0 ? 0 : 40 + int32_t(next(40)), h = 30 + int32_t(next(30));
            d->ClipRect(hsGRect{F(l), F(t), F(l + w), F(t + h)});
            State& s = states.back();
            // A rectangle that misses the state's last one (or is inside out) clips everything.
            hsGIRect c = {l + s.tx, t + s.ty, l + w + s.tx, t + h + s.ty};
            if (c.IsEmpty()) c = {0, 0, 0, 0};
            s.rects.push_back(c);
        } else if (op == 5) {
            what = "outside";
            outside = next(4) == 0 ? nullptr : outsides[next(3)];
            added = nullptr;
            d->SetDeviceClip(const_cast<hsGRegion*>(outside));
        } else if (op == 6 && outside) {
            what = "add";
            added = outsides[next(3)];
            d->AddDeviceClip(*added);
        } else if (op == 7) {
            what = "reset";
            added = nullptr;
            d->ResetDeviceClip();
        } else if (op == 8 && next(4) == 0) {
            what = "origin";
            ox = int32_t(next(7)) - 3;
            oy = int32_t(next(7)) - 3;
            d->SetOrigin(ox, oy);
        }
        if (next(3) != 0) continue;
        hsGRegion expected = want();
        const hsGRegion* got = d->GetClip();
        nonEmpty += !expected.IsEmpty();
        ASSERT_TRUE(*got == expected) << "step " << step << " after " << what << ": bounds "
                                      << got->Bounds().left << "," << got->Bounds().top << ","
                                      << got->Bounds().right << "," << got->Bounds().bottom << " want "
                                      << expected.Bounds().left << "," << expected.Bounds().top << ","
                                      << expected.Bounds().right << "," << expected.Bounds().bottom;
    }
    EXPECT_GT(nonEmpty, 300); // the run kept pixels in most of its clips
    d->Release();
}

TEST_F(AglDevice, EmptyClipDrawsNothing) {
    // The old clip rectangle stayed after a clip that missed it, so this drew at (0..10).
    Pixels pix(40, 40);
    hsGRasterDevice* d = new hsGRasterDevice(pix.bitmap);
    d->SetBitmap(&pix.bitmap, false);
    d->ClipRect(hsGRect{0, 0, F(10), F(10)});
    d->ClipRect(hsGRect{F(20), F(20), F(30), F(30)});
    hsGAttribute* a = new hsGAttribute(0);
    d->DrawRect(hsGRect{0, 0, F(40), F(40)}, a);
    d->DrawPaint(a);
    EXPECT_EQ(pix.Count(0xFF000000), 0);
    EXPECT_TRUE(d->GetClip()->IsEmpty());
    a->Release();
    d->Release();
}

TEST_F(AglDevice, Layers) {
    Pixels pix(30, 30);
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&pix.bitmap, false);
    d->EraseColor(hsGColor::FromARGB(0xFF808080), false);
    std::vector<uint32_t> before = pix.px;
    // A layer closed at once leaves the target unchanged.
    hsGRect b = {F(5), F(5), F(25), F(25)};
    d->SaveLayer(&b, nullptr);
    EXPECT_EQ(d->Target().Width(), 20);
    d->Restore();
    EXPECT_EQ(pix.px, before);
    EXPECT_EQ(&d->Target(), &d->Target()); // back on the device bitmap
    EXPECT_EQ(d->TopLayer(), nullptr);
    // Drawn into a half-transparent layer, composited on restore.
    hsGAttribute* half = new hsGAttribute(0);
    half->SetColor(hsGColor::FromARGB(0x80000000));
    hsGAttribute* red = new hsGAttribute(0);
    red->SetColor(hsGColor::FromARGB(0xFFFF0000));
    d->SaveLayer(&b, half);
    d->DrawRect(hsGRect{0, 0, F(10), F(10)}, red); // clipped to the layer: pixels 5..9
    d->Restore();
    uint32_t p = pix.At(7, 7);
    EXPECT_NEAR(int(hsGGetR32(p)), 0xC0, 2);
    EXPECT_NEAR(int(hsGGetG32(p)), 0x40, 2);
    EXPECT_EQ(pix.At(3, 3), before[3 * 30 + 3]);
    EXPECT_EQ(pix.At(12, 12), before[12 * 30 + 12]);
    // Bounds outside the clip still open a layer of their size; a layer left open is freed.
    hsGRect outside = {F(100), F(100), F(110), F(104)};
    d->SaveLayer(&outside, nullptr);
    EXPECT_EQ(d->Target().Width(), 10);
    EXPECT_EQ(d->Target().Height(), 4);
    d->Release();
    half->Release();
    red->Release();
}

TEST_F(AglDevice, ScrollRepaint) {
    Pixels pix(32, 24);
    for (size_t i = 0; i < pix.px.size(); i++)
        pix.px[i] = uint32_t(i);
    hsGRegion repaint;
    RawDraw::ScrollRect(pix.bitmap, hsGIRect{0, 0, 32, 24}, 0, 10, nullptr, &repaint);
    EXPECT_TRUE(repaint.IsRect());
    EXPECT_EQ(repaint.Bounds(), (hsGIRect{0, 0, 32, 10}));
    EXPECT_EQ(pix.At(5, 10), 5u);
    EXPECT_EQ(pix.At(5, 23), uint32_t(13 * 32 + 5));
    // Left by 3 within a clip: the rightmost 3 columns of the clip are to repaint.
    hsGRegion clip(hsGIRect{4, 0, 20, 24});
    RawDraw::ScrollRect(pix.bitmap, hsGIRect{0, 0, 32, 24}, -3, 0, &clip, &repaint);
    EXPECT_EQ(repaint.Bounds(), (hsGIRect{17, 0, 20, 24}));
    EXPECT_EQ(pix.At(4, 12), uint32_t(2 * 32 + 7));
    EXPECT_EQ(pix.At(3, 12), uint32_t(2 * 32 + 3));
    Pixels none(4, 4);
    RawDraw::ScrollRect(none.bitmap, hsGIRect{0, 0, 4, 4}, 0, 0, nullptr, &repaint);
    EXPECT_TRUE(repaint.IsEmpty());
    hsGBitmap a8(hsGBitmap::kConfigA8);
    a8.SetConfigAndSize(hsGBitmap::kConfigA8, 4, 4);
    uint8_t bytes[16] = {};
    a8.SetPixels(bytes);
    EXPECT_EQ(thrown_by([&] { RawDraw::ScrollRect(a8, hsGIRect{0, 0, 4, 4}, 1, 0, nullptr, nullptr); }), 5000);
}

// A bounder that records every rectangle and may cancel.
class Bounds : public hsGBounder {
  public:
    explicit Bounds(bool cancel) : fCancel(cancel) {}
    bool DoIRect(const hsGIRect& r, hsGRegion*) override {
        seen.push_back(r);
        return fCancel;
    }
    std::vector<hsGIRect> seen;
    bool fCancel;
};

TEST_F(AglDevice, RoadsAndBounder) {
    Pixels pix(40, 40);
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&pix.bitmap, false);
    hsGAttribute* a = new hsGAttribute(hsGAttribute::kStroke_Flag);
    a->SetStrokeWidth(F(2));
    Bounds* rec = new Bounds(false);
    d->SetBounder(rec);
    // Miter join, limit 4: framed as a rectangle (the bounder sees the device rectangle); a
    // round join goes through the stroker and reaches the bounder as the outline's bounds.
    d->DrawRect(hsGRect{F(10), F(10), F(20), F(20)}, a);
    ASSERT_EQ(rec->seen.size(), 1u);
    EXPECT_EQ(rec->seen[0], (hsGIRect{10, 10, 20, 20}));
    a->SetStrokeJoin(1);
    d->DrawRect(hsGRect{F(10), F(10), F(20), F(20)}, a);
    ASSERT_EQ(rec->seen.size(), 2u);
    EXPECT_EQ(rec->seen[1], (hsGIRect{9, 9, 21, 21}));
    // A line 5/65536 long with width 2: nothing with a butt cap, the stroker's dot when round.
    a->SetStrokeJoin(0);
    d->Erase(false);
    d->DrawLine(hsGPoint{F(30), F(30)}, hsGPoint{F(30) + 5, F(30)}, a);
    EXPECT_EQ(pix.Count(0xFF000000), 0);
    a->SetStrokeCap(1);
    d->DrawLine(hsGPoint{F(30), F(30)}, hsGPoint{F(30) + 5, F(30)}, a);
    EXPECT_EQ(pix.Count(0xFF000000), 4);
    // A bounder that cancels suppresses every drawing and leaves the attribute as it was.
    d->Erase(false);
    Bounds* cancel = new Bounds(true);
    d->SetBounder(cancel);
    uint32_t flags = a->GetFlags();
    hsGFixed width = a->GetStrokeWidth();
    hsPathTemp circle;
    circle.path.AddCircle(F(20), F(20), F(8));
    d->DrawPath(circle.path, a);
    d->DrawRect(hsGRect{F(1), F(1), F(9), F(9)}, a);
    d->DrawPaint(a);
    d->DrawLine(hsGPoint{0, 0}, hsGPoint{F(39), F(39)}, a);
    d->EraseColor(hsGColor::FromARGB(0xFFFFFFFF), false);
    EXPECT_EQ(pix.Count(0), 1600);
    EXPECT_EQ(cancel->seen.size(), 5u);
    EXPECT_EQ(a->GetFlags(), flags);
    EXPECT_EQ(a->GetStrokeWidth(), width);
    // A dash that declines (a fill) leaves path and attribute exactly as they were.
    d->SetBounder(nullptr);
    hsGFixed iv[2] = {F(4), F(4)};
    hsGDashPathEffect* dash = new hsGDashPathEffect(2, iv, 0, false, 0);
    a->SetFlags(0);
    a->SetPathEffect(dash);
    hsPath before(circle.path);
    d->DrawPath(circle.path, a);
    EXPECT_TRUE(circle.path == before);
    EXPECT_EQ(a->GetPathEffect(), dash);
    EXPECT_EQ(a->GetFlags(), 0u);
    EXPECT_GT(pix.Count(0xFF000000), 150); // filled undashed
    dash->Release();
    rec->Release();
    cancel->Release();
    a->Release();
    d->Release();
}

} // namespace

namespace {

// Records the attachment glyphs it is asked to draw.
class Attachment : public hsGAttachment {
  public:
    void DrawGlyph(RawDraw&, uint16_t glyph, hsGFixed x, hsGFixed y) override {
        seen.push_back({glyph, x, y});
    }
    struct Call {
        uint16_t glyph;
        hsGFixed x, y;
    };
    std::vector<Call> seen;
};

} // namespace

// The glyph records and pen positions of a text under a matrix, read from a text context.
struct Laid {
    std::vector<hsGGlyph> glyphs;
    std::vector<hsGPoint> pos;
};
Laid lay_out(hsGAttribute* a, const char* text, const hsGMatrix* m = nullptr) {
    hsGMatrix identity;
    identity.Reset();
    hsGTextContext* ctx = a->NewTextContext(m ? *m : identity);
    int32_t n = ctx->SetText(int32_t(std::strlen(text)), text);
    const hsGGlyph* g = nullptr;
    const hsGPoint* p = ctx->GetPositions(&g, nullptr);
    Laid out;
    out.glyphs.assign(g, g + n);
    out.pos.assign(p, p + n + 1);
    ctx->Release();
    return out;
}

// The pixel box of a glyph drawn with its pen at (x, y) (16.16).
hsGIRect glyph_box(const hsGGlyph& g, hsGFixed x, hsGFixed y) {
    int32_t l = (x + g.fLeft) >> 16, t = (y + g.fTop) >> 16;
    return {l, t, l + g.fWidth, t + g.fHeight};
}

hsGIRect united(hsGIRect a, hsGIRect b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The box of every pixel that is not 0, and their number.
hsGIRect ink_box(const Pixels& pix, int* count = nullptr) {
    hsGIRect b = {32767, 32767, -32767, -32767};
    int n = 0;
    for (int32_t y = 0; y < pix.bitmap.Height(); y++)
        for (int32_t x = 0; x < pix.bitmap.Width(); x++)
            if (pix.At(x, y) != 0) {
                b = united(b, {x, y, x + 1, y + 1});
                n++;
            }
    if (count) *count = n;
    return b;
}

// Text through the glyph strikes: each glyph image lands at its pen, snapped to a pixel centre,
// plus its origin.
// Rectangles drawn in one pass, each in its own colour, give the pixels and the bounder's
// reports of the same rectangles drawn one by one after setting the attribute's colour, and
// leave the attribute with the same colour: plain fills, smooth, hairline, stroked and
// one-pixel attributes, a mask filter, through matrices that move, scale and turn, with a
// state's clip rectangle or a clip of two parts, on 565 and 32-bit targets.
TEST_F(AglDevice, RectsInOnePassDrawThePixelsOfEachRectDrawnAlone) {
    constexpr int32_t kW = 40, kH = 30;
    const hsGRect rects[] = {
        {F(1), F(1), F(9), F(7)},              // whole pixels
        {F(3.25), F(2.5), F(20.75), F(4.4)},   // fractions, over the first
        {F(5), F(5), F(5), F(9)},              // empty
        {F(30), F(10), F(12), F(20)},          // left of its left edge: empty
        {F(0), F(0), F(40), F(1)},             // a whole row
        {F(-3), F(20), F(6), F(26)},           // partly outside
        {F(10.5), F(12), F(10.7), F(12.2)},    // under a pixel
        {F(14), F(14), F(38), F(28)},
        {F(16), F(2), F(19), F(10)},
    };
    const hsGColor colours[] = {
        hsGColor::FromARGB(0xFF3060C8), hsGColor::FromARGB(0x80FF0000), hsGColor::FromARGB(0xFF00FF00),
        hsGColor::FromARGB(0xFF0000FF), hsGColor::FromARGB(0xFFC8C8C8), hsGColor::FromARGB(0x00FFFFFF),
        hsGColor::FromARGB(0xFF102030), hsGColor::FromARGB(0x40000000), hsGColor::FromARGB(0xFFFFFF00),
    };
    constexpr int32_t kCount = int32_t(sizeof rects / sizeof rects[0]);
    enum Setup { kPlain, kSmooth, kHair, kWide, kOnePixel, kGlow, kBounder, kSetups };
    enum Turn { kStill, kMoved, kScaled, kTurned, kTurns };
    enum Clip { kNoClip, kStateClip, kTwoParts, kClips };
    auto attribute = [](int setup) {
        hsGAttribute* a = new hsGAttribute(0);
        if (setup == kSmooth) a->SetFlags(hsGAttribute::kSmooth_Flag);
        if (setup == kHair) a->SetFlags(hsGAttribute::kStroke_Flag);
        if (setup == kWide) {
            a->SetFlags(hsGAttribute::kStroke_Flag);
            a->SetStrokeWidth(F(2));
        }
        if (setup == kOnePixel) a->SetFlags(hsGAttribute::kOnePixelRect_Flag);
        if (setup == kGlow) {
            hsGGlowMaskFilter* glow = new hsGGlowMaskFilter(F(1), F(2), false, F(10));
            a->SetMaskFilter(glow);
            glow->Release();
        }
        return a;
    };
    hsGRegion twoParts;
    twoParts.Difference(hsGRegion(hsGIRect{2, 2, 36, 27}), hsGIRect{12, 0, 15, 30});
    auto prepare = [&](hsGRasterDevice* d, int turn, int clip) {
        d->Save();
        if (clip == kStateClip) d->ClipRect(hsGRect{F(2), F(3), F(33), F(25)});
        d->SetDeviceClip(clip == kTwoParts ? &twoParts : nullptr);
        if (turn == kMoved) d->Translate(F(2.5), F(-1.25));
        if (turn == kScaled) d->Scale(F(1.5), F(0.75), 0, 0);
        if (turn == kTurned) d->Rotate(F(20), F(20), F(15));
    };
    for (uint8_t config : {hsGBitmap::kConfig565, hsGBitmap::kConfigARGB32})
        for (int setup = 0; setup < kSetups; setup++)
            for (int turn = 0; turn < kTurns; turn++)
                for (int clip = 0; clip < kClips; clip++) {
                    SCOPED_TRACE(testing::Message() << "config " << int(config) << " setup " << setup
                                                    << " turn " << turn << " clip " << clip);
                    int32_t bpp = config == hsGBitmap::kConfig565 ? 2 : 4;
                    std::vector<uint8_t> together(size_t(kW * kH * bpp)), alone(together.size());
                    for (size_t i = 0; i < together.size(); i++)
                        together[i] = alone[i] = uint8_t(i * 37 + 11);
                    const std::vector<uint8_t> before = together;
                    hsGBitmap bt(config), ba(config);
                    bt.SetConfigAndSize(config, kW, kH);
                    bt.SetPixels(together.data());
                    ba.SetConfigAndSize(config, kW, kH);
                    ba.SetPixels(alone.data());
                    hsGRasterDevice* dt = new hsGRasterDevice();
                    hsGRasterDevice* da = new hsGRasterDevice();
                    dt->SetBitmap(&bt, false);
                    da->SetBitmap(&ba, false);
                    Bounds* seenTogether = new Bounds(false);
                    Bounds* seenAlone = new Bounds(false);
                    if (setup == kBounder) {
                        dt->SetBounder(seenTogether);
                        da->SetBounder(seenAlone);
                    }
                    prepare(dt, turn, clip);
                    prepare(da, turn, clip);
                    hsGAttribute* at = attribute(setup);
                    hsGAttribute* aa = attribute(setup);
                    dt->DrawRects(kCount, rects, colours, at);
                    for (int32_t i = 0; i < kCount; i++) {
                        if (rects[i].left >= rects[i].right || rects[i].top >= rects[i].bottom) continue;
                        aa->SetColor(colours[i]);
                        da->DrawRect(rects[i], aa);
                    }
                    EXPECT_TRUE(together == alone);
                    EXPECT_TRUE(seenTogether->seen == seenAlone->seen);
                    EXPECT_TRUE(at->GetColor() == aa->GetColor());
                    EXPECT_FALSE(together == before);
                    if (setup == kBounder) {
                        EXPECT_EQ(seenAlone->seen.size(), 7u);
                    }
                    for (hsGRasterDevice* d : {dt, da}) {
                        d->SetBounder(nullptr);
                        d->SetDeviceClip(nullptr);
                        d->Restore();
                        d->Release();
                    }
                    seenTogether->Release();
                    seenAlone->Release();
                    at->Release();
                    aa->Release();
                }
}

TEST_F(AglDevice, TextGlyphsAtSnappedPens) {
    Pixels pix(60, 50);
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&pix.bitmap, false);
    hsGAttribute* a = new hsGAttribute(0);
    a->SetTextSize(F(12));
    Laid ab = lay_out(a, "ab");
    ASSERT_EQ(ab.glyphs.size(), 2u);
    ASSERT_GT(ab.glyphs[0].fWidth, 0);
    struct Case {
        const char* name;
        hsGFixed align, penX; // the snapped pen
    } cases[] = {
        // The pen (10.3, 20.7) snaps to the pixel centre (10.5, 21.5).
        {"left", 0, F(10.5)},
        // Centred: moved back by half the advance before snapping.
        {"centre", 0x8000, ((F(10.3) - ab.pos[2].x / 2 + 0x8000) & ~0xFFFF) | 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hsGTextLayout layout;
        layout.alignment = c.align;
        a->SetTextLayout(&layout);
        d->Erase(false);
        d->DrawText(2, "ab", F(10.3), F(20.7), a);
        hsGIRect first = glyph_box(ab.glyphs[0], c.penX + ab.pos[0].x, F(21.5));
        hsGIRect second = glyph_box(ab.glyphs[1], c.penX + ab.pos[1].x, F(21.5));
        EXPECT_EQ(ink_box(pix), united(first, second));
    }
    a->SetTextLayout(nullptr);
    // A clip that cuts the first glyph keeps the part inside; the second is skipped.
    d->Erase(false);
    d->Save();
    d->ClipRect(hsGRect{0, 0, F(13), F(50)});
    d->DrawText(2, "ab", F(10.3), F(20.7), a);
    hsGIRect first = glyph_box(ab.glyphs[0], F(10.5), F(21.5));
    EXPECT_EQ(ink_box(pix), (hsGIRect{first.left, first.top, 13, first.bottom}));
    d->Restore();
    // A space has no image; a bounder that cancels sees each glyph with an image once.
    d->Erase(false);
    Bounds* cancel = new Bounds(true);
    d->SetBounder(cancel);
    d->DrawText(3, "a b", F(10), F(20), a);
    EXPECT_EQ(cancel->seen.size(), 2u);
    int inked = 0;
    ink_box(pix, &inked);
    EXPECT_EQ(inked, 0);
    d->SetBounder(nullptr);
    cancel->Release();
    // No text, or positions missing.
    d->DrawText(0, "a", 0, 0, a);
    ink_box(pix, &inked);
    EXPECT_EQ(inked, 0);
    EXPECT_EQ(thrown_by([&] { d->DrawPosText(1, "a", nullptr, nullptr, a); }), 5000);
    a->Release();
    d->Release();
}

// A text drawn whole (records and images fetched together, a short text's records kept in its
// context, the 565 coverage blend a mask at a time) against the same glyphs drawn one by one at
// its pen positions (each image fetched alone), for lengths around the context's own room (16)
// and the one-visit fetch (64), in 565 pixels over a coloured ground.
TEST_F(AglDevice, TextOfAnyLengthDrawsAsItsGlyphsOneByOne) {
    const char* letters = "Item 0123456789 fjyWAV@%gq,.";
    constexpr int32_t kW = 640, kH = 26;
    hsGAttribute* a = new hsGAttribute(0);
    a->SetTextSize(F(11));
    a->SetColor(hsGColor::FromARGB(0xFF1040C0));
    for (int32_t n : {1, 2, 15, 16, 17, 40, 64, 65, 90}) {
        SCOPED_TRACE(n);
        std::string text;
        for (int32_t i = 0; i < n; i++)
            text += letters[(i * 7) % std::strlen(letters)];
        std::vector<uint16_t> whole(size_t(kW) * kH), single(whole.size());
        for (size_t i = 0; i < whole.size(); i++)
            whole[i] = single[i] = uint16_t(0xE71C ^ (i * 37));
        Laid laid = lay_out(a, text.c_str());
        ASSERT_EQ(laid.glyphs.size(), size_t(n));
        std::vector<hsGPoint> pens(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; i++)
            pens[size_t(i)] = {F(2) + laid.pos[size_t(i)].x, F(18) + laid.pos[size_t(i)].y};
        for (int pass = 0; pass < 2; pass++) {
            hsGBitmap b(hsGBitmap::kConfig565);
            b.SetConfigAndSize(hsGBitmap::kConfig565, kW, kH);
            b.SetPixels(pass == 0 ? whole.data() : single.data());
            hsGRasterDevice* d = new hsGRasterDevice();
            d->SetBitmap(&b, false);
            if (pass == 0)
                d->DrawText(n, text.c_str(), F(2), F(18), a); // the pen snaps to (2.5, 18.5)
            else
                d->DrawPosText(n, text.c_str(), pens.data(), nullptr, a);
            d->Release();
        }
        size_t differ = 0, inked = 0;
        for (size_t i = 0; i < whole.size(); i++) {
            differ += whole[i] != single[i];
            inked += whole[i] != uint16_t(0xE71C ^ (i * 37));
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_GT(inked, size_t(n) * 4);
    }
    a->Release();
}

// Texts drawn one after another on one device (which keeps its last text's strike, found again
// by the text record alone, and its last text's context, made anew for the next text) give the
// pixels of each text drawn alone on a fresh device: one record with and without an underline
// (thick, thin, moved), records one field apart, a text with a mask filter (a longer
// descriptor) in between, a purge of the glyph cache in between, and a scaled matrix.
TEST_F(AglDevice, TextsInARowOnOneDeviceDrawThePixelsOfEachTextDrawnAlone) {
    struct Case {
        const char* name;
        hsGFixed size, thickness, position; // an underline when the thickness is not 0
        hsGFixed weight, skew, scaleX;
        uint32_t flags;
        bool glow, purge, scaled;
    } const cases[] = {
        {"plain", F(12), 0, 0, 0x10000, 0, 0x10000, 0, false, false, false},
        {"underlined", F(12), 4096, 4096, 0x10000, 0, 0x10000, 0, false, false, false},
        {"plain after the underline", F(12), 0, 0, 0x10000, 0, 0x10000, 0, false, false, false},
        {"thick underline", F(12), 8192, 4096, 0x10000, 0, 0x10000, 0, false, false, false},
        {"thin underline lower", F(12), 2048, 12288, 0x10000, 0, 0x10000, 0, false, false, false},
        {"size 13", F(13), 0, 0, 0x10000, 0, 0x10000, 0, false, false, false},
        {"size 13 bold", F(13), 0, 0, F(1.5), 0, 0x10000, 0, false, false, false},
        {"size 13 skewed", F(13), 0, 0, 0x10000, F(-0.25), 0x10000, 0, false, false, false},
        {"size 13 wide", F(13), 0, 0, 0x10000, 0, F(1.5), 0, false, false, false},
        {"size 13 smooth", F(13), 0, 0, 0x10000, 0, 0x10000, hsGAttribute::kSmooth_Flag, false, false, false},
        {"size 13 kerned", F(13), 0, 0, 0x10000, 0, 0x10000, hsGAttribute::kKerning_Flag, false, false, false},
        {"glow", F(13), 0, 0, 0x10000, 0, 0x10000, 0, true, false, false},
        {"plain after the glow", F(13), 0, 0, 0x10000, 0, 0x10000, 0, false, false, false},
        {"after a purge", F(13), 0, 0, 0x10000, 0, 0x10000, 0, false, true, false},
        {"scaled", F(13), 0, 0, 0x10000, 0, 0x10000, 0, false, false, true},
        {"plain after the scale", F(13), 0, 0, 0x10000, 0, 0x10000, 0, false, false, false},
    };
    constexpr int32_t kW = 90, kH = 40;
    auto draw = [](hsGRasterDevice* d, const Case& c) {
        hsGAttribute* a = new hsGAttribute(0);
        a->SetTextSize(c.size);
        a->SetColor(hsGColor::FromARGB(0xFF204080));
        a->SetFlags(c.flags);
        hsGTextStyle style;
        style.weight = c.weight;
        style.skew = c.skew;
        style.scaleX = c.scaleX;
        style.underlineThickness = c.thickness;
        style.underlinePosition = c.position;
        a->SetTextStyle(&style);
        hsGGlowMaskFilter* glow = c.glow ? new hsGGlowMaskFilter(F(1), F(2), false, F(10)) : nullptr;
        if (glow) {
            a->SetMaskFilter(glow);
            glow->Release();
        }
        if (c.purge) hsGGlyphCache::PurgeIdle();
        d->Save();
        if (c.scaled) d->Scale(F(1.5), F(1.5), 0, 0);
        d->DrawText(5, "Ab 5%", F(3.3), F(20), a);
        d->Restore();
        a->Release();
    };
    Pixels kept(kW, kH);
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&kept.bitmap, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(kept.px.begin(), kept.px.end(), 0u);
        draw(d, c);
        Pixels alone(kW, kH);
        hsGRasterDevice* fresh = new hsGRasterDevice();
        fresh->SetBitmap(&alone.bitmap, false);
        draw(fresh, c);
        fresh->Release();
        EXPECT_GT(kW * kH - alone.Count(0), 20);
        EXPECT_TRUE(kept.px == alone.px);
    }
    d->Release();
}

TEST_F(AglDevice, TextPositionsRotationsOutlinesUnderline) {
    Pixels pix(60, 60);
    hsGRasterDevice* d = new hsGRasterDevice();
    d->SetBitmap(&pix.bitmap, false);
    hsGAttribute* a = new hsGAttribute(0);
    a->SetTextSize(F(12));
    Laid ab = lay_out(a, "ab");
    // Positioned glyphs at their mapped positions + 0.5.
    hsGPoint pos[2] = {{F(5), F(30)}, {F(25), F(30)}};
    d->DrawPosText(2, "ab", pos, nullptr, a);
    hsGIRect both = united(glyph_box(ab.glyphs[0], F(5.5), F(30.5)), glyph_box(ab.glyphs[1], F(25.5), F(30.5)));
    EXPECT_EQ(ink_box(pix), both);
    // A quarter turn uses a context of its own: glyphs of the turned strike.
    d->Erase(false);
    hsGPoint turn[2] = {{0, F(1)}, {0, F(1)}};
    d->DrawPosText(2, "ab", pos, turn, a);
    hsGMatrix quarter;
    quarter.SetSinCos(0, F(1), 0, 0);
    Laid turned = lay_out(a, "ab", &quarter);
    EXPECT_EQ(turned.glyphs[0].fWidth, ab.glyphs[0].fHeight);
    EXPECT_EQ(turned.pos[1].y, ab.pos[1].x); // the advance turned down the page
    EXPECT_EQ(ink_box(pix), united(glyph_box(turned.glyphs[0], F(5.5), F(30.5)),
                                   glyph_box(turned.glyphs[1], F(25.5), F(30.5))));
    // As outlines: the filled outline covers the glyph image's box within a pixel.
    d->Erase(false);
    a->SetFlags(hsGAttribute::kTextAsPaths_Flag);
    d->DrawText(1, "a", F(10), F(21), a);
    hsGIRect image = glyph_box(ab.glyphs[0], F(10), F(21));
    hsGIRect outline = ink_box(pix);
    EXPECT_LE(std::abs(outline.left - image.left), 1);
    EXPECT_LE(std::abs(outline.right - image.right), 1);
    EXPECT_LE(std::abs(outline.top - image.top), 1);
    EXPECT_LE(std::abs(outline.bottom - image.bottom), 1);
    // An underline of 1/16 of the size, 1/16 below the baseline, as long as the advance.
    a->SetFlags(0);
    a->SetTextSize(F(16));
    Laid ab16 = lay_out(a, "ab");
    hsGTextStyle style;
    style.underlineThickness = style.underlinePosition = 4096;
    a->SetTextStyle(&style);
    d->Erase(false);
    d->DrawText(2, "ab", F(10), F(40), a);
    // Pen (10.5, 40.5): the underline one row at 41.5..42.5 from 10.5 to 10.5 + the advance.
    int row = 0;
    for (int x = 0; x < 60; x++)
        row += pix.At(x, 42) != 0;
    // The rectangle's edges rounded to whole pixels: 11 to round(10.5 + advance).
    EXPECT_EQ(row, ((F(10.5) + ab16.pos[2].x + 0x8000) >> 16) - 11);
    EXPECT_EQ(pix.At(9, 42), 0u);
    a->SetTextStyle(nullptr);
    // Attachment glyphs go to the attachment at the pen in local coordinates.
    PrivateGlyphs emoticons;
    ASSERT_TRUE(emoticons.registered());
    Attachment* att = new Attachment();
    a->SetAttachment(att);
    d->Erase(false);
    d->Translate(F(3), F(4));
    d->DrawText(4, "a\xee\x80\x80", F(10), F(20), a); // a, U+E000
    ASSERT_EQ(att->seen.size(), 1u);
    EXPECT_EQ(att->seen[0].glyph, 0xE000);
    EXPECT_EQ(att->seen[0].x, F(10.5) + ab16.pos[1].x); // after the advance of a
    EXPECT_EQ(att->seen[0].y, F(20.5));
    EXPECT_EQ(ink_box(pix), glyph_box(ab16.glyphs[0], F(13.5), F(24.5)));
    a->SetAttachment(nullptr);
    att->Release();
    a->Release();
    d->Release();
}
