// The self-test's shared pieces: the modem questions on its AT channel and the tones.
#pragma once

#include "ruda/port/types.h"

// Failure codes of gsm_read_imsi, in byte 0 of its record.
constexpr u8 GSM_NO_SIM = 7, GSM_NO_GSM = 8, GSM_ERROR = 9;

// Sends the command (ending in a carriage return) on the modem's channel 0, waits 500 ms and
// reads at least minimum and at most 64 bytes of reply into reply (blank-filled first; null:
// the reply is read and dropped). 1 when sent and answered; 0 when the modem does not take it
// or does not give the minimum within 3.5 s.
u32 gsm_at_exchange(const char* command, char* reply, u32 minimum);
// The IMSI text in the 16-byte record: 1, or 0 with a failure code in byte 0.
u32 gsm_read_imsi(u8* record);
// The IMEI text into the buffer (at most size - 1 characters): 1, or 0 when the modem gave none.
u32 gsm_read_imei(char* buffer, u32 size);

// Set while the burn-in runs; the tone then ends by itself after 5 s.
extern volatile u8 burn_mode;
// The 3250 Hz test tone's thread (null when it could not start).
struct KernelThread;
KernelThread* test_tone_start();
// Asks the sound threads to end.
extern volatile u8 sound_stop;

// The "Self Test" menu; never returns.
[[noreturn]] void selftest_menu();
// In burn-in mode flush and sleep 3 s; interactive: "press a key to continue" on the last text
// row until a key comes.
void selftest_wait();

// The LED and vibrator toggles ("LEDs"); everything is put back on leaving.
void selftest_leds();
// The display test ("LCD Display") and its stop flag, which the burn-in sets.
void selftest_display();
extern volatile u8 display_stop;
extern const u8 selftest_picture[];
extern const u32 selftest_picture_size;
// "Unable to turn on camera" on the two last text rows until a key comes.
void selftest_camera_failed();
// The camera preview test ("Camera").
void selftest_camera();
// The unattended loop of the display, sound, camera, SD card, LED and IrDA tests ("Burn").
void selftest_burn();
