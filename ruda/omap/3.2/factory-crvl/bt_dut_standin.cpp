// Until the Bluetooth service offers them: the chip's test modes only say so.
#include "ruda/omap/3.2/factory-crvl/bt_dut.h"
#include "ruda/port/print/print.h"

__attribute__((weak)) void bt_dut_start() {
    kprintf("BT DUT mode is not available\n");
}

__attribute__((weak)) void bt_hci_usb_start() {
    kprintf("HCI->USB is not available\n");
}
