// The emoticon draw helper and its image handlers.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/emoticon/NqEmotDrawHelper.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqView.h"

namespace {
bool rect_empty(const NqRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
} // namespace

NqEmotImageHandler::NqEmotImageHandler(uint8_t ownerFlags, NqView* view, uint32_t code,
                                       NqImage* image, const NqUnicodeImageInfo& info)
    : NqImageHandler(view ? view->getSinkID() : 0), fView(view), fCode(code), fInfo(info),
      fOwnerFlags(ownerFlags) {
    int32_t h = 0;
    image->getHeight(&h);
    fInfo.fTop = int8_t(fInfo.fTop - ((h + 0x8000) >> 16));
    // The handler's clock posts its frame events to the view; its frames are drawn in place.
    setImage(image, false);
    uint32_t duration = NqImage::kUnset;
    if (image->getDuration(&duration) && duration != NqImage::kUnset && duration != 0) {
        fDirty = {0, 0, 0, 0};
        setLoop(true);
        resume();
    } else {
        fView = nullptr;
    }
}

NqEmotImageHandler::~NqEmotImageHandler() = default;

void NqEmotImageHandler::draw(NqCanvas* canvas, const NqPaint& paint, hsGFixed x, hsGFixed y) {
    NqImage* image = getImage();
    hsGFixed c = 0x10000;
    if (!(fInfo.fFlags & NqUnicodeImageInfo::kFixedSize_Flag) && fInfo.fPointSize)
        c = paint.getTextSize() / fInfo.fPointSize;
    x += c * fInfo.fLeft;
    y += c * fInfo.fTop;
    int32_t w = 0, h = 0;
    image->getWidth(&w);
    image->getHeight(&h);
    NqRect place = {x, y, x + nq_math_fixed_mul(c, w), y + nq_math_fixed_mul(c, h)};
    fLast = place;
    if (fView && isPlaying() && !rect_empty(place)) {
        if (rect_empty(fDirty)) {
            fDirty = place;
        } else {
            if (place.left < fDirty.left) fDirty.left = place.left;
            if (place.top < fDirty.top) fDirty.top = place.top;
            if (place.right > fDirty.right) fDirty.right = place.right;
            if (place.bottom > fDirty.bottom) fDirty.bottom = place.bottom;
        }
    }
    NqAutoCanvasRestore keep(canvas);
    canvas->scale(c, c, x, y);
    // Through the handler, so that drawing moves the clock on to the next frame.
    drawAt(canvas, x, y, paint.getAlpha(), false);
}

void NqEmotImageHandler::frameChanged(NqImage* image) {
    NQ_ASSERT_MSG(image == getImage(), "image == this->getImage()");
    NQ_ASSERT_MSG(fView == nullptr || isPlaying(), "fView == nil || this->isPlaying()");
    if (!fView || rect_empty(fDirty)) return;
    NqRect r = fDirty;
    fDirty = {0, 0, 0, 0};
    fView->invalidateRect(&r);
}

void NqEmotImageHandler::repaint(NqImage* image, int32_t) {
    frameChanged(image);
}

NqEmotDrawHelper::~NqEmotDrawHelper() {
    clear();
}

void NqEmotDrawHelper::setTarget(uint8_t ownerFlags, NqView* view) {
    if (ownerFlags == fOwnerFlags && view == fView) return;
    clear();
    fOwnerFlags = ownerFlags;
    fView = view;
}

void NqEmotDrawHelper::clear() {
    for (int32_t i = 0; i < fHandlers.count(); i++)
        fHandlers[i]->Release();
    fHandlers.SetCount(0);
}

NqEmotImageHandler* NqEmotDrawHelper::handlerFor(uint32_t code) const {
    auto& list = const_cast<NqTArray<NqEmotImageHandler*>&>(fHandlers);
    for (int32_t i = 0; i < list.count(); i++)
        if (list[i]->codePoint() == code) return list[i];
    return nullptr;
}

bool NqEmotDrawHelper::drawGlyph(NqCanvas* canvas, const NqPaint& paint, uint32_t code,
                                 hsGFixed x, hsGFixed y, uint32_t) {
    NqEmotImageHandler* handler = handlerFor(code);
    if (!handler) {
        NqUnicodeImageInfo info = {};
        NqImage* image =
            NqUnicodeImage::CreateImage(code, NqUnicodeImage::PointSizeFor(paint.getTextSize()),
                                        &info);
        if (!image) return false;
        handler = new NqEmotImageHandler(fOwnerFlags, fView, code, image, info);
        image->Release();
        fHandlers.Append(handler);
    }
    handler->draw(canvas, paint, x, y);
    if (fHook) {
        hsGMatrix m;
        canvas->getTotalMatrix(&m);
        const NqRect& r = handler->lastPlace();
        hsGRect local, device;
        local.Set(r.left, r.top, r.right, r.bottom);
        m.MapRect(local, &device);
        fHook(fHookData, code, NqRect{device.left, device.top, device.right, device.bottom});
    }
    return true;
}
