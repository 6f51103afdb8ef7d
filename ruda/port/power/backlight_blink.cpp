// Backlight blink (see backlight_blink.h). The thread holds the keypad device awake while it
// runs, so that the idle policies do not switch the backlight off under it.
#include "ruda/port/power/backlight_blink.h"

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/board/display.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u64 kHalfSecond = 3250000;
constexpr u32 kKeypadId = 20;
constexpr s32 kBlinkPriority = 16;
constexpr u32 kActivityEvery = 40;

LockWord blink_lock;
u8 running;
u8 lit;
u64 end_deadline;
KernelThread* blink_thread;

void switch_backlight(u32 on) {
    DisplayBrightnessOps* ops = display_brightness_ops;
    if (!ops || !ops->set_brightness) return;
    u32 brightness = ops->get_brightness ? ops->get_brightness(ops->display) : 100;
    ops->set_brightness(ops->display, on, brightness);
}

u32 backlight_blink_thread(u32) {
    Device* keypad = deviceLookup(kKeypadId);
    deviceActivity(keypad, 100);
    u32 toggles = 0;
    lock_acquire(&blink_lock);
    while (running) {
        if (end_deadline == 0 || ticks_now() >= end_deadline) {
            end_deadline = 0;
            running = 0;
            lit = 1;
            switch_backlight(1);
        } else {
            lit = !lit;
            switch_backlight(lit);
            if (++toggles % kActivityEvery == 0) deviceActivity(keypad, 100);
        }
        lock_release(&blink_lock);
        sleep_ticks(kHalfSecond);
        lock_acquire(&blink_lock);
    }
    blink_thread = nullptr;
    lock_release(&blink_lock);
    deviceActivity(keypad, 100);
    return 0;
}

} // namespace

u32 backlight_blink(s32 ms) {
    lock_acquire(&blink_lock);
    if (ms == 0) {
        end_deadline = 0;
        lock_release(&blink_lock);
        return 0;
    }
    DisplayBrightnessOps* ops = display_brightness_ops;
    if (ms < 0 || !ops || !ops->set_brightness) {
        lock_release(&blink_lock);
        return 0;
    }
    end_deadline = ticks_now() + ticks_from_ms(u32(ms)) - kHalfSecond;
    if (!running) {
        KernelThread* t = thr_create(nullptr, backlight_blink_thread, 0);
        if (is_error_ptr(t)) {
            lock_release(&blink_lock);
            kprintf("backlight_blink: cannot create the thread\n");
            return 0;
        }
        running = 1;
        lit = 1;
        blink_thread = t;
        lock_release(&blink_lock);
        thr_set_priority(t, kBlinkPriority);
        return 1;
    }
    lock_release(&blink_lock);
    return 1;
}
