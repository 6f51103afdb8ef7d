// The application container and the root view: the dimmer under the dialogs, pen routing,
// the screen and its pixel types, throttled redraws, the handset settings, view buffers.
#include <cstring>
#include <vector>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/image/NqFrameImage.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/nq_appctx.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class Container : public ViewSuite {
  protected:
    NqViewLayer* dialog(int32_t x, int32_t y, int32_t w, int32_t h) {
        NqViewLayer* d = new NqViewLayer(NqView::kVisible_Flag | NqView::kCanFocus_Flag);
        d->setBoundsPixels(x, y, w, h);
        d->setOpaque(true);
        return d;
    }
    uint16_t at(int32_t x, int32_t y) {
        return uidemo::harness_pixels()[y * uidemo::kScreenWidth + x];
    }
};

constexpr uint16_t kWhite = 0xFFFF;
bool dimmed_white(uint16_t p) {
    // 0x66000000 over white leaves 60% in each field (within a step).
    int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return std::abs(r - 19) <= 1 && std::abs(g - 38) <= 2 && std::abs(b - 19) <= 1;
}

TEST_F(Container, TheDimmerGoesUnderTheFirstDialogAndIsHandedOn) {
    launch();
    int32_t n = ac_->countChildren();
    NqViewLayer* d1 = dialog(10, 30, 60, 40);
    NqViewLayer* d2 = dialog(100, 120, 50, 40);
    ac_->pushLayer(d1, NqAppContainer::kDialog_LayerType);
    NqViewLayer* dimmer = ac_->getDimmer();
    ASSERT_NE(dimmer, nullptr);
    EXPECT_EQ(ac_->indexOfChild(dimmer), 3);
    EXPECT_EQ(ac_->indexOfChild(d1), 5);
    ac_->pushLayer(d2, NqAppContainer::kDialog_LayerType);
    EXPECT_EQ(ac_->getDimmer(), dimmer);
    EXPECT_EQ(ac_->countChildren(), n + 6);
    EXPECT_EQ(ac_->getTopLayer(nullptr), d2);
    EXPECT_EQ(d1->nextLayerUp(), d2);
    EXPECT_EQ(d1->nextLayerDown(), app_); // the dimmer is skipped
    uidemo::harness_run(0);
    EXPECT_EQ(at(20, 40), kWhite); // d1 draws nothing of its own and the dimmer leaves it alone
    EXPECT_TRUE(dimmed_white(at(5, 100)));

    // The first dialog goes while the second is on top: the dimmer stays and now leaves the
    // second dialog's area alone, so it covers where the first one was.
    ac_->popLayer(d1);
    EXPECT_EQ(ac_->getDimmer(), dimmer);
    EXPECT_EQ(ac_->getTopLayer(nullptr), d2);
    EXPECT_EQ(ac_->countChildren(), n + 4);
    uidemo::harness_run(0);
    EXPECT_TRUE(dimmed_white(at(20, 40)));
    ac_->popLayer(d2);
    EXPECT_EQ(ac_->getDimmer(), nullptr);
    EXPECT_EQ(ac_->countChildren(), n);
    uidemo::harness_run(0);
    EXPECT_EQ(at(20, 40), kWhite);
    d1->Release();
    d2->Release();
}

TEST_F(Container, PoppingTheApplicationLayerIsRefused) {
    launch();
    int32_t n = ac_->countChildren();
    ac_->popLayer(app_);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(ac_->countChildren(), n);
    EXPECT_EQ(ac_->getTopLayer(nullptr), app_);
}

TEST_F(Container, PenGesturesNeedAPenDownAndEndEvenWithoutTheirTarget) {
    launch();
    int32_t top = app_->getY() >> 16;
    Rec* a = new Rec("a", NqView::kVisible_Flag | NqView::kClickable_Flag);
    Rec* b = new Rec("b", NqView::kVisible_Flag | NqView::kClickable_Flag);
    a->setBoundsPixels(10, 10, 40, 40);
    b->setBoundsPixels(60, 10, 40, 40);
    app_->adoptChild(a, -1);
    app_->adoptChild(b, -1);
    uidemo::harness_pen(2, 20, 20 + top); // a pen-up without a pen-down
    uidemo::harness_pen(1, 20, 20 + top);
    EXPECT_TRUE(seen().empty());
    uidemo::harness_pen(0, 20, 25 + top);
    uidemo::harness_pen(1, 70, 30 + top); // moves go to the pen-down's view, in its coordinates
    uidemo::harness_pen(2, 71, 31 + top);
    EXPECT_EQ(seen(),
              (std::vector<std::string>{"a click 0 10 15", "a click 1 60 20", "a click 2 61 21"}));
    seen().clear();
    uidemo::harness_pen(0, 20, 20 + top);
    a->removeFromParent(); // the target is destroyed mid-gesture
    uidemo::harness_pen(2, 20, 20 + top);
    EXPECT_EQ(ac_->penState(), 2);
    uidemo::harness_pen(0, 65, 15 + top);
    EXPECT_EQ(seen(), (std::vector<std::string>{"a click 0 10 10", "b click 0 5 5"}));
}

TEST_F(Container, TheScreenRefusesPixelTypesTheEngineCannotDraw) {
    launch();
    NqSize size;
    uint32_t gen0;
    ASSERT_TRUE(NqRootView::GetScreen(&size, &gen0));
    struct Case {
        int32_t type;
        bool accepted;
        int32_t config;
    } cases[] = {{3, false, 4}, {1, false, 4}, {7, false, 4}, {0, true, 5}, {2, true, 4}};
    uint32_t gen = gen0;
    for (const Case& c : cases) {
        uint32_t asserts = new_asserts();
        (void)asserts;
        EXPECT_EQ(NqRootView::SetScreen(uidemo::kScreenWidth, uidemo::kScreenHeight,
                                        uidemo::kScreenWidth * 2, nullptr, c.type, 0),
                  c.accepted)
            << c.type;
        EXPECT_EQ(new_asserts(), c.accepted ? 0u : 1u);
        uint32_t now;
        NqRootView::GetScreen(&size, &now);
        EXPECT_EQ(now, c.accepted ? gen + 1 : gen) << c.type;
        gen = now;
        EXPECT_EQ(NqRootView::GetPixelConfig(), c.config) << c.type;
        EXPECT_EQ(size.fWidth, uidemo::kScreenWidth << 16);
    }
    // The 565 screen in use draws again.
    uidemo::harness_run(0);
    EXPECT_EQ(at(100, 100), kWhite);
}

TEST_F(Container, NothingDrawsWithoutAScreenAndTheDirtyAreaWaits) {
    launch();
    NqRootView::ClearScreen();
    app_->invalidate();
    NqRootView::InvalidateDeviceRect(nullptr);
    uidemo::harness_run(50);
    EXPECT_TRUE(repaints().empty());
    NqRootView::SetScreen(uidemo::kScreenWidth, uidemo::kScreenHeight, uidemo::kScreenWidth * 2,
                          nullptr, 2, 0);
    uidemo::harness_run(0);
    EXPECT_EQ(repaints(), std::vector<std::string>{"50 repaint 0 0 176 208"});
}

TEST_F(Container, TheMinimumAccessIntervalThrottlesRedraws) {
    launch();
    struct Case {
        const char* xml;
        int32_t interval;
    } cases[] = {{"<screen min-access-interval='1001'/>", 0},
                 {"<screen min-access-interval='-1'/>", 0},
                 {"<screen min-access-interval='200'/>", 200},
                 {"<screen min-access-interval='1000'/>", 1000},
                 {"<screen min-access-interval='0'/>", 0},
                 {"<screen min-access-interval='200'/>", 200}};
    for (const Case& c : cases) {
        NqRODom dom(c.xml, int32_t(strlen(c.xml)), nullptr, true);
        NqRootView::ParseHandsetSettings(&dom, dom.getRootNode());
        EXPECT_EQ(NqRootView::MinAccessInterval(), c.interval) << c.xml;
    }
    Rec* v = new Rec("v", NqView::kVisible_Flag);
    v->setBoundsPixels(0, 0, 10, 10);
    app_->adoptChild(v, -1);
    // Its insertion at 0 waits for the interval after the launch's drawing at 0.
    uidemo::harness_run(300);
    EXPECT_EQ(repaints(), std::vector<std::string>{"200 repaint 0 16 10 10"});
    // Two invalidations 50 ms apart: one drawing, 200 ms after the previous one.
    v->invalidate();
    uidemo::harness_run(50);
    v->invalidate();
    uidemo::harness_run(300);
    EXPECT_EQ(repaints(), std::vector<std::string>{"400 repaint 0 16 10 10"});
    // With no interval a drawing follows each invalidation at once.
    NqRootView::SetMinAccessInterval(0);
    v->invalidate();
    uidemo::harness_run(0);
    EXPECT_EQ(repaints(), std::vector<std::string>{"650 repaint 0 16 10 10"});
    NqRootView::SetMinAccessInterval(0);
}

TEST_F(Container, ScrollSpeedsTakeOnlyCompleteRecords) {
    const char xml[] =
        "<scrollspeeds>"
        "<speed type='slow' amount='4' initial-delay='10' normalspeed-delay='20' "
        "fastspeed-delay='30'"
        " num-pulses-until-speedup='2'/>"
        "<speed type='fast' amount='9' initial-delay='11' normalspeed-delay='21' "
        "fastspeed-delay='31'/>"
        "<speed type='medium' amount='0' initial-delay='1' normalspeed-delay='1' "
        "fastspeed-delay='1'"
        " num-pulses-until-speedup='1'/>"
        "<speed type='warp' amount='3' initial-delay='1' normalspeed-delay='1' fastspeed-delay='1'"
        " num-pulses-until-speedup='1'/>"
        "</scrollspeeds>";
    NqRODom dom(xml, int32_t(strlen(xml)), nullptr, true);
    NqScrollParameters::Reset();
    NqScrollParameters::ParseHandsetSettings(&dom, dom.getRootNode());
    const NqScrollSpeed& slow = NqScrollParameters::Get(NqScrollParameters::kSlow);
    EXPECT_EQ(slow.fAmount, 4 << 16);
    EXPECT_EQ(slow.fInitialDelay, 10);
    EXPECT_EQ(slow.fPulses, 2);
    for (int32_t s : {NqScrollParameters::kMedium, NqScrollParameters::kFast}) {
        const NqScrollSpeed& k = NqScrollParameters::Get(s);
        EXPECT_EQ(k.fAmount, 16 << 16) << s;
        EXPECT_EQ(k.fInitialDelay, 500) << s;
        EXPECT_EQ(k.fNormalDelay, 150) << s;
        EXPECT_EQ(k.fFastDelay, 50) << s;
        EXPECT_EQ(k.fPulses, 5) << s;
    }
    // The user's choice: names select their record, anything else medium.
    struct Choice {
        const char* value;
        int32_t amount;
    } choices[] = {{"slow", 4 << 16}, {"fast", 16 << 16}, {"turbo", 16 << 16}, {"SLOW", 16 << 16}};
    for (const Choice& c : choices) {
        NqConfigSetString("ui:scroll.speed", c.value);
        NqScrollParameters::ReadConfig();
        EXPECT_EQ(NqScrollParameters::Current(), c.amount) << c.value;
    }
    NqScrollParameters::Reset();
}

class Buffers : public Container {
  protected:
    Rec* buffered() {
        launch();
        Rec* v = new Rec("v", NqView::kVisible_Flag);
        v->colour = 0xFF0000FF;
        v->setBoundsPixels(20, 20, 40, 30);
        app_->adoptChild(v, -1);
        v->setBuffered(true, 255);
        uidemo::harness_run(0);
        top_ = app_->getY() >> 16;
        EXPECT_EQ(new_asserts(), 0u);
        return v;
    }
    int32_t top_ = 0;
};

TEST_F(Buffers, AnUnchangedBufferIsCompositedWithoutRendering) {
    Rec* v = buffered();
    uint32_t renders = NqViewBuffer::RenderCount();
    int32_t draws = v->draws;
    EXPECT_EQ(at(30, 30 + top_), 0x001F);
    app_->invalidate(); // the parent's area: the buffer is composited again, not rendered
    uidemo::harness_run(0);
    EXPECT_EQ(NqViewBuffer::RenderCount(), renders);
    EXPECT_EQ(v->draws, draws);
    EXPECT_EQ(at(30, 30 + top_), 0x001F);
    EXPECT_EQ(NqViewBuffer::CacheCount(), 1);

    v->setBuffered(true, 128); // only the alpha: composited anew, not rendered
    uidemo::harness_run(0);
    EXPECT_EQ(NqViewBuffer::RenderCount(), renders);
    uint16_t half = at(30, 30 + top_);
    EXPECT_NEAR(half >> 11, 15, 1);
    EXPECT_EQ(half & 31, 31);

    v->invalidate(); // its own change: rendered again
    uidemo::harness_run(0);
    EXPECT_EQ(NqViewBuffer::RenderCount(), renders + 1);
}

TEST_F(Buffers, AMovedBufferIsCompositedWhereTheViewWouldDrawWithoutRendering) {
    Rec* v = buffered();
    const int32_t kHalf = 0x8000;
    // Moves in 16.16: whole pixels, and fractions below, at and above a half.
    const struct {
        int32_t dx, dy;
    } moves[] = {{7 << 16, 3 << 16}, {0, 0x6666}, {0, kHalf}, {0x9999, -0x6666},
                 {-(2 << 16) - kHalf, (1 << 16) + 0x4000}, {0, -(5 << 16) - 0x0001}};
    const size_t n = size_t(uidemo::kScreenWidth) * uidemo::kScreenHeight;
    for (const auto& m : moves) {
        v->setBuffered(true, 255);
        uidemo::harness_run(0);
        uint32_t renders = NqViewBuffer::RenderCount();
        v->setLocation(v->getX() + m.dx, v->getY() + m.dy);
        uidemo::harness_run(0);
        EXPECT_EQ(NqViewBuffer::RenderCount(), renders) << m.dx << " " << m.dy;
        std::vector<uint16_t> composited(uidemo::harness_pixels(), uidemo::harness_pixels() + n);
        v->setBuffered(false, 255); // drawn directly at the same place
        uidemo::harness_run(0);
        std::vector<uint16_t> direct(uidemo::harness_pixels(), uidemo::harness_pixels() + n);
        EXPECT_EQ(composited, direct) << m.dx << " " << m.dy;
    }
}

TEST_F(Buffers, AlphaZeroDrawsNothing) {
    Rec* v = buffered();
    v->setBuffered(true, 0);
    int32_t draws = v->draws;
    uint32_t renders = NqViewBuffer::RenderCount();
    app_->invalidate();
    uidemo::harness_run(0);
    EXPECT_EQ(v->draws, draws);
    EXPECT_EQ(NqViewBuffer::RenderCount(), renders);
    EXPECT_EQ(at(30, 30 + top_), kWhite);
}

TEST_F(Buffers, AFailedAllocationDrawsTheViewDirectlyAndCachesNothing) {
    Rec* v = buffered();
    v->setSizePixels(41, 30); // drops the cached buffer
    EXPECT_EQ(NqViewBuffer::CacheCount(), 0);
    NqViewBuffer::FailAllocations(true);
    int32_t draws = v->draws;
    uidemo::harness_run(0);
    NqViewBuffer::FailAllocations(false);
    EXPECT_EQ(NqViewBuffer::CacheCount(), 0);
    EXPECT_EQ(v->draws, draws + 1);
    EXPECT_EQ(at(30, 30 + top_), 0x001F);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Buffers, PurgeFreesTheOldestFirst) {
    Rec* v = buffered();
    (void)v;
    ASSERT_EQ(NqViewBuffer::CacheCount(), 1);
    EXPECT_EQ(NqViewBuffer::Reclaim(1, 1, nullptr), 0); // mild pressure keeps the cache
    EXPECT_EQ(NqViewBuffer::CacheCount(), 1);
    EXPECT_EQ(NqViewBuffer::Reclaim(1, 2, nullptr), 40 * 30 * 4 + 192);
    EXPECT_EQ(NqViewBuffer::CacheCount(), 0);
    app_->invalidate();
    uidemo::harness_run(0); // a new buffer, rendered whole
    EXPECT_EQ(NqViewBuffer::CacheCount(), 1);
    EXPECT_EQ(at(30, 30 + top_), 0x001F);
}

} // namespace

namespace {

class Apps : public Container {};

TEST_F(Apps, HidingTheTitleGrowsTheApplicationUpwardsAndKeepsTheMinimumContentBounds) {
    launch();
    NqRect before;
    ac_->getMinContentBounds(&before);
    EXPECT_EQ(app_->getY(), 16 << 16);
    EXPECT_EQ(app_->getHeight(), (208 - 16 - 16) << 16); // the title and the soft-key bar
    EXPECT_TRUE(NqApplication::isTitleVisible(app_));
    NqApplication::setTitleVisible(app_, false);
    EXPECT_FALSE(NqApplication::isTitleVisible(app_));
    EXPECT_EQ(app_->getY(), 0);
    EXPECT_EQ(app_->getHeight(), (208 - 16) << 16);
    app_->setSoftKeyBarVisible(false);
    EXPECT_EQ(app_->getHeight(), 208 << 16);
    NqRect after;
    ac_->getMinContentBounds(&after);
    EXPECT_EQ(std::vector<int32_t>({after.left, after.top, after.right, after.bottom}),
              std::vector<int32_t>({before.left, before.top, before.right, before.bottom}));
    EXPECT_EQ(before.top, 16 << 16);
    EXPECT_EQ(before.bottom, (208 - 16) << 16);
}

class KeepsQuitKeys : public TestApp {
  public:
    bool allowQuitKeys() override { return false; }
};

TEST_F(Apps, TheQuitKeysEndTheApplicationUnlessItRefusesThem) {
    struct Case {
        bool allow;
        uint16_t key;
        bool ends;
    } cases[] = {{true, 224, true},
                 {true, 232, true},
                 {false, 224, false},
                 {false, 232, false},
                 {true, 233, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "allow " << c.allow << " key " << c.key);
        TearDown();
        SetUp();
        app_ = c.allow ? new TestApp : new KeepsQuitKeys;
        ac_ = uidemo::harness_launch(app_);
        uidemo::harness_run(0);
        uint32_t id = ac_->getSinkID();
        uidemo::harness_key(c.key, true);
        uidemo::harness_key(c.key, false);
        uidemo::harness_run(0);
        // An accepted end closes the container: it leaves the list and its context is free.
        bool gone = NqAppContainerList::ACToAppID(id) == 0;
        EXPECT_EQ(gone, c.ends);
        // The loop has seen it go (and posts nothing more to it), and a key changes nothing.
        EXPECT_EQ(uidemo::harness_container(), c.ends ? nullptr : ac_);
        uidemo::harness_key(c.key, false);
        EXPECT_EQ(uidemo::harness_container(), c.ends ? nullptr : ac_);
        EXPECT_EQ(NqAppCtx_IdMap(), c.ends ? 1u : 3u);
        if (!gone) {
            EXPECT_TRUE(ac_->isVisible());
        }
    }
}

// The activity priority is the application's own text, "MEDIUM" without one; the alert
// service hears it when the application is in front.
TEST_F(Apps, TheActivityPriorityReachesTheAlertServiceFromTheFront) {
    launch();
    EXPECT_STREQ(app_->getActivityPriority(), "MEDIUM");
    EXPECT_STREQ(NqAlertGetCurrentApp(), "MEDIUM"); // told when the container came to front
    static const char kHigh[] = "HIGH";
    NqApplication::setActivityPriority(app_, kHigh);
    EXPECT_STREQ(app_->getActivityPriority(), "HIGH");
    EXPECT_EQ(NqAlertGetCurrentApp(), kHigh);
    NqApplication::setActivityPriority(app_, nullptr);
    EXPECT_STREQ(app_->getActivityPriority(), "MEDIUM");
    EXPECT_STREQ(NqAlertGetCurrentApp(), "MEDIUM");
    EXPECT_EQ(new_asserts(), 0u);
}

// A waiting event is found in the container's queue until it has been delivered.
TEST_F(Apps, HasQueuedEventSearchesTheContainersQueue) {
    launch();
    static constexpr uint16_t kType = 14;
    auto is_ours = [](void* data, const NqEvent* e) {
        return e->getType() == kType && e->getSinkID() == *static_cast<uint32_t*>(data);
    };
    uint32_t target = app_->getSinkID();
    EXPECT_FALSE(NqApplication::hasQueuedEvent(app_, is_ours, &target));
    NqEvent::Post(new NqEvent(kType, target));
    EXPECT_TRUE(NqApplication::hasQueuedEvent(app_, is_ours, &target));
    uint32_t other = ac_->getSinkID();
    EXPECT_FALSE(NqApplication::hasQueuedEvent(app_, is_ours, &other));
    uidemo::harness_run(0);
    EXPECT_FALSE(NqApplication::hasQueuedEvent(app_, is_ours, &target));
    EXPECT_EQ(new_asserts(), 0u);
}

// A picture's decode gives way while a key press waits for the current application; other
// events waiting do not stop it, and without an application it goes on.
TEST_F(Apps, DecodesGiveWayToAWaitingKeyPress) {
    EXPECT_TRUE(NqFrameImage::ShouldContinue());
    launch();
    ASSERT_EQ(NqApplication::GetCurrApp(), app_);
    EXPECT_TRUE(NqFrameImage::ShouldContinue());
    NqEvent::Post(new NqEvent(kNotify_NqEvent, app_->getSinkID()));
    EXPECT_TRUE(NqFrameImage::ShouldContinue());
    NqEvent* key = new NqEvent(kKey_NqEvent, app_->getSinkID());
    key->addInt("key", '5');
    NqEvent::Post(key);
    EXPECT_FALSE(NqFrameImage::ShouldContinue());
    uidemo::harness_run(0);
    EXPECT_TRUE(NqFrameImage::ShouldContinue());
    EXPECT_EQ(new_asserts(), 0u);
}

// By name the application makes what the widget factory makes.
TEST_F(Apps, TheApplicationMakesWidgetsByName) {
    launch();
    NqView* v = app_->createWidgetByName("view", NqView::kVisible_Flag);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->isLayer());
    v->Release();
    NqView* layer = app_->createWidgetByName("layer", 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isLayer());
    layer->Release();
    EXPECT_EQ(app_->createWidgetByName("gauge", 0), nullptr);
    EXPECT_FALSE(NqApplication::isSoftKeyMenuOpen(app_));
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
