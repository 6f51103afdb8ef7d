// The engine's delta list of timers (see timers.h). A slot's delay counts from the deadline of
// the slot before it; the first slot's deadline is the suite timer's.
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/browser/timers/net_timers.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

struct Slot {
    int32_t delay;
    TimerFunc func;
    uint32_t argument;
    uint32_t id;
};

NqMID* gSlotsMID;
Slot* gSlots;
uint16_t nextEmptySlot;
uint32_t gNextDeadline;
uint32_t gNextId = 1;
uint16_t numAnimateMarqueeTimers;
bool gFiring;
uint32_t (*gMilliseconds)();

// More than a day and a millisecond from a full turn of the 32-bit clock: a difference that
// large is taken as a wrap.
constexpr int64_t kWrapLimit = 0xFAD9A3FF;

uint32_t now() {
    return gMilliseconds ? gMilliseconds() : DevGetMilliseconds();
}

// a - b in milliseconds with the clock's wrap allowed for; *trusted false when the times lie
// too far apart to tell.
int64_t elapsed(uint32_t a, uint32_t b, bool* trusted = nullptr) {
    int64_t d = int64_t(a) - int64_t(b);
    int64_t m = d < 0 ? -d : d;
    if (trusted) *trusted = true;
    if (m < kWrapLimit) return d;
    int64_t other = 0x100000000ll - m; // the other way round
    if (trusted) *trusted = other < kWrapLimit;
    return d < 0 ? other : -other;
}

int32_t time_left() {
    int64_t left = elapsed(gNextDeadline, now());
    return left > 0 ? int32_t(left > 0x7FFFFFFF ? 0x7FFFFFFF : left) : 0;
}

bool is_marquee(TimerFunc f) {
    return f == timerFuncs[kTimerMarqueeA].func || f == timerFuncs[kTimerMarqueeB].func;
}

void schedule(int32_t delay) {
    TVTimerUnschedule();
    gNextDeadline = now() + uint32_t(delay);
    TVTimerSchedule(delay);
}

void remove_slot(int32_t i) {
    for (int32_t j = i; j + 1 < nextEmptySlot; j++)
        gSlots[j] = gSlots[j + 1];
    nextEmptySlot--;
}

int32_t find(uint32_t id) {
    for (int32_t i = 0; i < nextEmptySlot; i++)
        if (gSlots[i].id == id) return i;
    return -1;
}

} // namespace


void TimerInit() {
    if (gSlotsMID) return;
    gSlotsMID = GlueMemAlloc(kTimerSlots * int32_t(sizeof(Slot)), 0);
    gSlots = static_cast<Slot*>(GlueMemFixPtr(gSlotsMID));
}

void TimerReset() {
    EngineNetTimerReset(); // their timers are gone with the others
    nextEmptySlot = 0;
    gNextId = 1;
    numAnimateMarqueeTimers = 0;
    gFiring = false;
}

void TimerShutdown() {
    TVTimerUnschedule();
    TimerReset();
    if (gSlotsMID) GlueMemFree(gSlotsMID);
    gSlotsMID = nullptr;
    gSlots = nullptr;
}

uint32_t TimerStart(int32_t delay, TimerFunc func, uint32_t argument) {
    if (!gSlots || !func) return 0;
    if (delay <= 0) delay = 1;
    if (nextEmptySlot >= kTimerSlots) return 0;
    bool marquee = is_marquee(func);
    if (marquee && numAnimateMarqueeTimers >= kTimerMaxMarquees) return 0;
    if (marquee) numAnimateMarqueeTimers++;
    int32_t i = 0;
    if (nextEmptySlot) {
        gSlots[0].delay = time_left();
        while (i < nextEmptySlot && delay >= gSlots[i].delay) {
            delay -= gSlots[i].delay;
            i++;
        }
        if (i < nextEmptySlot) gSlots[i].delay -= delay;
        for (int32_t j = nextEmptySlot; j > i; j--)
            gSlots[j] = gSlots[j - 1];
    }
    uint32_t id = gNextId++;
    if (!gNextId) gNextId = 1;
    gSlots[i] = Slot{delay, func, argument, id};
    nextEmptySlot++;
    if (i == 0) schedule(delay);
    return id;
}

uint32_t TimerStartFunc(int32_t delay, int32_t index, uint32_t argument) {
    if (index < 0 || index >= kTimerFuncs ||
        !NQ_CHECK_MSG(timerFuncs[index].index == index, "timerFuncs[func].func == func"))
        return 0;
    return TimerStart(delay, timerFuncs[index].func, argument);
}

int32_t TimerCancel(uint32_t id) {
    if (!id) return 0;
    int32_t i = gSlots ? find(id) : -1;
    if (i < 0) return -1;
    if (is_marquee(gSlots[i].func) && NQ_CHECK(numAnimateMarqueeTimers > 0))
        numAnimateMarqueeTimers--;
    if (nextEmptySlot == 1) {
        nextEmptySlot = 0;
        TVTimerUnschedule();
        return 0;
    }
    if (i == 0) {
        // The second keeps its deadline: the time left of the first plus its own delay.
        int64_t left = int64_t(time_left()) + gSlots[1].delay;
        int32_t first = left < 1 ? 1 : left > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(left);
        gSlots[1].delay = first;
        schedule(first);
    } else if (i + 1 < nextEmptySlot) {
        gSlots[i + 1].delay += gSlots[i].delay;
    }
    remove_slot(i);
    return 0;
}

uint32_t TimerRemaining(uint32_t id) {
    int32_t i = gSlots && id ? find(id) : -1;
    if (i < 0) return 0;
    int64_t sum = time_left();
    for (int32_t j = 1; j <= i; j++)
        sum += gSlots[j].delay;
    return uint32_t(sum);
}

// One due timer at a time leaves the list before its function runs, so that a function that
// starts or cancels timers finds the list whole.
void TimerFire() {
    if (gFiring || !gSlots) return;
    gFiring = true;
    while (nextEmptySlot) {
        bool trusted = true;
        int64_t left = elapsed(gNextDeadline, now(), &trusted);
        if (!trusted) {
            gSlots[0].delay = 1000;
            schedule(1000);
            break;
        }
        if (left > 0) { // fired early, or the rest is not due
            gSlots[0].delay = int32_t(left > 0x7FFFFFFF ? 0x7FFFFFFF : left);
            schedule(gSlots[0].delay);
            break;
        }
        Slot due = gSlots[0];
        remove_slot(0);
        if (nextEmptySlot) gNextDeadline += uint32_t(gSlots[0].delay);
        uint32_t extra = 0;
        if (is_marquee(due.func)) {
            if (NQ_CHECK(numAnimateMarqueeTimers > 0)) numAnimateMarqueeTimers--;
            extra = numAnimateMarqueeTimers;
        }
        due.func(due.argument, extra);
    }
    if (!nextEmptySlot) TVTimerUnschedule();
    NQ_ASSERT_MSG(nextEmptySlot == 0 || gSlots[0].delay > 0,
                  "(nextEmptySlot == 0) || (timeouts[0].delay > 0)");
    gFiring = false;
}

int32_t TimerMaxMarquees() {
    return kTimerMaxMarquees;
}

int32_t TimerPending() {
    return nextEmptySlot;
}

// The engine's start and stop and its step's timer run.
void TimerTableCreate() {
    TimerInit();
}

void TimerStateReset() {
    TimerReset();
}

void TimerStopAll() {
    TimerShutdown();
}

void TimersRun() {
    TimerFire();
}

void timer_set_milliseconds(uint32_t (*milliseconds)()) {
    gMilliseconds = milliseconds;
}
