// The text marquee: a too-long line drawn twice, shifted, inside its clip rectangle, moved on
// delayed timer events to itself.
#include "browser/framework/view/menu/NqTextMarquee.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/NqView.h"

namespace {
// Payload of the timer event: the first after the start delay, then a step.
constexpr uint16_t kFirstTick = 0, kStepTick = 1;
} // namespace

NqTextMarquee::NqTextMarquee(NqView* view, uint8_t cycles) : fView(view), fCycles(cycles) {}

NqTextMarquee::~NqTextMarquee() {
    stop();
}

void NqTextMarquee::stop() {
    if (fTimer) NqEvent::CancelDelayed(fTimer);
    fTimer = 0;
    fCyclesLeft = 0;
}

void NqTextMarquee::reset() {
    stop();
    fText.set("");
    fOffset = 0;
}

void NqTextMarquee::drawText(NqCanvas* canvas, const char* text, int32_t length, hsGFixed x,
                             hsGFixed y, hsGFixed width, const NqPaint& paint, uint32_t anchor) {
    uint32_t v = NqCanvas::kVAnchorMask & anchor;
    if (v != NqCanvas::kBaselineAnchor && v != NqCanvas::kVCenterAnchor) {
        NQ_ASSERT_MSG(false, "(NqCanvas::kBaselineAnchor == (NqCanvas::kVAnchorMask & anchor) || "
                             "NqCanvas::kVCenterAnchor == (NqCanvas::kVAnchorMask & anchor))");
        canvas->drawTextEllipsis(text, length, x, y, width, paint, anchor);
        return;
    }
    if (!text) length = 0;
    bool same = fTimer != 0 && length > 0 && fText.equalsBytes(text, length) && x == fX &&
                y == fY && paint.getFlags() == fPaintFlags && paint.getTextSize() == fTextSize;
    if (same) {
        if (fCyclesLeft > 0) {
            NqAutoCanvasRestore restore(canvas);
            canvas->clipRect(fRect);
            hsGFixed baseline = y + fBaselineOffset;
            canvas->drawText(text, length, x - fOffset, baseline, paint, NqCanvas::kBaselineAnchor);
            canvas->drawText(text, length, x + fCycleWidth - fOffset, baseline, paint,
                             NqCanvas::kBaselineAnchor);
        } else {
            canvas->drawTextEllipsis(text, length, x, y, width, paint, anchor);
        }
        return;
    }
    // A new line: it is drawn the ordinary way and scrolls only when it had to be cut. An empty
    // text or no width has nothing to scroll.
    stop();
    fX = x;
    fY = y;
    fText.setBytes(length > 0 ? text : "", length);
    fTextSize = paint.getTextSize();
    fPaintFlags = paint.getFlags();
    fOffset = 0;
    bool cut = canvas->drawTextEllipsis(text, length, x, y, width, paint, anchor);
    if (!cut || length <= 0 || width <= 0) return;
    hsGFixed ascent = 0, descent = 0;
    paint.getFontMetrics(&ascent, &descent);
    hsGFixed height = descent - ascent;
    fBaselineOffset = v == NqCanvas::kVCenterAnchor ? -height / 2 - ascent : 0;
    fRect.set(x, y + ascent + fBaselineOffset, x + width, y + ascent + height + fBaselineOffset);
    fCycleWidth = paint.measureText(text, length) + fGap;
    fCyclesLeft = fCycles;
    if (fCyclesLeft == 0) return;
    NqEvent* e = new NqEvent(kTimer_NqEvent, getSinkID());
    e->setFast16(kFirstTick);
    fTimer = NqEvent::PostDelayedTo(e, fStartDelay, getSinkID());
}

bool NqTextMarquee::HandleEvent(NqEvent* event) {
    if (event->getType() != kTimer_NqEvent || fTimer == 0) return NqEventSink::HandleEvent(event);
    if (event->getFast16() == kStepTick) fOffset += fStep;
    if (fOffset > fCycleWidth) {
        fOffset -= fCycleWidth;
        if (fCyclesLeft > 0) fCyclesLeft--;
        if (fCyclesLeft == 0) {
            if (fView) fView->invalidateRect(&fRect);
            return true;
        }
    } else if (fCyclesLeft == 0) {
        if (fView) fView->invalidateRect(&fRect);
        return true;
    }
    NqEvent* e = new NqEvent(kTimer_NqEvent, getSinkID());
    e->setFast16(kStepTick);
    fTimer = NqEvent::PostDelayedTo(e, fStepDelay, getSinkID());
    if (fView) fView->invalidateRect(&fRect);
    return true;
}
