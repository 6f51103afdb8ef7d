// The storage layer's kernel services on the handset.
#include "ruda/port/block/storage_system.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timeconv.h"

u32 storage_wait(Semaphore** waiters, volatile LockWord* lock) {
    if (!*waiters) {
        Semaphore* s = sem_create();
        if (is_error_ptr(s)) {
            lock_release(lock);
            return ERR_INTERRUPTED;
        }
        *waiters = s;
    }
    sem_wait_prepare(*waiters);
    lock_release(lock);
    sem_wait_complete();
    return ERR_INTERRUPTED;
}

void storage_wake_all(Semaphore** waiters) {
    if (!*waiters) return;
    Semaphore* s = *waiters;
    *waiters = nullptr;
    sem_destroy(s);
}

void storage_warn(const char* text) {
    stdio_printf("%s", text);
}

void storage_fatal(const char* file, int line, const char* text) {
    panic(file, line, "%s", text);
}

void storage_post_event(const char* kind, const char* event, int number) {
    osEventPost(kind, event, number);
}

u32 storage_now_seconds() {
    return u32(time_now_ms() / 1000);
}
