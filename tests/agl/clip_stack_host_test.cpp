// The raster device's pixel clip through save, clip and restore sequences: the clip a state
// puts back and the clip cut in place must equal the clip built again from every state, in
// bounds, runs and drawn pixels, and rectangles tested against it before it is built again
// must be answered as against the clip built from every state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "tests/browser/suite_fixture.h"

namespace {

using AglClipStack = Suite;

constexpr hsGFixed F(int v) {
    return hsGFixed(uint32_t(v) << 16);
}

struct Target {
    explicit Target(int32_t w, int32_t h) : bitmap(hsGBitmap::kConfigARGB32) {
        bitmap.SetConfigAndSize(hsGBitmap::kConfigARGB32, w, h);
        px.assign(size_t(w) * h, 0);
        bitmap.SetPixels(px.data());
        device = new hsGRasterDevice();
        device->SetBitmap(&bitmap, false);
    }
    ~Target() { device->Release(); }
    hsGBitmap bitmap;
    std::vector<uint32_t> px;
    hsGRasterDevice* device;
};

// One step of a sequence, applied alike to both devices.
//   S save, R restore, L save a layer over (a, b, c, d), C clip to (a, b, c, d),
//   T translate by (a, b), K scale by a/2, A rotate by a degrees, P clip to a triangle,
//   O origin (a, b), D the outside clip (two rectangles), d a small one, N no outside clip.
struct Step {
    char op;
    int a, b, c, d;
};

void apply(hsGRasterDevice* dev, const Step& s, hsGRegion* outside) {
    switch (s.op) {
    case 'S':
        dev->Save();
        break;
    case 'R':
        dev->Restore();
        break;
    case 'L': {
        hsGRect r = {F(s.a), F(s.b), F(s.c), F(s.d)};
        dev->SaveLayer(&r, nullptr);
        break;
    }
    case 'C':
        dev->ClipRect(hsGRect{F(s.a), F(s.b), F(s.c), F(s.d)});
        break;
    case 'T':
        dev->Translate(F(s.a), F(s.b));
        break;
    case 'K':
        dev->Scale(F(s.a) / 2, F(s.a) / 2, 0, 0);
        break;
    case 'A':
        dev->Rotate(F(s.a), F(20), F(20));
        break;
    case 'P': {
        hsPath p;
        p.MoveTo(F(2), F(2));
        p.LineTo(F(38), F(6));
        p.LineTo(F(10), F(30));
        p.Close();
        dev->ClipPath(p);
        break;
    }
    case 'O':
        dev->SetOrigin(s.a, s.b);
        break;
    case 'D':
        outside->SetRect(hsGIRect{3, 1, 33, 20});
        outside->Union(*outside, hsGIRect{12, 18, 40, 29});
        dev->SetDeviceClip(outside);
        break;
    case 'd':
        outside->SetRect(hsGIRect{20, 15, 26, 20});
        dev->SetDeviceClip(outside);
        break;
    case 'N':
        dev->SetDeviceClip(nullptr);
        break;
    default:
        FAIL() << "unknown step " << s.op;
    }
}

// The reference device builds its clip from every state each time: moving its origin away and
// back drops whatever it kept.
const hsGRegion* rebuilt_clip(hsGRasterDevice* dev) {
    int32_t x, y;
    dev->GetOrigin(&x, &y);
    dev->SetOrigin(x + 1, y);
    dev->SetOrigin(x, y);
    return dev->GetClip();
}

std::string runs_of(const hsGRegion& r) {
    std::string s = std::to_string(r.RunCount()) + ":";
    if (r.IsEmpty()) return s;
    hsGRegion::RectIter it(r);
    hsGIRect b;
    while (it.Next(&b))
        s += " " + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
             std::to_string(b.right) + "," + std::to_string(b.bottom);
    return s;
}

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

TEST_F(AglClipStack, KeptAndCutClipsEqualTheClipBuiltFromEveryState) {
    const std::vector<Sequence> table = {
        {"nested rectangles restored in turn",
         {{'S'}, {'C', 2, 2, 36, 28}, {'S'}, {'T', 4, 3}, {'C', 0, 0, 20, 12}, {'S'},
          {'C', 5, 5, 40, 40}, {'R'}, {'R'}, {'S'}, {'C', 10, 0, 30, 30}, {'R'}, {'R'}}},
        {"a second rectangle in the same state, then a disjoint one",
         {{'S'}, {'C', 0, 0, 30, 30}, {'C', 5, 5, 25, 25}, {'S'}, {'C', 26, 0, 40, 40}, {'R'},
          {'C', 10, 10, 12, 40}, {'R'}}},
        {"a path below and above the rectangles",
         {{'S'}, {'P'}, {'S'}, {'C', 4, 4, 30, 20}, {'S'}, {'C', 0, 8, 40, 40}, {'P'}, {'R'},
          {'R'}, {'S'}, {'C', 0, 0, 12, 40}, {'R'}, {'R'}}},
        {"the outside clip changing under saved states",
         {{'D'}, {'S'}, {'C', 0, 0, 30, 25}, {'S'}, {'C', 8, 0, 40, 40}, {'N'}, {'R'}, {'S'},
          {'C', 0, 15, 40, 40}, {'D'}, {'R'}, {'R'}, {'N'}}},
        {"the origin moving under saved states",
         {{'S'}, {'C', 0, 0, 30, 25}, {'S'}, {'C', 8, 0, 40, 40}, {'O', 5, 3}, {'R'}, {'S'},
          {'C', 0, 10, 40, 40}, {'R'}, {'O', 0, 0}, {'R'}}},
        {"scaled and rotated states",
         {{'S'}, {'K', 3}, {'C', 2, 2, 20, 18}, {'S'}, {'A', 30}, {'C', 0, 0, 16, 16}, {'R'},
          {'S'}, {'C', 4, 0, 12, 40}, {'R'}, {'R'}}},
        {"a layer between clipped states",
         {{'S'}, {'C', 2, 2, 36, 28}, {'L', 6, 4, 34, 26}, {'C', 0, 0, 20, 20}, {'S'},
          {'C', 10, 10, 40, 40}, {'R'}, {'R'}, {'S'}, {'C', 0, 10, 40, 40}, {'R'}, {'R'}}},
        {"deeper than the kept clips",
         {{'S'}, {'C', 0, 0, 39, 39}, {'S'}, {'C', 1, 0, 39, 39}, {'S'}, {'C', 2, 0, 39, 39},
          {'S'}, {'C', 3, 0, 39, 39}, {'S'}, {'C', 4, 0, 39, 39}, {'S'}, {'C', 5, 0, 39, 39},
          {'S'}, {'C', 6, 0, 39, 39}, {'S'}, {'C', 7, 0, 39, 39}, {'S'}, {'C', 8, 0, 39, 39},
          {'S'}, {'C', 9, 0, 39, 39}, {'S'}, {'C', 10, 0, 39, 39}, {'S'}, {'C', 11, 0, 39, 39},
          {'S'}, {'C', 12, 0, 39, 39}, {'S'}, {'C', 13, 0, 39, 39}, {'S'}, {'C', 14, 0, 39, 39},
          {'S'}, {'C', 15, 0, 39, 39}, {'S'}, {'C', 16, 0, 39, 39}, {'S'}, {'C', 17, 0, 39, 39},
          {'S'}, {'C', 18, 0, 39, 39}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'},
          {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}, {'R'}}},
        {"an origin, an outside clip and paths together",
         {{'O', 3, 2}, {'D'}, {'S'}, {'P'}, {'C', 0, 0, 36, 24}, {'S'}, {'T', 3, 1},
          {'C', 2, 3, 40, 40}, {'P'}, {'S'}, {'C', 0, 0, 15, 40}, {'R'}, {'N'}, {'R'}, {'R'},
          {'O', 0, 0}}},
        {"a state without a clip between clipped ones",
         {{'S'}, {'C', 0, 0, 30, 30}, {'S'}, {'T', 2, 2}, {'S'}, {'C', 5, 5, 40, 40}, {'R'},
          {'R'}, {'S'}, {'C', 0, 12, 40, 40}, {'R'}, {'R'}}},
        {"rectangles holding the box, then one cutting it in the same state",
         {{'S'}, {'C', -5, -5, 50, 50}, {'S'}, {'C', 0, 0, 40, 30}, {'C', 4, 3, 20, 25},
          {'C', -1, 0, 45, 31}, {'R'}, {'C', 0, 0, 41, 30}, {'R'}}},
        {"a rectangle holding the box while the outside clip changes",
         {{'D'}, {'S'}, {'C', 0, 0, 40, 30}, {'N'}, {'S'}, {'C', 2, 2, 38, 28}, {'D'}, {'R'},
          {'N'}, {'R'}, {'D'}, {'S'}, {'T', 1, 1}, {'C', -1, -1, 39, 29}, {'N'}, {'R'}, {'N'}}},
        {"a rectangle holding the box, then a path or a rotation in its state",
         {{'S'}, {'C', 0, 0, 40, 30}, {'P'}, {'R'}, {'S'}, {'C', -2, 0, 40, 32}, {'A', 30},
          {'C', 0, 0, 16, 16}, {'R'}, {'S'}, {'C', 0, 0, 40, 30}, {'K', 3}, {'C', 0, 0, 9, 9},
          {'R'}}},
        {"a rectangle holding an empty box, then the outside clip",
         {{'S'}, {'C', 50, 50, 60, 60}, {'S'}, {'C', 0, 0, 40, 30}, {'D'}, {'R'}, {'N'}, {'R'}}},
        {"a small outside clip under a moved origin",
         {{'O', 5, 4}, {'d'}, {'S'}, {'C', 5, 4, 45, 34}, {'N'}, {'d'}, {'S'}, {'T', 3, 2},
          {'C', 0, 0, 30, 30}, {'N'}, {'d'}, {'R'}, {'R'}, {'N'}, {'O', 0, 0}}},
        {"rectangles holding the box under a moved origin",
         {{'O', 4, 3}, {'D'}, {'S'}, {'C', 4, 3, 44, 33}, {'S'}, {'T', 6, 0},
          {'C', -2, 0, 34, 30}, {'N'}, {'R'}, {'O', 1, 0}, {'R'}, {'O', 0, 0}, {'N'}}},
    };
    hsGAttribute* ink = new hsGAttribute(0);
    for (const Sequence& seq : table) {
        SCOPED_TRACE(seq.name);
        Target kept(40, 30), built(40, 30);
        hsGRegion keptOutside, builtOutside;
        for (size_t i = 0; i < seq.steps.size(); i++) {
            SCOPED_TRACE("step " + std::to_string(i) + " '" + seq.steps[i].op + "'");
            apply(kept.device, seq.steps[i], &keptOutside);
            apply(built.device, seq.steps[i], &builtOutside);
            // Rectangles tested against the clip before it is built again (the outside clip
            // set anew before each), beside the same rectangles against the clip built from
            // every state.
            std::vector<bool> keptMisses, builtMisses;
            for (int y = -10; y < 40; y += 7)
                for (int x = -10; x < 50; x += 9) {
                    if (kept.device->GetActiveDeviceClip())
                        kept.device->SetDeviceClip(&keptOutside);
                    keptMisses.push_back(kept.device->MissesClip(F(x), F(y), F(6), F(5)));
                    rebuilt_clip(built.device);
                    builtMisses.push_back(built.device->MissesClip(F(x), F(y), F(6), F(5)));
                }
            ASSERT_EQ(keptMisses, builtMisses);
            const hsGRegion* a = kept.device->GetClip();
            const hsGRegion* b = rebuilt_clip(built.device);
            ASSERT_EQ(a->Bounds(), b->Bounds());
            ASSERT_EQ(runs_of(*a), runs_of(*b));
            ASSERT_TRUE(*a == *b);
            // Each step paints its own colour through the clip it left.
            ink->SetColor(hsGColor::FromARGB(0xFF000000u | uint32_t(i * 0x0B1F37u + 0x102030u)));
            kept.device->DrawPaint(ink);
            built.device->DrawPaint(ink);
        }
        EXPECT_EQ(kept.device->GetSaveCount(), 0);
        EXPECT_EQ(kept.px, built.px);
    }
    ink->Release();
}

} // namespace
