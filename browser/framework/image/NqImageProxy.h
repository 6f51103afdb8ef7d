// The images the suite hands out: a proxy knows its content and what is known of the picture
// (size, duration, flags); the decoded image lives in the one shared image cache, most recently
// used first, from which the memory manager may take it back at any time. A draw takes the
// proxy's node out of the cache (so a reclaim cannot free what is being drawn) and puts it back
// at the head; a proxy whose decoded image was dropped loads it again on its next draw.
#pragma once

#include <cstdint>

#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageRegistry.h"

class NqImageProxy : public NqImage {
  public:
    NqImageProxy() = default;
    ~NqImageProxy() override;

    bool seekTo(uint32_t ms, uint32_t* nextDelay) override;
    int32_t drawImage(NqCanvas* canvas, const NqPaint& paint, bool preview) override;
    int32_t drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode, const NqPaint& paint,
                      bool preview) override;
    int32_t drawScaled(NqCanvas* canvas, const NqRect& src, const NqRect& dst,
                       const NqPaint& paint, bool preview) override;
    int32_t load(NqMID* url) override;
    using NqImage::drawImage;
    using NqImage::drawScaled;
    using NqImage::drawTiled;

    NqImageFactory getDecoder() const { return fDecoder; }

    // The picture drawn once at full size into premultiplied 32-bit pixels the proxy keeps (see
    // NqImagePixels.h); nil when it cannot be drawn whole. Width and height in pixels.
    const uint32_t* wholePixels(int32_t* width, int32_t* height);

  private:
    friend class NqImageCache;
    NqImageFactory fDecoder = nullptr;
    uint32_t* fPixels = nullptr;
    int32_t fPixelWidth = 0, fPixelHeight = 0;
    bool fPixelsTried = false;
};

struct NqImageCacheNode {
    NqImageCacheNode* fNext = nullptr;
    NqImageProxy* fID = nullptr; // no reference
    NqImage* fImage = nullptr;   // one reference
};

class NqImageCache {
  public:
    static void Start();
    static void Stop();
    // Finds the proxy's decoder (the content's type; without one, or when that type has no
    // decoder, the type its first bytes show), makes the decoded image and loads it from the
    // proxy's content into the node. 2 without data yet, 3 for no decoder; load results.
    static int32_t Load(NqImageProxy* proxy, NqImageCacheNode* node);
    static void Attach(NqImageCacheNode* node);
    // Unlinks the proxy's node (fNext cleared); nil when it has none.
    static NqImageCacheNode* Detach(NqImageProxy* proxy);
    static void Free(NqImageCacheNode* node);
    // Asks the images from most to least recently used to drop what they can decode again,
    // then drops whole images from the least recently used end until wanted bytes are counted.
    static int32_t Purge(int32_t wanted);
    static int32_t Reclaim(int32_t wanted, int32_t severity, void* user);
    static void RemoveAll();
    // For tests: the proxies in cache order (at most max), the count answered.
    static int32_t List(NqImageProxy** out, int32_t max);
};
