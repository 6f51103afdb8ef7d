// The Bluetooth chip's factory aids that the "BT DUT Menu" calls: the chip's device-under-test
// mode and the HCI link relayed between the BT UART and the USB console port.
#pragma once

void bt_dut_start();
void bt_hci_usb_start();
// Hands the BT UART over to the bridge: the stack stops for the rest of the boot.
void bt_hci_uart_release();
