// The image glue: the engine's pictures decoded through the suite's image service into image
// contexts (a handle holding the image and where it was last drawn). A picture is taken only
// when its decoder reads it whole: data cut short, of a type no decoder takes, or larger than
// the decoders allow gives no context, so the engine shows the element's placeholder.
#include <algorithm>
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageHandler.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

struct TVImageContext {
    NqImage* image;
    NqImageViewHandler* handler; // made at the first draw on the page view: the animation clock
    uint8_t playing;             // started by its draw list (ICImageResume), not yet paused
    int16_t clip[4];
    int16_t dest[4];
    int16_t anchorX, anchorY;
};

int32_t gContexts = 0;

// The type of the data: the sniffers' answer when they know it, else the given type.
const char* type_of(const uint8_t* p, int32_t n, const char* given) {
    using Sniffer = const char* (*)(const void*, int32_t, int32_t*);
    static const Sniffer kSniffers[] = {NqImageSniffPNG, NqImageSniffGIF, NqImageSniffJPEG,
                                        NqImageSniffBMP};
    for (Sniffer s : kSniffers) {
        int32_t status = 2;
        const char* t = s(p, n, &status);
        if (status == 0 && t) return t;
    }
    return given;
}

// A new image of the picture's bytes, its header read (one reference), or null.
NqImage* open_picture(uint32_t picture, const char* mimeType) {
    NqMID* data = picture ? word_ptr<NqMID>(picture) : nullptr;
    int32_t n = data ? NqMidGetSize(data) : 0;
    if (n <= 0) return nullptr;
    const char* type = type_of(static_cast<const uint8_t*>(NqMidGetPtr(data)), n, mimeType);
    NqImageFactory factory = FindImageDecoder(type);
    if (!factory) return nullptr;
    NqImage* image = nullptr;
    volatile bool ok = NqTryRun([&] {
        image = factory();
        if (!image) return;
        NqMidRef(data);
        NqMidContent* content = new NqMidContent(data, type);
        NqMidUnref(data);
        int32_t r = image->attachContent(content);
        content->Release();
        NqImageSize size;
        if (r != NqImage::kResultDone || !image->getSize(&size) || size.isEmpty() ||
            (size.width >> 16) > NqImage::kMaxSide || (size.height >> 16) > NqImage::kMaxSide) {
            image->Release();
            image = nullptr;
        }
    });
    if (!ok && image) {
        image->Release();
        image = nullptr;
    }
    return image;
}

// True when the image draws whole (every frame's data there) into a scratch surface of its size.
bool decodes_whole(NqImage* image) {
    NqImageSize size;
    if (!image->getSize(&size)) return false;
    int32_t w = (size.width + 0xFFFF) >> 16, h = (size.height + 0xFFFF) >> 16;
    void* pixels = NqMallocEx(w * h * 2, 3);
    if (!pixels) return false;
    volatile int32_t r = NqImage::kResultFailed;
    NqTryRun([&] {
        hsGBitmap bitmap;
        bitmap.SetConfigAndSize(hsGBitmap::kConfig565, w, h);
        bitmap.SetPixels(pixels);
        {
            NqCanvas canvas;
            canvas.setBitmap(&bitmap);
            r = image->drawAt(&canvas, 0, 0, uint8_t(255), false);
        }
        bitmap.SetPixels(nullptr);
    });
    NqFree(pixels);
    return r == NqImage::kResultDone;
}

TVImageContext* context_of(uint32_t handle) {
    return handle ? static_cast<TVImageContext*>(NqMidGetPtr(word_ptr<NqMID>(handle))) : nullptr;
}

} // namespace

uint32_t ICImageCreate(uint32_t picture, int16_t, int16_t, const char* mimeType) {
    NqImage* image = open_picture(picture, mimeType);
    if (!image) return 0;
    if (!decodes_whole(image)) {
        image->Release();
        return 0;
    }
    NqMID* m = GlueMemAlloc(int32_t(sizeof(TVImageContext)), 0);
    if (!m) {
        image->Release();
        return 0;
    }
    GlueMemFix(m);
    auto* c = static_cast<TVImageContext*>(NqMidGetPtr(m));
    memset(c, 0, sizeof *c);
    c->image = image;
    gContexts++;
    return ptr_word(m);
}

void ICImageGetSize(uint32_t instance, uint32_t picture, int16_t* width, int16_t* height,
                    const char* mimeType) {
    if (!NQ_CHECK_MSG(width && height, "width")) return;
    *width = *height = 0;
    NqImage* image = nullptr;
    if (instance) {
        TVImageContext* c = context_of(instance);
        NQ_ASSERT_MSG(c && c->image, "image");
        image = c ? c->image : nullptr;
        if (image) image->AddRef();
    } else {
        image = open_picture(picture, mimeType);
    }
    if (!image) return;
    NqImageSize size;
    if (image->getSize(&size)) {
        int32_t w = (size.width + 0xFFFF) >> 16, h = (size.height + 0xFFFF) >> 16;
        *width = int16_t(w > 32767 ? 32767 : w);
        *height = int16_t(h > 32767 ? 32767 : h);
    }
    image->Release();
}

void ICImageRelease(uint32_t instance) {
    TVImageContext* c = context_of(instance);
    if (!c) return;
    delete c->handler;
    if (c->image) c->image->Release();
    gContexts--;
    NqMID* m = word_ptr<NqMID>(instance);
    GlueMemUnlock(m);
    GlueMemRelease(m);
}

int32_t ICImageDraw(uint32_t instance, int32_t x, int32_t y, int32_t w, int32_t h) {
    TVImageContext* c = context_of(instance);
    if (!c || !c->image) return NqImage::kResultNoData;
    c->dest[0] = int16_t(x), c->dest[1] = int16_t(y), c->dest[2] = int16_t(w), c->dest[3] = int16_t(h);
    volatile int32_t r = NqImage::kResultFailed;
    NqView* view = TVDrawPageView();
    TVPainter* painter = TVDrawPainter();
    if (!view || !painter->canvas()) {
        if (!NqTryRun([&] { r = painter->drawImage(c->image, x, y, w, h); })) return NqImage::kResultFailed;
        return r;
    }
    // On the page view the image plays: each new frame marks its place for the next paint.
    if (!NqTryRun([&] {
            NqRect rect;
            rect.set(x << 16, y << 16, (x + w) << 16, (y + h) << 16);
            if (!c->handler) {
                c->handler = new NqImageViewHandler(view->getSinkID());
                c->handler->setImage(c->image, false);
                c->handler->setLoop(true);
                // It plays only once its draw list started its animations; until then (and
                // after a pause) the first frame stands.
                if (c->playing) c->handler->resume();
            }
            c->handler->setViewRect(view, rect, false);
            r = c->handler->draw(painter->canvas(), rect, 255, false) ? NqImage::kResultDone
                                                                         : NqImage::kResultFailed;
        }))
        return NqImage::kResultFailed;
    return r;
}

int32_t ICImageDrawWhole(uint32_t instance, uint32_t mode, int32_t x, int32_t y, int32_t w,
                         int32_t h, int32_t anchorX, int32_t anchorY, int32_t boxX, int32_t boxY,
                         int32_t boxW, int32_t boxH) {
    TVImageContext* c = context_of(instance);
    if (!c || !c->image || w <= 0 || h <= 0) return NqImage::kResultNoData;
    int16_t iw = 0, ih = 0;
    ICImageGetSize(instance, 0, &iw, &ih, nullptr);
    if (iw <= 0 || ih <= 0) return NqImage::kResultNoData;
    const int32_t left = std::max({anchorX, boxX, x}), top = std::max({anchorY, boxY, y});
    const int32_t right = std::min(x + w, boxX + boxW), bottom = std::min(y + h, boxY + boxH);
    if (right <= left || bottom <= top) return NqImage::kResultNoData;
    TVDrawClip(left, top, right - left, bottom - top);
    int32_t result = NqImage::kResultNoData;
    if (mode == 3 || mode > 4) {
        result = ICImageDraw(instance, x, y, w, h);
    } else {
        const bool acrossX = mode == 0 || mode == 1, acrossY = mode == 0 || mode == 2;
        // The first tile that reaches into the clip, and no more tiles than fit in it.
        int32_t x0 = x, y0 = y;
        if (acrossX && left - x >= iw) x0 = x + (left - x) / iw * iw;
        if (acrossY && top - y >= ih) y0 = y + (top - y) / ih * ih;
        const int32_t xEnd = acrossX ? right : std::min(right, x0 + 1);
        const int32_t yEnd = acrossY ? bottom : std::min(bottom, y0 + 1);
        constexpr int32_t kMostTiles = 4096; // a one-pixel picture over a long page
        int32_t tiles = 0;
        for (int32_t ty = y0; ty < yEnd && tiles < kMostTiles; ty += ih)
            for (int32_t tx = x0; tx < xEnd && tiles < kMostTiles; tx += iw, tiles++)
                if (ICImageDraw(instance, tx, ty, iw, ih) == NqImage::kResultDone)
                    result = NqImage::kResultDone;
    }
    TVDrawRestore();
    return result == NqImage::kResultDone ? 0 : result;
}

void ICImagePause(uint32_t instance) {
    TVImageContext* c = context_of(instance);
    if (!c) return;
    c->playing = 0;
    if (c->handler) c->handler->pause();
}

int32_t ICImageResume(uint32_t instance) {
    TVImageContext* c = context_of(instance);
    if (!c) return 0;
    c->playing = 1; // a picture not drawn yet plays from its first draw
    if (!c->handler || (c->handler->flags() & NqImageHandler::kPlaying_Flag)) return 0;
    c->handler->resume();
    return 1;
}

int32_t ICImageContextCount() {
    return gContexts;
}
