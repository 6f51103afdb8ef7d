// A text drawn in a width that scrolls when it does not fit: the text stands at its start for a
// pause, moves left a few pixels a step until its end shows, rests there, and starts again. A
// text that fits is placed in the width by its anchor and never moves. One marquee scrolls one
// text at a time: the first too-long text drawn through it, until a step finds that text was not
// drawn since the step before (it left the view); other too-long texts show their start.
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
    // Timing of the motion (milliseconds) and the distance of one step (pixels).
    static constexpr int32_t kStartPause = 1000, kEndPause = 1000, kStepInterval = 100;
    static constexpr int32_t kStepPixels = 2;

    NqTextMarquee(NqView* view, int32_t mode);
    ~NqTextMarquee() override;
    // Draws the text with its baseline (or the anchor's vertical point) at y in the width that
    // starts at x; the view's coordinates, as its own drawing uses them.
    void draw(NqCanvas* canvas, const char* text, int32_t length, int32_t x, int32_t y,
              int32_t width, const NqPaint& paint, uint32_t anchor);
    // Forgets the text scrolled and stops the steps.
    void reset();
    // How far the scrolled text is moved left (16.16; 0 when nothing scrolls).
    int32_t getOffset() const { return fOffset; }
    bool isScrolling() const { return !fText.isEmpty(); }
    bool HandleEvent(NqEvent* event) override;

  private:
    void schedule(int32_t delay);
    NqView* fView;
    int32_t fMode;
    NqString fText;     // the text scrolled, empty for none
    int32_t fOffset = 0; // 16.16
    int32_t fTravel = 0; // how far it moves until its end shows (16.16)
    NqRect fArea = {0, 0, 0, 0};
    bool fDrawn = false; // drawn since the last step
    uint32_t fTick = 0;
};
