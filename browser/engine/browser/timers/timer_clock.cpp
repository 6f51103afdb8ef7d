// The timers' function table, the clocks they read, the engine's second clock and the script
// heap's allocator.
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/services/browser_services.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/timers/net_timers.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/uitext/uitext.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

// The network and request layers' entries: the callback of the record the argument names.
template <int N> void network(uint32_t argument, uint32_t) {
    EngineNetTimerFired(N, argument);
}

// The text input timer: the text cycle of the field in the argument ends.
void text_entry_timer(uint32_t argument, uint32_t) {
    UITextEntryTimer(argument);
}

// The navigation timer: the browser services' event for it.
void navigation_timer(uint32_t, uint32_t) {
    BrowserTimer14();
}

uint32_t (*gTimeOfDay)();
uint32_t (*gClockMs)();
uint32_t gClockSeconds;
uint32_t gClockSetAt;

uint32_t milliseconds() {
    return gClockMs ? gClockMs() : DevGetMilliseconds();
}

} // namespace

void timer_set_milliseconds(uint32_t (*milliseconds)());

const TimerFuncEntry timerFuncs[kTimerFuncs] = {
    {0, SplashTimerFired},
    {1, nullptr},
    {2, NavCardTimerFired},
    {3, network<3>},
    {4, UITimerFuncWait},
    {5, UITimerFuncTicker},
    {6, UITimerFuncBlink},
    {7, UITimerFuncImage},
    {8, UITimerFuncMarquee},
    {9, text_entry_timer},
    {10, UITimerFuncKeyThrottle},
    {11, UITimerFuncInterface},
    {12, network<12>},
    {13, network<13>},
    {14, navigation_timer},
    {15, network<15>},
};

void TimerSetClocks(uint32_t (*ms)(), uint32_t (*timeOfDay)()) {
    gClockMs = ms;
    gTimeOfDay = timeOfDay;
    timer_set_milliseconds(ms);
}

void BrowserClockSet(uint32_t seconds) {
    gClockSeconds = seconds;
    gClockSetAt = milliseconds();
}

uint32_t BrowserClockSeconds() {
    uint32_t day = gTimeOfDay ? gTimeOfDay() : DevGetTimeOfDay();
    if (day) return day;
    return gClockSeconds + (milliseconds() - gClockSetAt) / 1000;
}

void* WmlsHeapAlloc(int32_t size) {
    if (size < 0 || size > 0x7FFFFFFB) return nullptr;
    NqMID* mid = NqMidAlloc(size + 4, 3);
    if (!mid) return nullptr;
    auto* p = static_cast<uint8_t*>(NqMidLock(mid)); // fixed for the block's life
    uint32_t w = ptr_word(mid);
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
    return p + 4;
}

void WmlsHeapFree(void* pointer) {
    if (!pointer) return;
    const auto* p = static_cast<const uint8_t*>(pointer) - 4;
    uint32_t w = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    NqMID* mid = word_ptr<NqMID>(w);
    NqMidUnlock(mid);
    NqMidDelete(mid);
}
