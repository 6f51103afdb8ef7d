// The Self Test "RTC Test" screen: the clock's registers and its drift, once a second.
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/factory-crvl/screen_menu.h"
#include "ruda/omap/3.2/test-pa/selftest_screens.h"
#include "ruda/omap/3.2/test-pa/status_text.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kSecond = 6500000;
constexpr s32 kFactoryPriority = 10;
volatile u8 g_run;

void show() {
    u8 t[6];
    rtc_read_bytes(t);
    u32 hours = bcd_value(t[2] & 0x3F);
    if (t[2] & 0x80) hours += 12;
    con_printat(5, 10, "years:   %d\n", bcd_value(t[5]));
    con_printat(5, 11, "months:  %d\n", bcd_value(t[4]));
    con_printat(5, 12, "days:    %d\n", bcd_value(t[3]));
    con_printat(5, 13, "hours:   %d\n", hours);
    con_printat(5, 14, "minutes: %d\n", bcd_value(t[1]));
    con_printat(5, 15, "seconds: %d\n", bcd_value(t[0]));
    s32 drift = rtc_calibration_value();
    char text[48];
    selftest_drift_text(drift, text, sizeof text);
    con_clearline(17);
    con_printat(1, 17, "32k CLK drift: %d", drift);
    con_clearline(18);
    con_printat(1, 18, "%s", text);
    con_flush();
}

u32 refresh_thread(u32) {
    while (g_run) {
        show();
        sleep_ticks(kSecond);
    }
    return 0;
}

void reset_rtc() {
    rtc_set_factory_time();
    show();
}

const ScreenMenuItem kItems[] = {{"Reset RTC", reset_rtc, 7, 6}, {"Return", nullptr, 7, 7}};

} // namespace

void rtc_test_screen() {
    con_reopen();
    con_clear();
    ScreenMenu menu = {kItems, 2, 0};
    screen_menu_draw(&menu);
    g_run = 1;
    KernelThread* t = thr_create(nullptr, refresh_thread, 0);
    if (!is_error_ptr(t)) {
        thr_joinable(t);
        thr_set_priority(t, kFactoryPriority);
    }
    while (screen_menu_key(&menu, con_getkey(), nullptr)) {
    }
    g_run = 0;
    if (!is_error_ptr(t)) thr_join(t);
}
