// The UARTs' registers (bytes, 4 apart; UARTs 1 and 2 at regblock::uart_phys), as the driver
// programs them and the model answers: the 16C750-style set with its banks (the divisor latch
// with LCR_DIVISOR, the enhanced registers while LCR holds LCR_CONFIG_B, TCR and TLR with
// EFR_ENHANCED and MCR_TCR_TLR), 64-byte FIFOs, one interrupt line each.
#pragma once

#include "ruda/port/types.h"

enum : u32 {
    UART_RHR = 0x00, // THR on write, DLL with LCR bit 7
    UART_IER = 0x04, // DLH with LCR bit 7
    UART_IIR = 0x08, // FCR on write, EFR with LCR = 0xBF
    UART_LCR = 0x0C,
    UART_MCR = 0x10,
    UART_LSR = 0x14,
    UART_MSR = 0x18, // TCR with TCR/TLR access
    UART_TLR = 0x1C, // the scratch pad without TCR/TLR access
    UART_MDR1 = 0x20,
    UART_SCR = 0x40,
    UART_SSR = 0x44,  // bit 0: the transmit FIFO is full
    UART_SIZE = 0x60, // the bytes of one UART's block
};
constexpr u32 UART_THR = UART_RHR, UART_DLL = UART_RHR, UART_DLH = UART_IER, UART_FCR = UART_IIR,
              UART_EFR = UART_IIR, UART_TCR = UART_MSR, UART_SPR = UART_TLR;

constexpr u8 IER_RX = 0x01, IER_TX = 0x02, IER_LINE = 0x04, IER_MODEM = 0x08;
// Interrupt identification (bits 5-0 of IIR, highest priority first); bits 7-6 show the FIFOs on.
constexpr u8 IIR_LINE = 0x06, IIR_RX = 0x04, IIR_RX_TIMEOUT = 0x0C, IIR_TX = 0x02, IIR_MODEM = 0x00,
             IIR_NONE = 0x01, IIR_ID_MASK = 0x3F, IIR_FIFOS_ON = 0xC0;
constexpr u8 FCR_ENABLE = 0x01, FCR_RX_CLEAR = 0x02, FCR_TX_CLEAR = 0x04;
constexpr u32 FCR_RX_TRIGGER_SHIFT = 6; // bits 7-6: 8, 16, 56 or 60 bytes
// LCR: word length - 5 in bits 1-0, two stop bits, parity (odd, or even with LCR_EVEN).
constexpr u8 LCR_STOP2 = 0x04, LCR_PARITY = 0x08, LCR_EVEN = 0x10, LCR_BREAK = 0x40,
             LCR_DIVISOR = 0x80, LCR_CONFIG_B = 0xBF;
constexpr u8 MCR_DTR = 0x01, MCR_RTS = 0x02, MCR_TCR_TLR = 0x40;
constexpr u8 LSR_DATA = 0x01, LSR_OVERRUN = 0x02, LSR_PARITY = 0x04, LSR_FRAMING = 0x08,
             LSR_BREAK = 0x10, LSR_THR_EMPTY = 0x20, LSR_TX_EMPTY = 0x40, LSR_FIFO_ERROR = 0x80;
// MSR: the changes since the last read in bits 3-0 (RI its trailing edge), the levels in 7-4.
constexpr u8 MSR_DELTA_CTS = 0x01, MSR_DELTA_DSR = 0x02, MSR_TRAILING_RI = 0x04,
             MSR_DELTA_CD = 0x08, MSR_DELTAS = 0x0F, MSR_CTS = 0x10, MSR_DSR = 0x20, MSR_RI = 0x40,
             MSR_CD = 0x80;
constexpr u8 EFR_ENHANCED = 0x10, EFR_AUTO_RTS = 0x40, EFR_AUTO_CTS = 0x80;
// MDR1: the mode in bits 2-0.
constexpr u8 MDR1_UART16 = 0, MDR1_UART13 = 3, MDR1_DISABLE = 7, MDR1_MODE_MASK = 7;
constexpr u8 SSR_TX_FULL = 0x01;

constexpr u32 UART_FIFO = 64;
constexpr u32 UART_CLOCK_HZ = 48000000; // the functional clock the divisor divides
// UARTs 1 and 2 within the first group's block, and their interrupt lines.
constexpr u32 UART_BLOCK_STRIDE = 0x800;
constexpr u32 UART_BTUART_LINE = 47;
constexpr u32 UART_COM2_LINE = 48;
