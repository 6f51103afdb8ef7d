// The text marquee: one too-long text moved across its width on delayed events to itself.
#include <cstring>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/menu/NqTextMarquee.h"

NqTextMarquee::NqTextMarquee(NqView* view, int32_t mode) : fView(view), fMode(mode) {}

NqTextMarquee::~NqTextMarquee() {
    if (fTick) NqEvent::CancelDelayed(fTick);
}

void NqTextMarquee::reset() {
    if (fTick) NqEvent::CancelDelayed(fTick);
    fTick = 0;
    fText.set("");
    fOffset = fTravel = 0;
    fDrawn = false;
}

void NqTextMarquee::schedule(int32_t delay) {
    if (fTick) NqEvent::CancelDelayed(fTick);
    fTick = NqEvent::PostDelayedTo(new NqEvent(kCustom_NqEvent, getSinkID()), delay, getSinkID());
}

void NqTextMarquee::draw(NqCanvas* canvas, const char* text, int32_t length, int32_t x, int32_t y,
                         int32_t width, const NqPaint& paint, uint32_t anchor) {
    if (!text || length <= 0 || width <= 0) return;
    // The text's rows by its vertical anchor, a pixel more on each side.
    hsGFixed ascent, descent;
    paint.getFontMetrics(&ascent, &descent);
    hsGFixed h = descent - ascent, top = y + ascent;
    switch (anchor & NqCanvas::kVAnchorMask) {
    case NqCanvas::kTopAnchor:
        top = y;
        break;
    case NqCanvas::kBottomAnchor:
        top = y - h;
        break;
    case NqCanvas::kVCenterAnchor:
        top = y - h / 2;
        break;
    default:
        break;
    }
    NqRect area;
    area.set(x, top - (1 << 16), x + width, top + h + (1 << 16));
    hsGFixed full = paint.measureText(text, length);
    bool mine = !fText.isEmpty() && fText.length() == length &&
                memcmp(fText.text(), text, size_t(length)) == 0;
    if (full <= width) {
        if (mine) reset();
        canvas->drawTextEllipsis(text, length, x, y, width, paint, anchor);
        return;
    }
    if (fText.isEmpty()) {
        // The first too-long text: it rests at its start, then moves.
        fText.setBytes(text, length);
        fOffset = 0;
        mine = true;
        schedule(kStartPause);
    }
    int32_t offset = 0;
    if (mine) {
        fTravel = full - width;
        if (fOffset > fTravel) fOffset = fTravel;
        offset = fOffset;
        fArea = area;
        fDrawn = true;
    }
    NqAutoCanvasRestore restore(canvas);
    canvas->clipRect(area);
    canvas->drawText(text, length, x - offset, y, paint,
                     (anchor & NqCanvas::kVAnchorMask) | NqCanvas::kLeftAnchor);
}

bool NqTextMarquee::HandleEvent(NqEvent* event) {
    if (event->getType() != kCustom_NqEvent) return NqEventSink::HandleEvent(event);
    fTick = 0;
    if (fText.isEmpty()) return true;
    if (!fDrawn) {
        // The text left the view: the next too-long text drawn takes its place.
        reset();
        if (fView) fView->invalidate();
        return true;
    }
    fDrawn = false;
    if (fOffset >= fTravel) {
        // Rested at the end: back to the start, which rests again.
        fOffset = 0;
        schedule(kStartPause);
    } else {
        fOffset += kStepPixels << 16;
        if (fOffset > fTravel) fOffset = fTravel;
        schedule(fOffset >= fTravel ? kEndPause : kStepInterval);
    }
    if (fView) fView->invalidateRect(&fArea);
    return true;
}
