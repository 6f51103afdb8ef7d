// Decoded images as the toolkit draws them: reference-counted pixel blocks (premultiplied
// 32-bit, A << 24 | B << 16 | G << 8 | R) read from a file or an image resource, and the image
// handler through which a view shows one. Only uncompressed BMP pictures (24 or 32 bits per
// pixel, one frame) are read until the content services bring their decoders.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;
class NqResources;
class NqView;

class NqImage : public NqRefCnt {
  public:
    ~NqImage() override;
    // One reference, or nil when the bytes are not a picture this reader knows.
    static NqImage* CreateFromResource(NqResources* resources, uint16_t id);
    static NqImage* CreateFromFile(const char* path);
    static NqImage* CreateFromBytes(const void* bytes, int32_t length);

    // False for an empty image.
    bool getSize(int32_t* width, int32_t* height) const;
    int32_t width() const { return fWidth; }
    int32_t height() const { return fHeight; }
    uint32_t* pixels() const { return fPixels; }
    // Draws the part of the picture inside the source rectangle (whole pixels) scaled into the
    // destination (16.16); nothing for an empty rectangle or a source outside the picture.
    void drawRect(NqCanvas* canvas, const NqRect& srcPixels, const NqRect& dst,
                  uint8_t alpha) const;

    // The largest side a picture may have.
    static constexpr int32_t kMaxSide = 4096;

  private:
    NqImage(int32_t width, int32_t height, uint32_t* pixels)
        : fWidth(width), fHeight(height), fPixels(pixels) {}
    int32_t fWidth;
    int32_t fHeight;
    uint32_t* fPixels;
};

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
