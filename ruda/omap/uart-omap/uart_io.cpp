// Reads and writes through the rings: the caller's side of each ring, and the waits.
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/uart-omap/uart_internal.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

} // namespace

u32 uart_read(UartPort* p, void* buffer, u32 max) {
    if (!uart_is_open(p)) return UART_E_CLOSED;
    if (ring_empty(p->rx)) {
        auto* timer = word_ptr<KernelTimer>(p->read_timer);
        timer_disarm(timer);
        if (p->rx_timeout <= 0) return 0;
        Semaphore* data = S(p->data_sem);
        if (data->count > 0) sem_set_count(data, 0); // a unit of an earlier time-out
        sem_wait_prepare(data);
        if (!ring_empty(p->rx))
            sem_signal_noyield(data); // arrived meanwhile: do not sleep
        else
            timer_start(timer, ticks_from_ms(u64(p->rx_timeout)));
        if (sem_wait_complete() != 0) return UART_E_INTERRUPTED;
        if (!uart_is_open(p)) return UART_E_INTERRUPTED; // closed while waiting
    }
    u8* out = static_cast<u8*>(buffer);
    u32 n = 0;
    UartRing& r = p->rx;
    while (n < max && !ring_empty(r)) {
        out[n++] = r.data[r.read];
        r.read = u16((r.read + 1u) % UART_RING);
    }
    if (p->flow_mode == UART_FLOW_RTSCTS && uart_flow_due(p)) sem_signal(S(p->irq_sem));
    return n;
}

u32 uart_write(UartPort* p, const void* bytes, u32 count) {
    if (!uart_is_open(p)) return UART_E_CLOSED;
    const u8* in = static_cast<const u8*>(bytes);
    UartRing& r = p->tx;
    for (u32 i = 0; i < count; i++) {
        if (ring_full(r)) {
            sem_signal(S(p->irq_sem));
            kprintf("<>TXFULL\n");
            return i;
        }
        r.data[r.write] = in[i];
        r.write = u16((r.write + 1u) % UART_RING);
    }
    sem_signal(S(p->irq_sem));
    return count;
}

void uart_drain(UartPort* p) {
    if (!uart_is_open(p)) return;
    Semaphore* drained = S(p->drained_sem);
    while (uart_is_open(p) && !ring_empty(p->tx)) {
        p->drain_waiter = 1;
        sem_wait_prepare(drained);
        if (ring_empty(p->tx)) sem_signal_noyield(drained);
        if (sem_wait_complete() != 0) break;
    }
    p->drain_waiter = 0;
}
