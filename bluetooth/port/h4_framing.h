// The receive side of the H4 UART transport as a byte-fed machine: a packet indicator (2 ACL
// data, 3 SCO data, 4 event), the kind's header, then the payload the header's length gives,
// into one buffer of header plus payload. Other bytes in place of an indicator go to the sleep
// handshake. Plain code: the port runs it over the UART's receive ring, tests feed it bytes.
#pragma once

#include "bluetooth/port/diziv_port.h"

struct H4RxOps {
    // A buffer of size bytes for a packet of the kind; null when there is none.
    u8* (*alloc)(void* ctx, u8 kind, u32 size, void** packet);
    // A whole packet; the callee owns it from here.
    void (*deliver)(void* ctx, u8 kind, void* packet, u32 size);
    void (*discard)(void* ctx, void* packet);
    // A byte in place of an indicator: 1 when the sleep handshake took it.
    u32 (*sleep_byte)(void* ctx, u8 byte);
    // A rejected byte or a missing buffer, with the line that found it.
    void (*error)(void* ctx, u32 line);
    // A hardware-error event arrived: the transport starts again.
    void (*restart)(void* ctx);
};

struct H4Receiver {
    const H4RxOps* ops;
    void* ctx;
    u8 state; // 0 indicator, 1 header, 2 payload, 3 skipping a packet without a buffer
    u8 kind;
    u8 header_length, header_have;
    u8 header[4];
    u32 length, have; // payload
    u8* data;
    void* packet;
};

void h4_rx_init(H4Receiver* r, const H4RxOps* ops, void* ctx);
// Feeds bytes in any pieces; complete packets are delivered as their last byte arrives.
void h4_rx_input(H4Receiver* r, const u8* p, u32 n);
// Drops a packet half received and waits for an indicator again.
void h4_rx_abort(H4Receiver* r);
