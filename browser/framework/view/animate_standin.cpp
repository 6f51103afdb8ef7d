// The least form of the view animations until the animation module lands: a move runs once,
// straight from the view's frame to the target, at an even pace (the easing is kept but not
// applied), one step per interval on the suite's timers.
#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/NqAnimate.h"

NqAnimate::NqAnimate(NqView* view, int32_t kind, int32_t runs, int32_t easing)
    : fViewID(view ? view->getSinkID() : 0), fKind(kind), fRuns(runs), fEasing(easing) {}

NqAnimate::~NqAnimate() {
    stop();
}

void NqAnimate::start() {
    stop();
    NqView* view = static_cast<NqView*>(NqEventSink::Lookup(fViewID));
    if (!view || fKind != kMove_Kind || fRuns <= 0) return;
    fFrom.set(view->getX(), view->getY(), view->getX() + view->getWidth(),
              view->getY() + view->getHeight());
    fElapsed = 0;
    fTimer = NqEvent::PostTimer(fInterval, getSinkID());
}

void NqAnimate::stop() {
    if (fTimer) NqEvent::CancelDelayed(fTimer);
    fTimer = 0;
}

bool NqAnimate::HandleEvent(NqEvent* e) {
    if (e->getType() != kTimer_NqEvent) return NqEventSink::HandleEvent(e);
    if (fTimer) step();
    return true;
}

void NqAnimate::step() {
    fTimer = 0;
    NqView* view = static_cast<NqView*>(NqEventSink::Lookup(fViewID));
    if (!view) return;
    fElapsed += fInterval;
    bool done = fElapsed >= fDuration;
    auto at = [&](int32_t a, int32_t b) {
        return done ? b : a + int32_t(int64_t(b - a) * fElapsed / fDuration);
    };
    int32_t left = at(fFrom.left, fTo.left), top = at(fFrom.top, fTo.top);
    view->setBounds(left, top, at(fFrom.right, fTo.right) - left,
                    at(fFrom.bottom, fTo.bottom) - top);
    if (!done) fTimer = NqEvent::PostTimer(fInterval, getSinkID());
}
