// The interface manager's timers in their least form for marquees and tickers: the scroll
// settings read with their defaults, the deferral answering as a test sets it, the ticker
// counting its starts, and the marquee timer stepping the list the host names.
// Waits for the WML interface manager, WMLScript and engine glue.
#include "browser/engine/fugu/marquee_neighbours.h"

#include <cstdlib>
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/marquee.h"
#include "browser/framework/memory/nq_mid.h"

namespace {
DrawList* gList;
int32_t gBusy;
int32_t gTickerStarts;
int32_t gTickerRunning;
} // namespace

int32_t UITimerDefer(int32_t* slot, int32_t function, uint32_t argument) {
    if (!gBusy) return 0;
    uint32_t id = TimerStartFunc(kMarqueeBusyDelay, function, argument);
    if (slot) *slot = int32_t(id);
    return 1;
}

int32_t UIScrollSetting(int32_t which) {
    const char* key = which == 0 ? "ui:scroll.dist" : "ui:scroll.time";
    int32_t fallback = which == 0 ? kMarqueeDefaultStep : kMarqueeDefaultDelay;
    NqMID* m = BrowserConfigGet(key);
    if (!m) return fallback;
    char text[10] = {};
    int32_t n = NqMidGetSize(m);
    memcpy(text, NqMidGetPtr(m), size_t(n < 9 ? n : 9));
    GlueMemRelease(m);
    char* end;
    long v = strtol(text, &end, 10);
    return end == text ? fallback : int32_t(v);
}

void UITickerStart(int32_t start) {
    if (start) {
        gTickerStarts++;
        gTickerRunning = 1;
    }
}

int32_t UITickerRunning() {
    return gTickerRunning;
}

void UIMarqueeTimer(uint32_t index) {
    if (gList) DrawListAnimate(gList, 0, int32_t(index));
}

void UITimerFuncMarquee(uint32_t argument, uint32_t) {
    UIMarqueeTimer(argument);
}

void marquee_standin_set_list(DrawList* list) {
    gList = list;
}
void marquee_standin_set_busy(int32_t busy) {
    gBusy = busy;
}
int32_t marquee_standin_ticker_starts() {
    return gTickerStarts;
}
void marquee_standin_reset() {
    gList = nullptr;
    gBusy = gTickerStarts = gTickerRunning = 0;
}
