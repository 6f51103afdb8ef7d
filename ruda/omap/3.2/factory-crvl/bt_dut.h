// What the "BT DUT Menu" asks of the Bluetooth service: the chip's device-under-test mode and
// the HCI link relayed to the USB console port.
#pragma once

void bt_dut_start();
void bt_hci_usb_start();
// Hands the BT UART over to the bridge: the stack stops for the rest of the boot.
void bt_hci_uart_release();
