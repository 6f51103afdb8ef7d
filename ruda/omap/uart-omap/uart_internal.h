// Shared by the UART driver's files: register access, rings and the interrupt thread's helpers.
#pragma once

#include "ruda/arm/regs.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/omap/uart-omap/uart_regs.h"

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
