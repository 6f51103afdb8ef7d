// Semaphores, lock words, monitors and atomic words on the kernel's primitives.
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/print/print.h"

namespace {
volatile LockWord g_add_lock;
volatile LockWord g_swap_lock;
} // namespace

extern "C" {

int32_t DevSemaphoreCreate(DevSemaphore* handle, int32_t count) {
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) {
        *handle = nullptr;
        return 0;
    }
    sem_set_count(s, count);
    *handle = s;
    return 1;
}

void DevSemaphoreDestroy(DevSemaphore handle) {
    if (handle) sem_destroy(static_cast<Semaphore*>(handle));
}

int32_t DevSemaphoreWait(DevSemaphore handle) {
    Semaphore* s = static_cast<Semaphore*>(handle);
    if (sem_wait(s) == 0) return 1;
    do {
        kprintf("============DevSemaphoreWait was interrupted ");
    } while (sem_wait(s) != 0);
    return 0;
}

void DevSemaphoreSignal(DevSemaphore handle) {
    sem_signal(static_cast<Semaphore*>(handle));
}

void DevSemaphoreSetCount(DevSemaphore handle, int32_t count) {
    sem_set_count(static_cast<Semaphore*>(handle), count);
}

int32_t DevLockInit(volatile DevLock* word) {
    *word = 0;
    return 0;
}
void DevLockAcquire(volatile DevLock* word) {
    lock_acquire_unnoted(word);
}
void DevLockRelease(volatile DevLock* word) {
    lock_release_unnoted(word);
}

void DevMonitorInit(volatile DevMonitor* word) {
    mon_init(word);
}
void DevMonitorDestroy(volatile DevMonitor* word) {
    mon_destroy(word);
}
void DevMonitorEnter(volatile DevMonitor* word) {
    mon_enter(word);
}
void DevMonitorExit(volatile DevMonitor* word) {
    mon_exit(word);
}

int32_t DevAtomicAdd(volatile int32_t* word, int32_t delta) {
    lock_acquire_unnoted(&g_add_lock);
    int32_t v = int32_t(uint32_t(*word) + uint32_t(delta));
    *word = v;
    lock_release_unnoted(&g_add_lock);
    return v;
}

int32_t DevAtomicSwap(volatile int32_t* word, int32_t value) {
    lock_acquire_unnoted(&g_swap_lock);
    int32_t old = *word;
    *word = value;
    lock_release_unnoted(&g_swap_lock);
    return old;
}
}
