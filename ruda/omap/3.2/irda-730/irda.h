// The infrared port's controller driver: whole SIR frames out and in through UART 3 in its IrDA
// mode (the controller wraps and checks the frames itself). A power-managed device ("IRDA", id
// 0x21): the first open powers the port up at 9600 bit/s, the last close powers it down.
#pragma once

#include "ruda/port/types.h"

struct Device;

constexpr u32 IRDA_DEVICE_ID = 0x21;
constexpr u32 IRDA_SLOTS = 4;         // received frames waiting for the reader
constexpr u32 IRDA_SLOT_BYTES = 1026; // a frame's bytes with its two FCS bytes
constexpr s32 IRDA_LEVEL_OFF = 10, IRDA_LEVEL_ON = 100;

// Start-up: registers the device (powered off) and remembers the current thread group for the
// port's threads.
void irda_init();
Device* irda_device();
// ThreadGroup of the port's and the stack's threads (the one current at start-up).
u32 irda_thread_group();
// The device's open and close hooks: -1 when already powered up (down), else 1.
s32 irda_poweron();
s32 irda_poweroff();
u32 irda_level_hook(u32 context, s32 level);
// Sends one frame (address, control, information; the controller appends the FCS) and returns
// length once the transmitter has finished it.
s32 irda_writeframe(const u8* data, u32 length);
// The oldest received frame into buffer (IRDA_SLOT_BYTES - 2 at least): its length without the
// FCS, waiting for one; 0 when woken without a frame, ERR_INTERRUPTED when the wait was.
u32 irda_readframe(u8* buffer);
// 0 when the rate (2400, 9600, 19200, 38400, 57600 or 115200) is set, -1 for any other.
s32 irda_setparms(u32 rate);
u32 irda_rate();
// The divisor of a rate, 0 for a rate the port does not take.
u32 irda_divisor(u32 rate);

// Counters of the receive path (tests and the port's state).
struct IrdaCounters {
    u32 frames, bad_frames, short_frames, slots_full, overruns, underruns;
    u32 queued;
};
IrdaCounters irda_counters();
