// The UART ports: start-up, open and close, line settings, flow, modem lines, break, counters and
// serial events.
#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/uart-omap/uart_internal.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"

namespace {

UartPort g_ports[UART_PORTS];
u32 g_group; // ThreadGroup: the kernel's first group, where the ports' threads live

constexpr u32 kUartOffset[UART_PORTS] = {0, UART_BLOCK_STRIDE};
constexpr s32 kIrqThreadPriority = 23;

Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

void fill_ops(UartPort* p) {
    p->read_op = fn_word(uart_read);
    p->write_op = fn_word(uart_write);
    p->control_op = fn_word(uart_control);
}

} // namespace

bool uart_is_open(UartPort* p) {
    return p && p->baud != 0;
}

void uart_broadcast(u32 sem_word) {
    Semaphore* s = S(sem_word);
    if (s && s->count < 0) sem_set_count(s, 0);
}

void uart_init() {
    g_group = ptr_word(group_current());
    static const char* const kNames[UART_PORTS] = {"BTUART", "COM2"};
    static const u32 kLines[UART_PORTS] = {UART_BTUART_LINE, UART_COM2_LINE};
    for (u32 i = 0; i < UART_PORTS; i++) {
        UartPort* p = &g_ports[i];
        memset(p, 0, sizeof *p);
        strcpy(p->name, kNames[i]);
        p->regs = dev_base(DEV_UARTS) + kUartOffset[i];
        p->irq_line = kLines[i];
        if (!p->name[0]) continue;
        osEventPost("uart", "OSAdd", int(ptr_word(p)));
        p->baud = 0;
        fill_ops(p);
    }
}

UartPort* uart_port(u32 index) {
    return index < UART_PORTS ? &g_ports[index] : nullptr;
}

UartPort* uart_lookup(const char* name) {
    for (UartPort& p : g_ports)
        if (name && !strcmp(p.name, name)) return &p;
    return nullptr;
}

void uart_disable_btuart() {
    strcpy(g_ports[0].name, "BT_DISABLE");
}

UartPort* uart_open(UartPort* p) {
    if (!p) return nullptr;
    if (uart_is_open(p)) {
        p->rx.read = p->rx.write;
        p->tx.read = p->tx.write;
        return p;
    }
    if (!p->irq_line) return nullptr; // no interrupt line: the port cannot serve
    p->regs = dev_base(DEV_UARTS) + kUartOffset[p - g_ports];
    Semaphore* sems[5];
    for (Semaphore*& s : sems) {
        s = sem_create();
        if (is_error_ptr(s)) return nullptr;
    }
    p->space_sem = ptr_word(sems[0]);
    p->data_sem = ptr_word(sems[1]);
    p->drained_sem = ptr_word(sems[2]);
    p->ready_sem = ptr_word(sems[3]);
    sem_destroy(sems[4]);
    KernelTimer* t = timer_create(sems[1]);
    if (is_error_ptr(t)) return nullptr;
    p->read_timer = ptr_word(t);
    p->rx_timeout = -1;
    KernelThread* th = thr_create(word_ptr<ThreadGroup>(g_group), uart_irq_thread, ptr_word(p));
    if (is_error_ptr(th)) return nullptr;
    thr_joinable(th);
    thr_set_priority(th, kIrqThreadPriority);
    p->irq_thread = ptr_word(th);
    sem_wait(sems[3]);
    return p;
}

void uart_close(UartPort* p) {
    if (!uart_is_open(p)) return;
    serial_events_close(p->event_mask, &p->events, SERIAL_EVENT_QUEUE);
    KernelThread* th = word_ptr<KernelThread>(p->irq_thread);
    thr_interrupt(th);
    thr_join(th);
    timer_destroy(word_ptr<KernelTimer>(p->read_timer));
    const u32 sems[] = {p->space_sem, p->data_sem, p->drained_sem, p->ready_sem};
    for (u32 s : sems)
        sem_destroy(S(s));
    u8* from = reinterpret_cast<u8*>(&p->tx_room);
    memset(from, 0, sizeof *p - u32(from - reinterpret_cast<u8*>(p)));
}

const char* uart_configure(UartPort* p, u32 baud, u32 data_bits, u32 stop_bits, u32 parity) {
    if (data_bits < 5 || data_bits > 8) return "Unsupported databits setting";
    if (stop_bits < 1 || stop_bits > 2) return "Unsupported stopbits setting";
    if (parity > 2) return "Unsupported parity setting";
    // A rate the divisor cannot express (0, or one whose divisor would be 0 or above 16 bits)
    // would leave the line stopped or at a wrong speed.
    if (baud == 0 || baud > 3686400) return "Unsupported baud rate";
    bool fast = baud > 230400;
    u32 divisor = UART_CLOCK_HZ / (baud * (fast ? 13 : 16));
    if (divisor == 0 || divisor > 0xFFFF) return "Unsupported baud rate";
    u8 lcr = u8((data_bits - 5) | (stop_bits - 1) << 2 |
                (parity == 1   ? LCR_PARITY
                 : parity == 2 ? LCR_PARITY | LCR_EVEN
                               : 0));
    uart_wr(p, UART_MDR1, MDR1_DISABLE);
    uart_wr(p, UART_LCR, u8(LCR_DIVISOR | lcr));
    uart_wr(p, UART_DLH, u8(divisor >> 8));
    uart_wr(p, UART_DLL, u8(divisor));
    uart_wr(p, UART_LCR, lcr);
    uart_wr(p, UART_MDR1, fast ? MDR1_UART13 : MDR1_UART16);
    p->baud = baud;
    return nullptr;
}

u32 uart_control(UartPort* p, u32 command, u32 argument) {
    switch (command) {
    case 1:
        return ptr_word(uart_open(p));
    case 2:
        uart_close(p);
        return 0;
    case 3:
        return ptr_word(uart_configure(p, argument, 8, 1, 0));
    case 4:
        return uart_getbaud(p);
    }
    return 0;
}

u32 uart_getbaud(UartPort* p) {
    return p->baud;
}
u32 uart_getdatabits(UartPort* p) {
    return (uart_rd(p, UART_LCR) & 3) + 5;
}
u32 uart_getstopbits(UartPort* p) {
    return (uart_rd(p, UART_LCR) & LCR_STOP2) ? 2 : 1;
}
u32 uart_getparity(UartPort* p) {
    u8 lcr = uart_rd(p, UART_LCR);
    if (!(lcr & LCR_PARITY)) return 0;
    return (lcr & LCR_EVEN) ? 2 : 1;
}

void uart_setflow(UartPort* p, u32 mode) {
    if (mode != UART_FLOW_NONE && mode != UART_FLOW_RTSCTS) return;
    p->flow_mode = u8(mode);
    p->rx_throttled = 0;
    p->tx_stopped = 0;
    // Reception comes back on in either mode: a port throttled under flow control and then
    // switched to no flow control would otherwise never receive again.
    p->flow_state = 0;
    if (uart_is_open(p)) uart_wr(p, UART_IER, u8(uart_rd(p, UART_IER) | IER_RX));
}
u32 uart_getflow(UartPort* p) {
    return p->flow_mode;
}

void uart_settimeout(UartPort* p, s32 ms) {
    p->rx_timeout = ms;
}
s32 uart_gettimeout(UartPort* p) {
    return p->rx_timeout;
}

u32 uart_rxcount(UartPort* p) {
    return ring_count(p->rx);
}
u32 uart_txcount(UartPort* p) {
    return UART_RING - ring_count(p->tx);
}

u32 uart_take_tx_count(UartPort* p) {
    u32 n = p->tx_bytes;
    p->tx_bytes -= n;
    return n;
}
u32 uart_take_rx_count(UartPort* p) {
    u32 n = p->rx_bytes;
    p->rx_bytes -= n;
    return n;
}

// The modem inputs as the last modem-status read found them (their levels, bits 4-7).
u32 uart_get_lines(UartPort* p, u32 mask) {
    u8 msr = p->modem_status;
    u32 lines = 0;
    if (msr & MSR_CD) lines |= SERIAL_LINE_CD;
    if (msr & MSR_DSR) lines |= SERIAL_LINE_DSR;
    if (msr & MSR_RI) lines |= SERIAL_LINE_RI;
    if (msr & MSR_CTS) lines |= SERIAL_LINE_CTS;
    if (uart_is_open(p)) {
        u8 mcr = uart_rd(p, UART_MCR);
        if (mcr & MCR_RTS) lines |= SERIAL_LINE_RTS;
        if (mcr & MCR_DTR) lines |= SERIAL_LINE_DTR;
    }
    return lines & mask;
}

void uart_set_lines(UartPort* p, u32 mask, u32 values) {
    if (!uart_is_open(p)) return;
    if (mask & SERIAL_LINE_RTS) {
        u8 ier = uart_rd(p, UART_IER);
        uart_wr(p, UART_IER, u8((values & SERIAL_LINE_RTS) ? ier | IER_RX : ier & ~IER_RX));
        return;
    }
    uart_wr(p, UART_MCR, (mask & values & SERIAL_LINE_DTR) ? MCR_DTR : 0);
}

void uart_sendbreak(UartPort* p, u32 ms) {
    if (!uart_is_open(p)) return;
    uart_wr(p, UART_LCR, u8(uart_rd(p, UART_LCR) | LCR_BREAK));
    sleep_ticks(ticks_from_ms(ms));
    uart_wr(p, UART_LCR, u8(uart_rd(p, UART_LCR) & ~LCR_BREAK));
}

u32 uart_setrxcallback(UartPort* p, u32 callback) {
    u32 old = p->rx_callback;
    p->rx_callback = callback;
    return old;
}

void uart_post_event(UartPort* p, u32 type, u32 old_value, u32 new_value) {
    serial_event_post(p->event_mask, &p->events, type, old_value, new_value);
}

void uart_events_enable(UartPort* p, u32 mask) {
    p->event_mask = serial_events_open(p->event_mask, &p->events, mask);
    if ((mask & (1u << SERIAL_DATA_AVAILABLE)) && !ring_empty(p->rx))
        uart_post_event(p, SERIAL_DATA_AVAILABLE, 0, 1);
}

void uart_events_disable(UartPort* p, u32 mask) {
    p->event_mask = serial_events_close(p->event_mask, &p->events, mask);
}

u32 uart_get_event(UartPort* p, SerialEvent* out) {
    return serial_event_take(p->event_mask, &p->events, out);
}

void uart_pre_sleep() {}
void uart_post_wake() {}
