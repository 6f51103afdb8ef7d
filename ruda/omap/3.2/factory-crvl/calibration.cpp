// The start-up step of the factory flows: the modem run mode and the keys held at power-on route
// the handset to the autotest station, the calibration screen, the Self Test menu or the
// "RF Service" menu; the console and PCO ports switch.
#include "ruda/arm/sched/thread.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/nv/nv_items.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kMs = 6500;
constexpr u32 kStateWaits = 25;
constexpr u32 kVolUp = 0xE073, kVolDn = 0xE072;
constexpr u32 kRedLed = 1, kGreenLed = 2;
constexpr s32 kFactoryPriority = 10;

void led_blinking(u32 led) {
    led_enable();
    led_output_select(led);
    led_pulse_config(0, 1, 7);
}

void led_steady(u32 led) {
    led_enable();
    led_output_select(led);
    led_pulse_config(1, 0, 0);
}

[[noreturn]] void hang() {
    for (;;)
        sleep_ticks(1000 * kMs);
}

[[noreturn]] void failure_screen() {
    con_printat(1, 7, "GSM not responding!!!");
    con_printat(1, 8, "Phone will now hang");
    con_flush();
    led_steady(kRedLed);
    hang();
}

u32 green_blink_thread(u32) {
    led_blinking(kGreenLed);
    sleep_ticks(5000 * kMs);
    led_disable();
    return 0;
}

} // namespace

u32 factory_data_present() {
    char serial[128];
    return nv_get_btaddr() != 0 && nv_get_sernum(serial, sizeof serial) ? 1 : 0;
}

void console_pco_enable() {
    nv_set_cal(1);
    kprintf("Console and PCO enabled\nPlease Reboot.\n");
}

void console_pco_disable() {
    nv_set_cal(0);
    kprintf("Console and PCO disabled\nPlease Reboot.\n");
}

void factory_calibration_screen() {
    gsm_ffs_backup_disable();
    con_clear();
    led_blinking(kRedLed);
    bool up = gsm_alive();
    for (u32 i = 0; i < kStateWaits && !up; i++) {
        sleep_ticks(50 * kMs);
        up = gsm_alive();
    }
    if (!up) failure_screen();
    u32 m[4] = {};
    if (gsm_mbox_command(GC_SLEEP_REQ, m) == -1) {
        sleep_ticks(250 * kMs);
        u32 again[4] = {};
        if (gsm_mbox_command(GC_SLEEP_REQ, again) == -1) failure_screen();
    }
    con_printat(1, 1, "Factory Calibration");
    con_printat(1, 2, "Waiting for calibration");
    con_printat(1, 9, "Press:");
    con_printat(1, 11, "%s: exit without save", "VolUp");
    con_printat(1, 12, "%s: save GSM settings", "VolDn");
    con_flush();
    for (;;) {
        u32 key = con_getkey();
        if (key == kVolUp) {
            con_printat(1, 14, "Exiting without saving, continuing boot\n");
            con_flush();
            return;
        }
        if (key != kVolDn) continue;
        u32 block[4] = {};
        gsm_mbox_command(GC_SERIAL_CONFIG_REQ, block);
        con_printat(1, 14, "Saving factory.FFS");
        con_flush();
        gsm_ffs_backup(1);
        ffs_delete(ffs_gsm_volume(), "/gsm/backup.ffs");
        led_steady(kGreenLed);
        con_printat(1, 15, "Done with Calibration");
        con_printat(1, 16, "Remove power from phone");
        con_flush();
        hang();
    }
}

// The calibration station reaches the modem through the PCO port, so the calibration screen of
// an uncalibrated handset is shown while the console and PCO ports are switched on: by the
// factory line, or by "Enable Console/PCO ports" in the "RF Service" menu. A handset whose flag
// was never written (the development images) boots on after the autotest detection.
static bool calibration_station_line() {
    return nv_cal_stored() && nv_get_cal() == 1;
}

void factory_calibration() {
    if (omap_run_mode == GSM_MODE_FACTORY && factory_data_present())
        omap_run_mode = GSM_MODE_BACKUP;
    u32 combo = keypad_combo_state();
    if (omap_run_mode == GSM_MODE_DEFAULT) {
        // Returns when no station answered.
        factory_autotest();
        if (calibration_station_line()) factory_calibration_screen();
    }
    if (combo == 1) {
        if (omap_run_mode != GSM_MODE_DEFAULT) {
            KernelThread* t = thr_create(nullptr, green_blink_thread, 0);
            if (!is_error_ptr(t)) thr_set_priority(t, kFactoryPriority);
        }
        selftest_menu();
    } else if (combo == 2) {
        rf_service_menu();
    }
}
