// The image view: its handler bound to the view's own sink, placement by fit mode, the
// broken-image box for what cannot be drawn, the focus ring, and the plug-in commands.
#include "browser/framework/image/NqImageView.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqImage.h"

namespace {

constexpr int32_t kHalf = 0x8000, kPixel = 0x10000;

void line(NqCanvas* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t alpha) {
    NqPaint p;
    p.setARGB(alpha, 0, 0, 0);
    p.setStroke(true);
    p.setStrokeWidth(kPixel);
    hsGPoint a, b;
    a.Set(x0, y0);
    b.Set(x1, y1);
    canvas->drawLine(a, b, p);
}

// White with a shadow of black lines fading inward from the top and the sides.
void draw_broken_box(NqCanvas* canvas, const NqRect& r) {
    NqAutoCanvasRestore keep(canvas);
    canvas->clipRect(r);
    canvas->drawRect(r, 0xFFFFFFFF);
    const uint8_t top[] = {128, 97, 58, 29, 9}, side[] = {58, 29, 9};
    int32_t l = r.left + kHalf, t = r.top + kHalf, rr = r.right - kHalf, b = r.bottom - kHalf;
    for (int32_t i = 0; i < 5; i++)
        line(canvas, l, t + i * kPixel, rr, t + i * kPixel, top[i]);
    for (int32_t i = 0; i < 3; i++) {
        line(canvas, l + i * kPixel, t, l + i * kPixel, b, side[i]);
        line(canvas, rr - i * kPixel, t, rr - i * kPixel, b, side[i]);
    }
    line(canvas, l + 2 * kPixel, b, rr - 2 * kPixel, b, 9);
}

} // namespace

void NqImageView::Handler::frameChanged(NqImage* image, int32_t frame) {
    NqImageViewHandler::frameChanged(image, frame);
    if (fOwner->fObserver) fOwner->fObserver(fOwner, frame);
}

NqImageView::NqImageView(uint32_t flags) : NqView(flags & kViewFlagsMask), fHandler(this) {
    // Frame events go to the view itself.
    fHandler.setSinkID(getSinkID());
}

NqImageView::~NqImageView() = default;

void NqImageView::setImage(NqImage* image, bool autoSize) {
    fHandler.setView(this, 0, 0, autoSize);
    fHandler.setImage(image, true);
    updateOpaque();
}

void NqImageView::setAlpha(uint8_t alpha) {
    if (alpha == fAlpha) return;
    fAlpha = alpha;
    invalidate();
    updateOpaque();
}

void NqImageView::setFit(int32_t mode) {
    if (uint8_t(mode) == fFit) return;
    fFit = uint8_t(mode);
    invalidate();
    updateOpaque();
}

void NqImageView::setTileMode(int32_t mode) {
    if (uint8_t(mode) == fTileMode) return;
    fTileMode = uint8_t(mode);
    invalidate();
}

void NqImageView::setTiled(bool on) {
    uint32_t bits = on ? (fTiled | 1u) : (fTiled & ~1u);
    if (bits == fTiled) return;
    fTiled = bits;
    invalidate();
}

void NqImageView::setPreview(int32_t value) {
    if (uint8_t(value) == fPreview) return;
    fPreview = uint8_t(value);
    invalidate();
}

void NqImageView::updateOpaque() {
    NqImage* image = getImage();
    setOpaque(fAlpha == 255 && fFit == 1 && image && image->isOpaque());
}

bool NqImageView::getPreferredSize(NqSize* out, const NqSize* maximum) {
    NqImage* image = getImage();
    NqImageSize size;
    if (!image || !image->getSize(&size)) return false;
    int64_t w = size.width, h = size.height;
    if (maximum) {
        NQ_ASSERT_MSG(maximum->fWidth > 0 && maximum->fHeight > 0,
                      "max->fWidth > 0 && max->fHeight > 0");
        if (maximum->fWidth > 0 && maximum->fHeight > 0) {
            // The smaller ratio, compared exactly: maxW / w against maxH / h.
            if (int64_t(maximum->fWidth) * h <= int64_t(maximum->fHeight) * w) {
                h = h * maximum->fWidth / w;
                w = maximum->fWidth;
            } else {
                w = w * maximum->fHeight / h;
                h = maximum->fHeight;
            }
        }
    }
    out->fWidth = int32_t(w);
    out->fHeight = int32_t(h);
    return true;
}

void NqImageView::sizeChanged() {
    NqView::sizeChanged();
    NqRect bounds;
    getLocalBounds(&bounds);
    fHandler.setViewRect(this, bounds, false);
}

void NqImageView::onDraw(NqCanvas* canvas) {
    NqRect bounds;
    getLocalBounds(&bounds);
    NqImage* image = getImage();
    NqImageSize size;
    if (fTiled & 1) {
        fHandler.drawTiled(canvas, bounds, fTileMode != 0, fAlpha, fPreview != 0);
    } else if (image && image->getSize(&size)) {
        NqRect placed;
        NqRect::place(&placed, size.width, size.height, bounds, fFit, 5);
        if (!fHandler.draw(canvas, placed, fAlpha, fPreview != 0)) draw_broken_box(canvas, placed);
    }
    if (getLayerFocus() == this) {
        NqPaint ring;
        ring.setARGB(0xFF, 0, 0, 0xFF);
        ring.setStroke(true);
        ring.setStrokeWidth(3 * kPixel);
        NqRect r;
        int32_t in = kPixel + kHalf;
        r.set(bounds.left + in, bounds.top + in, bounds.right - in, bounds.bottom - in);
        canvas->drawRect(r, ring);
    }
}

bool NqImageView::HandleEvent(NqEvent* event) {
    if (event->getType() == kPlugin_NqEvent && event->getFast16() == 0) {
        switch (event->getFast32()) {
        case 1:
            setLoop(true);
            play();
            return true;
        case 2:
            pause();
            return true;
        case 3:
            pause();
            rewind();
            return true;
        default:
            break;
        }
    }
    return NqView::HandleEvent(event);
}
