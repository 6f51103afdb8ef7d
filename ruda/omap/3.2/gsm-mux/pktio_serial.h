// A data channel of the packet multiplexer as a serial port: the bytes written go out in data
// frames on the channel and the bytes of the frames that come in are read back in order, so a
// link protocol of the IP stack (PPP or SLIP) runs over the channel as over a UART. The port
// record begins as every serial port record does (read, write and control operations, then the
// 12-byte name "MUXn").
#pragma once

#include "ruda/port/types.h"

struct MuxSerialPort {
    u32 read_op, write_op, control_op;
    char name[12];
    u32 dlci;
    u32 offset; // bytes of the oldest received frame already read
};

// The port of DLCI n for the name "MUXn" (n 1 to 61): the multiplexer started and the channel
// opened when they are not; null for another name, or when the modem does not open it.
MuxSerialPort* mux_serial_lookup(const char* name);
// Count moved, or an ErrorCode: a read waits for data and ends early when interrupted; a write
// sends whole frames and waits while the modem holds the channel stopped.
u32 mux_serial_read(MuxSerialPort* port, void* buffer, u32 max);
u32 mux_serial_write(MuxSerialPort* port, const void* bytes, u32 count);
u32 mux_serial_control(MuxSerialPort* port, u32 command, u32 argument);
