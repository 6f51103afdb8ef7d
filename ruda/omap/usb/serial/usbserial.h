// The composite function's three byte-stream ports: "usbacm" (ACM, interfaces 2 and 3),
// "usbcons" (a second ACM port used as a console, interfaces 6 and 7) and "usbobex" (the OBEX
// data channel, interfaces 4 and 5), on the serial-port call set of the UARTs.
#pragma once

#include "ruda/omap/usb/serial/usbcons.h"

#include "ruda/arm/sync/lock.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/queue/msgq.h"
#include "ruda/port/types.h"

constexpr u32 USB_CHUNK_DATA = 64;

struct UsbRxChunk {
    u32 next;   // UsbRxChunk
    u32 length; // unread bytes
    u32 offset; // read offset
    u8 data[USB_CHUNK_DATA];
};

struct UsbRxList {
    u32 spare;     // UsbRxChunk kept ready for the service thread
    u32 tail_next; // u32*: the last chunk's next field
    UsbRxChunk first;
    u16 queued;
    u16 endpoint;
    LockWord lock;
};

struct UsbTxQueue;

struct UsbSerialPort {
    u32 read_op, write_op, control_op; // usbacm_read, usbacm_write, usbacm_nop (none for OBEX)
    char name[16];
    u32 event_mask; // bit n enables events of type n; bit 15: the queue exists
    MsgQueue events;
    u32 bytes_sent, bytes_received;
    u32 rx_list;  // UsbRxList
    u32 txq;      // UsbTxQueue of the bulk in-endpoint
    u32 notify_q; // UsbTxQueue of the interrupt endpoint (0 for OBEX)
    u8 open;      // the handset side has it open: only then is received data stored
    u8 host_open; // ACM: the host's DTR; OBEX: alternate 1 of interface 5
    u8 active;    // announced as usable by the function thread
    u8 serial_state;
    u8 control_interface;
};

enum UsbSerialIndex : u32 { USB_PORT_ACM = 0, USB_PORT_OBEX = 1, USB_PORT_CONSOLE = 2 };
extern UsbSerialPort usb_ports[3];

UsbSerialPort* usbacm_port(); // "usbacm"
UsbSerialPort* usbcons_port();
UsbSerialPort* usbobex_port();
UsbSerialPort* usbserial_lookup(const char* name);

u32 usbacm_read(UsbSerialPort* port, void* buffer, u32 max);
u32 usbacm_write(UsbSerialPort* port, const void* bytes, u32 count);
u32 usbacm_nop(UsbSerialPort* port, u32 command, u32 argument);
void usbacm_open(UsbSerialPort* port);
void usbacm_close(UsbSerialPort* port);
u32 usbacm_get_event(UsbSerialPort* port, SerialEvent* out);
void usbacm_events_enable(UsbSerialPort* port, u32 bits);
void usbacm_events_disable(UsbSerialPort* port, u32 bits);
u32 usbacm_rxcount(UsbSerialPort* port);
u32 usbacm_tx_total(UsbSerialPort* port);
u32 usbacm_rx_total(UsbSerialPort* port);
u32 usbacm_self(u32 value);
void usbacm_serial_state(UsbSerialPort* port, u32 state);
void usbacm_set_carrier(u32 flag);

// The console port and the ACM port as byte pipes (usbcons.cpp).
u32 usbacm_write_open(const void* bytes, u32 count);
u32 usbacm_read_full(void* buffer, u32 count);

// For the USB driver: the service thread's out events of endpoints 4, 7 and 9, and the
// function thread's start, stop and supervision of the ports.
void usbserial_rx(u32 endpoint);
// The same for a transfer moved by DMA (usb_rxdma.h): bytes of the buffer appended to the port's
// list; while the list holds USBSERIAL_RX_HELD bytes or more, the next transfer waits until
// the reader has taken them below that (the host is NAKed meanwhile).
constexpr u32 USBSERIAL_RX_PACKETS = 256, USBSERIAL_RX_HELD = 16384;
bool usbserial_rx_dma(u32 endpoint, const u8* data, u32 bytes, bool ended_short);
bool usbserial_rx_ready(u32 endpoint);
void usbserial_function_start();
void usbserial_function_stop();
void usbserial_supervise();
void usbserial_deactivate(UsbSerialPort* port);
// Queues the event {type, NOT value, value} when the port takes events of the type.
void usbserial_event(UsbSerialPort* port, u32 type, u32 value);
// The host's control requests: DTR of an ACM port (by its control interface), alternate
// setting of the OBEX data interface.
void usbserial_set_dtr(u32 control_interface, u32 dtr);
void usbserial_set_obex_alternate(u32 alternate);
