// The controller driver's state, shared by its power, frame and interrupt-thread files.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/3.2/irda-730/irda_regs.h"

struct Semaphore;
struct KernelThread;

struct IrdaController {
    Device* device;
    const u8* tx_data; // the frame being sent and its end, both null when idle
    const u8* tx_end;
    LockWord tx_lock, writer_lock;
    bool sending;       // the interrupt thread started the frame at tx_data
    u32 rx_position;    // bytes stored of the frame being received
    bool rx_discarding; // the frame being received found no free slot
    u8 slot[IRDA_SLOTS][IRDA_SLOT_BYTES];
    u32 slot_length[IRDA_SLOTS];
    LockWord slot_lock[IRDA_SLOTS];
    u32 write_slot, read_slot, count;
    Semaphore* rx_sem;
    Semaphore* tx_done_sem;
    Semaphore* irq_sem;
    KernelThread* irq_thread;
    u32 group; // ThreadGroup of the port's threads
    u32 rate;
    IrdaCounters counters;
};

extern IrdaController g_irda;

u8 irda_rd(u32 reg);
void irda_wr(u32 reg, u8 value);
void irda_set_divisor(u32 divisor);
// Wakes every waiter of s without leaving a count.
void irda_wake_all(Semaphore* s);
u32 irda_irq_thread(u32 arg);
void irda_sleep_ms(u32 ms);
