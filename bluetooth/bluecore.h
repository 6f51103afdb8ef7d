// The BlueCore chip on "BTUART": its device record, power levels, sleep hooks and bootstrap.
#pragma once

#include "ruda/port/types.h"

struct Device;
struct Semaphore;

constexpr u32 BLUECORE_DEVICE_ID = 0x82;

void bluecore_init();
u32 bluecore_suspend(u32 context);
u32 bluecore_resume(u32 context);
u32 bluecore_wakeup_check(u32 a, u32 b);
void bluecore_set_power(u32 flag);
void bluecore_stop_cmd();
Device* bluecore_device();
// The four words the chip takes for the address: LAP bits 16-23, LAP bits 0-15, UAP, NAP.
void bluecore_address_words(u64 address, u16 words[4]);
u64 bluecore_address();
u32 bluecore_bootstrap(Semaphore* link_up);

// The persistent-store writes of the bootstrap, in order.
struct BluecoreKey {
    u16 key;
    u16 words; // value length in 16-bit words; 0 for the address words
    u32 value;
};
extern const BluecoreKey bluecore_keys[8];
