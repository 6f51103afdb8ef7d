// The self-test screens of the power, RTC and SD card tests.
#pragma once

void rtc_test_screen();
void power_menu();
