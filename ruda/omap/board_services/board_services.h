// Small board services: the manufacturing-data record among the NV configuration records and the
// power of the USB transceiver.
#pragma once

#include "ruda/port/types.h"

constexpr u32 MFDATA_TEXT = 128; // the record's data field, a zero-terminated text
constexpr u32 MFDATA_RECORD = 148;

// 1 and the text (at most min(size, 128) - 1 characters and a zero) when the record exists,
// else 0.
u32 mfdata_read(char* buffer, u32 size);
// 0 when the stored text already is this text (cut to 127 characters); else the NV store's write
// result for the record with the new text.
u32 mfdata_write(const char* text, u32 length);

void board_usb_power_on();
void board_usb_power_off();
// 1 when the board's USB bus-power line reads high: GPIO 84, or GPIO 80 on boards of the other
// revision (GPIO 77 low).
u32 board_usb_power_present();
// The transceiver's two control words (0xFFFB0404, 0xFFFB0408) around a system suspend: saved
// and set to their low-power values, and written back as saved.
void board_usb_transceiver_suspend(u32 saved[2]);
void board_usb_transceiver_resume(const u32 saved[2]);

// Set by the alarm screen once the real-time clock's alarm has started the handset and the
// screen has loaded the alarm file.
extern u8 alarm_screen_loaded;
// 1 once the alarm screen has run as above, else 0 (the Java side's power natives report it).
u32 alarm_active();
