// Provisional real-time clock seconds until the clock lands: a counter that never goes back.
#include "ruda/port/types.h"

u32 rtc_get_seconds() {
    static u32 seconds = 1000000000u;
    return seconds;
}
