// The storage layer's kernel services in host builds: one thread, so a busy buffer is held by
// the caller itself and a wait ends at once as interrupted; warnings go to the debug channel.
#include <cstdlib>
#include <ctime>

#include "ruda/port/block/partition.h"
#include "ruda/port/block/storage_system.h"
#include "ruda/port/print/print.h"

u32 storage_wait(Semaphore**, volatile LockWord* lock) {
    lock_release(lock);
    return ERR_INTERRUPTED;
}

void storage_wake_all(Semaphore** waiters) {
    *waiters = nullptr;
}

void storage_warn(const char* text) {
    kprintf("%s", text);
}

void storage_fatal(const char* file, int line, const char* text) {
    kprintf("panic: %s:%d: %s\n", file, line, text);
    abort();
}

void storage_post_event(const char*, const char*, int) {}

u32 storage_now_seconds() {
    return u32(time(nullptr));
}

// Host builds have no USB function to lend the medium to.
u32 usbms_set_local_mount(u32) {
    return u32(-1);
}
