// Start-up of the system image.
#pragma once

#include "ruda/port/types.h"

constexpr u32 KERNEL_INIT_COUNT = 45;
extern u32 boot_argument;
// The boot text: blank-separated "KEY=VALUE" words that the second boot argument points at (an
// address in SDRAM below the image, or 0 for none), kept from the start on.
constexpr u32 kBootTextSize = 64;
const char* boot_text();
// The value of the boot text's first word KEY=VALUE into out (it may be empty); false when there
// is none or the value does not fit.
bool boot_text_value(const char* key, char* out, u32 size);
// The same search in a text of blank-separated words (boot_text.cpp, host-built too).
bool boot_text_find(const char* text, const char* key, char* out, u32 size);
extern void (*const kernel_init_table[KERNEL_INIT_COUNT])();

// When flash volume 0 asks for a master reset: clear the RAM file system and format the user
// volume.
void master_reset_if_requested();
// The debug channel as standard input, output and error of "init".
void set_init_std_devices();
// One pass of the virtual machine's loop: a new group under the current one, vje_main in it at
// priority 10, and the wait for the group's end. Returns the wait's result or an ErrorCode.
u32 vm_group_pass();
