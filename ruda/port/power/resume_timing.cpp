// Guard of the system suspend (see resume_timing.h).
#include "ruda/port/power/resume_timing.h"

#include "ruda/arm/sync/lock.h"
#include "ruda/port/neighbours/neighbours.h"

namespace {
LockWord timing_lock;
bool suspending;
u64 last_resume;
} // namespace

u32 suspend_allowed(u64 minimum) {
    lock_acquire(&timing_lock);
    u64 now = ticks_now();
    u32 allowed = !suspending && now - last_resume >= minimum;
    if (allowed) suspending = true;
    lock_release(&timing_lock);
    return allowed;
}

void resume_recorded() {
    lock_acquire(&timing_lock);
    last_resume = ticks_now();
    suspending = false;
    lock_release(&timing_lock);
    osEventPost("Power", "resume", 0);
}
