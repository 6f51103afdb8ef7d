// The engine's timer list in fuzz targets of the text-entry fields without the engine: no timer
// starts (the fields run without a text cycle timer) and a cancel finds nothing.
#include "browser/engine/browser/timers/timers.h"

uint32_t TimerStartFunc(int32_t, int32_t, uint32_t) {
    return 0;
}

int32_t TimerCancel(uint32_t) {
    return -1;
}
