// The IrDA device layer: opens and closes the whole link (controller, stack threads, role),
// switches between listening (secondary) and an outgoing OBEX connection (primary), and offers
// two serial ports, "IrCOMMPort" (IrCOMM on LSAP 9) and "IrOBEXPort" (OBEX over TinyTP on
// LSAP 7), with the call set every serial port of the system shares.
#pragma once

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/queue/msgq.h"
#include "ruda/port/types.h"

struct IrFrame;
struct SerialEvent;

constexpr u32 IRPORT_RING = 6144; // a ring holds at most IRPORT_RING - 1 bytes
constexpr u32 IRPORT_E_INTERRUPTED = 0x80800000u;
constexpr u32 IRPORT_E_SEND = 0x80100000u; // the connection refused the data

struct IrPort {
    u32 read_op, write_op, control_op; // the serial family's header (unused here)
    char name[12];
    u32 flow_mode; // 0 none, 3 hardware
    u32 tx_hold;   // writers wait while set
    s32 rx_timeout;
    u32 write_sem; // Semaphore
    u32 baud, data_bits, stop_bits, parity;
    u32 role;    // 0: the handset is the DCE
    u32 signals; // 0x10 peer DTR (carrier), 0x08 peer RTS, 0x800 DTR, 0x1000 RTS
    volatile u16 rx_read, rx_write;
    u8 ring[IRPORT_RING];
    u32 tx_bytes, rx_bytes;
    u32 read_sem; // Semaphore
    u32 event_mask;
    MsgQueue events;
    LockWord ring_lock;
    // The outgoing connection (IrOBEX port).
    u32 callback; // IrdrvCallback
    u8 remote, local;
    // The device layer's own.
    u8 lsap;
    bool in_use;
    u32 pending;      // IrFrame being filled by writers
    u32 fill;         // bytes in it
    bool send_failed; // a flushed frame was refused: the next write reports it
};

using IrdrvCallback = void (*)(u32 result);

struct IrdaDriverOps {
    u32 read, write, control;
    const char* name;
};

struct IrdaDriver {
    u32 wait_sem, wait_timer; // Semaphore, KernelTimer
    u32 flush_thread;         // KernelThread
    u8 open;
    u8 return_to_listening;
    u32 linger_thread, linger_sem, linger_timer;
    IrPort* obex;
    IrPort* ircomm;
    LockWord tx_lock;
    u32 flush_sem, flush_timer;
    LockWord ports_lock;
    u32 retire_thread; // KernelThread withdrawing the IrCOMM port after its connection ended
};
extern IrdaDriver g_irdrv;

u32 irdrv_attach(IrdaDriverOps* ops);
s32 irdrv_open(bool primary);
void irdrv_close();
s32 irdrv_set_role(u32 mode); // 1 primary, 2 secondary
s32 irdrv_status();
s32 irdrv_wait(u32 ms);
u32 irdrv_control(IrPort* port, u32 op);
IrPort* irdrv_open_obex();
void irdrv_release_obex();
u32 irdrv_obex_connect(IrPort* port, IrdrvCallback callback);
u32 irdrv_obex_disconnect(IrPort* port, IrdrvCallback callback);
// What the link is doing, one line (the control socket's "irda state" shows it).
void irdrv_describe(char* out, u32 size);
// The engineering host port's "irda open|close|state" (registered when the port starts).
void irdrv_commands_register();

u32 irport_read(IrPort* port, void* buffer, u32 n);
u32 irport_rx_count(IrPort* port);
u32 irport_write(IrPort* port, const void* data, u32 n);
const char* irport_checkbaud(IrPort* port, u32 rate);
u32 irport_take_tx_count(IrPort* port);
u32 irport_take_rx_count(IrPort* port);
u32 irport_getbaud(IrPort* port);
u32 irport_getdatabits(IrPort* port);
u32 irport_getstopbits(IrPort* port);
u32 irport_getparity(IrPort* port);
void irport_settimeout(IrPort* port, s32 ms);
s32 irport_gettimeout(IrPort* port);
u32 irport_getsignals(IrPort* port, u32 mask);
void irport_setcontrol(IrPort* port, u32 mask, u32 value);
void irport_sendbreak(IrPort* port, u32 ms);
void irport_setflow(IrPort* port, u32 mode);
u32 irport_getflow(IrPort* port);
u32 irport_get_event(IrPort* port, SerialEvent* out);
void irport_events_enable(IrPort* port, u32 bits);
void irport_events_disable(IrPort* port, u32 bits);

// The port layer's internals shared by its files.
IrPort* irport_create(const char* name, u8 lsap);
void irport_release(IrPort** slot);
void irdrv_queue_event(IrPort* port, u32 type, u32 state);
// Appends bytes to the ring (the excess is dropped), queueing "data available" when it was
// empty, and holds TinyTP's credit while the ring lacks room for a full frame.
void irport_receive(IrPort* port, const u8* bytes, u32 n);
// Sends a port's pending frame (under the transmit lock): false when it was refused.
bool irport_send_pending(IrPort* port);
void irdrv_install_handlers();
// The IrCOMM port after its connection ended: carrier off at once, withdrawn ("OSDel") 10 s
// later unless a new connection came meanwhile. irdrv_close ends a retirement under way.
void irdrv_retire_ircomm();
void irdrv_stop_retire();
// A thread in the IrDA group; one that is not joinable is reclaimed when it ends.
u32 irdrv_thread_start(ThreadEntry entry, s32 priority, bool joinable = true);
