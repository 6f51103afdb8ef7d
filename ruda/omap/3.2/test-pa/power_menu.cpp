// The Self Test "Power Management" menu: the charger and battery status twice a second, the
// full-power load, a sleep until a wake-up source fires, and the charge current.
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/camera-crvl/camera.h"
#include "ruda/omap/3.2/crvl/crvl_battery.h"
#include "ruda/omap/3.2/factory-crvl/screen_menu.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/test-pa/selftest_screens.h"
#include "ruda/omap/3.2/test-pa/status_text.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/board/power.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/condialog.h"

namespace {

constexpr u64 kRefreshTicks = 500 * 6500;
constexpr s32 kFactoryPriority = 10;
constexpr u32 kRateLow = 35, kRateHigh = 36;

volatile u8 g_run;
Semaphore* g_refresh;

// A charger or battery state outside the tables shows as "UNKNOWN": a faulty reading of the
// gauge is what this screen is there to show.
u32 status_thread(u32) {
    while (g_run) {
        con_printat(1, 15, "AC State:");
        con_clear_area(12, 15, 12, 1);
        con_printat(12, 15, "%s", selftest_charger_text(charger_state(), usb_vbus_present()));
        con_printat(1, 16, "Bat State:");
        con_clear_area(12, 16, 12, 1);
        con_printat(12, 16, "%s", selftest_battery_text(power_status.battery_state));
        con_clearline(17);
        con_printat(1, 17, "Bat Level: %d%% %dmV", battery_percent(), battery_voltage());
        con_flush();
        sem_wait(g_refresh);
    }
    return 0;
}

void set_rate(u32 setting) {
    gpio_write(kRateHigh, setting == 2);
    gpio_write(kRateLow, setting == 1);
}

void charge_rate() {
    static const char* const kRates[] = {"100ma", "500ma", "750ma", "Return"};
    if (burn_mode) {
        for (u32 i = 0; i < 3; i++)
            set_rate(i);
        sleep_ticks(3000 * 6500);
        return;
    }
    s32 chosen = con_dialog("Charger Menu", nullptr, kRates, 4);
    if (chosen < 0 || chosen > 2) return;
    set_rate(u32(chosen));
    con_printat(1, 14, "MAX current: ");
    con_printat(14, 14, "%s", kRates[chosen]);
    con_flush();
}

u32 preview_thread(u32) {
    camera_factory_preview_test();
    return 0;
}

u32 flash_thread(u32) {
    camera_factory_flash_test();
    return 0;
}

KernelThread* start(u32 (*body)(u32)) {
    KernelThread* t = thr_create(nullptr, body, 0);
    if (is_error_ptr(t)) return nullptr;
    thr_joinable(t);
    thr_set_priority(t, kFactoryPriority);
    return t;
}

void max_power() {
    con_clear();
    KernelThread* preview = start(preview_thread);
    KernelThread* flash = start(flash_thread);
    KernelThread* tone = test_tone_start();
    if (preview) thr_join(preview);
    if (flash) thr_join(flash);
    sound_stop = 1;
    if (tone) thr_join(tone);
}

constexpr u32 kKeypadLightDevice = 24, kBacklightDevice = 52;

// Through the device's level hook, as the power manager would.
void set_level(Device* d, s32 level) {
    if (d && d->level != level) deviceChangeLevel(d, level);
}

void sleep_now() {
    Device* audio = deviceLookup(kAudioDeviceId);
    sleep_ticks(1000 * 6500);
    if (audio) deviceChangeLevel(audio, 0);
    Device* keypad_light = deviceLookup(kKeypadLightDevice);
    Device* backlight = deviceLookup(kBacklightDevice);
    set_level(keypad_light, 0);
    set_level(backlight, 0);
    systemStateChange(0, kSystemSuspendLevel);
    set_level(keypad_light, 100);
    set_level(backlight, 100);
}

const ScreenMenuItem kItems[] = {{"Max Power", max_power, 7, 5},
                                 {"Sleep", sleep_now, 7, 6},
                                 {"Charge Rate", charge_rate, 7, 7},
                                 {"Return", nullptr, 7, 8}};
ScreenMenu g_menu = {kItems, 4, 0};

void redraw() {
    con_clear();
    screen_menu_draw(&g_menu);
}

} // namespace

void power_menu() {
    con_reopen();
    redraw();
    g_refresh = sem_create();
    if (is_error_ptr(g_refresh)) return;
    g_run = 1;
    KernelThread* t = start(status_thread);
    for (;;) {
        con_flush_input();
        KernelTimer* timer = timer_create_periodic(g_refresh, kRefreshTicks);
        u32 key = con_getkey();
        if (!is_error_ptr(timer)) timer_destroy(timer);
        if (!screen_menu_key(&g_menu, key, redraw)) break;
    }
    g_run = 0;
    sem_signal(g_refresh);
    if (t) thr_join(t);
    sem_destroy(g_refresh);
    g_refresh = nullptr;
}
