// The engine's timers: up to 35 pending timers in one delta list sorted by deadline, served by
// one suite timer for the earliest (TVTimerSchedule); the engine step runs the due ones. Timers
// are known by ids. Beside them: the engine's second clock and the script heap's allocator.
#pragma once

#include <cstdint>

using TimerFunc = void (*)(uint32_t argument, uint32_t extra);

enum : int32_t {
    kTimerSlots = 35,
    kTimerMaxMarquees = 10,
    kTimerFuncs = 16,
    kTimerMarqueeA = 7, // the two marquee steps: counted, at most 10 pending
    kTimerMarqueeB = 8,
};

struct TimerFuncEntry {
    int16_t index;
    TimerFunc func;
};
extern const TimerFuncEntry timerFuncs[kTimerFuncs];

// The engine's start, its stop and its step's run of the due timers.
void TimerTableCreate(); // TimerInit
void TimerStateReset();  // TimerReset
void TimerStopAll();     // TimerShutdown
void TimersRun();        // TimerFire

void TimerInit();
void TimerReset();
void TimerShutdown();
// The id, or 0 when all slots are used or a marquee function has 10 timers already. A delay of
// 0 or less fires after 1 ms.
uint32_t TimerStart(int32_t delay, TimerFunc func, uint32_t argument);
uint32_t TimerStartFunc(int32_t delay, int32_t index, uint32_t argument);
int32_t TimerCancel(uint32_t id); // 0 cancelled (or id 0), -1 not pending
uint32_t TimerRemaining(uint32_t id);
void TimerFire();
int32_t TimerMaxMarquees();
int32_t TimerPending();

// The engine's second clock: the device's time of day, else the seconds set plus those passed.
void BrowserClockSet(uint32_t seconds);
uint32_t BrowserClockSeconds();

// The script machine's allocations: a fixed handle of size + 4 bytes, its word in the first 4
// (big-endian), the address behind them answered.
void* WmlsHeapAlloc(int32_t size);
void WmlsHeapFree(void* pointer);

// The clocks the timers read (null: the device layer's millisecond tick and time of day).
void TimerSetClocks(uint32_t (*milliseconds)(), uint32_t (*timeOfDay)());
