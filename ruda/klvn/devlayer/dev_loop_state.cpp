// The event loop's control words and the requests of other threads. The semaphore handles are
// read and changed under one lock word, so that a request racing the loop's exit never signals
// a destroyed semaphore.
#include "ruda/klvn/devlayer/dev_loop.h"

DevSemaphore gDevWakeSem;
DevSemaphore gDevExitSem;
volatile uint8_t gDevLevelChangePending;
volatile int32_t gDevRequestedLevel = -1;
volatile uint8_t gDevStopRequested;
volatile uint8_t gDevResetPending;
volatile int32_t gDevResetLevel = -1;
volatile uint8_t gDevRootViewStopPending;
volatile uint8_t gDevAbortRequested;
volatile int32_t gDevRunLevel = -1;
volatile uint8_t gDevLegacyEventsEnabled;
volatile uint8_t gDevLoopRunning;

namespace {
volatile DevLock g_handles;
bool g_barred; // a stop found no loop: the loop stays out until the next start

void raise_wake() {
    DevLockAcquire(&g_handles);
    if (gDevWakeSem) DevSemaphoreSignal(gDevWakeSem);
    DevLockRelease(&g_handles);
}
} // namespace

extern "C" {

bool DevLoopCreateSemaphores() {
    DevLockAcquire(&g_handles);
    bool made = true;
    if (!gDevWakeSem) made = DevSemaphoreCreate(&gDevWakeSem, 0) != 0;
    if (made && !gDevExitSem) made = DevSemaphoreCreate(&gDevExitSem, 0) != 0;
    g_barred = false;
    DevLockRelease(&g_handles);
    return made;
}

bool DevLoopEnter() {
    DevLockAcquire(&g_handles);
    bool enter = !g_barred;
    if (enter) gDevLoopRunning = 1;
    DevLockRelease(&g_handles);
    return enter;
}

void DevLoopExit() {
    DevLockAcquire(&g_handles);
    DevSemaphore wake = gDevWakeSem;
    gDevWakeSem = nullptr;
    DevSemaphore exit = gDevExitSem;
    DevLockRelease(&g_handles);
    if (wake) DevSemaphoreDestroy(wake);
    DevLockAcquire(&g_handles);
    gDevLoopRunning = 0;
    DevLockRelease(&g_handles);
    if (exit) DevSemaphoreSignal(exit);
}

void DevWakeEventLoop() {
    DevLockAcquire(&g_handles);
    if (gDevWakeSem) DevSemaphoreSetCount(gDevWakeSem, 1);
    DevLockRelease(&g_handles);
}

int32_t DevRequestRunLevel(int32_t level) {
    if (!DevRunLevelValid(level)) return -1;
    gDevRequestedLevel = level;
    gDevLevelChangePending = 1;
    raise_wake();
    return 0;
}

int32_t DevRequestReset(int32_t level) {
    if (!DevRunLevelValid(level)) return -1;
    gDevResetLevel = level;
    gDevResetPending = 1;
    raise_wake();
    return 0;
}

void NqEventLoop_ClearResetRequest() {
    gDevResetPending = 0;
}

bool DevLoopAwaitExit() {
    DevLockAcquire(&g_handles);
    DevSemaphore exit = gDevExitSem;
    bool running = gDevLoopRunning != 0 && exit;
    if (!running) {
        // No loop will signal it: a later start makes a fresh one.
        g_barred = true;
        gDevExitSem = nullptr;
    }
    DevLockRelease(&g_handles);
    if (!running) {
        if (exit) DevSemaphoreDestroy(exit);
        return false;
    }
    raise_wake();
    DevSemaphoreWait(exit);
    DevLockAcquire(&g_handles);
    if (gDevExitSem == exit) gDevExitSem = nullptr;
    DevLockRelease(&g_handles);
    DevSemaphoreDestroy(exit);
    return true;
}

bool DevLoopWait() {
    DevLockAcquire(&g_handles);
    DevSemaphore wake = gDevWakeSem;
    DevLockRelease(&g_handles);
    return wake && DevSemaphoreWait(wake) != 0;
}
}
