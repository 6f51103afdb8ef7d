// Colour tables, colour stacks and bitmaps: the shared default table and its reclaimer, the
// editor, bands drawn bottom-up with tiling, bitmap geometry by configuration, colour tables
// kept only for indexed pixels, handle references and locks.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/graphics/NqBitmap.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqColorStack.h"
#include "browser/framework/graphics/NqColorTable.h"
#include "browser/framework/view/NqProgressMgr.h"
#include "tests/browser/suite_fixture.h"

namespace {

using ColourTables = Suite;

TEST_F(ColourTables, CreateFillsEntriesAndTheEditorReadsThemBack) {
    const uint32_t rgb[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    hsGColorTable* t = NqColorTable::Create(3, rgb);
    ASSERT_EQ(t->Count(), 3);
    {
        NqColorTableEditor e(t);
        EXPECT_EQ(e.getColor(0), 0xFFFF0000u);
        EXPECT_EQ(e.getColor(1), 0xFF00FF00u);
        EXPECT_EQ(e.getColor(2), 0xFF0000FFu);
        EXPECT_EQ(new_asserts(), 0u);
        EXPECT_EQ(e.getColor(3), 0xFF000000u); // beyond the count: reported, nothing read
        EXPECT_EQ(new_asserts(), 1u);
        e.setColor(1, 0x12, 0x34, 0x56);
        e.setColor(3, 0xFFFFFF); // reported, nothing written
        EXPECT_EQ(new_asserts(), 1u);
    }
    NqColorTableEditor again(t);
    EXPECT_EQ(again.getColor(1), 0xFF123456u);
    EXPECT_EQ(t->RefCount(), 2); // the editor's own reference
    NqColorTable::Release(t);
}

TEST_F(ColourTables, TheDefaultTableIsSharedAndReclaimedOnlyWhenNobodyElseHoldsIt) {
    hsGColorTable* a = NqColorTable::GetDefault();
    hsGColorTable* b = NqColorTable::GetDefault();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->Count(), 256);
    EXPECT_EQ(a->GetColor(0xFF) & 0xFFFFFF, 0xFFFFFFu); // the 3-3-2 palette: white last
    EXPECT_EQ(a->RefCount(), 3);
    // A bitmap that uses the table keeps it: a reclaim frees nothing.
    NqBitmap bitmap(NqBitmap::kIndex8Config, 4, 4);
    bitmap.setDefaultColorTable();
    NqColorTable::Release(a);
    NqColorTable::Release(b);
    EXPECT_EQ(NqColorTable::Reclaim(1, 3, nullptr), 0);
    EXPECT_EQ(NqColorTable::PeekDefault(), a);
    bitmap.setColorTable(nullptr);
    EXPECT_EQ(NqColorTable::Reclaim(1, 3, nullptr), 256 * 4 + int32_t(sizeof(hsGColorTable)));
    EXPECT_EQ(NqColorTable::PeekDefault(), nullptr);
    EXPECT_EQ(NqColorTable::Reclaim(1, 3, nullptr), 0);
    hsGColorTable* c = NqColorTable::GetDefault(); // made again
    EXPECT_EQ(c->Count(), 256);
    NqColorTable::Release(c);
    NqColorTable::ReleaseDefault();
    EXPECT_EQ(new_asserts(), 0u);
}

// --- colour stacks ---------------------------------------------------------------------------

class ColourStacks : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        target.setConfig(NqBitmap::kRGB16Config, 10, 60);
        ASSERT_TRUE(target.allocPixels(kNqMemSeverityFatal));
        canvas = new NqCanvas(&target);
        canvas->drawARGB(255, 255, 255, 255);
    }
    void TearDown() override {
        delete canvas;
        target.freePixels();
        Suite::TearDown();
    }
    uint16_t at(int y) {
        auto* p = static_cast<uint16_t*>(target.lockPixels());
        uint16_t v = p[y * 10 + 5];
        target.unlockPixels();
        return v;
    }
    NqRect rows(int top, int bottom) { return NqRect{0, top << 16, 10 << 16, bottom << 16}; }
    NqBitmap target;
    NqCanvas* canvas = nullptr;
};

TEST_F(ColourStacks, BandsAddAndReportOpacity) {
    NqColorStack s;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(s.isOpaque());
    s.addRamp(0xFF00FF00, 0xFF00FF00, 10 << 16); // equal colours: a solid band
    ASSERT_EQ(s.count(), 1);
    EXPECT_EQ(s.band(0).height, -(10 << 16));
    EXPECT_EQ(s.band(0).first, 0xFF00FF00u);
    EXPECT_TRUE(s.isOpaque());
    s.addRamp(0xFF000000, 0x80FFFFFF, 5 << 16);
    EXPECT_EQ(s.band(1).height, 5 << 16);
    EXPECT_FALSE(s.isOpaque()); // the gradient ends translucent
    NqColorStack copy(s);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_FALSE(copy.isOpaque());
    NqColorStack empty;
    copy = empty;
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(new_asserts(), 0u);
    s.addSolid(0xFFFFFFFF, -1); // reported and stored
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(s.count(), 3);
}

// Read from a skin's element: a 20-row band in a 50-row area paints its bottom 20 rows, or, with
// "tile", three passes of the band (the last reaching 10 rows above the area, clipped).
TEST_F(ColourStacks, ATiledBandFillsTheAreaAndAnUntiledOneOnlyItsHeight) {
    const uint16_t red = 0xF800, white = 0xFFFF;
    struct Case {
        const char* xml;
        int firstRed; // the first row painted red in the area of rows 5..55
    } cases[] = {
        {"<color-stack><solid-color color=\"#FF0000\" height=\"20\"/></color-stack>", 35},
        {"<color-stack tile=\"true\"><solid-color color=\"#FF0000\" height=\"20\"/>"
         "<ramp-color top-color=\"#FF0000\" height=\"5\"/><other/></color-stack>", 5},
    };
    for (const Case& c : cases) {
        canvas->drawARGB(255, 255, 255, 255);
        NqRODom dom(c.xml, int32_t(strlen(c.xml)), nullptr, true);
        NqColorStack s;
        s.inflate(&dom, dom.getRootNode());
        EXPECT_EQ(s.count(), 1); // the ramp without its bottom colour and the other element skipped
        {
            NqAutoCanvasRestore keep(canvas);
            canvas->clipRect(rows(5, 55));
            s.draw(canvas, rows(5, 55));
        }
        EXPECT_EQ(at(4), white) << c.xml;
        EXPECT_EQ(at(c.firstRed), red) << c.xml;
        if (c.firstRed > 5) {
            EXPECT_EQ(at(c.firstRed - 1), white) << c.xml;
        }
        EXPECT_EQ(at(54), red) << c.xml;
        EXPECT_EQ(at(55), white) << c.xml;
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ColourStacks, ARampOfHeightZeroFillsTheRestInItsTopColour) {
    NqColorStack s;
    s.addRamp(0xFF0000FF, 0xFFFF0000, 0);  // the rest: solid blue
    s.addSolid(0xFF00FF00, 10 << 16);      // the bottom 10 rows
    s.draw(canvas, rows(0, 40));
    EXPECT_EQ(at(0), 0x001F);
    EXPECT_EQ(at(29), 0x001F);
    EXPECT_EQ(at(30), 0x07E0);
    EXPECT_EQ(at(39), 0x07E0);
    EXPECT_EQ(at(40), 0xFFFF);
}

TEST_F(ColourStacks, AGradientBandRunsFromItsTopColourToItsBottomColour) {
    NqColorStack s;
    s.addRamp(0xFF000000, 0xFFFFFFFF, 40 << 16);
    s.draw(canvas, rows(0, 40));
    EXPECT_LT(at(1), at(20));
    EXPECT_LT(at(20), at(38));
}

// --- bitmaps -------------------------------------------------------------------------------

using Bitmaps = Suite;

TEST_F(Bitmaps, GeometryFollowsTheConfiguration) {
    struct Case {
        uint8_t config;
        int32_t rowBytes, pixelSize;
    } cases[] = {{NqBitmap::kRGB32Config, 40, 32}, {NqBitmap::kARGB32Config, 40, 32},
                 {NqBitmap::kRGB24Config, 30, 24}, {NqBitmap::kRGB16Config, 20, 16},
                 {NqBitmap::kIndex8Config, 10, 8}};
    for (const Case& c : cases) {
        NqBitmap b;
        b.setConfig(c.config, 10, 4, 0);
        EXPECT_EQ(b.rowBytes(), c.rowBytes) << int(c.config);
        EXPECT_EQ(b.pixelSize(), c.pixelSize) << int(c.config);
        EXPECT_EQ(NqBitmap::ComputeRowBytes(c.config, 10), c.rowBytes);
    }
    NqBitmap b(NqBitmap::kRGB16Config, 10, 4, 0);
    b.setConfig(NqBitmap::kNoConfig, 7, 8, 9);
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    EXPECT_EQ(b.rowBytes(), 0);
    EXPECT_EQ(NqBitmap::ComponentMask(NqBitmap::kRGB24Config, 3), 0xFFFFFFFFu);
    EXPECT_EQ(NqBitmap::ComponentMask(NqBitmap::kRGB16Config, 1), 0x07E0u);
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_EQ(NqBitmap::ComponentMask(6, 0), 0u);
    EXPECT_EQ(NqBitmap::ComponentMask(1, 4), 0u);
    EXPECT_EQ(NqBitmap::ComputeRowBytes(NqBitmap::kNoConfig, 10), 0);
    EXPECT_EQ(new_asserts(), 3u);
}

// Rows shorter than the width needs would overlap: refused, and nothing is allocated.
TEST_F(Bitmaps, RowsShorterThanTheWidthNeedsAreRefused) {
    struct Case {
        uint8_t config;
        int32_t width, height, rowBytes;
        bool taken;
    } cases[] = {{NqBitmap::kRGB16Config, 10, 4, 20, true}, {NqBitmap::kRGB16Config, 10, 4, 19, false},
                 {NqBitmap::kRGB24Config, 10, 4, 32, true}, {NqBitmap::kARGB32Config, 10, 4, 39, false},
                 {NqBitmap::kIndex8Config, 70000, 1, 0, false}, {NqBitmap::kIndex8Config, 4, -1, 0, false}};
    for (const Case& c : cases) {
        NqBitmap b;
        b.setConfig(c.config, c.width, c.height, c.rowBytes);
        EXPECT_EQ(b.getConfig() != NqBitmap::kNoConfig, c.taken) << c.width << " " << c.rowBytes;
        EXPECT_EQ(b.allocPixels(3), c.taken);
        b.freePixels();
    }
    new_asserts();
}

TEST_F(Bitmaps, OnlyIndexedBitmapsKeepTheirColourTable) {
    const uint32_t rgb[2] = {0x000000, 0xFFFFFF};
    NqBitmap b(NqBitmap::kIndex8Config, 4, 4);
    b.setColors(2, rgb);
    hsGColorTable* t = b.getColorTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(b.getColorCount(), 2);
    b.setConfig(NqBitmap::kIndex8Config, 8, 8); // the same configuration: the table stays
    EXPECT_EQ(b.getColorTable(), t);
    NqBitmap copy(b);
    EXPECT_EQ(t->RefCount(), 2);
    b.setConfig(NqBitmap::kRGB32Config, 8, 8);
    EXPECT_EQ(b.getColorTable(), nullptr);
    b.setConfig(NqBitmap::kIndex8Config, 8, 8);
    EXPECT_EQ(b.getColorTable(), nullptr); // until a table is set
    EXPECT_EQ(t->RefCount(), 1);
    EXPECT_EQ(copy.getColorCount(), 2);
    EXPECT_EQ(new_asserts(), 0u);
    b.setColors(300, nullptr); // reported; 256 entries
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(b.getColorCount(), 256);
}

TEST_F(Bitmaps, HandlesAreSharedAndLocksPairUp) {
    NqBitmap b(NqBitmap::kRGB16Config, 8, 8);
    EXPECT_EQ(b.lockPixels(), nullptr); // no pixels: nil
    b.unlockPixels();
    ASSERT_TRUE(b.allocPixels(3));
    NqMID* mid = b.pixelHandle();
    EXPECT_EQ(NqMidGetRefs(mid), 1);
    b.assign(b); // itself: the handle lives on
    EXPECT_EQ(b.pixelHandle(), mid);
    EXPECT_EQ(NqMidGetRefs(mid), 1);
    {
        NqBitmap copy(b);
        EXPECT_EQ(NqMidGetRefs(mid), 2);
    }
    EXPECT_EQ(NqMidGetRefs(mid), 1);
    void* p = b.lockPixels();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b.lockPixels(), p);
    b.unlockPixels();
    EXPECT_EQ(b.getPixels(), p); // still locked once
    b.unlockPixels();
    EXPECT_EQ(b.getPixels(), nullptr);
    EXPECT_TRUE(b.freePixels());
    EXPECT_FALSE(b.freePixels());
    uint16_t mine[4];
    b.setConfig(NqBitmap::kRGB16Config, 2, 2);
    b.setPixels(mine);
    EXPECT_EQ(b.lockPixels(), mine);
    b.unlockPixels();
    EXPECT_EQ(b.getPixels(), mine); // the caller's pixels stay
}

TEST_F(Bitmaps, TheEngineRecordCarriesGeometryTableAndTransparentIndex) {
    NqBitmap b(NqBitmap::kIndex8Config, 3, 2, 4);
    b.setDefaultColorTable();
    b.setTransparentIndex(7);
    uint8_t pixels[8];
    b.setPixels(pixels);
    hsGBitmap e;
    b.toEngine(e);
    EXPECT_EQ(e.GetConfig(), hsGBitmap::kConfigIndex8);
    EXPECT_EQ(e.Width(), 3);
    EXPECT_EQ(e.RowBytes(), 4);
    EXPECT_EQ(e.Pixels(), pixels);
    EXPECT_EQ(e.ColorTable(), b.getColorTable());
    EXPECT_EQ(e.Flags(), hsGBitmap::kHasTransparentIndex);
    EXPECT_EQ(e.TransparentIndex(), 7);
    NqBitmap back(e);
    EXPECT_EQ(back.getConfig(), NqBitmap::kIndex8Config);
    EXPECT_EQ(back.rowBytes(), 4);
    EXPECT_EQ(back.getPixels(), pixels);
    EXPECT_EQ(back.transparentIndex(), 7);
    e.SetColorTable(nullptr);
    b.setColorTable(nullptr);
    back.setColorTable(nullptr);
    NqColorTable::ReleaseDefault();
}

// --- the progress manager ------------------------------------------------------------------

struct Calls {
    int begins = 0, updates = 0, ends = 0, polls = 0, made = 0, gone = 0;
    uint32_t lastFlags = 0;
    bool cancel = false;
} g_calls;

class CountingHandler : public NqProgressHandler {
  public:
    CountingHandler() { g_calls.made++; }
    ~CountingHandler() override { g_calls.gone++; }
    void begin(int32_t, const char*, uint32_t flags) override {
        g_calls.begins++;
        g_calls.lastFlags = flags;
    }
    bool update(int32_t) override {
        g_calls.updates++;
        return !g_calls.cancel;
    }
    void end(int32_t) override { g_calls.ends++; }
    void poll() override { g_calls.polls++; }
};
NqProgressHandler* make_counting() {
    return new CountingHandler;
}

TEST_F(Suite, ProgressWithoutAFactoryDoesNothingAndWithOneNumbersTransactions) {
    g_calls = Calls{};
    EXPECT_EQ(NqProgressMgr::Begin("x", NqProgressMgr::kCancellable_TransactionFlags), 0);
    EXPECT_TRUE(NqProgressMgr::Update(0));
    NqProgressMgr::End(0);
    NqProgressMgr::setHandlerFactory(make_counting);
    EXPECT_EQ(g_calls.made, 1);
    int32_t a = NqProgressMgr::Begin("a", 1), b = NqProgressMgr::Begin("b", 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(new_asserts(), 0u);
    NqProgressMgr::Begin("c", 2); // reported and forwarded
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(g_calls.lastFlags, 2u);
    g_calls.cancel = true;
    EXPECT_FALSE(NqProgressMgr::Update(a));
    NqProgressMgr::Poll();
    NqProgressMgr::End(a);
    EXPECT_EQ(g_calls.begins, 3);
    EXPECT_EQ(g_calls.polls, 1);
    EXPECT_EQ(g_calls.ends, 1);
    NqProgressMgr::setHandlerFactory(nullptr);
    EXPECT_EQ(g_calls.gone, 1);
    EXPECT_EQ(NqProgressMgr::Begin("x", 0), 0);
}

} // namespace
