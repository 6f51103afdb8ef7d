// What the "BT DUT Menu" and the Self Test ask of the Bluetooth service: the chip's
// device-under-test mode, the HCI link relayed to the USB console port, and the chip test that
// shows its inquiry's outcome in the "Bluetooth Results" message.
#pragma once

void bt_dut_start();
void bt_hci_usb_start();
void bt_factory_test();
// Hands the BT UART over to the bridge: the stack stops for the rest of the boot.
void bt_hci_uart_release();
