// What the widgets use of the content services' image view: a view showing a decoded image,
// at its own size or scaled into the view. The images here have one frame, so playing and
// looping are only remembered.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"

class NqImage;

class NqImageView : public NqView {
  public:
    explicit NqImageView(uint32_t flags);
    ~NqImageView() override;
    // Holds a reference on the image (nil: none); scale draws it into the whole view.
    void setImage(NqImage* image, bool scale);
    NqImage* getImage() const { return fImage; }
    void setScaled(bool on);
    void setLoop(bool on) { fLoop = on; }
    void play() { fPlaying = true; }
    bool isPlaying() const { return fPlaying; }
    bool isScaled() const { return fScaled; }
    // Fit mode (0 the image's own size, 2 fitted into the view) and the preview value are only
    // remembered here.
    void setFit(int32_t mode) { fFit = mode; }
    int32_t getFit() const { return fFit; }
    void setPreview(int32_t value) { fPreview = value; }
    int32_t getPreview() const { return fPreview; }
    bool isLooping() const { return fLoop; }
    // Plug-in message 0 with argument 1 turns looping on and plays.
    bool HandleEvent(NqEvent* event) override;
    // The image's size fitted into the available size, keeping its aspect; false without one.
    bool getPreferredSize(NqSize* out, const NqSize* available) override;
    void onDraw(NqCanvas* canvas) override;

  private:
    NqImage* fImage = nullptr;
    bool fScaled = false, fLoop = false, fPlaying = false;
    int32_t fFit = 0, fPreview = 0;
};
