// The image handler with its animation clock and frame events, and the view handler.
#include "browser/framework/image/NqImageHandler.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/view/NqView.h"

namespace {

constexpr char kHandlerParam[] = "gNqHandler";

uint32_t now() {
    return NqTimer_Now();
}

// Installed on the image so that the image does not hold the handler alive.
class NqImageHandlerListener : public NqImageListener {
  public:
    explicit NqImageHandlerListener(NqImageHandler* handler) : fHandler(handler) {}
    void sizeChanged(NqImage* image, const NqImageSize& size) override {
        fHandler->sizeChanged(image, size);
    }
    void durationChanged(NqImage* image, uint32_t ms) override {
        fHandler->durationChanged(image, ms);
    }
    void contentChanged(NqImage* image) override { fHandler->contentChanged(image); }
    void frameChanged(NqImage* image, int32_t value) override {
        fHandler->frameChanged(image, value);
    }

  private:
    NqImageHandler* fHandler;
};

} // namespace

// --- the clock ----------------------------------------------------------------------------------

void NqImageHandlerRef::cancel() {
    if (fEvent) NqEvent::CancelDelayed(fEvent);
    fEvent = 0;
}

void NqImageHandlerRef::pause() {
    if (!NQ_CHECK(fPtr)) return;
    if (!(fPtr->fFlags & NqImageHandler::kPlaying_Flag)) return;
    fPtr->fFlags &= uint8_t(~NqImageHandler::kPlaying_Flag);
    fElapsed += now() - fStartTime;
}

void NqImageHandlerRef::rewind() {
    if (!NQ_CHECK(fPtr)) return;
    fElapsed = 0;
    fStartTime = now();
}

void NqImageHandlerRef::resume() {
    if (!NQ_CHECK(fPtr)) return;
    if (fPtr->fFlags & NqImageHandler::kPlaying_Flag) return;
    fPtr->fFlags |= NqImageHandler::kPlaying_Flag;
    fStartTime = now();
    advance();
}

void NqImageHandlerRef::advance() {
    if (!NQ_CHECK(fPtr)) return;
    NQ_ASSERT_MSG(fPtr->fFlags & NqImageHandler::kPlaying_Flag,
                  "fPtr->fFlags & NqImageHandler::kPlaying_Flag");
    NqImage* image = fPtr->fImage;
    uint32_t duration = 0;
    if (!image || !image->getDuration(&duration) || duration == 0) return;
    uint32_t rel = now() - fStartTime;
    NQ_ASSERT_MSG(int32_t(rel) >= 0, "(S32)relTime >= 0");
    if (fElapsed + rel > duration) {
        if (fPtr->fFlags & NqImageHandler::kLoop_Flag) {
            rewind();
            rel = 0;
        } else {
            pause();
            rewind();
            return; // the image stays on its frame until the next draw
        }
    }
    uint32_t delay = 0;
    if (image->seekTo(fElapsed + rel, &delay))
        fPtr->repaint(image);
    else
        schedule(delay);
}

void NqImageHandlerRef::schedule(uint32_t delay) {
    if (!NQ_CHECK(fPtr) || !NQ_CHECK(fPtr->fImage)) return;
    NQ_ASSERT(fPtr->fFlags & NqImageHandler::kPlaying_Flag);
    cancel();
    if (fPtr->fSinkID == 0) return;
    NqRPCEvent* e = new NqRPCEvent(FrameCallback, fPtr->fSinkID);
    e->addRefCnt(kHandlerParam, this);
    // A frame that asks for no wait still waits the floor: the loop never spins.
    uint32_t wait = delay == 0 ? NqImageHandler::kMinFrameDelay : delay;
    fEvent = NqEvent::PostDelayed(e, int32_t(wait > 0x7FFFFFFF ? 0x7FFFFFFF : wait));
}

void NqImageHandlerRef::FrameCallback(NqEventSink* sink, NqEvent* event) {
    NqImageHandlerRef* ref = static_cast<NqImageHandlerRef*>(event->findRefCnt(kHandlerParam));
    NQ_ASSERT_MSG(ref, "evt->findPtr(gNqImageHandlerPtr, (void**)&ref, nil)");
    if (!ref) return;
    NqImageHandler* handler = ref->fPtr;
    if (!handler || !(handler->fFlags & NqImageHandler::kPlaying_Flag)) return;
    if (!NQ_CHECK_MSG(sink && handler->fSinkID == sink->getSinkID(),
                      "handler->fSinkID == sink->getID()"))
        return;
    ref->fEvent = 0;
    handler->repaint(handler->fImage, 0);
}

// --- the handler --------------------------------------------------------------------------------

NqImageHandler::NqImageHandler(uint32_t sinkID) : fSinkID(sinkID) {}

NqImageHandler::~NqImageHandler() {
    if (fHandlerRef) {
        fHandlerRef->fPtr = nullptr;
        fHandlerRef->cancel();
        fHandlerRef->Release();
        fHandlerRef = nullptr;
    }
    if (fImage) {
        fImage->setListener(nullptr);
        fImage->Release();
        fImage = nullptr;
    }
}

NqImageHandlerRef* NqImageHandler::ref() {
    if (!fHandlerRef) {
        fHandlerRef = new NqImageHandlerRef;
        fHandlerRef->fPtr = this;
    }
    return fHandlerRef;
}

void NqImageHandler::setImage(NqImage* image, bool repaintNow) {
    if (image == fImage) return;
    if (fImage) fImage->setListener(nullptr);
    if (image) image->AddRef();
    NqImage* old = fImage;
    fImage = image;
    if (old) old->Release();
    if (!fImage) return;
    if (fHandlerRef) fHandlerRef->cancel();
    if (repaintNow) repaint(fImage);
    NqImageHandlerListener* listener = new NqImageHandlerListener(this);
    fImage->setListener(listener);
    listener->Release();
    NqImageSize size;
    if (fImage->getSize(&size)) sizeChanged(fImage, size);
}

void NqImageHandler::setSinkID(uint32_t id) {
    if (id == fSinkID) return;
    if (fHandlerRef) fHandlerRef->cancel();
    fSinkID = id;
}

bool NqImageHandler::isAnimated() const {
    if (!fImage) return true;
    uint32_t d = 0;
    return fImage->getDuration(&d) && d != 0;
}

void NqImageHandler::pause() {
    if (isAnimated()) ref()->pause();
}

void NqImageHandler::rewind() {
    if (isAnimated()) ref()->rewind();
}

void NqImageHandler::resume() {
    if (isAnimated()) ref()->resume();
}

bool NqImageHandler::drawn(int32_t result) {
    if (!NqImage::IsSuccessResult(result)) return false;
    fFlags |= kDrawn_Flag;
    if (fFlags & kPlaying_Flag) {
        ref()->fBackoff = 0;
        ref()->advance();
    }
    return true;
}

bool NqImageHandler::drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode, uint8_t alpha,
                               bool preview) {
    if (!fImage) return false;
    return drawn(fImage->drawTiled(canvas, bounds, mode, alpha, preview));
}

bool NqImageHandler::drawAt(NqCanvas* canvas, int32_t x, int32_t y, uint8_t alpha,
                            bool preview) {
    if (!fImage) return false;
    return drawn(fImage->drawAt(canvas, x, y, alpha, preview));
}

bool NqImageHandler::draw(NqCanvas* canvas, const NqRect& rect, uint8_t alpha, bool preview) {
    if (!fImage) return false;
    return drawn(fImage->drawIn(canvas, rect, alpha, preview));
}

void NqImageHandler::durationChanged(NqImage* image, uint32_t) {
    NQ_ASSERT_MSG(fImage == image, "fImage == image");
    if (fFlags & kPlaying_Flag) {
        ref()->resume();
        repaint(image);
    }
}

void NqImageHandler::contentChanged(NqImage* image) {
    NQ_ASSERT_MSG(fImage == image, "fImage == image");
    repaint(image);
}

void NqImageHandler::frameChanged(NqImage* image, int32_t) {
    NQ_ASSERT_MSG(fImage == image, "fImage == image");
    repaint(image);
}

void NqImageHandler::repaint(NqImage*, int32_t) {}

// --- the view handler ---------------------------------------------------------------------------

void NqImageViewHandler::setView(NqView* view, int32_t x, int32_t y, bool autoSize) {
    fViewID = view ? view->getSinkID() : 0;
    fAutoSize = autoSize;
    NqImageSize size;
    if (getImage() && getImage()->getSize(&size))
        fRect.set(x, y, x + size.width, y + size.height);
    else
        fRect.set(x, y, x, y);
}

void NqImageViewHandler::setViewRect(NqView* view, const NqRect& rect, bool autoSize) {
    fViewID = view ? view->getSinkID() : 0;
    fAutoSize = autoSize;
    fRect = rect;
    NqImageSize size;
    if (getImage() && getImage()->getSize(&size)) sizeChanged(getImage(), size);
}

void NqImageViewHandler::sizeChanged(NqImage* image, const NqImageSize& size) {
    NQ_ASSERT_MSG(image == getImage(), "image == this->getImage()");
    NqView* view = static_cast<NqView*>(NqEventSink::Lookup(fViewID));
    if (!view) return;
    if (fAutoSize) view->setSize(size.width, size.height);
    if (fRect.right == fRect.left && fRect.bottom == fRect.top) {
        NqRect old = fRect;
        fRect.set(fRect.left, fRect.top, fRect.left + size.width, fRect.top + size.height);
        view->invalidateRect(&old);
        view->invalidateRect(&fRect);
    }
}

void NqImageViewHandler::repaint(NqImage* image, int32_t) {
    NQ_ASSERT_MSG(image == getImage(), "image == this->getImage()");
    if (NqView* view = static_cast<NqView*>(NqEventSink::Lookup(fViewID))) view->invalidate();
}
