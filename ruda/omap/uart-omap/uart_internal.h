// Shared by the UART driver's files: registers, rings and the interrupt thread's helpers.
#pragma once

#include "ruda/arm/regs.h"
#include "ruda/omap/uart-omap/uart.h"

// Registers (bytes, 4 apart).
enum : u32 {
    UART_RHR = 0x00, // THR on write, DLL with LCR bit 7
    UART_IER = 0x04, // DLH with LCR bit 7
    UART_IIR = 0x08, // FCR on write, EFR with LCR = 0xBF
    UART_LCR = 0x0C,
    UART_MCR = 0x10,
    UART_LSR = 0x14,
    UART_MSR = 0x18, // TCR with TCR/TLR access
    UART_TLR = 0x1C,
    UART_MDR1 = 0x20,
    UART_SCR = 0x40,
};
constexpr u32 UART_THR = UART_RHR, UART_DLL = UART_RHR, UART_DLH = UART_IER, UART_FCR = UART_IIR,
              UART_EFR = UART_IIR, UART_TCR = UART_MSR;
constexpr u8 IER_RX = 0x01, IER_TX = 0x02, IER_MODEM = 0x08;
constexpr u8 LSR_DATA = 0x01, LSR_OVERRUN = 0x02, LSR_PARITY = 0x04, LSR_FRAMING = 0x08,
             LSR_BREAK = 0x10, LSR_THR_EMPTY = 0x20, LSR_TX_EMPTY = 0x40;
constexpr u32 UART_TX_BURST = 32;

inline u8 uart_rd(UartPort* p, u32 reg) {
    return reg_read8(p->regs + reg);
}
inline void uart_wr(UartPort* p, u32 reg, u8 v) {
    reg_write8(p->regs + reg, v);
}

inline u32 ring_count(const UartRing& r) {
    return (u32(r.write) + UART_RING - r.read) % UART_RING;
}
inline bool ring_empty(const UartRing& r) {
    return r.read == r.write;
}
inline bool ring_full(const UartRing& r) {
    return (r.write + 1u) % UART_RING == r.read;
}

bool uart_is_open(UartPort* p);
u32 uart_irq_thread(u32 port_word);
void uart_post_event(UartPort* p, u32 type, u32 old_value, u32 new_value);
// A received byte into the ring (false when the ring is full); the burst's end: counters,
// readers, data-available event and callback.
bool uart_rx_put(UartPort* p, u8 byte);
void uart_rx_burst_end(UartPort* p, u32 count, bool was_empty);
// Flow check: whether the receive ring's level asks for a hold or a release now.
bool uart_flow_due(UartPort* p);
void uart_flow_check(UartPort* p);
// Wakes every thread waiting on a semaphore.
void uart_broadcast(u32 sem_word);
