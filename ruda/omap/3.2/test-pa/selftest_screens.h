// The self-test screens of the power, RTC, SD card, IrDA, GSM and sound tests.
#pragma once

void rtc_test_screen();
void power_menu();
void sd_test_screen();
void irda_test_menu();
void gsm_test_menu();
void sound_menu();
// Asks the running sound thread to end.
void sound_stop_request();
