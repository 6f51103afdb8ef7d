// The SLIP link: IP packets over a serial port with RFC 1055 framing, fixed addresses.
#pragma once

#include "ruda/ip/ppp/ppp.h"

constexpr u8 SLIP_END = 0xC0, SLIP_ESC = 0xDB, SLIP_ESC_END = 0xDC, SLIP_ESC_ESC = 0xDD;
constexpr u32 SLIP_MAX = 1500;
constexpr u32 SLIP_KIND = 5;
constexpr s32 SLIP_THREAD_PRIORITY = 18;

struct SlipIf {
    NetworkIf base;
    u32 port; // PppSerialPort: read and write operations, name
    u32 input_thread, output_thread;
    volatile u32 running;
};

SlipIf* slip_attach(PppSerialPort* port);
u32 netif_up(SlipIf* s, u32 address, u32 dns1, u32 dns2);
u32 slip_detach(SlipIf* s);

// The deframer: feeds one received byte into the packet being collected at out (count bytes so
// far, escape state in *esc); 1 when an END closed a non-empty packet.
u32 slip_take(u8 c, u8* out, u32* count, u8* esc);
