// The uWire serial bus: one device's settings, and the transfers drivers make on it.
#pragma once

#include "ruda/port/types.h"

struct UwireConfig {
    u32 clock_hz;
    u8 chip_select;  // 0-3
    u8 write_bits;   // 1-16
    u8 data_width;   // bits of a word in the buffers: 9 or more, two bytes; else one
    u8 read_bits;    // 1-16
    u8 select_level; // chip-select active level
    u8 select_each;  // the chip select is asserted for each transfer and released after it
    u8 read_edge, write_edge;
};

// Start-up (once): pins, clock, the transfer semaphore on interrupt line 49, "MicroWire".
void uwire_init();
u32 uwire_configure(const UwireConfig* config);
u32 uwire_select(const UwireConfig* config, u32 on);
// Every word ORed with command and sent; 1 when every word went out, else 0.
u32 uwire_write(const UwireConfig* config, u32 command, const u8* buffer, u32 length);
// 1, or 0 when a word did not arrive.
u32 uwire_read(const UwireConfig* config, u8* buffer, u32 length);
u32 uwire_suspend(u32 context);
u32 uwire_resume(u32 context);
