// The image base: size, timing and flag bookkeeping with listener notifications, content
// attachment, the drawing conveniences inside exception frames, the tiling of the base, and the
// bitmap image.
#include "browser/framework/image/NqImage.h"

#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {

// Runs a drawing or loading step inside an exception frame: 4 when an exception passes.
template <typename Step> int32_t guarded(Step step) {
    volatile int32_t result = NqImage::kResultFailed;
    NQ_TRY(frame) {
        result = step();
    }
    NQ_CATCH(frame) {
        result = NqImage::kResultFailed;
    }
    NQ_END_TRY
    return result;
}

// floor(a / b) of two 16.16 numbers, as an integer.
int32_t floor_div(int32_t a, int32_t b) {
    int64_t q = int64_t(a) / b;
    if ((int64_t(a) % b != 0) && ((a < 0) != (b < 0))) q--;
    return int32_t(q);
}

} // namespace

int32_t nq_image_fixed_div(int32_t a, int32_t b) {
    if (b == 0) return a >= 0 ? INT32_MAX : INT32_MIN;
    int64_t q = (int64_t(a) << 16) / b;
    return q > INT32_MAX ? INT32_MAX : q < INT32_MIN ? INT32_MIN : int32_t(q);
}

// --- the listener ---------------------------------------------------------------------------

void NqImageListener::sizeChanged(NqImage*, const NqImageSize&) {}
void NqImageListener::durationChanged(NqImage*, uint32_t) {}
void NqImageListener::loopTimeChanged(NqImage*, uint32_t) {}
void NqImageListener::contentChanged(NqImage*) {}
void NqImageListener::frameChanged(NqImage*, int32_t) {}
void NqImageListener::opaqueChanged(bool, uint8_t) {}
void NqImageListener::userFlagChanged(bool, uint8_t) {}

// --- the image ------------------------------------------------------------------------------

NqImage::NqImage() = default;

NqImage::~NqImage() {
    if (fListener) fListener->Release();
    if (fFactory) fFactory->Release();
}

bool NqImage::seekTo(uint32_t, uint32_t*) {
    return false;
}

int32_t NqImage::getMemoryUsage() {
    return 0;
}

int32_t NqImage::purge(int32_t) {
    return 0;
}

bool NqImage::getSize(NqImageSize* out) const {
    if (fSize.isEmpty()) return false;
    if (out) *out = fSize;
    return true;
}

bool NqImage::getDuration(uint32_t* out) const {
    if (fDuration == kUnset) return false;
    if (out) *out = fDuration;
    return true;
}

bool NqImage::getLoopTime(uint32_t* out) const {
    if (fLoopTime == kUnset) return false;
    if (out) *out = fLoopTime;
    return true;
}

bool NqImage::getWidth(int32_t* out) const {
    NQ_ASSERT_MSG(out, "width");
    if (fSize.isEmpty()) return false;
    if (out) *out = fSize.width;
    return true;
}

bool NqImage::getHeight(int32_t* out) const {
    NQ_ASSERT_MSG(out, "height");
    if (fSize.isEmpty()) return false;
    if (out) *out = fSize.height;
    return true;
}

void NqImage::setSize(const NqImageSize& size) {
    NQ_ASSERT_MSG(!size.isEmpty(), "!size.isEmpty()");
    if (size == fSize) return;
    fSize = size;
    if (fListener) fListener->sizeChanged(this, size);
}

void NqImage::setDuration(uint32_t ms) {
    if (ms == fDuration) return;
    fDuration = ms;
    if (fListener) fListener->durationChanged(this, ms);
}

void NqImage::setLoopTime(uint32_t ms) {
    if (ms == fLoopTime) return;
    fLoopTime = ms;
    if (fListener) fListener->loopTimeChanged(this, ms);
}

void NqImage::setOpaque(bool opaque) {
    fFlags = opaque ? uint8_t(fFlags | kOpaque_Flag) : uint8_t(fFlags & ~kOpaque_Flag);
    if (fListener) fListener->opaqueChanged(opaque, fFlags);
}

void NqImage::setUserFlag(bool value) {
    fFlags = value ? uint8_t(fFlags | kUserFlag) : uint8_t(fFlags & ~kUserFlag);
    if (fListener) fListener->userFlagChanged(value, fFlags);
}

void NqImage::notifyContentChanged() {
    if (fListener) fListener->contentChanged(this);
}

void NqImage::notifyFrameChanged(int32_t value) {
    if (fListener) fListener->frameChanged(this, value);
}

void NqImage::setListener(NqImageListener* listener) {
    if (listener) listener->AddRef();
    if (fListener) fListener->Release();
    fListener = listener;
}

int32_t NqImage::attachContent(NqContent* content) {
    NQ_ASSERT_MSG(fFactory == nullptr, "fFactory == nil");
    if (content != fFactory) {
        if (content) content->AddRef();
        if (fFactory) fFactory->Release();
        fFactory = content;
    }
    return guarded([&] { return load(fFactory ? fFactory->getURL() : nullptr); });
}

NqSeekableSource* NqImage::openSource() {
    NQ_ASSERT_MSG(fFactory != nullptr, "fFactory != nil");
    return fFactory ? fFactory->getSeekableSource(2) : nullptr;
}

int32_t NqImage::drawAt(NqCanvas* canvas, int32_t x, int32_t y, const NqPaint& paint,
                        bool preview) {
    return guarded([&] {
        NqAutoCanvasRestore keep(canvas);
        canvas->translate(x, y);
        return drawImage(canvas, paint, preview);
    });
}

int32_t NqImage::drawIn(NqCanvas* canvas, const NqRect& rect, const NqPaint& paint,
                        bool preview) {
    if (fSize.isEmpty()) return kResultNoData;
    return guarded([&] {
        NqAutoCanvasRestore keep(canvas);
        if (rect.width() == fSize.width && rect.height() == fSize.height) {
            canvas->translate(rect.left, rect.top);
        } else {
            NqMatrix m;
            hsGRect src;
            src.Set(0, 0, fSize.width, fSize.height);
            m.setRectToRect(src, nq_image_rect(rect));
            canvas->concat(m);
        }
        return drawImage(canvas, paint, preview);
    });
}

namespace {
NqPaint alpha_paint(uint8_t alpha) {
    NqPaint p;
    p.setAlpha(alpha);
    return p;
}
} // namespace

int32_t NqImage::drawAt(NqCanvas* canvas, int32_t x, int32_t y, uint8_t alpha, bool preview) {
    return drawAt(canvas, x, y, alpha_paint(alpha), preview);
}

int32_t NqImage::drawIn(NqCanvas* canvas, const NqRect& rect, uint8_t alpha, bool preview) {
    return drawIn(canvas, rect, alpha_paint(alpha), preview);
}

int32_t NqImage::drawImage(NqCanvas* canvas, uint8_t alpha, bool preview) {
    return drawImage(canvas, alpha_paint(alpha), preview);
}

int32_t NqImage::drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode, uint8_t alpha,
                           bool preview) {
    return drawTiled(canvas, bounds, mode, alpha_paint(alpha), preview);
}

int32_t NqImage::drawScaled(NqCanvas* canvas, const NqRect& src, const NqRect& dst,
                            uint8_t alpha, bool preview) {
    return drawScaled(canvas, src, dst, alpha_paint(alpha), preview);
}

int32_t NqImage::drawScaled(NqCanvas* canvas, const NqRect& src, const NqRect& dst,
                            const NqPaint& paint, bool preview) {
    if (src.isEmpty() || dst.isEmpty()) return kResultDone;
    NqAutoCanvasRestore keep(canvas);
    canvas->clipRect(dst);
    NqMatrix m;
    m.setRectToRect(nq_image_rect(src), nq_image_rect(dst));
    canvas->concat(m);
    return drawImage(canvas, paint, preview);
}

int32_t NqImage::drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode,
                           const NqPaint& paint, bool preview) {
    if (paint.getAlpha() == 0) return kResultDone;
    if (fSize.isEmpty()) return kResultNoData;
    NQ_ASSERT_MSG(canvas, "dev");
    if (!canvas) return kResultFailed;
    int32_t w = fSize.width, h = fSize.height;
    int32_t firstCol = floor_div(bounds.left, w), firstRow = floor_div(bounds.top, h);
    int32_t cols = floor_div(bounds.right, w) - firstCol + 1;
    int32_t rows = floor_div(bounds.bottom, h) - firstRow + 1;
    int32_t result = kResultDone;
    NqAutoCanvasRestore keep(canvas);
    canvas->clipRect(bounds);
    canvas->translate(int32_t(int64_t(firstCol) * w), int32_t(int64_t(firstRow) * h));
    for (int32_t row = 0; row < rows; row++) {
        int32_t col = 0;
        for (; col < cols; col++) {
            bool oddCol = ((firstCol + col) & 1) != 0, oddRow = ((firstRow + row) & 1) != 0;
            int32_t r;
            if (mode && (oddCol || oddRow)) {
                NqAutoCanvasRestore mirror(canvas);
                if (oddCol) {
                    canvas->translate(w, 0);
                    canvas->scale(-0x10000, 0x10000);
                }
                if (oddRow) {
                    canvas->translate(0, h);
                    canvas->scale(0x10000, -0x10000);
                }
                r = drawImage(canvas, paint, preview);
            } else {
                r = drawImage(canvas, paint, preview);
            }
            canvas->translate(w, 0);
            if (r == kResultPartial) {
                result = kResultPartial;
            } else if (r >= kResultNoData) {
                result = r;
                col++;
                break;
            }
        }
        canvas->translate(-int32_t(int64_t(col) * w), h);
    }
    return result;
}

// --- the bitmap image -----------------------------------------------------------------------

int32_t NqBitmapImage::drawImage(NqCanvas* canvas, const NqPaint& paint, bool) {
    if (paint.getAlpha() == 0) return kResultDone;
    canvas->drawBitmap(fBitmap, 0, 0, &paint, NqCanvas::kLeftAnchor | NqCanvas::kTopAnchor);
    return kResultDone;
}

int32_t NqBitmapImage::drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode,
                                 const NqPaint& paint, bool) {
    if (paint.getAlpha() == 0) return kResultDone;
    canvas->drawBitmapTiled(bounds, fBitmap, !mode, paint);
    return kResultDone;
}

int32_t NqBitmapImage::load(NqMID*) {
    return kResultDone;
}

int32_t NqBitmapImage::purge(int32_t) {
    return 0;
}

void NqBitmapImage::setBitmap(const NqBitmap* bitmap) {
    if (bitmap) {
        fBitmap = *bitmap;
    } else {
        if (fBitmap.getConfig() == NqBitmap::kNoConfig) return;
        fBitmap.setConfig(NqBitmap::kNoConfig, 0, 0);
        fBitmap.setPixels(nullptr);
        fBitmap.setColorTable(nullptr);
    }
    if (fBitmap.width() > 0 && fBitmap.height() > 0)
        setSize(NqImageSize{fBitmap.width() << 16, fBitmap.height() << 16});
    setDuration(0);
    setLoopTime(0);
}
