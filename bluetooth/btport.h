// The Bluetooth serial port: the dial-up modem service on an RFCOMM server channel, offered to
// the serial-port natives and to the IP stack's link protocols as a serial port of the same
// family as the UART, IrCOMM and USB ports (read, write and control first, then the name).
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/queue/msgq.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/types.h"

struct SerialEvent;

constexpr u8 BTPORT_KIND_MODEM = 0x83;
constexpr u32 BTPORT_EVENT_QUEUE = 1u << 15;
constexpr u32 BTPORT_EVENTS_MAX = 64;
constexpr u32 BTPORT_E_INTERRUPTED = 0x80800000u; // "operation interrupted"

struct BluetoothPort {
    u32 read_op, write_op, control_op;
    char name[12];
    u32 baud, data_bits, stop_bits, parity;
    u8 flow;
    u8 kind; // BTPORT_KIND_MODEM
    u16 service_handle;
    u32 state;  // 0 no link, 2 a remote device is connected
    u32 op_sem; // Semaphore: registration, deregistration, disconnection done
    LockWord lock;
    u16 link_handle; // the RFCOMM DLC while connected
    u8 modem_status;
    u8 channel;         // the RFCOMM server channel
    u32 rx_sem, tx_sem; // Semaphore
    u32 sent, received;
    s32 timeout;  // ms; -1 waits without end, 0 or less arms no timer
    u32 rx_timer; // KernelTimer
    u32 event_mask;
    MsgQueue events;
    // Beyond the family's fields: what the event queue holds and what it lost.
    u32 queued;
    u32 dropped;
    bool data_event_queued; // a data-available event waits unread
    u8 signals;             // the V.24 signals we send the peer
    u32 sdp_record;
    u32 link_losses;
};

// The modem service and the audio gateway's two roles; the modem port is made once.
void bt_start_serial_profiles();
// Called by the start thread once the stack is up: the serial profiles asked for while it came
// up start now.
void bt_serial_profiles_after_start();
BluetoothPort* btport_create_modem(const char* name); // null when the serial layer failed
BluetoothPort* btport_modem();                        // null until it is made
BluetoothPort* btport_lookup(const char* name);       // "MODEM", or null

// The byte stream: counts, 0 on a read's time-out, or BTPORT_E_INTERRUPTED. At most length
// bytes move; a write without a link fails at once.
u32 btport_read(BluetoothPort* p, void* buffer, u32 length);
u32 btport_write(BluetoothPort* p, const void* buffer, u32 length);
u32 btport_available(BluetoothPort* p);
u32 btport_control(BluetoothPort* p, u32 operation, u32 value);
void btport_setparams(BluetoothPort* p, u32 baud, u32 data_bits, u32 stop_bits, u32 parity);
u32 btport_getbaud(BluetoothPort* p);
u32 btport_getdatabits(BluetoothPort* p);
u32 btport_getstopbits(BluetoothPort* p);
u32 btport_getparity(BluetoothPort* p);
void btport_setflow(BluetoothPort* p, u8 flow);
u8 btport_getflow(BluetoothPort* p);
void btport_set_timeout(BluetoothPort* p, s32 ms);
s32 btport_gettimeout(BluetoothPort* p);
u32 btport_sent_count(BluetoothPort* p);     // and cleared
u32 btport_received_count(BluetoothPort* p); // and cleared
const char* btport_name(BluetoothPort* p);
void btport_signal(BluetoothPort* p, u32 flag); // carrier to the peer
// The V.24 signals as the serial family's bits (0x08 CTS, 0x10 DSR, 0x20 RI, 0x40 CD from the
// peer while it is connected; 0x800 DTR, 0x1000 RTS our own), and ours set: DTR and RTS under
// the mask take the value's bits and go to the peer.
constexpr u32 BTPORT_CTS = 0x08, BTPORT_DSR = 0x10, BTPORT_RI = 0x20, BTPORT_CD = 0x40;
constexpr u32 BTPORT_DTR = 0x800, BTPORT_RTS = 0x1000;
u32 btport_getsignals(BluetoothPort* p);
void btport_setsignals(BluetoothPort* p, u32 mask, u32 value);
// The family's further operations, which do nothing here.
void btport_open(BluetoothPort* p);
void btport_close(BluetoothPort* p);
void btport_flush(BluetoothPort* p);
void btport_purge(BluetoothPort* p);
void btport_break(BluetoothPort* p);
u32 btport_line_status(BluetoothPort* p); // 0

// Serial events: types 1 data available, 2 output empty, 3 CTS, 4 DSR, 5 ring, 6 carrier.
// With 64 waiting a new event is dropped and counted; a data-available event that waits unread
// stands for the ones after it.
void btport_event(BluetoothPort* p, u32 type, u32 on);
u32 btport_get_event(BluetoothPort* p, SerialEvent* out); // 1, or 0 (queue off or closed)
void btport_events_enable(BluetoothPort* p, u32 bits);
void btport_events_disable(BluetoothPort* p, u32 bits);

// The stack's messages for the modem service, the first byte the code: 0 registered, 1
// deregistered, 2 send complete, 3 connect request, 4 disconnected, 5 data, 6 modem status, 7
// parameter request. The 16-bit handle follows at offset 2, the value byte at offset 4.
void btport_modem_event(BluetoothPort* p, const u8* message, u32 length);

// The modem service's SDP record (dial-up networking on the RFCOMM channel, with the name):
// the attribute list's length, 0 when it does not fit.
u32 btport_dun_record(u8 channel, const char* name, u8* out, u32 size);
