// The keypad driver: the 5 x 6 key matrix scanned by the thread "keyscan", key changes handed
// to the key layer, the keypad lock, the service combinations and the crash handler's probe.
#pragma once

#include "ruda/port/board/crash_console.h"
#include "ruda/port/types.h"

void keypad_init();
u32 keypad_last_char();
u32 keypad_combo_state();
void keypad_set_mode(u32 mode);
// The keypad device's power level hook (the device manager calls it; tests too).
u32 keypad_level(u32 context, s32 level);
// The device hooks of "omapKeypad": the sleep line and pins, and the auto-lock deadline moved
// back by the time spent suspended.
u32 keypad_suspend(u32 context);
u32 keypad_resume(u32 context);
// The wake-up module's test: whether a scan has read the rows (cleared when asked with 0).
u32 keypad_wake_check(u32 argument, u32 ask);
// Registers "Corvel Keypad-led" and switches the keypad light on (GPIO 75).
void keypad_led_init();
// Seconds of idle keypad after which the lock takes effect (0: none).
void keypad_set_autolock(u32 seconds);

