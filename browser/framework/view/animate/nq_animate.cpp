// The animation base: the running state, repetitions and the timer events it posts itself.
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/view/animate/NqAnimate.h"

namespace {

constexpr char kOpParam[] = "opanimate";
constexpr char kUnref[] = "unref";

} // namespace

NqAnimate::NqAnimate() = default;

NqAnimate::~NqAnimate() {
    if (fTimer) NqEvent::CancelDelayed(fTimer);
}

void NqAnimate::setFlags(uint8_t flags) {
    fAnimFlags = uint16_t((fAnimFlags & 0xFF00) | flags);
}

void NqAnimate::setAutoRelease(bool on) {
    uint8_t flags = getFlags();
    setFlags(on ? uint8_t(flags | kAutoRelease) : uint8_t(flags & ~kAutoRelease));
}

void NqAnimate::start() {
    if (isRunning() || fRepeatCount == 0) return;
    fAnimFlags |= kRunning;
    fRepeatsDone = 0;
    fStartTime = NqTimer_Now();
    tick();
}

void NqAnimate::stop() {
    fAnimFlags &= uint16_t(~kRunning);
    if (fTimer) NqEvent::CancelDelayed(fTimer);
    fTimer = 0;
}

void NqAnimate::setRepeatCount(uint16_t n) {
    fRepeatCount = (n & 0x8000) ? int16_t(-1) : int16_t(n);
    if (n == 0) stop();
}

void NqAnimate::setInterval(int32_t ms) {
    fInterval = ms > 0 ? uint32_t(ms) : 0;
}

void NqAnimate::setDuration(int32_t ms) {
    fDuration = ms > 0 ? uint32_t(ms) : 0;
}

void NqAnimate::apply(uint32_t) {}

void NqAnimate::tick() {
    uint32_t now = NqTimer_Now();
    uint32_t elapsed = now - fStartTime;
    // A repetition of no length ends at its first step.
    if (elapsed > fDuration || fDuration == 0) {
        if (fRepeatCount >= 0 && ++fRepeatsDone >= fRepeatCount) {
            fTimer = 0;
            apply(fDuration);
            stop();
            if (getFlags() & kAutoRelease) {
                // Released from the event loop, once this call and its callers are done.
                NqEvent* e = new NqEvent(kNotify_NqEvent, getSinkID());
                e->addString(kOpParam, kUnref);
                NqEvent::Post(e);
            }
            return;
        }
        elapsed = fDuration ? elapsed % fDuration : 0;
        fStartTime = now - elapsed;
    }
    apply(elapsed);
    // apply may have stopped the animation.
    if (!isRunning()) return;
    int32_t interval = fInterval < uint32_t(kTimerFloor) ? kTimerFloor : int32_t(fInterval);
    fTimer = NqEvent::PostTimer(interval, getSinkID());
}

bool NqAnimate::HandleEvent(NqEvent* event) {
    if (event->getType() == kNotify_NqEvent && event->hasString(kOpParam, kUnref)) {
        Release(); // may be the last reference: nothing of this object is used after it
        return true;
    }
    if (event->getType() == kTimer_NqEvent) {
        fTimer = 0;
        if (isRunning()) tick();
        return true;
    }
    return NqEventSink::HandleEvent(event);
}
