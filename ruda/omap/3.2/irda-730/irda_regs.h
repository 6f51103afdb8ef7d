// The infrared port's registers: UART 3's IrDA register block (bytes at consecutive offsets,
// IRDA_WINDOW into regblock::uart3) in SIR mode, as the driver programs them and the model
// answers. The controller adds and checks the SIR wrapping (BOFs, EOF, escapes, the FCS) itself;
// its FIFOs carry the frame's bytes, and on receive the two FCS bytes after them.
#pragma once

#include "ruda/port/types.h"

constexpr u32 IRDA_WINDOW = 0x800; // the IrDA block within UART 3's window
constexpr u32 IRDA_SIZE = 0x20;

enum : u32 {
    IRDA_RHR = 0x00, // THR on write, DLL with LCR bit 7
    IRDA_IER = 0x01, // DLH with LCR bit 7
    IRDA_IIR = 0x02, // FCR on write, EFR while LCR holds 0xBF
    IRDA_LCR = 0x03,
    IRDA_MCR = 0x04,
    IRDA_LSR = 0x05,
    IRDA_TLR = 0x07,
    IRDA_MDR1 = 0x08,
    IRDA_MDR2 = 0x09,
    IRDA_SFLSR = 0x0A,  // TXFLL on write
    IRDA_RESUME = 0x0B, // TXFLH on write
    IRDA_RXFLL = 0x0C,
    IRDA_RXFLH = 0x0D,
    IRDA_BLR = 0x0E,
    IRDA_ACREG = 0x0F,
    IRDA_SCR = 0x10,
    IRDA_SSR = 0x11,
    IRDA_EBLR = 0x12,
    IRDA_SYSC = 0x15,
    IRDA_SYSS = 0x16,
};
constexpr u32 IRDA_THR = IRDA_RHR, IRDA_DLL = IRDA_RHR, IRDA_DLH = IRDA_IER, IRDA_FCR = IRDA_IIR,
              IRDA_EFR = IRDA_IIR, IRDA_TXFLL = IRDA_SFLSR, IRDA_TXFLH = IRDA_RESUME;

// IER and IIR share their bits: IIR shows each pending source as a bit.
constexpr u8 IRDA_INT_RX = 0x01, IRDA_INT_TX = 0x02, IRDA_INT_RX_OVERRUN = 0x08,
             IRDA_INT_TX_STATUS = 0x20, IRDA_INT_EOF = 0x80;
constexpr u8 IRDA_LCR_DIVISOR = 0x80, IRDA_LCR_CONFIG_B = 0xBF, IRDA_LCR_8N1 = 0x03;
constexpr u8 IRDA_EFR_ENHANCED = 0x10;
constexpr u8 IRDA_MCR_TCR_TLR = 0x40;
constexpr u8 IRDA_FCR_ENABLE = 0x01, IRDA_FCR_RX_CLEAR = 0x02, IRDA_FCR_TX_CLEAR = 0x04;
// LSR in IrDA mode: set while the receive FIFO, the status FIFO is empty.
constexpr u8 IRDA_LSR_RX_EMPTY = 0x01, IRDA_LSR_STATUS_EMPTY = 0x02;
constexpr u8 IRDA_MDR1_SIR = 1, IRDA_MDR1_DISABLE = 7, IRDA_MDR1_MODE_MASK = 7;
constexpr u8 IRDA_MDR2_TX_UNDERRUN = 0x01;
// SFLSR: the status of the oldest completed frame (reading takes it off the status FIFO).
constexpr u8 IRDA_SFLSR_CRC = 0x02, IRDA_SFLSR_ABORT = 0x04, IRDA_SFLSR_TOO_LONG = 0x08,
             IRDA_SFLSR_OVERRUN = 0x10, IRDA_SFLSR_ERRORS = 0x1E;
constexpr u8 IRDA_SCR_TX_EMPTY_CTL = 0x80;
constexpr u8 IRDA_SSR_TX_FULL = 0x01;
constexpr u8 IRDA_SYSC_SOFTRESET = 0x02;
constexpr u8 IRDA_SYSS_RESETDONE = 0x01;

constexpr u32 IRDA_FIFO = 64;
constexpr u32 IRDA_CLOCK_HZ = 48000000;
constexpr u32 IRDA_LINE = 46; // on the level-2 controller

// The SIR wrapping the controller applies on the air.
constexpr u8 SIR_BOF = 0xC0, SIR_EOF = 0xC1, SIR_ESC = 0x7D, SIR_ESC_XOR = 0x20;

// The port's pins in the configuration registers (regblock::pinconf): the IrDA pin functions
// (their fields cleared) and the transceiver's select and enable. Its clock is in clock_regs.h.
constexpr u32 IRDA_CONF_PINMUX = 0x7C, IRDA_CONF_XCVR = 0xB4;
constexpr u32 IRDA_PINMUX_CLEAR = (7u << 9) | (7u << 13) | (7u << 17);
constexpr u32 IRDA_XCVR_SELECT = 1u << 3, IRDA_XCVR_ENABLE = 1u << 4;
