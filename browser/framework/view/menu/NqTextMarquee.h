// One line of text that scrolls sideways when it does not fit its width. While the text fits, or
// once its scroll cycles are used up, it is drawn the ordinary way (cut with an ellipsis by the
// canvas); while it scrolls it is drawn twice, a cycle apart, inside its clip rectangle, which is
// invalidated on every step. A cycle moves the text left by its width plus a gap, a step every
// 200 ms after a 500 ms pause. A change of text, position, paint flags or text size restarts it.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/text/nq_string.h"

class NqCanvas;
class NqPaint;
class NqView;

class NqTextMarquee : public NqEventSink {
  public:
    NqTextMarquee(NqView* view, uint8_t cycles);
    ~NqTextMarquee() override;
    // Draws one line at (x, y) in the width; the anchor's vertical part is the baseline or the
    // vertical centre (anything else is reported and drawn the ordinary way).
    void drawText(NqCanvas* canvas, const char* text, int32_t length, hsGFixed x, hsGFixed y,
                  hsGFixed width, const NqPaint& paint, uint32_t anchor);
    // Stops scrolling and forgets the line: the next draw decides again.
    void reset();
    bool HandleEvent(NqEvent* event) override;

    hsGFixed getOffset() const { return fOffset; }
    bool isScrolling() const { return fCyclesLeft > 0; }
    uint8_t getCyclesLeft() const { return fCyclesLeft; }
    hsGFixed getCycleWidth() const { return fCycleWidth; }
    hsGFixed getBaselineOffset() const { return fBaselineOffset; }
    const NqRect& getRect() const { return fRect; }

  private:
    void stop();

    NqView* fView;
    NqString fText;
    hsGFixed fX = 0, fY = 0;
    hsGFixed fTextSize = 0;
    hsGFixed fBaselineOffset = 0;
    hsGFixed fCycleWidth = 0;
    NqRect fRect = {0, 0, 0, 0};
    hsGFixed fOffset = 0;
    uint8_t fCycles;
    uint8_t fCyclesLeft = 0;
    uint8_t fPaintFlags = 0;
    uint32_t fTimer = 0;
    int32_t fStartDelay = 500, fStepDelay = 200;
    hsGFixed fStep = 0x30000, fGap = 0x80000;
};
