// The "Self Test" menu, its key wait and the keyboard test.
#include "bluetooth/bt_start.h"
#include "ruda/arm/crash/crash.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/3.2/test-pa/selftest_screens.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/board/board.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/condialog.h"

namespace {

constexpr u64 kMs = 6500;
constexpr u32 kLongPress = 0x100;

struct KeyLabel {
    const char* label;
    u16 key;
    u8 column, row;
};

constexpr KeyLabel kKeys[] = {
    {"Pwr", 0xE0AF, 8, 1},   {"Camera", 0xE0A0, 1, 2}, {"VolUp", 0xE073, 1, 4},
    {"VolDn", 0xE072, 1, 6}, {"LSK", 0xE0C1, 1, 8},    {"RSK", 0xE0C4, 19, 8},
    {"^", 0xE0B2, 12, 9},    {"Send", 0xE0A6, 1, 11},  {"<", 0xE0B4, 8, 11},
    {"O", 0xE0A5, 12, 11},   {">", 0xE0B5, 16, 11},    {"End", 0xE0A7, 19, 11},
    {"V", 0xE0B3, 12, 13},   {"1", '1', 6, 16},        {"2", '2', 12, 16},
    {"3", '3', 18, 16},      {"4", '4', 6, 18},        {"5", '5', 12, 18},
    {"6", '6', 18, 18},      {"7", '7', 6, 20},        {"8", '8', 12, 20},
    {"9", '9', 18, 20},      {"*", '*', 6, 22},        {"0", '0', 12, 22},
    {"#", '#', 18, 22},
};
constexpr u32 kKeyCount = sizeof kKeys / sizeof kKeys[0];
static_assert(kKeyCount == 25);

constexpr u32 kRed = 1, kGreen = 2, kBlack = 0;

// The console's last text row.
u32 last_row() {
    return con_rows() ? con_rows() - 1 : 0;
}

void keyboard_test() {
    con_clear();
    con_setcolor(kRed);
    for (const KeyLabel& k : kKeys)
        con_printat(k.column, k.row, "%s", k.label);
    con_flush();
    bool pressed[kKeyCount] = {};
    u32 count = 0;
    while (count < kKeyCount) {
        u32 key = con_getkey();
        if (key & kLongPress) break;
        u32 i = 0;
        while (i < kKeyCount && kKeys[i].key != key)
            i++;
        if (i == kKeyCount) {
            con_setcolor(kBlack);
            con_printat(0, last_row(), "bad key: 0x%04x", key);
            con_flush();
            continue;
        }
        con_clearline(0);
        con_setcolor(kBlack);
        con_printat(con_width() - 6, 0, "%s", kKeys[i].label);
        if (!pressed[i]) {
            pressed[i] = true;
            count++;
            con_setcolor(kGreen);
            con_printat(kKeys[i].column, kKeys[i].row, "%s", kKeys[i].label);
        }
        con_flush();
    }
    con_setcolor(kBlack);
}

void clear_user_data() {
    FfsFile* f = ffs_open(ffs_gsm_volume(), "MasterReset", "w");
    if (f && !is_error_ptr(f)) ffs_close(f);
}

void gsm_output_to_usb() {
    u32 block[4] = {};
    gsm_mbox_command(GC_SERIAL_CONFIG_REQ, block);
    kprintf("GSM Output->USB selected\n");
    gsm_ffs_backup(1);
    gsm_ffs_backup_disable();
    if (con_confirm("    Reboot now?")) board_reboot();
}

void power_off() {
    gsm_ffs_backup_disable();
    pmgr_power_off();
}

[[noreturn]] void reboot() {
    gsm_ffs_backup_disable();
    board_reboot();
}

} // namespace

void selftest_camera_failed() {
    u32 last = last_row();
    con_printat(0, last - 1, "Unable to turn on camera");
    con_printat(0, last, "Press any key to continue");
    con_flush();
    con_getkey();
    con_clearline(last - 1);
    con_clearline(last);
    con_flush();
}

void selftest_wait() {
    if (burn_mode) {
        con_flush();
        sleep_ticks(3000 * kMs);
        return;
    }
    con_printat(0, last_row(), "press a key to continue");
    con_flush();
    con_getkey();
    con_clearline(last_row());
    con_flush();
}

[[noreturn]] void selftest_menu() {
    static const char* const kEntries[] = {
        "Camera",
        "SD Card",
        "IRDA",
        "Bluetooth",
        "LEDs",
        "LCD Display",
        "Keyboard",
        "Sound",
        "Power Management",
        "GSM",
        "Burn",
        "Assign Addresses",
        "Show Addresses",
        "GSM Output -> USB",
        "RTC Test",
        "Clear User Data",
        "Power Off",
        "Reboot",
    };
    constexpr s32 kCount = sizeof kEntries / sizeof kEntries[0];
    static_assert(kCount == 18);
    // The power manager's deep sleep goes ahead while the Self Test runs ("Sleep" relies on
    // it), whatever other threads are ready.
    factory_mode_flags[0] = 1;
    crash_reboot = 0;
    con_dialog_open();
    for (;;) {
        con_clear();
        s32 chosen = con_dialog("Self Test", nullptr, kEntries, kCount);
        if (chosen < 0 || chosen >= kCount) continue;
        burn_mode = 0;
        switch (chosen) {
        case 0:
            selftest_camera();
            break;
        case 1:
            sd_test_screen();
            break;
        case 2:
            irda_test_menu();
            break;
        case 3:
            bt_factory_test();
            break;
        case 4:
            selftest_leds();
            break;
        case 5:
            selftest_display();
            break;
        case 6:
            keyboard_test();
            break;
        case 7:
            sound_menu();
            break;
        case 8:
            power_menu();
            break;
        case 9:
            gsm_test_menu();
            break;
        case 10:
            selftest_burn();
            break;
        case 11:
            assign_addresses_screen();
            break;
        case 12:
            show_addresses_screen();
            break;
        case 13:
            gsm_output_to_usb();
            break;
        case 14:
            rtc_test_screen();
            break;
        case 15:
            clear_user_data();
            break;
        case 16:
            power_off();
            break;
        case 17:
            reboot();
            break;
        }
        con_dialog_set_default(chosen);
    }
}
