// The modem controller: a serial port facing a computer (the terminal port: USB ACM, Bluetooth
// dial-up or IrCOMM) relayed both ways with a GSM serial port until the terminal drops DSR or
// sends the escape sequence after a guard time of silence.
#pragma once

#include "ruda/port/types.h"

struct SerialEvent;
struct GsmPort;

using ModemGetEvent = u32 (*)(void* port, SerialEvent* out); // non-zero: an event was copied
using ModemBytesAvailable = u32 (*)(void* port);

constexpr u32 MODEMCTL_USBACM = 1, MODEMCTL_BLUETOOTH = 2, MODEMCTL_IRCOMM = 3;
constexpr s32 MODEMCTL_PRIORITY = 18;
constexpr u32 MODEMCTL_CHUNK = 1520;
constexpr u32 MODEMCTL_ESCAPE_MAX = 15;

struct ModemConnector {
    u32 terminal;        // serial port record: its first words are the read and write operations
    u32 gsm;             // GsmPort
    u32 get_event;       // ModemGetEvent
    u32 bytes_available; // ModemBytesAvailable
    u32 kind;            // MODEMCTL_*
    u32 text;            // const char*, from the Java side
};

void modemctl_init();
u32 modemctl_connect(void* terminal, GsmPort* gsm, u32 kind, const char* text,
                     ModemGetEvent get_event, ModemBytesAvailable bytes_available);
u32 modemctl_set_escape(const char* escape, u32 guard_units);
u32 modemctl_run();
u32 modemctl_stop();
// The guard time in ticks (for tests).
u64 modemctl_guard_ticks();
