// The hold of an action's reading is a work flag; the transports that honour it register how
// they are woken.
#include "browser/engine/framework/request/request_flow.h"

#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

RequestReadingWake gWakes[2];

// The action's work record locked while the call runs (nil before preparation).
template <typename Step>
bool with_work(NqMID* action, Step step) {
    if (!action) return false;
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    auto* w = a && a->workMID ? static_cast<RequestWork*>(NqMidGetPtr(word_ptr<NqMID>(a->workMID)))
                              : nullptr;
    bool answer = w && step(w);
    NqMidUnlock(action);
    return answer;
}

// Whether the reading was held before.
bool set_held(NqMID* action, bool held) {
    return with_work(action, [held](RequestWork* w) {
        bool was = (w->workFlags & kWorkReadingHeld) != 0;
        w->workFlags = uint8_t(held ? w->workFlags | kWorkReadingHeld : w->workFlags & ~kWorkReadingHeld);
        return was;
    });
}

} // namespace

void RequestHoldReading(NqMID* action) {
    set_held(action, true);
}

void RequestResumeReading(NqMID* action) {
    if (!set_held(action, false)) return;
    for (RequestReadingWake wake : gWakes)
        if (wake) wake(action);
}

bool RequestReadingHeld(NqMID* action) {
    return with_work(action, [](RequestWork* w) { return (w->workFlags & kWorkReadingHeld) != 0; });
}

void RequestAddReadingWake(RequestReadingWake wake) {
    for (RequestReadingWake w : gWakes)
        if (w == wake) return;
    for (RequestReadingWake& w : gWakes)
        if (!w) {
            w = wake;
            return;
        }
}

void RequestRemoveReadingWake(RequestReadingWake wake) {
    for (RequestReadingWake& w : gWakes)
        if (w == wake) w = nullptr;
}
