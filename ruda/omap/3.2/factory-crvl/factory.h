// Factory mode: the autotest station on the Bluetooth UART's connector, the start-up step that
// routes a handset into its station flow, the service menus, the address station link on the
// USB console port, and the self-test menus with their hardware tests.
#pragma once

#include "ruda/port/types.h"

// The autotest station: detection at start-up, then its frames for ever. Returns when no
// station answers.
void factory_autotest();
// The polled line (port index; negative keeps the last one), raw bytes and hex bytes.
void autotest_open(s32 port);
void autotest_close();
void autotest_putc(u8 byte);
u8 autotest_getc();
s32 autotest_getc_nowait(); // a waiting byte, or -1
void autotest_put_hex(u8 byte);
u8 autotest_get_hex();
// The modem's audio loop test on route 0, 1 or 2, switched on or off.
void autotest_audio_loop(u32 route, u32 on);
// The 3250 Hz tone on the speaker at volume 50 for 5 s; returns when it has ended.
void autotest_tone();

// The charging screen at start-up: with the charger cable in (and the NV item "charger" not 0)
// the battery picture fills and waits; returns when the start-up is to go on (the power key, or
// an alarm), switches the handset off when the cable is pulled.
void factory_start();
// Waits ms milliseconds in steps of 200 ms: 1 as soon as the screen is to end or the cable is
// out, else 0.
u32 charging_wait(u32 ms);

// The start-up step: the station flows chosen by the modem run mode and the keys held.
void factory_calibration();
// The calibration screen of an uncalibrated modem (the flow after the autotest).
void factory_calibration_screen();
u32 factory_data_present();
void console_pco_enable();
void console_pco_disable();
[[noreturn]] void rf_service_menu();
void bt_dut_menu();
// The address station link; stop: set to 1 to end it. Returns 0.
u32 factory_assign_addresses(u32 stop_word);
void assign_addresses_screen();
void show_addresses_screen();
