// The charging screen at start-up: a handset started with the charger cable in (GPIO 34 high)
// shows a battery that fills while it charges instead of going on into the user interface. The
// power key, or an alarm that comes meanwhile, lets the start-up go on; pulling the cable
// switches the handset off. Four threads share the flags below as plain bytes and words: the
// start-up's own (the pictures), the key thread, the display thread (the lights and the sleep
// while the display is dark) and the alarm check.
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/grl/splash/splash.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/3.2/factory-crvl/charging_pictures.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/alarm/alarm.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/input/input.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/nv/nv_items.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/rtc_wake.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kChargerLine = 34; // high while the cable is in
constexpr u32 kPowerKey = 0xE0AF;
constexpr u32 kStepMs = 200;
constexpr u64 kStepTicks = 1300000;   // 200 ms
constexpr u64 kIdleTicks = 650000;    // 100 ms
constexpr u64 kDarkTicks = 195000000; // 30 s without a key
constexpr u32 kWakeSeconds = 60;
constexpr u32 kKeypadLightDevice = 24, kBacklightDevice = 52;
constexpr s32 kKeyPriority = 10, kDisplayPriority = 11, kAlarmPriority = 10;
constexpr s32 kNoState = -99;

volatile u8 exit_flag, alarm_flag;
volatile u32 key_count;
Semaphore* display_sem;
Timer* dark_timer;

// The power manager's sleep call proceeds while the display is dark.
volatile u8& display_off_flag = factory_mode_flags[1];

bool cable_in() {
    return gpio_read(kChargerLine) != 0;
}

void power_off_unless_cable() {
    if (!cable_in()) pmgr_power_off();
}

void draw(const ChargingPicture& p) {
    grl_put_image_centered(p.data, p.size);
}

void set_level(u32 id, s32 level) {
    Device* d = deviceLookup(id);
    if (d && d->level != level) deviceChangeLevel(d, level);
}

u32 key_thread(u32) {
    for (;;) {
        u32 key = con_getkey();
        key_count = key_count + 1;
        if (key == kPowerKey || exit_flag) {
            exit_flag = 1;
            sem_signal(display_sem);
            return 0;
        }
        timer_start(dark_timer, kDarkTicks);
    }
}

// The display goes dark 30 s after the last key other than the power key and lights again on
// the next key; while it is dark the battery state is refreshed, through the system's sleep
// when the bus power does not keep the handset awake.
u32 display_thread(u32) {
    for (;;) {
        sem_wait(display_sem);
        if (exit_flag) return 0;
        if (!timer_has_fired(dark_timer)) continue;
        timer_disarm(dark_timer);
        display_off_flag = 1;
        set_level(kKeypadLightDevice, 0);
        set_level(kBacklightDevice, 0);
        u32 seen = key_count;
        while (key_count == seen) {
            sleep_ticks(kIdleTicks);
            if (board_usb_power_present()) {
                battery_monitor_poke();
            } else {
                if (!rtc_wake_pending_before(kWakeSeconds, false)) rtc_wake_add_in(kWakeSeconds);
                systemStateChange(0, kSystemSuspendLevel);
                battery_monitor_poke();
            }
        }
        set_level(kBacklightDevice, 100);
        set_level(kKeypadLightDevice, 100);
        display_off_flag = 0;
        if (exit_flag) return 0;
    }
}

// An alarm that comes while the screen is shown lets the start-up go on, as the power key would.
u32 alarm_thread(u32) {
    if (alarm_arm_and_wait() != 0 && !exit_flag) {
        exit_flag = 1;
        alarm_flag = 1;
        input_post_key(input_system_queue, INPUT_KEY_PRESS, kPowerKey, kPowerKey);
        input_post_key(input_system_queue, INPUT_KEY_RELEASE, kPowerKey, kPowerKey);
    }
    return 0;
}

void start_thread(u32 (*body)(u32), s32 priority) {
    KernelThread* t = thr_create(nullptr, body, 0);
    if (!is_error_ptr(t)) thr_set_priority(t, priority);
}

} // namespace

u32 charging_wait(u32 ms) {
    for (;;) {
        if (exit_flag || !cable_in()) return 1;
        if (ms == 0) return 0;
        u32 step = ms < kStepMs ? ms : kStepMs;
        sleep_ticks(kStepTicks * step / kStepMs);
        ms -= step;
    }
}

void factory_start() {
    if (!nv_get_charger() || !cable_in()) return;
    exit_flag = alarm_flag = 0;
    key_count = 0;
    display_sem = sem_create();
    if (is_error_ptr(display_sem)) return;
    dark_timer = timer_create(display_sem);
    if (is_error_ptr(dark_timer)) return;
    kprintf("charging screen: the power key starts the handset\n");
    start_thread(key_thread, kKeyPriority);
    start_thread(display_thread, kDisplayPriority);
    start_thread(alarm_thread, kAlarmPriority);
    con_setbgcolor(7);
    con_clear();
    con_flush();
    for (s32 previous = kNoState;;) {
        while (display_off_flag) {
            sleep_ticks(kStepTicks);
            power_off_unless_cable();
        }
        s32 state = s32(power_status.battery_state);
        if (state == kBatteryCharging) {
            u32 ms = board_usb_power_present() ? 400 : 200;
            for (u32 i = 0; i < kChargingFrames; i++) {
                draw(charging_frames[i]);
                if (charging_wait(ms)) break;
            }
        } else {
            if (state != previous) draw(charging_frames[state == kBatteryCharged ? 7 : 0]);
            charging_wait(1000);
        }
        if (alarm_flag) alarm_boot(1);
        if (exit_flag) {
            rtc_cancel_sleep();
            draw(charging_continue_picture);
            kprintf("charging screen: starting\n");
            return;
        }
        previous = state;
        power_off_unless_cable();
    }
}
