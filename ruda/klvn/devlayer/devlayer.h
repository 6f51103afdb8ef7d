// The browser suite's device layer: the only way the suite reaches the kernel (threads,
// thread-local storage, locks, semaphores, monitors, atomic words, memory, time, the device
// timer, the screen) and the hooks it reports to. Device functions answer 0 or a non-negative
// value on success, small negative codes on failure, and never raise suite exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using DevThread = void*;     // a kernel thread
using DevSemaphore = void*;  // a kernel semaphore
using DevLock = uint32_t;    // a kernel lock word
using DevMonitor = uint32_t; // a kernel monitor word
using DevTLSKey = int32_t;   // from 1, never reused

// Threads and thread-local storage. A slot holds a pointer-sized value, 0 until set.
DevThread DevThreadSelf();
int32_t DevThreadGetPriority();
void DevThreadBoostPriority();   // saves the priority and runs at 10
void DevThreadRestorePriority(); // back to the saved priority
void DevHostSetPriority(int32_t priority); // host builds only: the thread's priority now
DevTLSKey DevTLSAlloc();
void DevTLSFree(DevTLSKey key);
uintptr_t DevTLSGetValue(DevTLSKey key);
void DevTLSSetValue(DevTLSKey key, uintptr_t value);
// The calling thread's slot of key itself, for callers that read and write it often: it stays
// where it is for the thread's life. Null for a key never handed out.
uintptr_t* DevTLSSlot(DevTLSKey key);

// Semaphores: Create returns 1 (0 and a null handle when the kernel has none left).
int32_t DevSemaphoreCreate(DevSemaphore* handle, int32_t count);
void DevSemaphoreDestroy(DevSemaphore handle);
int32_t DevSemaphoreWait(DevSemaphore handle); // 0 when the first wait was interrupted, else 1
void DevSemaphoreSignal(DevSemaphore handle);
void DevSemaphoreSetCount(DevSemaphore handle, int32_t count); // wakes waiters up to the count
int32_t DevHostSemaphoreCount(DevSemaphore handle); // host builds only: the free units

// Lock words (not recursive) and monitors (recursive).
int32_t DevLockInit(volatile DevLock* word);
void DevLockAcquire(volatile DevLock* word);
void DevLockRelease(volatile DevLock* word);
void DevMonitorInit(volatile DevMonitor* word);
void DevMonitorDestroy(volatile DevMonitor* word);
void DevMonitorEnter(volatile DevMonitor* word);
void DevMonitorExit(volatile DevMonitor* word);

// Atomic words: the new value after the add, the old value before the swap.
int32_t DevAtomicAdd(volatile int32_t* word, int32_t delta);
int32_t DevAtomicSwap(volatile int32_t* word, int32_t value);

// The framework heap's memory supply: zero-filled blocks up to a total of 2 MiB (the block that
// crosses the cap is still granted).
constexpr uint32_t kDevMemCap = 0x200000;
extern uint32_t DevMemTotal;
void* DevMemAllocBlock(uint32_t size);
void DevMemFreeBlock(void* block, uint32_t size);

// Time.
uint32_t DevGetMilliseconds(); // since the device timer started; wraps to 0 with a new base
uint32_t DevGetTimeOfDay();    // seconds since 1970 from the real-time clock
void DevHostAdvanceClock(uint32_t ms); // host builds only: both clocks move on by ms

// Unpredictable bytes from the device's random-number generator (for seeding generators).
void DevGetEntropy(void* buffer, uint32_t length);

// The device timer: one kernel timer whose expiry posts legacy event 25 from its own thread.
extern volatile uint8_t DevTimerThreadRunning;
void DevTimerStart();
void DevTimerSet(uint32_t ms);
void DevTimerCancel();
void DevTimerStop();

// The screen: the frame buffer recorded by the screen native.
void DevScreenSetFrameBuffer(void* pixels, int32_t width, int32_t height, int32_t stride);
void* DevScreenBeginDraw(const void* region, int32_t changed);
void DevScreenEndDraw(const void* region, int32_t changed);

// Hooks.
void NqAssertFailed(const char* expression, const char* file, int32_t line);
void DevDebugStop(int32_t kind, int32_t value, int32_t line);
// Long engine work asks whether to go on (reason 2 an interrupted layout, 3 the markup compiler
// after an element); 0 in the low 16 bits stops it. The device answers 1.
int32_t DevContinueProcessing(int32_t reason);
enum { kDevWait_MinValue = 0, kDevWait_MaxValue = 7 };
void DevWaitBegin(int32_t reason);
void DevWaitUpdate(int32_t reason);
void DevWaitEnd(int32_t reason);
void DevPrintText(const char* text);
void DevPrintFlush();
void DevDialogViewDestroyed(void* view);
// The toolkit's reports: a container's state (1 started or resumed, 2 ended, 3 layers changed,
// 4 active) and a key that nothing handled.
void DevAppStateChanged(int32_t code, void* app);
void DevUnhandledKey(int32_t key, void* app);
void* DevAppWillStart(void* app);
void* DevAppDidStop(void* app);
const char* DevGetEnv(const char* name);
int32_t DevAtExit(void (*function)());

// The legacy device events of the suite (browser/framework/event): -1 before run level 0.
int32_t DevPostLegacyEvent(int32_t code, int32_t value);
// The browser's Java side shows what the suite drew ("repaintBrowser" of WAPBrowser, in the
// entry; a counting stand-in, devlayer_standin.cpp, where no Java side is linked).
void DevJavaRepaintBrowser();
// The event loop's (dev_loop.h): the hooks' debug stop clears a pending reset request.
void NqEventLoop_ClearResetRequest();
}

// The suite's configuration service has started: the entry tells the Java side, registers the
// "phone:" store and imports the provisioning (dev_config.h); links without the Java side take
// a weak stand-in that does nothing (devlayer_standin.cpp).
void DevConfigAvailable();
// The provisioning launch and its end (dev_config.h); counting stand-ins where no Java side is
// linked.
void DevLaunchBrowserForProv();
void DevProvisioningDone();

// Reports of the assertion hook, kept for inspection (the hook itself never stops anything).
struct DevAssertReport {
    const char* expression;
    const char* file;
    int32_t line;
};
uint32_t DevAssertCount();
// Replaces the answer of DevContinueProcessing (nil restores the device's 1), for the tests of
// the work that stops when asked to.
void DevSetContinueProcessing(int32_t (*answer)(int32_t reason));
// The debug console's text since the last clear (the last 4 KiB are kept, for inspection).
const char* DevPrintCaptured();
void DevPrintClear();

// WSP session header switches (engineering settings): the User-Agent and profile headers
// first among the session headers, and the profile header left out.
extern uint32_t DevWspHeadersFirst;
extern uint32_t DevWspNoProfile;
DevAssertReport DevAssertLast();

extern "C" {
// Plain kernel heap blocks for the suite's allocation operators before its own heap runs (null
// when the kernel heap has none), and the stop of a failure the suite cannot survive.
void* DevMalloc(uint32_t size);
void DevFree(void* block);
[[noreturn]] void DevFatalError(const char* text);
}
