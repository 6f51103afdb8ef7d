// The finder's viewers: plug-in views that fill a finder layer for an image or a sound that has
// no view of its own. The image viewer shows the picture fitted to the screen, zooms it in fixed
// steps with an eased 250 ms animation that restarts from the scale shown, and pans it with the
// direction keys; the host hears of it only through plug-in events.
#pragma once

#include <cstdint>

#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/view/animate/NqAnimate.h"

class NqContent;
class NqImage;
class NqImageView;
class NqSoftKeys;

// Zoom levels (16.16), index 0 to 13: 8, 7, 6, 5, 4, 3, 2, 1, 2/3, 1/2, 1/3, 1/4, 1/6, 1/8.
constexpr int32_t kNqZoomLevelCount = 14;
extern const int32_t kNqZoomLevels[kNqZoomLevelCount];
// The index of the largest level not above the scale (0 above 0x7FFFF, 13 below every level).
int32_t NqZoomLevelIndex(int32_t scale);

// Commands of the viewers.
enum : uint32_t {
    kNqViewerBack_Cmd = 17015,
    kNqViewerPause_Cmd = 17200,
    kNqViewerPlay_Cmd = 17201,
    kNqViewerZoomIn_Cmd = 17207,
    kNqViewerZoomOut_Cmd = 17208,
    kNqViewerFit_Cmd = 17209,
};

class NqFinderViewerBase : public NqPluginView {
  public:
    explicit NqFinderViewerBase(NqContent* content);
    ~NqFinderViewerBase() override;
    bool HandleEvent(NqEvent* event) override;
    // The viewer covers its whole layer: white around the picture or the player.
    void onDraw(NqCanvas* canvas) override;
    // The host's start (plug-in message 0 with value 0).
    void setParams(NqMetaData* params) override { activate(params); }

    virtual void activate(NqMetaData* params);
    virtual void refresh();
    virtual void appSuspended();
    virtual void appResumed();
    virtual void appQuitting();
    virtual void updateSoftKeys();

    const char* getURL() const;
    // The layer's soft keys become the set (nil: none).
    void showSoftKeys(NqSoftKeys* keys);

  private:
    NqMID* fURL = nullptr;
};

class NqFinderViewer : public NqFinderViewerBase {
  public:
    static constexpr int32_t kZoomDuration = 250;
    // The most a pan key moves the picture (25 pixels).
    static constexpr int32_t kPanStep = 0x190000;

    explicit NqFinderViewer(NqContent* content);
    ~NqFinderViewer() override;
    bool HandleEvent(NqEvent* event) override;
    void sizeChanged() override;
    void activate(NqMetaData* params) override;
    void updateSoftKeys() override;

    // Fits the image view to the viewer (once per image).
    void layoutChild(NqView* child);
    // A zoom command: false (nothing changes) outside the allowed range.
    bool zoom(uint32_t command);
    // A pan key: whether the picture moved.
    bool pan(uint16_t key);

    int32_t getZoomIndex() const { return fZoomIndex; }
    // The image view was fitted since the image was set (a picture whose size comes later is
    // fitted when it arrives).
    bool isFitted() const { return fLaidOut != 0; }
    int32_t getFitIndex() const { return fFitIndex; }
    bool isZoomed() const { return fZoomIndex != fFitIndex; }
    NqImageView* getImageView() const { return fpImageView; }
    NqImage* getImage() const { return fpImage; }
    // The zoom animation (its steps may be driven directly).
    class ZoomAnimation;
    ZoomAnimation* getZoomAnimation() const { return fZoomAnimation; }
    bool isZooming() const;
    int32_t getShownScale() const;
    // Told at every step of a zoom (finished: its last one).
    using ZoomObserver = void (*)(NqFinderViewer* viewer, bool finished);
    void setZoomObserver(ZoomObserver observer) { fObserver = observer; }

  private:
    class ImageView;
    void showImage();
    bool imageSize(int32_t* width, int32_t* height) const;
    bool isAnimated() const;

    ZoomAnimation* fZoomAnimation = nullptr;
    int32_t fZoomIndex = 1;
    int32_t fFitIndex = 1;
    NqImageView* fpImageView = nullptr;
    NqImage* fpImage = nullptr;
    uint8_t fLaidOut = 0;
    ZoomObserver fObserver = nullptr;
};

// The image viewer's zoom animation: one scale value eased between two key frames, applied to
// the image view's size around the viewer's centre.
class NqFinderViewer::ZoomAnimation : public NqViewAnimate {
  public:
    explicit ZoomAnimation(NqFinderViewer* viewer);
    void start() override;
    void stop() override;
    void apply(uint32_t elapsed) override;
    // The fitted state: centre, base size and the single scale.
    void fit(int32_t centreX, int32_t centreY, int32_t width, int32_t height, int32_t scale);
    // Key frames from one scale to another.
    void setKeys(int32_t from, int32_t to);
    int32_t getScale() const { return fScale; }

  private:
    NqFinderViewer* fViewer;
    NqInterpolator fInterp{1};
    int32_t fCentreX = 0, fCentreY = 0;
    int32_t fWidth = 0, fHeight = 0;
    int32_t fScale = 0x10000;
};

// The sound viewer: plays and stops the content's sound from its soft keys ("Play" while idle,
// "Pause" while playing); the end of playback, or a failure, returns it to idle.
class NqAudioProxy;
class NqFinderAudioViewer : public NqFinderViewerBase {
  public:
    explicit NqFinderAudioViewer(NqContent* content);
    ~NqFinderAudioViewer() override;
    bool HandleEvent(NqEvent* event) override;
    void activate(NqMetaData* params) override;
    void refresh() override;
    void appSuspended() override;
    void appQuitting() override;
    void updateSoftKeys() override;
    void stop();
    NqAudioProxy* getSound() const { return fSound; }
    bool isIdle() const { return fpSKCurrent == fpSKIdle; }
    NqSoftKeys* getCurrentSoftKeys() const { return fpSKCurrent; }

  private:
    NqAudioProxy* fSound = nullptr;
    NqSoftKeys* fpSKCurrent = nullptr;
    NqSoftKeys* fpSKIdle = nullptr;
    NqSoftKeys* fpSKPlaying = nullptr;
};

// The viewer for the content: an image viewer for an image (capability 4), else a sound viewer
// for a sound (0x10), none otherwise (one reference for the caller).
NqView* NqFinderViewerFactory(NqContent* content);
