// Images as the toolkit draws them until the image service and the image handler land: the
// pixels of the images the stand-in factories make (PNG pictures and uncompressed BMP ones of 24
// or 32 bits per pixel, one frame, decoded whole), and the image handler through which a view
// shows one.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;
class NqResources;
class NqView;

// Until the image service lands every image the toolkit is handed comes from the factories of
// NqImage (image_standin.cpp): a bitmap image of premultiplied 32-bit pixels, rows of width x 4
// bytes. These read it; nil and 0 for no image.
int32_t nq_image_width(const NqImage* image);
int32_t nq_image_height(const NqImage* image);
uint32_t* nq_image_pixels(const NqImage* image);
// Draws the part of the picture inside the source rectangle (whole pixels) scaled into the
// destination (16.16); nothing for an empty rectangle or a source outside the picture.
void nq_image_draw_rect(const NqImage* image, NqCanvas* canvas, const NqRect& srcPixels,
                        const NqRect& dst, uint8_t alpha);

// Shows an image for a view: it keeps one reference on its image, is bound to the sink of the
// view it draws for, and runs the image's frames (bit 0 of its flags makes an animation loop).
// A picture of one frame is its own first and last frame.
class NqImageHandler {
  public:
    enum : uint8_t { kLoop_Flag = 1 };
    explicit NqImageHandler(uint8_t flags = 0) : fFlags(flags) {}
    ~NqImageHandler();
    NqImageHandler(const NqImageHandler&) = delete;
    NqImageHandler& operator=(const NqImageHandler&) = delete;

    // Takes a reference on the new image (nil for none) and drops the old one.
    void setImage(NqImage* image, bool repaint);
    NqImage* getImage() const { return fImage; }
    // Binds the handler to the view's sink (none for nil) and remembers where it draws.
    void setTarget(NqView* view, const NqRect& r, uint8_t flags);
    uint32_t getTargetSink() const { return fSink; }
    void setLoop(bool on) {
        fFlags = on ? uint8_t(fFlags | kLoop_Flag) : uint8_t(fFlags & ~kLoop_Flag);
    }
    bool loops() const { return (fFlags & kLoop_Flag) != 0; }
    void pause() { fRunning = false; }
    void resume() { fRunning = fImage != nullptr; }
    bool isRunning() const { return fRunning; }
    // Draws the current frame scaled into the rectangle; false without an image to draw.
    bool draw(NqCanvas* canvas, const NqRect& r, uint8_t alpha, int32_t anchor) const;

  private:
    NqImage* fImage = nullptr;
    uint32_t fSink = 0;
    NqRect fRect{};
    uint8_t fFlags;
    bool fRunning = false;
};
