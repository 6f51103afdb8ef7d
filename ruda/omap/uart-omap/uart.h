// The board's two UARTs as serial ports "BTUART" and "COM2", and the serial-port call set that
// every serial port of the system offers in the same form (see ARCHITECTURE.md, "Serial ports").
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/omap/uart-omap/uart_regs.h"
#include "ruda/port/queue/msgq.h"
#include "ruda/port/types.h"

constexpr u32 UART_RING = 6144; // a ring holds at most UART_RING - 1 bytes
constexpr u32 UART_PORTS = 2;

// Results of reads and writes.
constexpr u32 UART_E_CLOSED = 0x80100000u;      // the port is not open
constexpr u32 UART_E_INTERRUPTED = 0x80800000u; // the wait was interrupted

// Serial event types; mask bit n enables type n, bit 15 keeps the event queue.
enum SerialEventType : u32 {
    SERIAL_DATA_AVAILABLE = 1,
    SERIAL_OUTPUT_EMPTY = 2,
    SERIAL_CTS = 3,
    SERIAL_DSR = 4,
    SERIAL_RI = 5,
    SERIAL_CD = 6,
    SERIAL_OVERRUN = 7,
    SERIAL_PARITY = 8,
    SERIAL_FRAMING = 9,
    SERIAL_BREAK = 10,
};
constexpr u32 SERIAL_EVENT_QUEUE = 1u << 15;
constexpr u32 SERIAL_EVENT_QUEUE_LENGTH = 64;

// Line bits of uart_get_lines and uart_set_lines.
enum : u32 {
    SERIAL_LINE_CTS = 1u << 3,
    SERIAL_LINE_DSR = 1u << 4,
    SERIAL_LINE_RI = 1u << 5,
    SERIAL_LINE_CD = 1u << 6,
    SERIAL_LINE_DTR = 1u << 11,
    SERIAL_LINE_RTS = 1u << 12,
};

// What uart_get_event copies out: queue links, then the event.
struct SerialEvent {
    u32 next, prev;
    u32 type;
    u32 old_value;
    u32 new_value;
};
static_assert(sizeof(SerialEvent) == 20);

// The event queue every serial port keeps alike, given the port's event mask (bit n: events of
// type n; SERIAL_EVENT_QUEUE: the queue is kept). An event is queued when the mask wants its type,
// and dropped when the queue is full (the poster never blocks). open and close return the new
// mask: open keeps SERIAL_EVENT_QUEUE only when the queue could be made, close frees what is
// queued. take copies out the oldest event: 1, or 0 when none waits.
void serial_event_post(u32 mask, MsgQueue* events, u32 type, u32 old_value, u32 new_value);
u32 serial_events_open(u32 mask, MsgQueue* events, u32 more);
u32 serial_events_close(u32 mask, MsgQueue* events, u32 fewer);
u32 serial_event_take(u32 mask, MsgQueue* events, SerialEvent* out);

struct UartRing {
    volatile u16 read, write;
    u8 data[UART_RING];
};

struct UartPort;
using SerialReadOp = u32 (*)(UartPort* port, void* buffer, u32 max);
using SerialWriteOp = u32 (*)(UartPort* port, const void* bytes, u32 count);
using SerialControlOp = u32 (*)(UartPort* port, u32 command, u32 argument);

struct UartPort {
    u32 read_op, write_op, control_op; // SerialReadOp, SerialWriteOp, SerialControlOp
    char name[12];
    u32 irq_line;
    u32 regs;        // register base
    u32 rx_callback; // void (*)(), called by the interrupt thread after bytes arrive
    // Zeroed by uart_close from here on.
    u32 tx_room;
    u32 baud; // 0 while closed
    u8 flow_mode;
    u8 modem_status;
    u8 rx_throttled;
    u8 tx_stopped;
    u8 drain_waiter;
    u32 flow_state;
    UartRing rx;
    UartRing tx;
    s32 rx_timeout; // ms; <= 0: uart_read does not wait
    u32 tx_bytes, rx_bytes;
    u32 space_sem, data_sem, read_timer, drained_sem; // Semaphore, KernelTimer
    u32 irq_thread;                                   // KernelThread
    u32 irq_sem;                                      // Semaphore
    u32 event_mask;
    MsgQueue events;
    // Sleep mode.
    u32 wake_thread; // KernelThread
    u8 wake_char;
    u8 sleeping;
    u8 wake_pending;
    LockWord sleep_lock;
    u32 wake_line;
    u32 wake_sem; // Semaphore
    // The driver's own.
    u32 ready_sem; // Semaphore: the interrupt thread has set the hardware up
    u32 saved_pinconf;
    u32 rx_dropped; // bytes the full receive ring could not take since the port opened
};

// Flow modes.
constexpr u8 UART_FLOW_NONE = 0, UART_FLOW_RTSCTS = 3;
// Flow levels of the receive ring.
constexpr u32 UART_FLOW_HOLD = 4608, UART_FLOW_RELEASE = 3072;

void uart_init();
UartPort* uart_lookup(const char* name);
UartPort* uart_port(u32 index);
void uart_disable_btuart();

UartPort* uart_open(UartPort* port);
void uart_close(UartPort* port);
const char* uart_configure(UartPort* port, u32 baud, u32 data_bits, u32 stop_bits, u32 parity);
u32 uart_control(UartPort* port, u32 command, u32 argument);
u32 uart_read(UartPort* port, void* buffer, u32 max);
u32 uart_write(UartPort* port, const void* bytes, u32 count);
void uart_drain(UartPort* port);

u32 uart_getbaud(UartPort* port);
u32 uart_getdatabits(UartPort* port);
u32 uart_getstopbits(UartPort* port);
u32 uart_getparity(UartPort* port);
void uart_setflow(UartPort* port, u32 mode);
u32 uart_getflow(UartPort* port);
void uart_settimeout(UartPort* port, s32 ms);
s32 uart_gettimeout(UartPort* port);
u32 uart_rxcount(UartPort* port);
u32 uart_txcount(UartPort* port);
u32 uart_take_tx_count(UartPort* port);
u32 uart_take_rx_count(UartPort* port);
u32 uart_get_lines(UartPort* port, u32 mask);
void uart_set_lines(UartPort* port, u32 mask, u32 values);
void uart_sendbreak(UartPort* port, u32 ms);
u32 uart_setrxcallback(UartPort* port, u32 callback);
void uart_events_enable(UartPort* port, u32 mask);
void uart_events_disable(UartPort* port, u32 mask);
u32 uart_get_event(UartPort* port, SerialEvent* out);

void uart_setsleep(u32 index, u32 on, u32 wake_char);
u32 uart_wake_pending(u32 index);
void uart_pre_sleep();
void uart_post_wake();
