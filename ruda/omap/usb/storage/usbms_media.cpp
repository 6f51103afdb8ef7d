// The SD card between the host and the handset's own file system: taking it from the local
// side, handing it back after an eject or 3 s of quiet, the media thread that follows the local
// side's mounts, the release thread with the idle timer, and the threads' start and end with
// the USB service thread.
#include <cstring>
#include <initializer_list>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/usb/storage/usbms.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/block/block.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/timer.h"

namespace {

KernelThread* start(u32 (*body)(u32), s32 priority) {
    KernelThread* t = thr_create(nullptr, body, 0);
    if (is_error_ptr(t)) return nullptr;
    thr_joinable(t);
    thr_set_priority(t, priority);
    return t;
}

void stop(KernelThread*& t) {
    KernelThread* th = t;
    t = nullptr;
    if (!th) return;
    thr_interrupt(th);
    thr_join(th);
}

void media_check() {
    if (usbms.local_notice != 1) return;
    lock_acquire(&usbms.lock);
    usbms.local_change = 1;
    if (!usbms.rescan_pending) usbms.withheld = 0;
    usbms.rescan_pending = 0;
    lock_release(&usbms.lock);
}

// Also once at its start: a card the local side mounted before the function ran counts as a
// change, so the host never shares it with a mounted volume.
u32 usbms_media_thread(u32) {
    media_check();
    for (;;) {
        if (sem_wait(usbms.media_sem) != 0) return 0;
        media_check();
    }
}

u32 usbms_release_thread(u32) {
    KernelTimer* t = timer_create(usbms.release_sem);
    if (is_error_ptr(t)) return 0;
    lock_acquire(&usbms.lock);
    usbms.idle = t;
    lock_release(&usbms.lock);
    timer_start(t, USBMS_IDLE_TICKS);
    while (sem_wait(usbms.release_sem) == 0 && usbms.release) {
        lock_acquire(&usbms.lock);
        if (!usbms.withheld) {
            usbms.withheld = 1;
            if (usbms.held) {
                usbms_hand_back();
                timer_disarm(t);
            }
        }
        lock_release(&usbms.lock);
    }
    lock_acquire(&usbms.lock);
    usbms.idle = nullptr;
    lock_release(&usbms.lock);
    timer_disarm(t);
    timer_destroy(t);
    return 0;
}

} // namespace

void usbms_take_from_local() {
    BlockDevice* d = usbms.held;
    if (!d) return;
    fat_lock_device(d);
    fat_unmount_device(d); // "fatfs" "rem", usbms_set_local_mount(0); the volume locks released
    block_device_gone(d);
    fat_unlock_device(d);
    usbms_release_start();
    usbms_restart_idle_timer();
}

void usbms_hand_back() {
    BlockDevice* d = usbms.held;
    if (!d) return;
    usbms.rescan_pending = 1;
    usbms.held = nullptr;
    // The scan ends the medium's transition, as after an insertion.
    if (d->transition) {
        while (sem_wait(d->transition)) {
        }
    }
    d->busy = 1;
    partition_scan_start(d);
}

void usbms_restart_idle_timer() {
    lock_acquire(&usbms.lock);
    if (usbms.idle) timer_start(usbms.idle, USBMS_IDLE_TICKS);
    lock_release(&usbms.lock);
}

void usbms_release_start() {
    if (usbms.release || !usbms.running) return;
    usbms.release = start(usbms_release_thread, USBMS_RELEASE_PRIORITY);
}

void usbms_release_stop() {
    stop(usbms.release);
}

// The answer is the state the notice finds, before the media thread acts on it.
u32 usbms_set_local_mount(u32 flag) {
    u32 r = usbms.running && !usbms.withheld ? 0 : u32(-1);
    usbms.local_notice = flag;
    if (usbms.running && usbms.media_sem) sem_signal(usbms.media_sem);
    return r;
}

void usbms_start() {
    memset(usbms.cbw, 0, sizeof usbms.cbw);
    memset(usbms.csw, 0, sizeof usbms.csw);
    usbms.cbw_length = 0;
    usbms.state = USBMS_WAIT_COMMAND;
    usbms.sending = usbms.zlp = 0;
    usbms.held = nullptr;
    usbms.withheld = usbms.rescan_pending = usbms.local_change = 0;
    usbms.sense_key = usbms.asc = usbms.ascq = 0;
    usbms.reset_needed = 0;
    if (!usbms.sem) usbms.sem = sem_create();
    if (!usbms.media_sem) usbms.media_sem = sem_create();
    if (!usbms.release_sem) usbms.release_sem = sem_create();
    usbms.running = 1;
    usbms.thread = start(usbms_thread, USBMS_PRIORITY);
    usbms.media = start(usbms_media_thread, USBMS_PRIORITY);
}

void usbms_stop() {
    usbms.running = 0;
    stop(usbms.thread);
    stop(usbms.media);
    stop(usbms.release);
    lock_acquire(&usbms.lock);
    if (usbms.held) usbms_hand_back();
    lock_release(&usbms.lock);
    for (Semaphore** s : {&usbms.sem, &usbms.media_sem, &usbms.release_sem}) {
        if (*s) sem_destroy(*s);
        *s = nullptr;
    }
    if (usbms.data) efree(usbms.data);
    usbms.data = nullptr;
    usbms.state = USBMS_WAIT_COMMAND;
}
