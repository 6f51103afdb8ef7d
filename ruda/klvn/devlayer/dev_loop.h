// The event loop's control words (DevLoopState) and the requests that other threads make of
// the loop: they set request words and wake the loop, which carries the request out on its own
// thread (the loop itself and the run levels are in entry/). A post sets the wake semaphore's
// count to 1; a request raises it by one.
#pragma once

#include <cstdint>

#include "ruda/klvn/devlayer/devlayer.h"

extern "C" {

extern DevSemaphore gDevWakeSem; // the loop sleeps on it when idle
extern DevSemaphore gDevExitSem; // signalled by the loop when it returns
extern volatile uint8_t gDevLevelChangePending;
extern volatile int32_t gDevRequestedLevel;
extern volatile uint8_t gDevStopRequested;
extern volatile uint8_t gDevResetPending;
extern volatile int32_t gDevResetLevel;
extern volatile uint8_t gDevRootViewStopPending;
extern volatile uint8_t gDevAbortRequested; // ends the loop at its next check
extern volatile int32_t gDevRunLevel;       // -1 until started
extern volatile uint8_t gDevLegacyEventsEnabled;
extern volatile uint8_t gDevLoopRunning; // the run native is inside the loop

// Run levels: 0 the core, 1 the services, 2 the toolkit, 3 the applications; -1 not started.
enum : int32_t { kDevRunLevelNone = -1, kDevRunLevelTop = 3 };
inline bool DevRunLevelValid(int32_t level) {
    return level >= kDevRunLevelNone && level <= kDevRunLevelTop;
}

// Creates both semaphores (count 0) where they do not exist yet, and lets the loop be entered
// again after a stop that found no loop; false when the kernel has no semaphore left.
bool DevLoopCreateSemaphores();
// The run native's entry: false when a stop found no loop running (the stopping thread takes
// the levels down itself, and the loop must not start).
bool DevLoopEnter();
// Destroys the wake semaphore (the loop's exit) and signals the exit semaphore.
void DevLoopExit();

void DevWakeEventLoop();                   // count set to 1
int32_t DevRequestRunLevel(int32_t level); // 0, or -1 for a level outside -1..3 (ignored)
int32_t DevRequestReset(int32_t level);    // likewise
void NqEventLoop_ClearResetRequest();
// After a stop request: waits for a running loop's exit and destroys the exit semaphore (true);
// false at once when no loop runs, which also bars the loop until the next start.
bool DevLoopAwaitExit();
// Sleeps until woken: false when the wait failed (or there is no semaphore).
bool DevLoopWait();
}
