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
    // The image's size fitted into the available size, keeping its aspect; false without one.
    bool getPreferredSize(NqSize* out, const NqSize* available) override;
    void onDraw(NqCanvas* canvas) override;

  private:
    NqImage* fImage = nullptr;
    bool fScaled = false, fLoop = false, fPlaying = false;
};
