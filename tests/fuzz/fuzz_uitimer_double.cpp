// The interface manager's timers for fuzz targets that lay out without an engine: no interface
// timer runs (nothing is put off), the scroll settings are their defaults, and the ticker only
// remembers that it was started and stopped.
#include "browser/engine/fugu/marquee.h"
#include "browser/engine/wm/uitimer.h"

namespace {
int32_t gTickerRunning;
} // namespace

int32_t UITimerDefer(int32_t*, int32_t, uint32_t) {
    return 0;
}

int32_t UIScrollSetting(int32_t which) {
    return which == 0 ? kMarqueeDefaultStep : kMarqueeDefaultDelay;
}

void UITickerStart(int32_t start) {
    if (start) gTickerRunning = 1;
}

int32_t UITickerRunning() {
    return gTickerRunning;
}

void UITickerStop() {
    gTickerRunning = 0;
}

// No blink clock runs without an engine.
void UIBlinkStart(int32_t) {}
void UIBlinkStop() {}
int32_t UIBlinkRunning() {
    return 0;
}
