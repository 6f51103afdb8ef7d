// The "RF Service" menu and its "BT DUT Menu".
#include "bluetooth/bt_testmodes.h"
#include "ruda/arm/crash/crash.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/port/board/board.h"
#include "ruda/sysmgr/condialog.h"

void bt_dut_menu() {
    static const char* const kEntries[] = {"Enable BT DUT", "HCI->USB Console",
                                           "Return to RF Menu"};
    for (;;) {
        s32 chosen = con_dialog("BT DUT Menu", nullptr, kEntries, 3);
        if (chosen == 2) return;
        if (chosen == 0)
            bt_dut_start();
        else if (chosen == 1) {
            bt_hci_uart_release();
            bt_hci_usb_start();
        }
        if (chosen >= 0) con_dialog_set_default(chosen);
    }
}

void rf_service_menu() {
    static const char* const kEntries[] = {"Bluetooth Service Menu", "GSM Calibration Menu",
                                           "Enable Console/PCO ports", "Disable Console/PCO ports",
                                           "Reboot"};
    crash_reboot = 0;
    con_dialog_open();
    for (;;) {
        s32 chosen = con_dialog("RF Service", nullptr, kEntries, 5);
        switch (chosen) {
        case 0:
            bt_dut_menu();
            break;
        case 1:
            gsm_menu();
            break;
        case 2:
            console_pco_enable();
            break;
        case 3:
            console_pco_disable();
            break;
        case 4:
            board_reboot();
        default:
            continue;
        }
        con_dialog_set_default(chosen);
    }
}
