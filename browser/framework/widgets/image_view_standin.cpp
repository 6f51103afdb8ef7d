// The least image view until the content services land: one reference on the image, drawn at
// its own size or scaled into the view through the canvas. Waits for the browser-suite content,
// storage and services.
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/widgets/NqImageView.h"

NqImageView::NqImageView(uint32_t flags) : NqView(flags & kViewFlagsMask) {}

NqImageView::~NqImageView() {
    if (fImage) fImage->Release();
}

void NqImageView::setImage(NqImage* image, bool scale) {
    if (image) image->AddRef();
    if (fImage) fImage->Release();
    fImage = image;
    fScaled = scale;
    invalidate();
}

bool NqImageView::HandleEvent(NqEvent* event) {
    if (event->getType() == kPlugin_NqEvent && event->getFast16() == 0) {
        if (event->getFast32() == 1) {
            setLoop(true);
            play();
        }
        return true;
    }
    return NqView::HandleEvent(event);
}

void NqImageView::setScaled(bool on) {
    if (on == fScaled) return;
    fScaled = on;
    invalidate();
}

bool NqImageView::getPreferredSize(NqSize* out, const NqSize* available) {
    int32_t w = nq_image_width(fImage), h = nq_image_height(fImage);
    if (w <= 0 || h <= 0) return false;
    int64_t pw = int64_t(w) << 16, ph = int64_t(h) << 16;
    if (available && available->fHeight > 0 && ph > available->fHeight) {
        pw = pw * available->fHeight / ph;
        ph = available->fHeight;
    }
    if (available && available->fWidth > 0 && pw > available->fWidth) {
        ph = ph * available->fWidth / pw;
        pw = available->fWidth;
    }
    out->fWidth = int32_t(pw);
    out->fHeight = int32_t(ph);
    return true;
}

void NqImageView::onDraw(NqCanvas* canvas) {
    int32_t w = nq_image_width(fImage), h = nq_image_height(fImage);
    if (w <= 0 || h <= 0) return;
    hsGBitmap b;
    b.SetConfigAndSize(hsGBitmap::kConfigARGB32, w, h);
    b.SetPixels(nq_image_pixels(fImage));
    NqAutoCanvasRestore keep(canvas);
    NqRect r;
    getLocalBounds(&r);
    canvas->clipRect(r);
    if (fScaled && (getWidth() != w << 16 || getHeight() != h << 16)) {
        hsGMatrix scale;
        scale.SetScale(int32_t((int64_t(getWidth()) << 16) / (int64_t(w) << 16)),
                       int32_t((int64_t(getHeight()) << 16) / (int64_t(h) << 16)), 0, 0);
        canvas->concat(scale);
    }
    canvas->drawBitmap(b, 0, 0, 255);
    b.SetPixels(nullptr);
}
