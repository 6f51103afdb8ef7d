// The engine's timers for fuzz targets that lay out without an engine: ids handed out and
// cancelled in a small pending set, the marquee functions (7 and 8) refused past ten pending,
// as the engine's timer list refuses them, so that the marquees' refused path runs too.
#include <cstdint>

#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/timers/timers.h"

namespace {
constexpr int32_t kSlots = 35;
uint32_t gIds[kSlots];
int32_t gFuncs[kSlots];
uint32_t gNext = 1;
} // namespace

uint32_t TimerStartFunc(int32_t, int32_t index, uint32_t) {
    if (index < 0 || index >= kTimerFuncs) return 0;
    int32_t marquees = 0, free = -1;
    for (int32_t i = 0; i < kSlots; i++) {
        if (gIds[i] && (gFuncs[i] == kTimerMarqueeA || gFuncs[i] == kTimerMarqueeB)) marquees++;
        if (!gIds[i] && free < 0) free = i;
    }
    bool marquee = index == kTimerMarqueeA || index == kTimerMarqueeB;
    if (free < 0 || (marquee && marquees >= kTimerMaxMarquees)) return 0;
    gIds[free] = gNext++;
    if (!gNext) gNext = 1;
    gFuncs[free] = index;
    return gIds[free];
}

int32_t TimerCancel(uint32_t id) {
    if (!id) return 0;
    for (int32_t i = 0; i < kSlots; i++)
        if (gIds[i] == id) {
            gIds[i] = 0;
            return 0;
        }
    return -1;
}

// No card timer runs without an engine: a covered card keeps none.
int32_t NavCardTimerSuspend(uint32_t* context) {
    if (context) *context = 0;
    return 0;
}
void NavCardTimerResume(uint32_t, int32_t) {}
void NavCardTimerDrop(uint32_t) {}
