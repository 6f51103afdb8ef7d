// Animations of a view: a move of its frame to a target rectangle in timed steps.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/view/NqView.h"

class NqAnimate : public NqEventSink {
  public:
    enum Kind : int32_t { kMove_Kind = 3 };
    // An animation of the view (kept by its sink id) of the kind, run runs times; easing is
    // 16.16.
    NqAnimate(NqView* view, int32_t kind, int32_t runs, int32_t easing);
    ~NqAnimate() override;
    void setTarget(const NqRect& frame) { fTo = frame; }
    void setDuration(int32_t ms) { fDuration = ms > 0 ? ms : 0; }
    void setStepInterval(int32_t ms) { fInterval = ms > 0 ? ms : 1; }
    void start();
    void stop();
    bool isRunning() const { return fTimer != 0; }
    int32_t easing() const { return fEasing; }
    bool HandleEvent(NqEvent* e) override;

  private:
    void step();
    uint32_t fViewID;
    int32_t fKind, fRuns, fEasing;
    NqRect fFrom = {0, 0, 0, 0}, fTo = {0, 0, 0, 0};
    int32_t fDuration = 0, fInterval = 100, fElapsed = 0;
    uint32_t fTimer = 0;
};
