// The port's interrupt thread: moves received bytes into the four slots, completes or drops
// frames at their end, recovers from an overrun, and feeds the frame being sent to the FIFO.
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irda-730/irda_internal.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kFcsBytes = 2;

void drain_fifo(IrdaController& d) {
    u8* slot = d.slot[d.write_slot];
    while (!(irda_rd(IRDA_LSR) & IRDA_LSR_RX_EMPTY)) {
        // A frame that starts while every slot holds an unread frame is read and dropped: the
        // write slot is the reader's next one.
        if (d.rx_position == 0) d.rx_discarding = d.count >= IRDA_SLOTS;
        // An over-long frame wraps within its slot (the controller reports it as too long).
        if (d.rx_position == IRDA_SLOT_BYTES) d.rx_position = 1;
        u8 b = irda_rd(IRDA_RHR);
        if (!d.rx_discarding) slot[d.rx_position] = b;
        d.rx_position++;
    }
}

void end_of_frame(IrdaController& d) {
    u32 at = d.write_slot;
    lock_acquire(&d.slot_lock[at]);
    drain_fifo(d);
    u8 status = irda_rd(IRDA_SFLSR);
    if (status & IRDA_SFLSR_ERRORS) {
        d.counters.bad_frames++;
    } else if (d.rx_position <= kFcsBytes) {
        d.counters.short_frames++;
    } else if (d.rx_discarding) {
        // Every slot holds an unread frame: this one is dropped, the peer sends it again.
        d.counters.slots_full++;
    } else {
        d.slot_length[at] = d.rx_position - kFcsBytes;
        d.write_slot = (at + 1) % IRDA_SLOTS;
        __atomic_fetch_add(&d.count, 1, __ATOMIC_SEQ_CST);
        d.counters.frames++;
        irda_wake_all(d.rx_sem);
    }
    lock_release(&d.slot_lock[at]);
    d.rx_position = 0;
    d.rx_discarding = false;
}

void overrun(IrdaController& d) {
    u8 lcr = irda_rd(IRDA_LCR);
    irda_wr(IRDA_LCR, u8(lcr | IRDA_LCR_DIVISOR));
    u8 dll = irda_rd(IRDA_DLL), dlh = irda_rd(IRDA_DLH);
    irda_wr(IRDA_DLL, 0);
    irda_wr(IRDA_DLH, 0);
    irda_wr(IRDA_LCR, lcr);
    while (!(irda_rd(IRDA_LSR) & IRDA_LSR_STATUS_EMPTY))
        irda_rd(IRDA_SFLSR);
    while (!(irda_rd(IRDA_LSR) & IRDA_LSR_RX_EMPTY))
        irda_rd(IRDA_RHR);
    irda_wr(IRDA_LCR, u8(lcr | IRDA_LCR_DIVISOR));
    irda_wr(IRDA_DLL, dll);
    irda_wr(IRDA_DLH, dlh);
    irda_wr(IRDA_LCR, lcr);
    d.rx_position = 0;
    d.counters.overruns++;
    irda_rd(IRDA_RESUME);
}

// Copies bytes of the frame to the FIFO until its end or a full FIFO; true at the end.
bool fill(IrdaController& d) {
    while (d.tx_data < d.tx_end) {
        if (irda_rd(IRDA_SSR) & IRDA_SSR_TX_FULL) return false;
        irda_wr(IRDA_THR, *d.tx_data++);
    }
    return true;
}

void tx_holding(IrdaController& d) {
    lock_acquire(&d.tx_lock);
    bool done = d.tx_data && fill(d);
    if (done) irda_wr(IRDA_IER, u8(irda_rd(IRDA_IER) & ~IRDA_INT_TX));
    lock_release(&d.tx_lock);
    if (done) irda_sleep_ms(6);
}

void tx_status(IrdaController& d) {
    if (irda_rd(IRDA_MDR2) & IRDA_MDR2_TX_UNDERRUN) {
        kprintf("# TX Underrun\n");
        d.counters.underruns++;
        irda_rd(IRDA_RESUME);
    }
    irda_sleep_ms(4);
    lock_acquire(&d.tx_lock);
    d.tx_data = d.tx_end = nullptr;
    lock_release(&d.tx_lock);
    sem_signal(d.tx_done_sem);
    d.sending = false;
}

void start_frame(IrdaController& d) {
    lock_acquire(&d.tx_lock);
    if (d.rx_position || !d.tx_data || d.sending) {
        lock_release(&d.tx_lock);
        return;
    }
    d.sending = true;
    u32 length = u32(d.tx_end - d.tx_data);
    irda_wr(IRDA_TXFLL, u8(length));
    irda_wr(IRDA_TXFLH, u8(length >> 8));
    bool done = fill(d);
    if (!done) irda_wr(IRDA_IER, u8(irda_rd(IRDA_IER) | IRDA_INT_TX));
    lock_release(&d.tx_lock);
    if (done) irda_sleep_ms(6);
}

} // namespace

u32 irda_irq_thread(u32) {
    IrdaController& d = g_irda;
    Semaphore* sem = sem_create();
    d.irq_sem = sem;
    // The controller holds its line up while a source is pending.
    irq_set_edge(IRDA_LINE, IRQ_LEVEL);
    irq_attach(sem, IRDA_LINE);
    for (;;) {
        u8 iir = irda_rd(IRDA_IIR);
        if (iir & IRDA_INT_RX) drain_fifo(d);
        if (iir & IRDA_INT_EOF) end_of_frame(d);
        if (iir & IRDA_INT_RX_OVERRUN) overrun(d);
        if (iir & IRDA_INT_TX) tx_holding(d);
        if (iir & IRDA_INT_TX_STATUS) tx_status(d);
        start_frame(d);
        irq_ack(IRDA_LINE);
        if (sem_wait(sem) != 0) break;
    }
    irq_detach(sem, IRDA_LINE);
    d.irq_sem = nullptr;
    sem_destroy(sem);
    d.irq_thread = nullptr;
    return 0;
}
