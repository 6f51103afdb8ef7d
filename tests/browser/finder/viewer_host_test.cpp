// The image viewer: the fit of small and large pictures in a 240 x 320 viewer, zoom steps with
// their animation (refused outside the range, restarted from the scale shown), the pan keys and
// the unhandled report while zoomed, and the host's back request.
#include "browser/finder/NqFinderViewer.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageView.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {

// A picture of a known size (in pixels) that draws nothing.
class SizedImage : public NqImage {
  public:
    SizedImage(int32_t w, int32_t h) { setSize(NqImageSize{w << 16, h << 16}); }
    int32_t drawImage(NqCanvas*, const NqPaint&, bool) override { return 0; }
    int32_t load(NqMID*) override { return 0; }
};

class ImageContent : public NqContent {
  public:
    explicit ImageContent(NqImage* image) : fImage(image) {}
    ~ImageContent() override {
        if (fImage) fImage->Release();
    }
    uint32_t getCapabilities() override { return fImage ? uint32_t(kCanImage) : 0u; }
    NqImage* getImage() override {
        if (fImage) fImage->AddRef();
        return fImage;
    }
    NqImage* fImage;
};

constexpr int32_t px(int32_t n) {
    return n << 16;
}

// Records what the viewer sends its host.
class Host : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqPluginEvent* pe = NqPluginEvent::FromEvent(e)) {
            fSeen.push_back(pe->getMessage());
            return true;
        }
        return false;
    }
    std::vector<int32_t> fSeen;
};

class Viewer : public AppsSuite {
  protected:
    NqFinderViewer* make(int32_t w, int32_t h) {
        ImageContent* content = new ImageContent(new SizedImage(w, h));
        NqFinderViewer* v = static_cast<NqFinderViewer*>(NqFinderViewerFactory(content));
        content->Release();
        v->setSize(px(240), px(320));
        return v;
    }
    // Runs the zoom animation to the end.
    static void finish(NqFinderViewer* v) {
        if (v->isZooming()) v->getZoomAnimation()->apply(NqFinderViewer::kZoomDuration);
        v->getZoomAnimation()->stop();
    }
    static int32_t shown_width(NqFinderViewer* v) { return v->getImageView()->getWidth(); }
};

TEST_F(Viewer, FitsSmallAndLargePicturesAndZoomsInSteps) {
    struct Case {
        int32_t w, h;
        int32_t fit;     // fit index
        int32_t fitW;    // width shown at the fit
        uint32_t first;  // the first zoom command
        bool taken;
        int32_t after;   // index after it
        int32_t afterW;  // width shown after the animation
    } cases[] = {
        {100, 50, 7, px(100), kNqViewerZoomOut_Cmd, false, 7, px(100)},
        {100, 50, 7, px(100), kNqViewerZoomIn_Cmd, true, 6, px(200)},
        {1000, 1000, 12, (int64_t(px(1000)) * 0x2AAA) >> 16, kNqViewerZoomIn_Cmd, true, 11,
         px(250)},
        {1000, 1000, 12, (int64_t(px(1000)) * 0x2AAA) >> 16, kNqViewerFit_Cmd, false, 12,
         (int64_t(px(1000)) * 0x2AAA) >> 16},
    };
    for (const Case& c : cases) {
        NqFinderViewer* v = make(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " command " +
                     std::to_string(c.first));
        EXPECT_EQ(v->getFitIndex(), c.fit);
        EXPECT_EQ(v->getZoomIndex(), c.fit);
        EXPECT_EQ(shown_width(v), c.fitW);
        NqRect f;
        v->getImageView()->getBounds(&f);
        EXPECT_EQ((f.left + f.right) / 2, px(120)) << "centred";
        EXPECT_EQ(v->zoom(c.first), c.taken);
        EXPECT_EQ(v->isZooming(), c.taken) << "a refused zoom starts nothing";
        finish(v);
        EXPECT_EQ(v->getZoomIndex(), c.after);
        EXPECT_EQ(shown_width(v), c.afterW);
        v->Release();
    }
}

TEST_F(Viewer, FitFromAZoomedInPictureAnimatesBackToTheFittedScale) {
    NqFinderViewer* v = make(1000, 1000);
    ASSERT_TRUE(v->zoom(kNqViewerZoomIn_Cmd));
    finish(v);
    ASSERT_TRUE(v->zoom(kNqViewerZoomIn_Cmd));
    finish(v);
    EXPECT_EQ(v->getZoomIndex(), 10);
    EXPECT_TRUE(v->isZoomed());
    ASSERT_TRUE(v->zoom(kNqViewerFit_Cmd));
    v->getZoomAnimation()->apply(0);
    EXPECT_EQ(v->getShownScale(), 0x5555) << "starts at the scale shown";
    finish(v);
    EXPECT_EQ(v->getShownScale(), 0x2AAA);
    EXPECT_EQ(v->getZoomIndex(), 12);
    EXPECT_FALSE(v->isZoomed());
    v->Release();
}

TEST_F(Viewer, ZoomPressedTwiceRestartsFromTheScaleShown) {
    NqFinderViewer* v = make(100, 50);
    ASSERT_TRUE(v->zoom(kNqViewerZoomIn_Cmd));
    v->getZoomAnimation()->apply(125);
    int32_t mid = v->getShownScale();
    EXPECT_GT(mid, 0x10000);
    EXPECT_LT(mid, 0x20000);
    ASSERT_TRUE(v->zoom(kNqViewerZoomIn_Cmd));
    EXPECT_EQ(v->getZoomIndex(), 5);
    v->getZoomAnimation()->apply(0);
    EXPECT_EQ(v->getShownScale(), mid) << "not from 2.0, the level the first zoom aimed at";
    finish(v);
    EXPECT_EQ(v->getShownScale(), 0x30000);
    EXPECT_EQ(shown_width(v), px(300));
    v->Release();
}

TEST_F(Viewer, PanKeysStopAtTheCentreAndReportUnhandledWhileZoomed) {
    NqFinderViewer* v = make(100, 50);
    NqKeyEvent up(210, v->getSinkID());
    DevPrintClear();
    EXPECT_FALSE(v->HandleEvent(&up)) << "not zoomed: the key goes on";
    for (int i = 0; i < 6; i++) {
        ASSERT_TRUE(v->zoom(kNqViewerZoomIn_Cmd));
        finish(v);
    }
    EXPECT_EQ(v->getZoomIndex(), 1);
    EXPECT_EQ(shown_width(v), px(700));
    NqRect f;
    v->getImageView()->getBounds(&f);
    EXPECT_NEAR(f.top, px(160 - 175), 0x10000) << "the centre stayed in place";
    int32_t moves = 0;
    for (int i = 0; i < 20; i++) {
        NqRect before, after;
        v->getImageView()->getBounds(&before);
        DevPrintClear();
        EXPECT_TRUE(v->HandleEvent(&up));
        v->getImageView()->getBounds(&after);
        if (after.top == before.top) break;
        EXPECT_LE(after.top - before.top, NqFinderViewer::kPanStep);
        moves++;
    }
    v->getImageView()->getBounds(&f);
    EXPECT_EQ(f.top, px(160)) << "the top stops at the viewer's centre";
    EXPECT_EQ(moves, 175 / 25);
    EXPECT_NE(strstr(DevPrintCaptured(), "DevUnhandledKey called"), nullptr);
    NqKeyEvent down(211, v->getSinkID());
    EXPECT_TRUE(v->HandleEvent(&down));
    v->getImageView()->getBounds(&f);
    EXPECT_EQ(f.top, px(160 - 25));
    v->Release();
}

TEST_F(Viewer, BackAndAMissingPictureReachTheHost) {
    Host* host = new Host();
    NqFinderViewer* v = make(100, 50);
    NqEventSink::AddListener(v, host);
    NqKeyEvent clear(224, v->getSinkID());
    EXPECT_TRUE(v->HandleEvent(&clear));
    EXPECT_EQ(host->fSeen, std::vector<int32_t>{NqPluginEvent::kBack_Message});
    v->Release();

    host->fSeen.clear();
    ImageContent* empty = new ImageContent(nullptr);
    EXPECT_EQ(NqFinderViewerFactory(empty), nullptr) << "not an image";
    NqFinderViewer* broken = new NqFinderViewer(empty);
    NqEventSink::AddListener(broken, host);
    empty->Release();
    run();
    EXPECT_EQ(host->fSeen, std::vector<int32_t>{NqPluginEvent::kBack_Message})
        << "a viewer without a picture asks to close";
    broken->Release();
    host->Release();
}

TEST_F(Viewer, ZoomLevelIndexCases) {
    struct Case {
        int32_t scale, index;
    } cases[] = {{0x80000, 0}, {0x7FFFF, 1}, {0x10000, 7}, {0xFFFF, 8}, {14680, 12},
                 {0x2000, 13}, {1, 13},       {0x90000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NqZoomLevelIndex(c.scale), c.index) << std::hex << c.scale;
}

} // namespace
