// The toolkit view that shows one image through an embedded view handler: placed in the view by
// its fit mode (0 natural size, 1 stretched to the view, 2 fitted inside keeping the aspect),
// drawn with an alpha, tiled when asked, animated on the view's own frame events. A plug-in
// event (message 0) plays with argument 1, pauses with 2, pauses and rewinds with 3.
#pragma once

#include <cstdint>

#include "browser/framework/image/NqImageHandler.h"
#include "browser/framework/view/NqView.h"

class NqImage;

class NqImageView : public NqView {
  public:
    explicit NqImageView(uint32_t flags);
    ~NqImageView() override;

    // With autoSize the view takes the image's size whenever it becomes known.
    void setImage(NqImage* image, bool autoSize);
    NqImage* getImage() const { return fHandler.getImage(); }
    void setAlpha(uint8_t alpha);
    uint8_t getAlpha() const { return fAlpha; }
    void setFit(int32_t mode);
    int32_t getFit() const { return fFit; }
    void setTileMode(int32_t mode);
    void setTiled(bool on);
    void setPreview(int32_t value);
    int32_t getPreview() const { return fPreview; }
    void setLoop(bool on) { fHandler.setLoop(on); }
    bool isLooping() const { return fHandler.isLooping(); }
    bool isPlaying() const { return fHandler.isPlaying(); }
    void play() { fHandler.resume(); }
    void pause() { fHandler.pause(); }
    void rewind() { fHandler.rewind(); }
    const NqImageViewHandler& getHandler() const { return fHandler; }
    // Told of every change of the shown frame of an animation (nil: nobody).
    using FrameObserver = void (*)(NqImageView* view, int32_t frame);
    void setFrameObserver(FrameObserver observer) { fObserver = observer; }

    bool HandleEvent(NqEvent* event) override;
    // The image's size, scaled by the smaller of the two ratios to a maximum when one is given
    // (which also enlarges); false without an image or before its size is known.
    bool getPreferredSize(NqSize* out, const NqSize* maximum) override;
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;

  private:
    void updateOpaque();

    class Handler : public NqImageViewHandler {
      public:
        explicit Handler(NqImageView* owner) : fOwner(owner) {}
        void frameChanged(NqImage* image, int32_t frame) override;

      private:
        NqImageView* fOwner;
    };
    Handler fHandler;
    FrameObserver fObserver = nullptr;
    uint8_t fAlpha = 255;
    uint8_t fTileMode = 0;
    uint8_t fFit = 1;
    uint8_t fPreview = 0;
    uint32_t fTiled = 0;
};
