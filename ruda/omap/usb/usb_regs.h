// Registers of the USB function controller (16-bit, at 0xFFFB4000).
#pragma once

enum UsbReg : unsigned {
    USB_REV = 0x00,
    USB_EP_NUM = 0x04,   // endpoint select: number in bits 3-0 and the bits below
    USB_DATA = 0x08,     // FIFO of the selected endpoint (16-bit accesses, 8-bit for an odd byte)
    USB_CTRL = 0x0C,     // commands on the selected endpoint
    USB_STAT_FLG = 0x10, // status of the selected endpoint
    USB_RXFSTAT = 0x14,  // bytes in the selected out-endpoint's FIFO
    USB_SYSCON1 = 0x18,
    USB_SYSCON2 = 0x1C, // device commands
    USB_DEVSTAT = 0x20,
    USB_IRQ_EN = 0x28,
    USB_IRQ_SRC = 0x30,   // written 1 acknowledges; the endpoint bits act on the selected endpoint
    USB_EPN_STAT = 0x34,  // in-endpoint with an event in bits 3-0 (valid bit 7), out in 11-8 (15)
    // Receive DMA: three channels, each serving one out-endpoint through the system DMA
    // controller (request line USB_DMA_RX_REQUEST + n); see the constants below.
    USB_RXDMA_CFG = 0x38,   // out-endpoint of channel n in bits 4n+3..4n (0: none)
    USB_DMA_IRQ_SRC = 0x3C, // bit n: receive channel n's transfer ended, bit 4 + n transmit's (1 acks)
    USB_RXDMA0 = 0x40,      // channel n's control at 0x40 + 4n
    USB_RXDMA_COUNT0 = 0x4C, // bytes the channel's current or last transfer moved, 0x4C + 4n
    USB_DATA_DMA0 = 0x58,   // the FIFO port the DMA controller reads for channel n, 0x58 + 4n
    // Transmit DMA: three channels, each feeding one in-endpoint (request USB_DMA_TX_REQUEST + n).
    USB_TXDMA_CFG = 0x64,    // in-endpoint of channel n in bits 4n+3..4n (0: none)
    USB_TXDMA0 = 0x68,       // channel n's control at 0x68 + 4n
    USB_TX_DATA_DMA0 = 0x74, // the FIFO port the DMA controller writes for channel n, 0x74 + 4n
    USB_EP_RX_CFG = 0x80, // out-endpoint n's configuration at 0x80 + 4n (endpoint 0 both ways)
    USB_EP_TX_CFG = 0xC0, // in-endpoint n's configuration at 0xC0 + 4n
};

constexpr unsigned USB_EP_DIR_IN = 1u << 4, USB_EP_SEL = 1u << 5, USB_EP_SETUP_SEL = 1u << 6;

constexpr unsigned USB_CTRL_CLR_HALT = 1u << 0, USB_CTRL_SET_HALT = 1u << 1,
                   USB_CTRL_FIFO_EN = 1u << 2, USB_CTRL_CLR_EP = 1u << 3,
                   USB_CTRL_RESET_EP = 1u << 4;

constexpr unsigned USB_STAT_ACK = 1u << 0, USB_STAT_NAK = 1u << 1, USB_STAT_STALL = 1u << 2,
                   USB_STAT_FIFO_FULL = 1u << 3, USB_STAT_FIFO_EN = 1u << 4,
                   USB_STAT_HALTED = 1u << 5, USB_STAT_SETUP = 1u << 6,
                   USB_STAT_FIFO_EMPTY = 1u << 7;

// SYSCON1: bit 1 is the transceiver's power (the board's switch), then the lock and pull-up.
constexpr unsigned USB_SYSCON1_XCVR = 1u << 1, USB_SYSCON1_CFG_LOCK = 1u << 2,
                   USB_SYSCON1_PULLUP = 1u << 4;
constexpr unsigned USB_SYSCON2_STALL_CMD = 1u << 2, USB_SYSCON2_DEV_CFG = 1u << 3,
                   USB_SYSCON2_CLR_CFG = 1u << 4;

constexpr unsigned USB_DEVSTAT_ATT = 1u << 0, USB_DEVSTAT_DEF = 1u << 2, USB_DEVSTAT_ADD = 1u << 3,
                   USB_DEVSTAT_CFG = 1u << 4, USB_DEVSTAT_SUS = 1u << 5,
                   USB_DEVSTAT_USB_RESET = 1u << 7;

// The interrupt sources (the low six event bits) and their enables.
constexpr unsigned USB_IRQ_DS_CHG = 1u << 0, USB_IRQ_EP0_RX = 1u << 1, USB_IRQ_EP0_TX = 1u << 2,
                   USB_IRQ_EPN_RX = 1u << 3, USB_IRQ_EPN_TX = 1u << 4, USB_IRQ_SETUP = 1u << 5;

// A receive DMA transfer: written to USB_RXDMA0 + 4n, START with the transfer count (packets,
// 1-1023) arms it; STOP ends it now. Read: ACTIVE while it runs, SHORT when it ended on a short
// or zero-length packet (else on its count), and the packets it may still take. While a transfer
// runs the endpoint takes packets without events of its own; each waits in the FIFO until the
// DMA controller has read it as one frame (the bytes after a short packet's end read as 0), and
// between transfers the endpoint NAKs. The end raises USB_IRQ_DMA.
constexpr unsigned USB_RXDMA_START = 1u << 15, USB_RXDMA_STOP = 1u << 14,
                   USB_RXDMA_ACTIVE = 1u << 15, USB_RXDMA_SHORT = 1u << 14,
                   USB_RXDMA_PACKETS = 0x3FF;
constexpr unsigned USB_RXDMA_CHANNELS = 3, USB_DMA_RX_REQUEST = 26;
// A transmit DMA transfer: written to USB_TXDMA0 + 4n, START with its bytes (0-4096) and ZLP
// to end a transfer of whole packets with a zero-length packet. The controller asks the DMA
// controller for a frame of 64 bytes whenever the FIFO is free and bytes are left (of the last
// frame it keeps what the transfer holds), and reports the end in USB_DMA_IRQ_SRC bit 4 + n once
// the host has taken the last packet. Read: ACTIVE while it runs, NOACK when the host gave a
// packet no handshake (the transfer ended there).
constexpr unsigned USB_TXDMA_START = 1u << 15, USB_TXDMA_ZLP = 1u << 14,
                   USB_TXDMA_ACTIVE = 1u << 15, USB_TXDMA_NOACK = 1u << 13,
                   USB_TXDMA_BYTES = 0x1FFF;
constexpr unsigned USB_TXDMA_CHANNELS = 3, USB_DMA_TX_REQUEST = 29, USB_DMA_TX_DONE = 4;
constexpr unsigned USB_IRQ_DMA = 1u << 6; // in USB_IRQ_SRC and USB_IRQ_EN: see USB_DMA_IRQ_SRC

// Endpoint configuration words: FIFO offset / 8, size code << 12, valid, double buffer.
constexpr unsigned USB_EPCFG_VALID = 0x8000, USB_EPCFG_DOUBLE = 0x4000;
constexpr unsigned USB_SIZE_64 = 3, USB_SIZE_16 = 1, USB_SIZE_8 = 0;

// SYSCON2 also starts a soft reset; reading it shows when the reset is done.
constexpr unsigned USB_SYSCON2_SOFT_RESET = 1u << 0, USB_SYSCON2_RESET_DONE = 1u << 0;
// SYSCON1 bit 3 follows the cable (the transceiver's bus-power sense).
constexpr unsigned USB_SYSCON1_CABLE = 1u << 3;

// The controller's interrupt lines, and the board's GPIO lines of the port: the cable sense (with
// its interrupt line) and the bus-power sense, on line 84 or, by the board revision (GPIO 77), 80.
constexpr unsigned USB_GENERAL_LINE = 61; // device state, endpoint 0, setup
constexpr unsigned USB_ENDPOINT_LINE = 2; // the other endpoints
constexpr unsigned USB_CABLE_GPIO = 34;
constexpr unsigned USB_CABLE_LINE = 130; // GPIO 34's interrupt line
constexpr unsigned USB_BOARD_REVISION_GPIO = 77, USB_BUS_POWER_GPIO = 84,
                   USB_BUS_POWER_GPIO_OTHER = 80;
