// The console menu "GSM Menu" over the modem model, answered by keys on the keypad model: its
// nine choices, the profile count kept on the screen, the AT console started once, the backups
// into the image files, where the modem's output goes (each choice confirmed, no reboot), the
// missing FAT volume, and the return to the menu before it.
#include <gtest/gtest.h>

#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/sysmgr/condialog.h"
#include "tests/modem/modem_fixture.h"
#include "tests/support/console_keys.h"

using namespace modem_test;
using namespace conkeys;
using sim::testing::run_kernel;

namespace {


// Keys that move from the first choice to choice n and select it.
std::vector<std::string> pick(int n) {
    std::vector<std::string> keys(size_t(n), kDown);
    keys.push_back(kSelect);
    return keys;
}

bool shows(const Screen& s, const char* text) {
    for (const std::string& row : s.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

bool flash_has(const char* path) {
    FfsFile* f = ffs_open(0, path, "r");
    if (!f || is_error_ptr(f)) return false;
    ffs_close(f);
    return true;
}

} // namespace

TEST(GsmMenu, ChoicesAndTheirActions) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        boot(img.path, fw);
        dbgcon_std_init();
        keypad_init();
        con_dialog_open();
        KCHECK(gsm_start() == 1);
        wait_ports();
        for (int i = 0; i < 500 && gsm_profile_count() != ETM_PROFILES; i++)
            sleep_ticks(65000);
        KCHECK(gsm_profile_count() == ETM_PROFILES);
        // Backups of the running modem's file system are off: "backup.ffs" only logs, the
        // factory choice saves "factory.ffs" and then only logs too.
        gsm_ffs_backup_disable();
        std::vector<std::string> script;
        auto add = [&](std::vector<std::string> keys) {
            script.insert(script.end(), keys.begin(), keys.end());
        };
        add(pick(8));          // 0-8: Count Audio Profiles
        add({kSelect});        // 9: the count on the screen until a key
        add(pick(0));          // 10: AT-CMD Interpreter: it starts
        add(pick(0));          // 11: again: the error box
        add({kSelect});        // 12: OK
        add(pick(3));          // 13-16: GSM FFS -> backup.ffs
        add(pick(4));          // 17-21: GSM FFS -> factory.ffs
        add(pick(6));          // 22-28: GSM Output -> USB
        add({kDown, kSelect}); // 29-30: YES
        add({kSelect});        // 31: reboot: NO
        add(pick(7));          // 32-39: GSM Output -> UART
        add({kDown, kSelect}); // 40-41: YES
        add({kSelect});        // 42: reboot: NO
        add(pick(1));          // 43-44: Save GSM to SD: there is no FAT volume
        add({kSelect});        // 45: OK
        add(pick(5));          // 46-51: Return to main menu
        add({kCancel});        // 52: the menu again, cancelled
        g_script = script;
        g_screens.clear();
        g_done = false;
        kt::spawn(presser, 0, 5);
        gsm_menu();
        // The presser records the screen before each key: the menu is back after each action.
        SCREEN_CHECK(g_screens.size() == 52);
        gsm_menu();
        SCREEN_CHECK(script_done() && g_screens.size() == 53);

        const Screen& menu = g_screens[0];
        expect_row(menu, 2, "        GSM Menu");
        static const char* kChoices[] = {
            "AT-CMD Interpreter",    "Save GSM to SD",         "Install GSM from SD",
            "GSM FFS -> backup.ffs", "GSM FFS -> factory.ffs", "Return to main menu",
            "GSM Output -> USB",     "GSM Output -> UART",     "Count Audio Profiles"};
        for (u32 i = 0; i < 9; i++)
            expect_row(menu, 4 + i, std::string(" ") + kChoices[i]);
        SCREEN_CHECK(menu.lit[4] && !menu.lit[12]);
        // The count stays at column 1, row 14 until the key.
        expect_row(g_screens[9], 14, " Number of profiles: 4");
        SCREEN_CHECK(g_screens[11].row(2).find("GSM Menu") != std::string::npos);
        expect_row(g_screens[12], 2, "          ERROR");
        SCREEN_CHECK(shows(g_screens[12], "Interpreter already ru"));
        SCREEN_CHECK(at_console_running());
        SCREEN_CHECK(flash_has("/gsm/factory.ffs") && !flash_has("/gsm/backup.ffs"));
        // The confirmations name the choice; the reboot question follows each command.
        expect_row(g_screens[29], 2, "      Are you sure?");
        expect_row(g_screens[29], 4, "  GSM Output -> USB");
        expect_row(g_screens[31], 4, "      Reboot now?");
        expect_row(g_screens[40], 4, "  GSM Output -> UART");
        std::string usb_then_uart = sim::control_command("modem command 5");
        if (usb_then_uart != "ok count=2 octet4=1") fail("%s", usb_then_uart.c_str());
        SCREEN_CHECK(shows(g_screens[45], "No FAT filesystems pres"));
        expect_row(g_screens[52], 2, "        GSM Menu");
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    const std::string& o = r.output;
    size_t usb = o.find("GC_SERIAL_CONFIG(0): 0\r\n");
    EXPECT_NE(usb, std::string::npos) << o;
    EXPECT_NE(o.find("GC_SERIAL_CONFIG(1): 0\r\n", usb), std::string::npos) << o;
    // The backup choice and the factory choice's second step only log.
    size_t first = o.find("ffs_backup_disabled\r\n");
    ASSERT_NE(first, std::string::npos) << o;
    EXPECT_NE(o.find("ffs_backup_disabled\r\n", first + 1), std::string::npos) << o;
    EXPECT_NE(o.find("Interpreter already running"), std::string::npos);
}
