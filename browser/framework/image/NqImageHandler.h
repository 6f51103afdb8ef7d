// How a drawing owner shows an image: the handler keeps one reference to it, listens to it,
// runs the animation clock of an animated image on the framework's delayed events and turns
// each change of the shown frame into a repaint. The view handler repaints and resizes a view.
//
// The frame events hold the handler's reference object, not the handler, so a handler can die
// while one is under way: the event then finds the object empty and does nothing.
#pragma once

#include <cstdint>

#include "browser/framework/image/NqImage.h"

class NqCanvas;
class NqEvent;
class NqEventSink;
class NqImageHandler;
class NqView;

class NqImageHandlerRef : public NqRefCnt {
  public:
    NqImageHandler* fPtr = nullptr; // no reference; cleared when the handler dies
    uint32_t fEvent = 0;            // the pending frame event's timer id, 0 for none
    uint32_t fStartTime = 0;        // the clock when the animation last (re)started
    uint32_t fElapsed = 0;          // animation time gathered before fStartTime
    uint8_t fBackoff = 0;

    void pause();
    void rewind();
    void resume();
    void advance();
    void schedule(uint32_t delay);
    void cancel();
    static void FrameCallback(NqEventSink* sink, NqEvent* event);
};

class NqImageHandler : public NqImageListener {
  public:
    enum : uint8_t { kLoop_Flag = 1, kPlaying_Flag = 2, kDrawn_Flag = 4 };
    // The shortest wait between two frames: a delay of 0 waits this long.
    static constexpr uint32_t kMinFrameDelay = 66;

    explicit NqImageHandler(uint32_t sinkID = 0);
    ~NqImageHandler() override;
    NqImageHandler(const NqImageHandler&) = delete;
    NqImageHandler& operator=(const NqImageHandler&) = delete;

    void setImage(NqImage* image, bool repaintNow);
    NqImage* getImage() const { return fImage; }
    void setSinkID(uint32_t id);
    uint32_t getSinkID() const { return fSinkID; }
    void setLoop(bool on) { fFlags = on ? uint8_t(fFlags | kLoop_Flag) : uint8_t(fFlags & ~kLoop_Flag); }
    bool isLooping() const { return (fFlags & kLoop_Flag) != 0; }
    bool isPlaying() const { return (fFlags & kPlaying_Flag) != 0; }
    uint8_t flags() const { return fFlags; }
    // The reference object, nil until the clock first ran.
    const NqImageHandlerRef* getRef() const { return fHandlerRef; }

    // True without an image, or when the image's duration is known and not 0.
    bool isAnimated() const;
    void pause();
    void rewind();
    void resume();
    void play() { resume(); }

    // False without an image or when the image's draw answers 2 to 4.
    bool drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode, uint8_t alpha,
                   bool preview);
    bool drawAt(NqCanvas* canvas, int32_t x, int32_t y, uint8_t alpha, bool preview);
    bool draw(NqCanvas* canvas, const NqRect& rect, uint8_t alpha, bool preview);

    void durationChanged(NqImage* image, uint32_t ms) override;
    void contentChanged(NqImage* image) override;
    void frameChanged(NqImage* image, int32_t value) override;
    // The shown frame changed (nothing in the base handler).
    virtual void repaint(NqImage* image, int32_t value = 0);

  private:
    friend class NqImageHandlerRef;
    NqImageHandlerRef* ref();
    bool drawn(int32_t result);

    NqImage* fImage = nullptr;
    NqImageHandlerRef* fHandlerRef = nullptr;
    uint32_t fSinkID;
    uint8_t fFlags = 0;
};

// A handler that repaints a view and, with auto-size, gives the view the image's size.
class NqImageViewHandler : public NqImageHandler {
  public:
    explicit NqImageViewHandler(uint32_t sinkID = 0) : NqImageHandler(sinkID) {}
    void setView(NqView* view, int32_t x, int32_t y, bool autoSize);
    void setViewRect(NqView* view, const NqRect& rect, bool autoSize);
    const NqRect& getRect() const { return fRect; }
    void sizeChanged(NqImage* image, const NqImageSize& size) override;
    void repaint(NqImage* image, int32_t value = 0) override;

  private:
    uint32_t fViewID = 0;
    NqRect fRect{0, 0, 0, 0};
    uint8_t fAutoSize = 0;
};
