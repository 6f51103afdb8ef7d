// The image handler's clock on the framework's delayed events (a fake clock), its frame events
// and the image view: a real two-frame GIF through a proxy, scripted animations for the floor,
// the ends, pause and the plug-in commands, a view that dies with an event pending, opacity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImageHandler.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/image/NqImageView.h"
#include "tests/browser/apps/apps_fixture.h"
#include "tests/browser/image/image_fixture.h"

namespace {

bool opaque(const NqView* v) {
    return (v->getPrivFlags() & NqView::kOpaque_PrivFlag) != 0;
}

uint32_t& fake_now() {
    static uint32_t ms;
    return ms;
}
uint32_t fake_clock() {
    return fake_now();
}

// An animation of scripted frame delays: seekTo finds the frame of the time in a loop of the
// delays and answers the wait to the next.
class Anim : public NqImage {
  public:
    Anim(std::vector<uint32_t> delays, uint32_t duration) : fDelays(std::move(delays)) {
        setSize(NqImageSize{F(4), F(4)});
        setDuration(duration);
    }
    int32_t load(NqMID*) override { return kResultDone; }
    int32_t drawImage(NqCanvas*, const NqPaint&, bool) override {
        draws++;
        return kResultDone;
    }
    bool seekTo(uint32_t ms, uint32_t* delay) override {
        seeks.push_back(ms);
        uint32_t loop = 0;
        for (uint32_t d : fDelays) loop += d;
        uint32_t t = loop ? ms % loop : 0, sum = 0;
        int32_t frame = 0;
        *delay = 0;
        for (size_t i = 0; i < fDelays.size(); i++) {
            sum += fDelays[i];
            if (sum > t) {
                frame = int32_t(i);
                *delay = sum - t;
                break;
            }
        }
        bool changed = frame != current;
        current = frame;
        return changed;
    }
    using NqImage::drawImage;
    std::vector<uint32_t> fDelays;
    std::vector<uint32_t> seeks;
    int32_t current = 0;
    int draws = 0;
};

// A handler that notes its repaints with the clock.
class RecHandler : public NqImageHandler {
  public:
    explicit RecHandler(uint32_t sink) : NqImageHandler(sink) {}
    void repaint(NqImage*, int32_t) override { repaints.push_back(fake_now()); }
    std::vector<uint32_t> repaints;
};

class Handlers : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        fake_now() = 1000; // not 0: nothing may rest on a clock that starts at 0
        NqTimer_SetClock(fake_clock);
        NqImageService_Start();
        target_.setConfig(NqBitmap::kARGB32Config, 32, 32);
        ASSERT_TRUE(target_.allocPixels(kNqMemSeverityFatal));
        canvas_ = new NqCanvas(&target_);
        // Views live in an application's context.
        NqSetCurrAppCtx(NqEventSink::IDToAppCtx(create("images")));
        sink_ = new NqView(NqView::kVisible_Flag);
    }
    void TearDown() override {
        if (sink_) sink_->Release();
        EXPECT_EQ(new_asserts(), 0u) << last_assert_;
        delete canvas_;
        target_.freePixels();
        NqImageService_Stop();
        AppsSuite::TearDown();
    }
    // Moves the clock on and delivers what fell due.
    void advance_to(uint32_t ms) {
        fake_now() = 1000 + ms;
        uint32_t ctx = NqGetCurrAppCtx();
        NqTimer_FireDue();
        run();
        NqSetCurrAppCtx(ctx);
    }
    bool draw(NqImageHandler& h) {
        NqRect r;
        r.set(0, 0, F(4), F(4));
        return h.draw(canvas_, r, 255, false);
    }
    uint32_t pending(const NqImageHandler& h) {
        return h.getRef() && h.getRef()->fEvent ? NqTimer_Remaining(h.getRef()->fEvent) : 0;
    }
    NqBitmap target_;
    NqCanvas* canvas_ = nullptr;
    NqView* sink_ = nullptr;
};

TEST_F(Handlers, ATwoFrameGIFAt150msShowsFrameOneAndWaitsTheRest) {
    std::vector<uint8_t> gif = two_frame_gif(4, 4, 10); // two frames of 100 ms, looping
    NqContent* content = typed_content(gif.data(), int32_t(gif.size()), nullptr);
    NqImage* image = NqImage::CreateFromContent(content);
    content->Release();
    ASSERT_NE(image, nullptr);
    RecHandler h(sink_->getSinkID());
    h.setImage(image, false);
    image->Release();
    ASSERT_TRUE(draw(h)); // loads the decoded image
    h.resume();
    EXPECT_TRUE(h.isPlaying());
    EXPECT_EQ(pending(h), 100u);
    advance_to(150); // the frame event of 100 ms came: a repaint
    EXPECT_EQ(h.repaints, (std::vector<uint32_t>{1150}));
    ASSERT_TRUE(draw(h)); // the owner draws: frame 1 (told by the GIF and by seekTo), repaints
    size_t repaints = h.repaints.size();
    EXPECT_GT(repaints, 1u);
    ASSERT_TRUE(draw(h)); // no change: no repaint, the event after the remaining 50 ms
    EXPECT_EQ(h.repaints.size(), repaints);
    EXPECT_EQ(pending(h), 50u);
}

TEST_F(Handlers, DelayZeroWaitsTheFloorAndNeverSpins) {
    Anim* a = new Anim({0, 0}, NqImage::kForever);
    RecHandler h(sink_->getSinkID());
    h.setImage(a, false);
    h.resume();
    EXPECT_EQ(pending(h), NqImageHandler::kMinFrameDelay);
    // A second of frames: each event repaints, each draw waits the floor again.
    for (uint32_t t = 0; t <= 1000; t += 11) {
        advance_to(t);
        if (!h.repaints.empty() && h.repaints.back() == fake_now()) draw(h);
        ASSERT_LE(h.repaints.size(), 16u) << t;
    }
    EXPECT_EQ(h.repaints.size(), 1000u / 66u);
    EXPECT_EQ(pending(h) > 0, true);
    a->Release();
}

TEST_F(Handlers, EndsOfLoopingAndNonLoopingAnimations) {
    for (bool loop : {false, true}) {
        Anim* a = new Anim({100, 100, 100}, 300);
        RecHandler h(sink_->getSinkID());
        h.setImage(a, false);
        h.setLoop(loop);
        advance_to(0);
        h.resume();
        advance_to(310);
        a->seeks.clear();
        draw(h); // the first advance after 300 ms
        if (loop) {
            EXPECT_TRUE(h.isPlaying());
            EXPECT_EQ(a->seeks, (std::vector<uint32_t>{0})); // rewound, on it goes
        } else {
            EXPECT_FALSE(h.isPlaying());
            EXPECT_TRUE(a->seeks.empty()); // stopped where it was
            EXPECT_EQ(h.getRef()->fElapsed, 0u);
            // Playing again starts from the first frame.
            h.resume();
            EXPECT_EQ(a->seeks, (std::vector<uint32_t>{0}));
        }
        a->Release();
    }
}

TEST_F(Handlers, PauseKeepsTheElapsedTime) {
    Anim* a = new Anim({100, 100, 100}, NqImage::kForever);
    RecHandler h(sink_->getSinkID());
    h.setImage(a, false);
    advance_to(0);
    h.resume();
    advance_to(120);
    h.pause();
    EXPECT_FALSE(h.isPlaying());
    EXPECT_EQ(h.getRef()->fElapsed, 120u);
    size_t repaints = h.repaints.size();
    advance_to(5000); // a frame event still pending finds the handler paused: nothing
    EXPECT_EQ(h.repaints.size(), repaints);
    a->seeks.clear();
    h.resume(); // at 120 ms: frame 1, shown at once
    EXPECT_EQ(a->seeks, (std::vector<uint32_t>{120}));
    EXPECT_EQ(h.repaints.size(), repaints + 1);
    advance_to(5030);
    draw(h);
    EXPECT_EQ(a->seeks.back(), 150u);
    a->Release();
}

TEST_F(Handlers, AStillImageNeverStartsTheClock) {
    Anim* a = new Anim({100}, 0);
    RecHandler h(sink_->getSinkID());
    h.setImage(a, false);
    EXPECT_FALSE(h.isAnimated());
    h.resume();
    EXPECT_FALSE(h.isPlaying());
    EXPECT_EQ(h.getRef(), nullptr);
    EXPECT_EQ(NqTimer_Count(), 0);
    a->Release();
}

TEST_F(Handlers, AViewDestroyedWithAnEventPendingIsLeftAlone) {
    Anim* a = new Anim({100, 100}, NqImage::kForever);
    NqImageView* view = new NqImageView(NqView::kVisible_Flag);
    view->setImage(a, false);
    view->play();
    ASSERT_EQ(NqTimer_Count(), 1);
    view->Release(); // the handler dies; its event is cancelled
    EXPECT_EQ(NqTimer_Count(), 0);
    advance_to(500);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;

    // An event already posted when the view went: delivered, it finds nobody and does nothing.
    view = new NqImageView(NqView::kVisible_Flag);
    view->setImage(a, false);
    view->play();
    advance_to(600); // due: posted to the view's queue, not yet delivered
    fake_now() = 1000 + 700;
    NqTimer_FireDue();
    view->Release();
    uint32_t ctx = NqGetCurrAppCtx();
    run();
    NqSetCurrAppCtx(ctx);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
    a->Release();
}

TEST_F(Handlers, OpacityFollowsAlphaFitAndTheImage) {
    std::vector<uint8_t> png = tiny_png(4, 4);
    NqContent* content = typed_content(png.data(), int32_t(png.size()), "image/png");
    NqImage* image = NqImage::CreateFromContent(content);
    content->Release();
    ASSERT_NE(image, nullptr);
    NqRect r;
    r.set(0, 0, F(4), F(4));
    ASSERT_EQ(image->drawIn(canvas_, r, uint8_t(255), false), NqImage::kResultDone);
    ASSERT_TRUE(image->isOpaque()); // known once decoded
    NqImageView* view = new NqImageView(NqView::kVisible_Flag);
    view->setImage(image, false);
    EXPECT_TRUE(opaque(view));
    view->setAlpha(200);
    EXPECT_FALSE(opaque(view));
    view->setAlpha(255);
    EXPECT_TRUE(opaque(view));
    view->setFit(2);
    EXPECT_FALSE(opaque(view));
    view->setFit(1);
    EXPECT_TRUE(opaque(view));
    Anim* seeThrough = new Anim({100}, 0);
    view->setImage(seeThrough, false);
    EXPECT_FALSE(opaque(view));
    view->Release();
    seeThrough->Release();
    image->Release();
}

TEST_F(Handlers, PluginArgumentsPlayPauseAndRewind) {
    Anim* a = new Anim({100, 100}, NqImage::kForever);
    NqImageView* view = new NqImageView(NqView::kVisible_Flag);
    view->setImage(a, false);
    auto plugin = [&](uint32_t argument) {
        NqEvent e(kPlugin_NqEvent, view->getSinkID());
        e.setFast32(argument);
        return view->HandleEvent(&e);
    };
    advance_to(0);
    EXPECT_TRUE(plugin(1));
    EXPECT_TRUE(view->isPlaying());
    EXPECT_TRUE(view->isLooping());
    advance_to(150);
    EXPECT_TRUE(plugin(2));
    EXPECT_FALSE(view->isPlaying());
    EXPECT_EQ(view->getHandler().getRef()->fElapsed, 150u);
    EXPECT_TRUE(plugin(1));
    advance_to(170);
    EXPECT_TRUE(plugin(3));
    EXPECT_FALSE(view->isPlaying());
    EXPECT_EQ(view->getHandler().getRef()->fElapsed, 0u);
    a->seeks.clear();
    view->play(); // from the first frame
    EXPECT_EQ(a->seeks, (std::vector<uint32_t>{0}));
    EXPECT_EQ(a->current, 0);
    EXPECT_FALSE(plugin(4)); // not a command of the view
    view->Release();
    a->Release();
}

TEST_F(Handlers, PreferredSizesScaleToTheMaximum) {
    Anim* a = new Anim({100}, 0); // 4 x 4
    NqImageView* view = new NqImageView(NqView::kVisible_Flag);
    NqSize size{0, 0};
    EXPECT_FALSE(view->getPreferredSize(&size, nullptr));
    view->setImage(a, false);
    ASSERT_TRUE(view->getPreferredSize(&size, nullptr));
    EXPECT_EQ(size.fWidth, F(4));
    NqSize max{F(20), F(8)};
    ASSERT_TRUE(view->getPreferredSize(&size, &max)); // enlarged by the smaller ratio, 2
    EXPECT_EQ(size.fWidth, F(8));
    EXPECT_EQ(size.fHeight, F(8));
    view->Release();
    a->Release();
}

} // namespace
