// The view tree: children, geometry and the strips a resize invalidates, attachments, the
// refused cycles, focus when views hide or leave, drawing under opaque views, inflating.
#include <cstring>
#include <vector>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace {

hsGRegion dirty() {
    hsGRegion r;
    NqRootView::GetDirtyRegion(&r);
    return r;
}

class ViewTree : public ViewSuite {};

// A device rectangle marks what of it lies on the screen, whether or not something is dirty
// already.
TEST_F(ViewTree, TheDirtyAreaIsCutToTheScreen) {
    launch();
    const int32_t W = uidemo::kScreenWidth, H = uidemo::kScreenHeight;
    struct Case {
        hsGIRect given, cut; // cut empty: nothing of it is on the screen
    } cases[] = {
        {px(10, 20, 30, 40), px(10, 20, 30, 40)},
        {px(-5, -6, 20, 30), px(0, 0, 15, 24)},
        {px(W - 10, H - 4, 30, 30), px(W - 10, H - 4, 10, 4)},
        {px(-50, 10, W + 100, 5), px(0, 10, W, 5)},
        {px(W, 0, 10, 10), px(0, 0, 0, 0)},
        {px(0, -20, 10, 20), px(0, 0, 0, 0)},
        {px(5, 5, 0, 10), px(0, 0, 0, 0)},
    };
    const hsGIRect first = px(100, 150, 8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.given.left << "," << c.given.top << " "
                                        << c.given.right << "," << c.given.bottom);
        bool none = c.cut.IsEmpty();
        for (bool dirtyBefore : {false, true}) {
            NqRootView::RequestRedraw(); // the last case's area is drawn
            uidemo::harness_run(0);
            ASSERT_TRUE(dirty().IsEmpty());
            if (dirtyBefore) NqRootView::InvalidateDeviceRect(&first);
            NqRootView::InvalidateDeviceRect(&c.given);
            hsGRegion d = dirty();
            hsGRegion want;
            want.SetRect(c.cut);
            if (dirtyBefore) {
                hsGRegion f;
                f.SetRect(first);
                want.Union(want, f);
            }
            EXPECT_EQ(d.IsEmpty(), none && !dirtyBefore);
            if (!d.IsEmpty()) {
                EXPECT_EQ(d.Bounds().left, want.Bounds().left);
                EXPECT_EQ(d.Bounds().top, want.Bounds().top);
                EXPECT_EQ(d.Bounds().right, want.Bounds().right);
                EXPECT_EQ(d.Bounds().bottom, want.Bounds().bottom);
                EXPECT_EQ(d.IsRect(), want.IsRect());
                EXPECT_TRUE(none || d.Contains(c.cut));
            }
        }
    }
    uidemo::harness_run(0);
}

TEST_F(ViewTree, ResizeInvalidatesOnlyTheStripsThatChanged) {
    launch();
    int32_t top = app_->getY() >> 16;
    struct Case {
        int32_t w0, h0, w1, h1, storedW, storedH;
        std::vector<hsGIRect> strips; // view coordinates
    } cases[] = {
        // -5 by 10 from 40 by 10: 0 by 10, the old width's strip only.
        {40, 10, -5, 10, 0, 10, {px(0, 0, 40, 10)}},
        // Narrower and taller: the cut strip before, the new bottom strip after.
        {40, 20, 30, 25, 30, 25, {px(30, 0, 10, 20), px(0, 20, 30, 5)}},
        {40, 20, 40, 20, 40, 20, {}},
    };
    for (const Case& c : cases) {
        Rec* v = new Rec("v", NqView::kVisible_Flag);
        app_->adoptChildAt(v, 10 << 16, 10 << 16, -1);
        v->setSizePixels(c.w0, c.h0);
        uidemo::harness_run(0);
        ASSERT_TRUE(dirty().IsEmpty());
        EXPECT_EQ(v->setSize(c.w1 << 16, c.h1 << 16), c.w0 != c.w1 || c.h0 != c.h1);
        EXPECT_EQ(v->getWidth(), c.storedW << 16);
        EXPECT_EQ(v->getHeight(), c.storedH << 16);
        hsGRegion want;
        for (hsGIRect r : c.strips)
            want.Union(want,
                       hsGIRect{r.left + 10, r.top + 10 + top, r.right + 10, r.bottom + 10 + top});
        EXPECT_TRUE(dirty() == want) << c.w0 << "x" << c.h0 << " -> " << c.w1 << "x" << c.h1;
        v->removeFromParent();
        uidemo::harness_run(0);
    }
}

TEST_F(ViewTree, AddChildIndexes) {
    launch();
    NqView* parent = new NqView(NqView::kVisible_Flag);
    app_->adoptChild(parent, -1);
    const char* names[] = {"a", "b", "c", "d"};
    Rec* v[4];
    for (int i = 0; i < 4; i++)
        v[i] = new Rec(names[i]);
    parent->adoptChild(v[0], -1); // [a]
    parent->adoptChild(v[1], 7);  // past the end appends: [a b]
    parent->adoptChild(v[2], 0);  // first: [c a b]
    parent->adoptChild(v[3], -1); // [c a b d]
    const Rec* want[] = {v[2], v[0], v[1], v[3]};
    ASSERT_EQ(parent->countChildren(), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(parent->getChild(i), want[i]) << i;
        EXPECT_EQ(parent->indexOfChild(want[i]), i);
    }
    EXPECT_EQ(parent->indexOfChild(app_), -1);
    EXPECT_EQ(parent->lastChild()->nextSibling(), nullptr);
    EXPECT_EQ(parent->firstChild()->prevSibling(), nullptr);
    // A child moved into another parent leaves the first one.
    app_->addChild(v[0], -1);
    EXPECT_EQ(parent->countChildren(), 3);
    EXPECT_EQ(v[0]->getParent(), app_);
    EXPECT_EQ(v[0]->RefCount(), 1);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ViewTree, InsertingIntoItselfOrItsSubtreeIsRefused) {
    launch();
    NqView* outer = new NqView(NqView::kVisible_Flag);
    NqView* inner = new NqView(NqView::kVisible_Flag);
    Rec* leaf = new Rec("leaf");
    app_->adoptChild(outer, -1);
    outer->adoptChild(inner, -1);
    inner->adoptChild(leaf, -1);
    struct Case {
        NqView* into;
        NqView* view;
    } cases[] = {{outer, outer}, {inner, outer}, {leaf, outer}, {leaf, inner}};
    for (const Case& c : cases) {
        NqView* parentBefore = c.view->getParent();
        int32_t refs = c.view->RefCount(), kids = c.into->countChildren();
        c.into->addChild(c.view, -1);
        EXPECT_EQ(c.view->getParent(), parentBefore);
        EXPECT_EQ(c.view->RefCount(), refs);
        EXPECT_EQ(c.into->countChildren(), kids);
        EXPECT_EQ(new_asserts(), 1u);
    }
    // The tree still draws and invalidates to its end.
    leaf->invalidate();
    uidemo::harness_run(0);
    EXPECT_EQ(outer->getParent(), app_);
}

TEST_F(ViewTree, HidingAViewDropsTheFocusOfItsSubtreeFirst) {
    launch();
    NqView* group = new NqView(NqView::kVisible_Flag);
    Rec* inner = new Rec("inner");
    app_->adoptChild(group, -1);
    group->adoptChild(inner, -1);
    app_->setFocus(inner, NqView::kDirectFocus);
    ASSERT_TRUE(group->hasPrivFocusBit());
    seen().clear();
    group->setVisible(false);
    EXPECT_EQ(app_->getFocusView(), nullptr);
    EXPECT_FALSE(group->hasPrivFocusBit());
    EXPECT_FALSE(inner->hasPrivFocusBit());
    EXPECT_EQ(seen(), std::vector<std::string>{"inner focus- 1"});
}

TEST_F(ViewTree, RemovingTheFocusViewDropsTheFocusAsSetDirectlyAndSendsTheKeyUp) {
    launch();
    Rec* v = new Rec("v");
    app_->adoptChild(v, -1);
    app_->setFocus(v, NqView::kDirectFocus);
    v->AddRef();
    uidemo::harness_key('4', true);
    seen().clear();
    EXPECT_TRUE(app_->removeChild(v));
    EXPECT_EQ(app_->getFocusView(), nullptr);
    EXPECT_EQ(seen(), (std::vector<std::string>{"v keyup 52", "v focus- 2"}));
    EXPECT_TRUE(v->isVisible()); // its own flag comes back
    uidemo::harness_key('4', false);
    uidemo::harness_run(1000);
    EXPECT_EQ(seen().size(), 2u); // no repeat reaches the removed view
    v->Release();
}

TEST_F(ViewTree, RemovingALayerPopsIt) {
    launch();
    int32_t count = ac_->countChildren();
    NqViewLayer* dialog = new NqViewLayer(NqView::kVisible_Flag | NqView::kCanFocus_Flag);
    dialog->setBoundsPixels(10, 10, 50, 50);
    ac_->pushLayer(dialog, NqAppContainer::kDialog_LayerType);
    EXPECT_EQ(ac_->countChildren(), count + 4); // dimmer, its floater, the dialog, its floater
    ASSERT_NE(ac_->getDimmer(), nullptr);
    EXPECT_TRUE(ac_->removeChild(dialog));
    EXPECT_EQ(ac_->countChildren(), count);
    EXPECT_EQ(ac_->getDimmer(), nullptr);
    EXPECT_EQ(ac_->getTopLayer(nullptr), app_);
    EXPECT_EQ(dialog->RefCount(), 1);
    dialog->Release();
}

TEST_F(ViewTree, ScrollTranslationBackToZeroRemovesTheAttachment) {
    launch();
    NqView* v = new NqView(NqView::kVisible_Flag);
    app_->adoptChild(v, -1);
    v->setSizePixels(20, 20);
    NqPoint t;
    v->setScrollOffset(0, -(5 << 16));
    ASSERT_TRUE(v->getScrollOffset(&t));
    EXPECT_EQ(t.y, -(5 << 16));
    NqRect local;
    v->getLocalBounds(&local);
    EXPECT_EQ(local.top, 5 << 16);
    EXPECT_TRUE(v->containsPoint(0, 24 << 16));
    EXPECT_FALSE(v->containsPoint(0, 2 << 16));
    v->scrollBy(0, 5 << 16);
    EXPECT_FALSE(v->getScrollOffset(&t));
    EXPECT_EQ(v->getPrivFlags() & NqView::kHasTranslate_PrivFlag, 0u);
}

TEST_F(ViewTree, AnOpaqueChildKeepsItsParentFromDrawingUnderIt) {
    // The tree is complete before the first drawing, which is a full one over a black screen.
    app_ = new TestApp;
    Rec* parent = new Rec("parent", NqView::kVisible_Flag);
    parent->colour = 0xFFFF0000;
    Rec* cover = new Rec("cover", NqView::kVisible_Flag);
    cover->setOpaque(true); // opaque, yet draws nothing: what lies under it stays as it was
    app_->adoptChildAt(parent, 20 << 16, 40 << 16, -1);
    parent->setSizePixels(60, 40);
    parent->adoptChildAt(cover, 10 << 16, 10 << 16, -1);
    cover->setSizePixels(20, 20);
    ac_ = uidemo::harness_launch(app_);
    uidemo::harness_run(0);
    const uint16_t* p = uidemo::harness_pixels();
    int32_t top = app_->getY() >> 16;
    auto at = [&](int32_t x, int32_t y) { return p[(y + top) * uidemo::kScreenWidth + x]; };
    EXPECT_EQ(at(22, 42), 0xF800); // the parent's red
    EXPECT_EQ(at(35, 55), 0x0000); // under the cover: never drawn, still the black start
    EXPECT_EQ(at(49, 69), 0x0000);
    EXPECT_EQ(at(5, 5), 0xFFFF); // the application's white
    EXPECT_GT(parent->draws, 0);
    EXPECT_GT(cover->draws, 0);
}

// A view whose box misses what is redrawn is left out with its children; an opaque child that
// covers its parent still draws when the parent's area is redrawn (the parent itself is all
// covered, so only the child reaches the pixels).
TEST_F(ViewTree, RedrawsLeaveOutViewsAwayFromTheDirtyAreaButNotCoveredOnesOpaqueChildren) {
    launch();
    Rec* parent = new Rec("parent", NqView::kVisible_Flag);
    parent->colour = 0xFFFF0000;
    Rec* cover = new Rec("cover", NqView::kVisible_Flag);
    cover->setOpaque(true);
    cover->colour = 0xFF0000FF;
    Rec* aside = new Rec("aside", NqView::kVisible_Flag);
    aside->colour = 0xFF00FF00;
    app_->adoptChildAt(parent, 20 << 16, 40 << 16, -1);
    parent->setSizePixels(60, 40);
    parent->adoptChildAt(cover, 0, 0, -1);
    cover->setSizePixels(60, 40);
    app_->adoptChildAt(aside, 100 << 16, 120 << 16, -1);
    aside->setSizePixels(30, 20);
    uidemo::harness_run(0);
    auto at = [](int32_t x, int32_t y) { return uidemo::harness_pixels()[y * 176 + x]; };
    ASSERT_EQ(at(50, 60), 0x001F);
    ASSERT_EQ(at(110, 145), 0x07E0);
    struct Step {
        NqView* dirty;
        uint32_t coverColour;
        uint16_t coverPixel;
        int32_t coverDraws, asideDraws;
    } steps[] = {{parent, 0xFFFFFF00, 0xFFE0, 1, 0}, {aside, 0xFF000000, 0xFFE0, 0, 1},
                 {cover, 0xFF000000, 0x0000, 1, 0}};
    for (const Step& s : steps) {
        int32_t c = cover->draws, a = aside->draws;
        cover->colour = s.coverColour;
        s.dirty->invalidate();
        uidemo::harness_run(0);
        EXPECT_EQ(at(50, 60), s.coverPixel);
        EXPECT_EQ(at(110, 145), 0x07E0);
        EXPECT_EQ(cover->draws - c, s.coverDraws);
        EXPECT_EQ(aside->draws - a, s.asideDraws);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// A view that draws over its children: a dark corner in its own box.
class OverRec : public Rec {
  public:
    using Rec::Rec;
    void onDrawOver(NqCanvas* canvas) override {
        overs++;
        NqRect r;
        r.set(0, 0, 4 << 16, 4 << 16);
        canvas->drawRect(r, 0xFF000000);
    }
    bool hasDrawOver() const override { return true; }
    int32_t overs = 0;
};

TEST_F(ViewTree, ViewsAwayFromTheDirtyAreaArePassedOverButStillDrawOver) {
    launch();
    Rec* dirty = new Rec("dirty", NqView::kVisible_Flag);
    dirty->colour = 0xFFFF0000;
    Rec* plain = new Rec("plain", NqView::kVisible_Flag);
    plain->colour = 0xFF00FF00;
    Rec* inner = new Rec("inner", NqView::kVisible_Flag);
    inner->colour = 0xFF0000FF;
    OverRec* over = new OverRec("over", NqView::kVisible_Flag);
    over->colour = 0xFFFFFF00;
    app_->adoptChildAt(dirty, 20 << 16, 40 << 16, -1);
    dirty->setSizePixels(40, 30);
    app_->adoptChildAt(plain, 100 << 16, 20 << 16, -1);
    plain->setSizePixels(30, 20);
    plain->adoptChildAt(inner, 5 << 16, 5 << 16, -1);
    inner->setSizePixels(10, 10);
    app_->adoptChildAt(over, 100 << 16, 120 << 16, -1);
    over->setSizePixels(30, 20);
    // Views one pixel into the dirty box, each by one of its edges, and one beside it.
    struct Edge {
        Rec* view;
        int32_t x, y;
        uint16_t pixel;
        int32_t draws;
    } edges[] = {{new Rec("right edge", NqView::kVisible_Flag), 11, 60, 0x07FF, 1},
                 {new Rec("bottom edge", NqView::kVisible_Flag), 30, 31, 0xF81F, 1},
                 {new Rec("left edge", NqView::kVisible_Flag), 59, 45, 0x07FF, 1},
                 {new Rec("top edge", NqView::kVisible_Flag), 40, 69, 0xF81F, 1},
                 {new Rec("beside", NqView::kVisible_Flag), 60, 40, 0x8410, 0}};
    constexpr int kEdges = 5;
    const uint32_t edgeColours[] = {0xFF00FFFF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFF00FF, 0xFF808080};
    for (int i = 0; i < kEdges; i++) {
        edges[i].view->colour = edgeColours[i];
        app_->adoptChildAt(edges[i].view, edges[i].x << 16, edges[i].y << 16, -1);
        edges[i].view->setSizePixels(10, 10);
    }
    uidemo::harness_run(0);
    auto frame = [] {
        return std::vector<uint16_t>(uidemo::harness_pixels(), uidemo::harness_pixels() + 176 * 208);
    };
    std::vector<uint16_t> first = frame();
    ASSERT_EQ(first[145 * 176 + 110], 0xFFE0);
    ASSERT_EQ(first[137 * 176 + 101], 0x0000); // the corner drawn over
    ASSERT_EQ(first[38 * 176 + 102], 0x07E0);
    ASSERT_EQ(first[46 * 176 + 110], 0x001F);
    // Each redraw of the dirty view alone: the views away from it draw nothing, the one that
    // draws over its children is still asked to, and only the dirty box changes.
    for (uint32_t colour : {0xFFFF0000u, 0xFF000000u}) {
        int32_t p = plain->draws, i = inner->draws, o = over->draws, oo = over->overs;
        int32_t d = dirty->draws, e[kEdges];
        for (int k = 0; k < kEdges; k++)
            e[k] = edges[k].view->draws;
        dirty->colour = colour;
        dirty->invalidate();
        uidemo::harness_run(0);
        EXPECT_EQ(dirty->draws - d, 1);
        EXPECT_EQ(plain->draws - p, 0);
        EXPECT_EQ(inner->draws - i, 0);
        EXPECT_EQ(over->draws - o, 0);
        EXPECT_EQ(over->overs - oo, 1);
        for (int k = 0; k < kEdges; k++)
            EXPECT_EQ(edges[k].view->draws - e[k], edges[k].draws) << edges[k].view->fName;
        std::vector<uint16_t> now = frame();
        uint16_t want = colour == 0xFFFF0000u ? 0xF800 : 0x0000;
        for (int32_t y = 0; y < 208; y++)
            for (int32_t x = 0; x < 176; x++) {
                bool inside = x >= 20 && x < 60 && y >= 56 && y < 86;
                uint16_t expect = inside ? want : first[size_t(y) * 176 + size_t(x)];
                for (const Edge& edge : edges)
                    if (inside && x >= edge.x && x < edge.x + 10 && y >= edge.y + 16 && y < edge.y + 26)
                        expect = edge.pixel;
                ASSERT_EQ(now[size_t(y) * 176 + size_t(x)], expect) << x << "," << y;
            }
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ViewTree, ADirtyAreaOfManyRectanglesDrawsEachOfThem) {
    // Twelve bands with gaps between them: more rectangles for the screen than it keeps inline.
    launch();
    std::vector<Rec*> bands;
    for (int32_t i = 0; i < 12; i++) {
        Rec* v = new Rec("band", NqView::kVisible_Flag);
        v->colour = 0xFF000000u | uint32_t(i * 0x151515);
        app_->adoptChildAt(v, (i * 7) << 16, (i * 12) << 16, -1);
        v->setSizePixels(6, 5);
        bands.push_back(v);
    }
    uidemo::harness_run(0);
    for (Rec* v : bands) {
        v->colour ^= 0x00FFFFFFu;
        v->invalidate();
    }
    uidemo::harness_run(0);
    for (int32_t i = 0; i < 12; i++) {
        uint32_t c = bands[size_t(i)]->colour;
        uint16_t want = uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
        EXPECT_EQ(uidemo::harness_pixels()[(i * 12 + 16 + 2) * 176 + i * 7 + 3], want) << i;
        EXPECT_EQ(bands[size_t(i)]->draws, 2);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ViewTree, InflateReadsTheViewAttributes) {
    launch();
    const char xml[] =
        "<view x='4' y='6' width='30' height='12' can-focus='true' clickable='yes' autoscrolly='1'"
        " scrollbar-y-mode='on'><view-dict name='kind' value='7'/><view-dict name='zero'/></view>";
    NqRODom dom(xml, int32_t(strlen(xml)), nullptr, true);
    ASSERT_TRUE(dom.valid());
    NqView* v = new NqView(0);
    app_->adoptChild(v, -1);
    v->inflate(&dom, dom.getRootNode());
    EXPECT_EQ(v->getX(), 4 << 16);
    EXPECT_EQ(v->getY(), 6 << 16);
    EXPECT_EQ(v->getWidth(), 30 << 16);
    EXPECT_EQ(v->getHeight(), 12 << 16);
    EXPECT_EQ(v->getFlags(), uint32_t(NqView::kVisible_Flag | NqView::kCanFocus_Flag |
                                      NqView::kClickable_Flag | NqView::kAutoScrollY_Flag));
    int32_t value = -1;
    EXPECT_TRUE(v->GetProperty("kind", &value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(v->GetProperty("zero", &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(v->getPrivFlags() & NqView::kHasScrollParams_PrivFlag);

    // "visible" false leaves the flag as it was; absent makes the view visible.
    struct Case {
        const char* xml;
        bool before, after;
    } cases[] = {{"<view visible='false'/>", true, true},
                 {"<view visible='false'/>", false, false},
                 {"<view/>", false, true},
                 {"<view visible='true'/>", false, true}};
    for (const Case& c : cases) {
        NqRODom d(c.xml, int32_t(strlen(c.xml)), nullptr, true);
        NqView* w = new NqView(c.before ? NqView::kVisible_Flag : 0);
        app_->adoptChild(w, -1);
        w->inflate(&d, d.getRootNode());
        EXPECT_EQ(w->isVisible(), c.after) << c.xml << " from " << c.before;
    }
}

// A view's "softkeys" element becomes its soft-key set, sent to the view, exclusive when the
// element says so; a layer does not take it as a view's set.
TEST_F(ViewTree, InflateReadsAViewsSoftKeys) {
    launch();
    struct Case {
        const char* xml;
        bool layer;
        const char* label; // of the first entry; nil for no set
        bool exclusive;
    } cases[] = {
        {"<view><softkeys exclusive='true'><cmd command='3' label='Save'/></softkeys></view>",
         false, "Save", true},
        {"<view><softkeys><cmd command='4' intent='18'/></softkeys></view>", false, "OK", false},
        {"<view><softkeys/></view>", false, nullptr, false},
        {"<view><softkeys><cmd command='3' label='Save'/></softkeys></view>", true, nullptr, false},
    };
    for (const Case& c : cases) {
        NqRODom dom(c.xml, int32_t(strlen(c.xml)), nullptr, true);
        ASSERT_TRUE(dom.valid()) << c.xml;
        NqView* v = c.layer ? new NqViewLayer(0) : new NqView(0);
        app_->adoptChild(v, -1);
        v->inflate(&dom, dom.getRootNode());
        bool exclusive = !c.exclusive;
        NqSoftKeys* keys = v->getSoftKeys(&exclusive);
        if (!c.label) {
            EXPECT_EQ(keys, nullptr) << c.xml;
        } else {
            ASSERT_NE(keys, nullptr) << c.xml;
            ASSERT_NE(keys->itemAt(0), nullptr) << c.xml;
            EXPECT_STREQ(keys->itemAt(0)->getLabel(), c.label) << c.xml;
            EXPECT_EQ(keys->itemAt(0)->getTarget(), v->getSinkID()) << c.xml;
            EXPECT_EQ(exclusive, c.exclusive) << c.xml;
        }
        v->removeFromParent();
    }
}

} // namespace
