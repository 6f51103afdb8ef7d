// The console menu "GSM Menu": the AT-command console, the modem files to and from the SD card,
// the modem's file system saved into its image files, where the modem's own output goes, and
// the number of audio profiles the modem took at boot.
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/board/board.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"

namespace {

enum Choice : s32 {
    kAtConsole,
    kSaveToSd,
    kInstallFromSd,
    kBackup,
    kFactory,
    kReturn,
    kOutputUsb,
    kOutputUart,
    kCountProfiles,
};

const char* const kChoices[] = {
    "AT-CMD Interpreter",    "Save GSM to SD",      "Install GSM from SD",
    "GSM FFS -> backup.ffs", "GSM FFS -> factory.ffs", "Return to main menu",
    "GSM Output -> USB",     "GSM Output -> UART",  "Count Audio Profiles",
};
constexpr s32 kChoiceCount = s32(sizeof kChoices / sizeof kChoices[0]);

// Where the modem sends its own output: 0 USB, 1 UART; takes effect at the next boot.
void serial_output(s32 choice, u8 target) {
    if (!con_confirm(kChoices[choice])) return;
    u8 m[16] = {};
    m[4] = target;
    s32 r = gsm_mbox_command(GC_SERIAL_CONFIG_REQ, m);
    kprintf("GC_SERIAL_CONFIG(%d): %d\n", int(target), int(r));
    if (con_confirm("    Reboot now?")) board_reboot();
}

} // namespace

void gsm_menu() {
    for (;;) {
        s32 choice = con_dialog("GSM Menu", nullptr, kChoices, kChoiceCount);
        switch (choice) {
        case kAtConsole:
            if (!at_console_start()) con_error("Interpreter already running\n");
            break;
        case kSaveToSd:
            gsm_save_to_sd(1);
            break;
        case kInstallFromSd:
            gsm_install_from_sd();
            break;
        case kBackup:
            gsm_ffs_backup(0);
            break;
        case kFactory:
            gsm_ffs_backup(1);
            gsm_ffs_backup(0);
            break;
        case kOutputUsb:
            serial_output(choice, 0);
            break;
        case kOutputUart:
            serial_output(choice, 1);
            break;
        case kCountProfiles:
            // The count stays on the screen until a key is pressed: the menu clears it.
            con_printat(1, 14, "Number of profiles: %d\n", int(gsm_profile_count()));
            con_flush();
            con_getkey();
            break;
        default:
            // "Return to main menu", or a cancel: a dialog that gets no keys would otherwise
            // be shown again for ever.
            return;
        }
    }
}
