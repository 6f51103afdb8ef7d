// The suite's decoded images: a reference-counted object that knows its size (16.16), whether
// and how long it animates, the content its bytes come from, and how to draw itself on a canvas;
// the one listener it reports changes to; and the image over one bitmap.
//
// Every draw and load answers one of the five results below.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/graphics/NqBitmap.h"
#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;
class NqContent;
class NqPaint;
class NqResources;
class NqSeekableSource;
class NqImage;
struct NqMID;

// A 16.16 width and height.
struct NqImageSize {
    int32_t width, height;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const NqImageSize& o) const { return width == o.width && height == o.height; }
};

class NqImageListener : public NqRefCnt {
  public:
    virtual void sizeChanged(NqImage* image, const NqImageSize& size);
    virtual void durationChanged(NqImage* image, uint32_t ms);
    virtual void loopTimeChanged(NqImage* image, uint32_t ms);
    virtual void contentChanged(NqImage* image);
    virtual void frameChanged(NqImage* image, int32_t value);
    virtual void opaqueChanged(bool value, uint8_t flags);
    virtual void userFlagChanged(bool value, uint8_t flags);
};

class NqImage : public NqRefCnt {
  public:
    enum Result : int32_t {
        kResultDone = 0,
        kResultPartial = 1,
        kResultNoData = 2,
        kResultBadData = 3,
        kResultFailed = 4
    };
    enum : uint8_t { kUserFlag = 1, kOpaque_Flag = 2 };
    static constexpr uint32_t kUnset = 0xFFFFFFFF;
    static constexpr uint32_t kForever = 0xFFFFFFFE;
    // The largest side a decoder accepts; larger headers answer kResultBadData.
    static constexpr int32_t kMaxSide = 4096;

    static bool IsSuccessResult(int32_t r) { return r == kResultDone || r == kResultPartial; }

    NqImage();
    ~NqImage() override;

    virtual bool seekTo(uint32_t ms, uint32_t* nextDelay);
    virtual int32_t getMemoryUsage();
    virtual int32_t drawImage(NqCanvas* canvas, const NqPaint& paint, bool preview) = 0;
    virtual int32_t drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode,
                              const NqPaint& paint, bool preview);
    virtual int32_t drawScaled(NqCanvas* canvas, const NqRect& src, const NqRect& dst,
                               const NqPaint& paint, bool preview);
    virtual int32_t load(NqMID* url) = 0;
    virtual int32_t purge(int32_t bytes);

    bool getSize(NqImageSize* out) const;
    bool getDuration(uint32_t* out) const;
    bool getLoopTime(uint32_t* out) const;
    bool getWidth(int32_t* out) const;
    bool getHeight(int32_t* out) const;
    bool isOpaque() const { return (fFlags & kOpaque_Flag) != 0; }
    bool getUserFlag() const { return (fFlags & kUserFlag) != 0; }
    uint8_t flags() const { return fFlags; }

    void setSize(const NqImageSize& size);
    void setDuration(uint32_t ms);
    void setLoopTime(uint32_t ms);
    void setOpaque(bool opaque);
    void setUserFlag(bool value);
    void notifyContentChanged();
    void notifyFrameChanged(int32_t value);
    void setListener(NqImageListener* listener);
    NqImageListener* getListener() const { return fListener; }

    // Keeps the content and loads from it; the load's result (4 when an exception passed).
    int32_t attachContent(NqContent* content);
    NqContent* getContent() const { return fFactory; }
    // The content's seekable source, one reference for the caller, or nil.
    NqSeekableSource* openSource();

    int32_t drawAt(NqCanvas* canvas, int32_t x, int32_t y, const NqPaint& paint, bool preview);
    int32_t drawIn(NqCanvas* canvas, const NqRect& rect, const NqPaint& paint, bool preview);
    int32_t drawAt(NqCanvas* canvas, int32_t x, int32_t y, uint8_t alpha, bool preview);
    int32_t drawIn(NqCanvas* canvas, const NqRect& rect, uint8_t alpha, bool preview);
    int32_t drawImage(NqCanvas* canvas, uint8_t alpha, bool preview);
    int32_t drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode, uint8_t alpha,
                      bool preview);
    int32_t drawScaled(NqCanvas* canvas, const NqRect& src, const NqRect& dst, uint8_t alpha,
                       bool preview);

    // Made by the image service: an image proxy of the content, the bytes (copied), the memory
    // handle (shared), the file or the resource, with one reference; nil when the data is no
    // picture it has a decoder for (no factory for the type, a bad header) or out of memory.
    static NqImage* CreateFromContent(NqContent* content);
    static NqImage* CreateFromResource(NqResources* resources, uint16_t id);
    static NqImage* CreateFromFile(const char* path);
    static NqImage* CreateFromBytes(const void* bytes, int32_t length, NqMID* url = nullptr);
    static NqImage* CreateFromMID(NqMID* data, NqMID* url = nullptr);

  protected:
    NqImageSize fSize{0, 0};
    uint32_t fDuration = kUnset;
    uint32_t fLoopTime = kUnset;
    NqImageListener* fListener = nullptr;
    NqContent* fFactory = nullptr;
    uint8_t fFlags = 0;
};

// An image over one bitmap (its pixels shared), drawn at its own size.
class NqBitmapImage : public NqImage {
  public:
    NqBitmapImage() = default;
    int32_t drawImage(NqCanvas* canvas, const NqPaint& paint, bool preview) override;
    int32_t drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode, const NqPaint& paint,
                      bool preview) override;
    int32_t load(NqMID* url) override;
    int32_t purge(int32_t bytes) override;
    using NqImage::drawImage;
    using NqImage::drawTiled;

    // A copy sharing the pixels; nil clears a bitmap that had a configuration.
    void setBitmap(const NqBitmap* bitmap);
    const NqBitmap& getBitmap() const { return fBitmap; }

  private:
    NqBitmap fBitmap;
};

// 16.16 arithmetic the image code shares.
inline hsGRect nq_image_rect(const NqRect& r) {
    hsGRect h;
    h.Set(r.left, r.top, r.right, r.bottom);
    return h;
}
int32_t nq_image_fixed_div(int32_t a, int32_t b);
