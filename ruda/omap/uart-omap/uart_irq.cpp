// A port's interrupt thread: sets the UART up, then serves its interrupts (modem status,
// reception, transmitter refill) and the flow check until the port is closed.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/uart-omap/uart_internal.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kResetGpio = 78;
constexpr u64 kPulseTicks = 65000;    // 10 ms
constexpr u32 kCloseDrainPolls = 500; // 5 s at most for the transmitter to empty
constexpr u32 kPinConfig17 = 17 * 4, kPinConfig5 = 5 * 4;

Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

void set_pins() {
    u32 conf = dev_base(DEV_PINCONF);
    reg_set32(conf + kPinConfig17, (1u << 3) | (1u << 4));
    reg_write32(conf + kPinConfig5, (reg_read32(conf + kPinConfig5) & ~(7u << 29)) | 6u << 29);
    gpio_set_output(kResetGpio);
    gpio_write(kResetGpio, 1);
    sleep_ticks(kPulseTicks);
    gpio_write(kResetGpio, 0);
    sleep_ticks(kPulseTicks);
    gpio_write(kResetGpio, 1);
    sleep_ticks(kPulseTicks);
}

void program_uart(UartPort* p) {
    uart_wr(p, UART_FCR, FCR_RX_CLEAR | FCR_TX_CLEAR); // reset both FIFOs
    uart_wr(p, UART_SCR, u8(uart_rd(p, UART_SCR) | 0x08));
    u8 lcr = uart_rd(p, UART_LCR);
    uart_wr(p, UART_LCR, LCR_CONFIG_B);
    uart_wr(p, UART_EFR, u8(uart_rd(p, UART_EFR) | EFR_ENHANCED)); // enhanced mode on
    uart_wr(p, UART_LCR, lcr);
    uart_wr(p, UART_IER, 0);
    uart_wr(p, UART_MCR, 0);
    uart_wr(p, UART_LCR, u8(uart_rd(p, UART_LCR) & ~LCR_BREAK)); // break off
    uart_wr(p, UART_MDR1, MDR1_DISABLE);
    uart_wr(p, UART_MCR, u8(uart_rd(p, UART_MCR) | MCR_TCR_TLR)); // TCR/TLR access
    uart_wr(p, UART_TLR, 0x0F);
    uart_wr(p, UART_FCR, 0xF7);
    uart_wr(p, UART_SCR, 0x08);
    lcr = uart_rd(p, UART_LCR);
    uart_wr(p, UART_LCR, LCR_CONFIG_B);
    uart_wr(p, UART_EFR, EFR_AUTO_RTS | EFR_AUTO_CTS); // automatic RTS and CTS, enhanced mode off
    uart_wr(p, UART_LCR, lcr);
}

// The modem inputs changed: remember the status and post the changed lines with their levels.
void modem_status(UartPort* p) {
    u8 msr = uart_rd(p, UART_MSR);
    p->modem_status = msr;
    struct Line {
        u8 delta, level;
        u32 type;
    };
    static const Line kLines[] = {{MSR_DELTA_CD, MSR_CD, SERIAL_CD},
                                  {MSR_TRAILING_RI, MSR_RI, SERIAL_RI},
                                  {MSR_DELTA_CTS, MSR_CTS, SERIAL_CTS},
                                  {MSR_DELTA_DSR, MSR_DSR, SERIAL_DSR}};
    for (const Line& l : kLines) {
        if (!(msr & l.delta)) continue;
        u32 level = (msr & l.level) ? 1 : 0;
        uart_post_event(p, l.type, level ^ 1, level);
    }
}

void receive_burst(UartPort* p) {
    bool was_empty = ring_empty(p->rx);
    u32 count = 0;
    for (;;) {
        u8 lsr = uart_rd(p, UART_LSR);
        if (!(lsr & LSR_DATA)) {
            // An overrun that lost bytes after the last one read is still reported.
            if (lsr & LSR_OVERRUN) uart_post_event(p, SERIAL_OVERRUN, 0, 1);
            break;
        }
        if (lsr & LSR_PARITY) uart_post_event(p, SERIAL_PARITY, 0, 1);
        if (lsr & LSR_FRAMING) uart_post_event(p, SERIAL_FRAMING, 0, 1);
        if (lsr & LSR_OVERRUN) uart_post_event(p, SERIAL_OVERRUN, 0, 1);
        if (lsr & LSR_BREAK) uart_post_event(p, SERIAL_BREAK, 0, 1);
        u8 byte = uart_rd(p, UART_RHR);
        if (lsr & (LSR_PARITY | LSR_FRAMING | LSR_BREAK)) continue; // a byte in error is dropped
        if (uart_rx_put(p, byte)) {
            count++;
        } else {
            p->rx_dropped++;
            kprintf("UART RX buffer full, character dropped!\n");
        }
    }
    uart_rx_burst_end(p, count, was_empty);
}

// Moves bytes from the transmit ring into the FIFO; true when bytes were moved.
bool refill(UartPort* p) {
    if (uart_rd(p, UART_LSR) & LSR_THR_EMPTY) p->tx_room = UART_TX_BURST;
    u32 moved = 0;
    UartRing& r = p->tx;
    while (p->tx_room && !ring_empty(r)) {
        uart_wr(p, UART_THR, r.data[r.read]);
        r.read = u16((r.read + 1u) % UART_RING);
        p->tx_room--;
        moved++;
    }
    u8 ier = uart_rd(p, UART_IER);
    if (!ring_empty(r)) {
        uart_wr(p, UART_IER, u8(ier | IER_TX));
    } else {
        uart_wr(p, UART_IER, u8(ier & ~IER_TX));
        uart_broadcast(p->drained_sem);
        if (moved) uart_post_event(p, SERIAL_OUTPUT_EMPTY, 0, 1);
    }
    if (moved) {
        p->tx_bytes += moved;
        uart_broadcast(p->space_sem);
    }
    return moved != 0;
}

void shut_down(UartPort* p, Semaphore* irq_sem) {
    for (u32 i = 0; i < kCloseDrainPolls && !(uart_rd(p, UART_LSR) & LSR_TX_EMPTY); i++)
        sleep_ticks(ticks_from_ms(10));
    uart_wr(p, UART_IER, 0);
    irq_detach(irq_sem, p->irq_line);
    p->irq_sem = 0;
    sem_destroy(irq_sem);
}

} // namespace

bool uart_rx_put(UartPort* p, u8 byte) {
    UartRing& r = p->rx;
    if (ring_full(r)) return false;
    r.data[r.write] = byte;
    r.write = u16((r.write + 1u) % UART_RING);
    return true;
}

void uart_rx_burst_end(UartPort* p, u32 count, bool was_empty) {
    p->rx_bytes += count;
    if (p->flow_mode == UART_FLOW_RTSCTS) uart_flow_check(p);
    uart_broadcast(p->data_sem);
    if (was_empty && !ring_empty(p->rx)) uart_post_event(p, SERIAL_DATA_AVAILABLE, 0, 1);
    if (p->rx_callback) word_fn<void()>(p->rx_callback)();
}

bool uart_flow_due(UartPort* p) {
    u32 n = ring_count(p->rx);
    return (n >= UART_FLOW_HOLD && p->flow_state != 1) ||
           (p->flow_state != 0 && n < UART_FLOW_RELEASE);
}

void uart_flow_check(UartPort* p) {
    u32 n = ring_count(p->rx);
    if (n >= UART_FLOW_HOLD && p->flow_state != 1) {
        p->flow_state = 1;
        p->rx_throttled = 1;
        uart_wr(p, UART_IER, u8(uart_rd(p, UART_IER) & ~IER_RX));
    } else if (p->flow_state != 0 && n < UART_FLOW_RELEASE) {
        p->flow_state = 0;
        p->rx_throttled = 0;
        uart_wr(p, UART_IER, u8(uart_rd(p, UART_IER) | IER_RX));
    }
}

u32 uart_irq_thread(u32 port_word) {
    auto* p = word_ptr<UartPort>(port_word);
    Semaphore* irq_sem = sem_create();
    p->irq_sem = ptr_word(irq_sem);
    irq_attach(irq_sem, p->irq_line);
    set_pins();
    program_uart(p);
    uart_configure(p, 115200, 8, 1, 0);
    uart_wr(p, UART_IER, IER_RX | IER_TX | IER_MODEM);
    uart_wr(p, UART_MDR1, p->baud > 230400 ? MDR1_UART13 : MDR1_UART16);
    p->modem_status = uart_rd(p, UART_MSR);
    sem_signal(S(p->ready_sem));

    bool refilled = false;
    for (;;) {
        u8 iir = uart_rd(p, UART_IIR);
        u8 id = iir & IIR_ID_MASK;
        switch (id) {
        case IIR_MODEM:
            modem_status(p);
            break;
        case IIR_RX:
        case IIR_LINE:
        case IIR_RX_TIMEOUT:
            receive_burst(p);
            break;
        case IIR_TX:
            if (refill(p)) refilled = true;
            break;
        case IIR_NONE:
            irq_ack(p->irq_line);
            if ((uart_rd(p, UART_IIR) & IIR_ID_MASK) != IIR_NONE) break;
            if (p->flow_mode == UART_FLOW_RTSCTS) uart_flow_check(p);
            if (!refilled && !ring_empty(p->tx)) refill(p);
            refilled = false;
            if (sem_wait(irq_sem) != 0) {
                shut_down(p, irq_sem);
                return 0;
            }
            sem_set_count(irq_sem, 0);
            break;
        default:
            kprintf("IIR: 0x%x IIR&MASK: 0x%x\n", iir, id);
            panic("ruda/omap/uart-omap", 291,
                  "Unknown iir during interrupt: IIR: 0x%x IIR&MASK: 0x%x", iir, id);
        }
    }
}
