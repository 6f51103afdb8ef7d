// Running transitions: starting, stepping on delayed events, reversing and finishing, and the
// requests of each kind.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/transition/NqTransition.h"

namespace {

int32_t slot_of(int32_t kind) {
    switch (kind) {
    case NqTransition::kPopupForward:
    case NqTransition::kPopupBack:
        return NqTransitionSet::kPopupMenuSlot;
    case NqTransition::kScreenPush:
    case NqTransition::kScreenPop:
    case NqTransition::kSlideFromRight:
    case NqTransition::kSlideFromLeft:
    case NqTransition::kSwap:
        return NqTransitionSet::kScreenSlot;
    default:
        return NqTransitionSet::kPopupSlot;
    }
}

int32_t lerp(int32_t a, int32_t b, int32_t t, int32_t d) {
    if (d <= 0) return b;
    return a + int32_t(int64_t(b - a) * t / d);
}

} // namespace

NqTransition::NqTransition(int32_t kind, NqView* a, NqView* b, int32_t dx, int32_t dy)
    : fDX(dx), fDY(dy), fA(a), fB(b), fKind(kind) {
    if (fA) fA->AddRef();
    if (fB) fB->AddRef();
}

NqTransition::~NqTransition() {
    if (fTimer) NqEvent::CancelDelayed(fTimer);
    unbufferMovingView();
    if (fA) fA->Release();
    if (fB) fB->Release();
}

void NqTransition::place(int32_t t) {
    if (fA)
        fA->setLocation(lerp(fStart[0], fStart[0] + fDX, t, fDuration),
                        lerp(fStart[1], fStart[1] + fDY, t, fDuration));
    if (fB)
        fB->setLocation(lerp(fStart[2], fStart[2] + fDX, t, fDuration),
                        lerp(fStart[3], fStart[3] + fDY, t, fDuration));
}

// A popup opening or closing moves up or down alone over what stays behind it, its contents
// unchanged: when it is opaque its pixels do not depend on what lies under it, and when they
// do not depend on where it stands within a pixel either, it is buffered (565) for the slide,
// drawn once and composited at each step where it would draw itself.
void NqTransition::bufferMovingView() {
    if (!fB || fB->isBuffered() || !fB->isOpaqueForDrawing() ||
        !NqViewBuffer::SlidesUnchanged(fB))
        return;
    fB->setBufferedQuietly(true);
    fBuffering = true;
}

void NqTransition::unbufferMovingView() {
    if (!fBuffering) return;
    fBuffering = false;
    if (fB) fB->setBufferedQuietly(false);
}

void NqTransition::start(int32_t duration) {
    if (fRunning) return;
    fStart[0] = fA ? fA->getX() : 0;
    fStart[1] = fA ? fA->getY() : 0;
    fStart[2] = fB ? fB->getX() : 0;
    fStart[3] = fB ? fB->getY() : 0;
    fDuration = duration;
    fRunning = true;
    fOffset = 0;
    fStartTime = NqTimer_Now();
    step();
}

void NqTransition::step() {
    fTimer = 0;
    if (!fRunning) return;
    int32_t elapsed = int32_t(NqTimer_Now() - fStartTime);
    int32_t t = fReversed ? fOffset - elapsed : fOffset + elapsed;
    if ((!fReversed && t > fDuration) || (fReversed && t < 0)) {
        finish();
        return;
    }
    // Contents that changed during the slide: drawn afresh from here on, as they were without
    // the buffer.
    if (fBuffering && NqViewBuffer::RenderedInPart(fB->getSinkID())) unbufferMovingView();
    place(t);
    // About half a pixel off, the buffer's pixels may not hold.
    if (fBuffering && !NqViewBuffer::SlideReaches(fB->getY())) unbufferMovingView();
    fTimer = NqEvent::PostDelayed(new NqEvent(kStep_EventType, getSinkID()), kStepMs);
}

bool NqTransition::HandleEvent(NqEvent* event) {
    if (event->getType() == kStep_EventType) {
        AddRef();
        step();
        Release();
        return true;
    }
    return NqEventSink::HandleEvent(event);
}

void NqTransition::reverse() {
    uint32_t now = NqTimer_Now();
    int32_t elapsed = int32_t(now - fStartTime);
    fOffset = fReversed ? fOffset - elapsed : fOffset + elapsed;
    if (fOffset < 0) fOffset = 0;
    if (fOffset > fDuration) fOffset = fDuration;
    fReversed = !fReversed;
    fStartTime = now;
}

void NqTransition::finish() {
    bool wasRunning = fRunning;
    fRunning = false;
    if (fTimer) NqEvent::CancelDelayed(fTimer);
    fTimer = 0;
    if (wasRunning) place(fReversed ? 0 : fDuration);
    unbufferMovingView();
    NqView* a = fA;
    NqView* b = fB;
    fA = fB = nullptr;
    if (a) a->Release();
    if (b) b->Release();
    if (fCalled) return;
    fCalled = true;
    if (fReversed && fReverseProc)
        fReverseProc(fReverseArg);
    else if (fDone)
        fDone(fDoneArg);
}

void NqTransition::PopLayerDone(void* layer) {
    NqViewLayer* l = static_cast<NqViewLayer*>(layer);
    if (!NQ_CHECK(l)) return;
    NqApplication::popLayer(l, l);
    l->Release();
}

void NqTransition::RemoveViewDone(void* view) {
    NqView* v = static_cast<NqView*>(view);
    if (!NQ_CHECK(v)) return;
    v->removeFromParent();
    v->Release();
}

// --- requests --------------------------------------------------------------------------------

void NqTransition::run(NqTransitionSet* holder, int32_t kind, NqView* oldView, NqView* newView,
                       NqTransitionProc done, void* doneArg, NqTransitionProc rev, void* revArg) {
    if (kind < 0 || kind > kSwap) {
        NQ_ASSERT(oldView == nullptr);
        kind = kPopupOpen;
    }
    int32_t s = slot_of(kind);
    NqTransition* running = holder ? holder->fSlots[s] : nullptr;
    if (running && !running->fRunning) running = nullptr;
    auto complete = [&]() {
        if (done) done(doneArg);
    };
    auto begin = [&](NqView* a, NqView* b, int32_t dx, int32_t dy, int32_t duration) {
        NqTransition* t = new NqTransition(kind, a, b, dx, dy);
        t->fDone = done;
        t->fDoneArg = doneArg;
        t->fReverseProc = rev;
        t->fReverseArg = revArg;
        if (holder) holder->put(s, t);
        if (kind == kPopupOpen || kind == kPopupClose) t->bufferMovingView();
        t->start(duration);
        if (!holder) {
            t->finish();
            t->Release();
        }
    };
    switch (kind) {
    case kScreenPush:
    case kScreenPop: {
        if (!NQ_CHECK(newView)) return;
        NqView* app = newView->getApplication();
        int32_t w = app ? app->getWidth() : newView->getWidth();
        int32_t restX = app && app != newView ? app->getX() : 0,
                restY = app && app != newView ? app->getY() : 0;
        if (!oldView) {
            newView->setLocation(restX, restY);
            complete();
            return;
        }
        if (running && kind == kScreenPop && running->fKind == kScreenPush &&
            running->fA == newView) {
            running->reverse();
            return;
        }
        if (running) running->finish();
        int32_t d = GetDuration(kScreen);
        if (kind == kScreenPush) {
            if (!d) {
                newView->setLocation(restX, restY);
                oldView->setVisible(false);
                newView->setVisible(true);
                complete();
                return;
            }
            newView->setLocation(restX + w, restY);
            newView->setVisible(true);
            begin(oldView, newView, -w, 0, d);
        } else {
            newView->setVisible(true);
            if (!d) {
                newView->setLocation(restX, restY);
                complete();
                return;
            }
            begin(oldView, newView, w, 0, d);
        }
        return;
    }
    case kPopupForward:
    case kPopupBack: {
        if (running) {
            NQ_ASSERT_MSG(
                !(running->fKind == kind && running->fA == oldView && running->fB == newView),
                "!fImpl->fPopupFBAnim->equals(intent, oldView, newView)");
            running->finish();
        }
        if (!newView) return;
        int32_t dd = kind == kPopupForward ? -newView->getWidth() : newView->getWidth();
        newView->offsetBy(-dd, 0);
        int32_t d = GetDuration(kPopup);
        if (!d) {
            if (oldView) oldView->offsetBy(dd, 0);
            newView->offsetBy(dd, 0);
            complete();
            return;
        }
        begin(oldView, newView, dd, 0, d);
        return;
    }
    case kPopupOpen:
    case kPopupClose: {
        NQ_ASSERT(oldView == nullptr);
        if (!newView) return;
        if (running && running->fB == newView) {
            if (running->fKind == kind) return;
            // Closing while it opens (or the other way round): back from where it is.
            running->fKind = kind;
            running->reverse();
            if (rev) {
                running->fReverseProc = rev;
                running->fReverseArg = revArg;
            }
            if (kind == kPopupClose && done && !running->fReverseProc) {
                running->fReverseProc = done;
                running->fReverseArg = doneArg;
            }
            return;
        }
        if (running) running->finish();
        int32_t h = newView->getHeight();
        int32_t d = GetDuration(kind == kPopupOpen ? kPopupOpenDuration : kPopupCloseDuration);
        if (!d) {
            if (kind == kPopupClose) newView->offsetBy(0, h);
            complete();
            return;
        }
        if (kind == kPopupOpen) {
            newView->offsetBy(0, h);
            begin(nullptr, newView, 0, -h, d);
        } else {
            begin(nullptr, newView, 0, h, d);
        }
        return;
    }
    default: { // kinds 6, 7 and 8
        if (!NQ_CHECK(newView)) return;
        if (!oldView) {
            newView->setLocation(0, 0);
            newView->setVisible(true);
            complete();
            return;
        }
        if (running && kind == kSlideFromLeft && running->fKind == kSlideFromRight &&
            running->fA == newView) {
            running->reverse();
            return;
        }
        if (running) running->finish();
        int32_t d = GetDuration(kScreen);
        if (!d || kind == kSwap) {
            newView->setLocation(oldView->getX(), oldView->getY());
            oldView->setVisible(false);
            newView->setVisible(true);
            complete();
            return;
        }
        int32_t w = oldView->getWidth();
        if (kind == kSlideFromRight) {
            newView->setLocation(oldView->getX() + w, oldView->getY());
            newView->setVisible(true);
            begin(oldView, newView, -w, 0, d);
        } else {
            newView->setLocation(oldView->getX() - w, oldView->getY());
            newView->setVisible(true);
            begin(oldView, newView, w, 0, d);
        }
        return;
    }
    }
}

// --- the holder ------------------------------------------------------------------------------

void NqTransitionSet::Create(NqTransitionSet** out) {
    *out = new NqTransitionSet;
}

void NqTransitionSet::put(int32_t s, NqTransition* t) {
    if (fSlots[s]) {
        fSlots[s]->finish();
        fSlots[s]->Release();
    }
    fSlots[s] = t;
}

void NqTransitionSet::finishAll() {
    for (NqTransition* t : fSlots)
        if (t) t->finish();
}

void NqTransitionSet::Destroy(NqTransitionSet* holder) {
    if (!holder) return;
    holder->finishAll();
    for (NqTransition*& t : holder->fSlots) {
        if (t) t->Release();
        t = nullptr;
    }
    delete holder;
}
