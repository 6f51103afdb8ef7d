// The engine's time and assertion services on the running kernel.
#include "nlib/swerve2/swerveglue.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/port/time/timeconv.h"

u64 swerveglue_time() {
    return time_now_ms();
}

void swerveglue_assert() {
    panic(__FILE__, 119, "Swerve");
}
