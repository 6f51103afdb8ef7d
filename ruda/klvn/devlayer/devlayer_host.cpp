// The device layer's thread, lock and time functions for host builds (tests of the suite's
// framework code that needs no simulated processor): one thread, locks that stop the program
// when taken twice, semaphores that stop it where a wait would block forever.
#include <sys/random.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "ruda/klvn/devlayer/devlayer.h"

volatile uint8_t DevTimerThreadRunning;

namespace {

struct HostSemaphore {
    int32_t count;
};

int g_self;
int32_t g_priority = 10;
int32_t g_saved_priority = -1;
std::deque<uintptr_t> g_slots; // a slot stays where it is as keys are added
int32_t g_key_count;
uint64_t g_time_base;

[[noreturn]] void stop(const char* why) {
    fprintf(stderr, "device layer: %s\n", why);
    abort();
}

uint64_t g_clock_ahead; // DevHostAdvanceClock

uint64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000 + g_clock_ahead;
}

} // namespace

void DevHostAdvanceClock(uint32_t ms) {
    g_clock_ahead += ms;
}

extern "C" {

DevThread DevThreadSelf() {
    return &g_self;
}
int32_t DevThreadGetPriority() {
    return g_priority;
}
void DevHostSetPriority(int32_t priority) {
    g_priority = priority;
}
void DevThreadBoostPriority() {
    g_saved_priority = g_priority;
    g_priority = 10;
}
void DevThreadRestorePriority() {
    if (g_saved_priority < 0) return;
    g_priority = g_saved_priority;
    g_saved_priority = -1;
}

DevTLSKey DevTLSAlloc() {
    g_key_count++;
    g_slots.resize(size_t(g_key_count), 0);
    return g_key_count;
}
void DevTLSFree(DevTLSKey) {}
uintptr_t DevTLSGetValue(DevTLSKey key) {
    return key >= 1 && key <= g_key_count ? g_slots[size_t(key - 1)] : 0;
}
void DevTLSSetValue(DevTLSKey key, uintptr_t value) {
    if (key >= 1 && key <= g_key_count) g_slots[size_t(key - 1)] = value;
}
uintptr_t* DevTLSSlot(DevTLSKey key) {
    return key >= 1 && key <= g_key_count ? &g_slots[size_t(key - 1)] : nullptr;
}

int32_t DevSemaphoreCreate(DevSemaphore* handle, int32_t count) {
    *handle = new HostSemaphore{count};
    return 1;
}
void DevSemaphoreDestroy(DevSemaphore handle) {
    delete static_cast<HostSemaphore*>(handle);
}
int32_t DevSemaphoreWait(DevSemaphore handle) {
    HostSemaphore* s = static_cast<HostSemaphore*>(handle);
    if (s->count <= 0) stop("a semaphore wait would block the only thread");
    s->count--;
    return 1;
}
void DevSemaphoreSignal(DevSemaphore handle) {
    static_cast<HostSemaphore*>(handle)->count++;
}
void DevSemaphoreSetCount(DevSemaphore handle, int32_t count) {
    static_cast<HostSemaphore*>(handle)->count = count;
}
int32_t DevHostSemaphoreCount(DevSemaphore handle) {
    return handle ? static_cast<HostSemaphore*>(handle)->count : -1;
}

int32_t DevLockInit(volatile DevLock* word) {
    *word = 0;
    return 0;
}
void DevLockAcquire(volatile DevLock* word) {
    if (*word) stop("lock word taken twice");
    *word = 1;
}
void DevLockRelease(volatile DevLock* word) {
    *word = 0;
}

void DevMonitorInit(volatile DevMonitor* word) {
    *word = 0;
}
void DevMonitorDestroy(volatile DevMonitor* word) {
    *word = 0;
}
void DevMonitorEnter(volatile DevMonitor* word) {
    *word = *word + 1;
}
void DevMonitorExit(volatile DevMonitor* word) {
    if (*word == 0) stop("monitor left by a thread that does not own it");
    *word = *word - 1;
}

int32_t DevAtomicAdd(volatile int32_t* word, int32_t delta) {
    *word = int32_t(uint32_t(*word) + uint32_t(delta));
    return *word;
}
int32_t DevAtomicSwap(volatile int32_t* word, int32_t value) {
    int32_t old = *word;
    *word = value;
    return old;
}

uint32_t DevGetMilliseconds() {
    uint64_t now = now_ms();
    if (now < g_time_base || now - g_time_base > 0xFFFFFFFFu) {
        g_time_base = now;
        return 0;
    }
    return uint32_t(now - g_time_base);
}
uint32_t DevGetTimeOfDay() {
    return uint32_t(now_ms() / 1000);
}

void DevGetEntropy(void* buffer, uint32_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length) {
        ssize_t n = getrandom(p, length, 0);
        if (n <= 0) stop("no entropy from the host");
        p += n;
        length -= uint32_t(n);
    }
}

void DevTimerStart() {
    g_time_base = now_ms();
    DevTimerThreadRunning = 1;
}
void DevTimerSet(uint32_t) {}
void DevTimerCancel() {}
void DevTimerStop() {
    DevTimerThreadRunning = 0;
}

[[noreturn]] void DevFatalError(const char* text) {
    stop(text);
}
}
