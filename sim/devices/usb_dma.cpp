// The USB function controller's DMA channels: three receive channels, each emptying one
// out-endpoint's FIFO a 64-byte frame per packet through the system DMA model while a transfer
// runs (ended by a short or zero-length packet or its packet count), and three transmit
// channels, each filling one in-endpoint's FIFO as the host takes its packets. Both run on the
// caller's thread: the host end's bus call or the processor's register access.
#include "sim/devices/devices.h"
#include "sim/devices/usb_controller.h"

namespace sim::usbc {

// The receive DMA channel serving out-endpoint ep, or -1.
int rx_channel(unsigned ep) {
    for (unsigned n = 0; ep && n < USB_RXDMA_CHANNELS; n++)
        if (g.rxdma[n].ep == ep) return int(n);
    return -1;
}

// Ends channel n's transfer: the endpoint NAKs until the next one, the end is reported.
void rx_end(unsigned n, bool ended_short) {
    RxDma& c = g.rxdma[n];
    c.active = false;
    c.ended_short = ended_short;
    g.out[c.ep].enabled = false;
    dma_request(USB_DMA_RX_REQUEST + n, false);
    g.dma_irq_src |= uint16_t(1u << n);
    update_lines();
}

// A packet waits for channel n: a zero-length one ends the transfer at once, one with data asks
// the DMA controller for a frame.
void rx_offer(unsigned n) {
    RxDma& c = g.rxdma[n];
    OutEp& e = g.out[c.ep];
    if (!c.active || !e.full) return;
    if (e.len[0] == 0) {
        pop_out(e);
        rx_end(n, true);
        return;
    }
    dma_request(USB_DMA_RX_REQUEST + n, true);
}

// The DMA port of channel n: bytes of the oldest packet as one frame of 64, the bytes after a
// short packet's end as 0; a frame read to its end takes the packet and may end the transfer.
void rx_port_read(unsigned n, uint8_t* out, unsigned count) {
    RxDma& c = g.rxdma[n];
    for (unsigned i = 0; i < count; i++) {
        OutEp& e = g.out[c.ep];
        bool have = c.active && e.full && c.frame < 64;
        out[i] = have && c.frame < e.len[0] ? e.data[0][c.frame] : 0;
        if (!have || ++c.frame < 64) continue;
        unsigned len = e.len[0];
        c.frame = 0;
        c.bytes += len;
        c.left--;
        pop_out(e);
        if (len < 64 || c.left == 0)
            rx_end(n, len < 64);
        else if (!e.full)
            dma_request(USB_DMA_RX_REQUEST + n, false);
        else
            rx_offer(n);
        count_change(false); // a packet taken: the lines change only at the end (rx_end)
    }
    if (c.active) out_room(c.ep);
}

int tx_channel(unsigned ep) {
    for (unsigned n = 0; ep && n < USB_TXDMA_CHANNELS; n++)
        if (g.txdma[n].ep == ep) return int(n);
    return -1;
}

void tx_end(unsigned n, bool noack) {
    TxDma& c = g.txdma[n];
    c.active = false;
    c.noack = noack;
    c.zlp_due = false;
    dma_request(USB_DMA_TX_REQUEST + n, false);
    g.dma_irq_src |= uint16_t(1u << (USB_DMA_TX_DONE + n));
}

// The in-endpoint's FIFO is free: the next packet of channel n's transfer asked for, a
// zero-length packet placed, or the transfer's end reported.
void tx_next(unsigned n) {
    TxDma& c = g.txdma[n];
    InEp& e = g.in[c.ep];
    if (!c.active || e.ready) return;
    if (c.left) {
        dma_request(USB_DMA_TX_REQUEST + n, true);
    } else if (c.zlp_due) {
        c.zlp_due = false;
        e.len = 0;
        e.ready = true;
        in_readied(c.ep); // the callers count the change
    } else {
        tx_end(n, false);
    }
}

// The DMA port of transmit channel n: frames of 64 bytes into the FIFO, of which the packet
// keeps what the transfer holds.
void tx_port_write(unsigned n, const uint8_t* in, unsigned count) {
    TxDma& c = g.txdma[n];
    for (unsigned i = 0; i < count; i++) {
        InEp& e = g.in[c.ep];
        if (!c.active || e.ready) continue;
        if (c.frame < c.left && c.frame < 64) e.data[c.frame] = in[i];
        if (++c.frame < 64) continue;
        e.len = c.left < 64 ? c.left : 64;
        c.left -= e.len;
        c.frame = 0;
        c.zlp_due = c.left == 0 && e.len == 64 && c.zlp;
        e.ready = true;
        dma_request(USB_DMA_TX_REQUEST + n, false);
        if (!in_readied(c.ep)) count_change();
    }
}

void txdma_control(unsigned n, uint16_t v) {
    TxDma& c = g.txdma[n];
    if (!c.ep || !(v & USB_TXDMA_START)) return;
    c.active = true;
    c.noack = false;
    c.left = v & USB_TXDMA_BYTES;
    if (c.left > 4096) c.left = 4096;
    c.zlp = (v & USB_TXDMA_ZLP) != 0;
    c.zlp_due = c.left == 0 && c.zlp;
    c.frame = 0;
    tx_next(n);
    update_lines();
    count_change();
}

void set_txdma_cfg(uint16_t v) {
    for (unsigned n = 0; n < USB_TXDMA_CHANNELS; n++) {
        unsigned ep = v >> (4 * n) & 0xF;
        if (g.txdma[n].ep == ep) continue;
        if (g.txdma[n].active) tx_end(n, true);
        g.dma_irq_src &= uint16_t(~(1u << (USB_DMA_TX_DONE + n)));
        g.txdma[n] = TxDma{};
        g.txdma[n].ep = ep;
    }
    update_lines();
}

void rxdma_control(unsigned n, uint16_t v) {
    RxDma& c = g.rxdma[n];
    if (!c.ep) return;
    if ((v & USB_RXDMA_STOP) && c.active) {
        rx_end(n, false);
    } else if (v & USB_RXDMA_START) {
        c.active = true;
        c.ended_short = false;
        c.left = (v & USB_RXDMA_PACKETS) ? v & USB_RXDMA_PACKETS : 1;
        c.bytes = c.frame = 0;
        g.out[c.ep].enabled = true;
        rx_offer(n);
        out_room(c.ep);
    }
    update_lines();
    count_change(false);
}

// Transfers under way end without a report (a reset, lost bus power).
void rxdma_drop() {
    for (unsigned n = 0; n < USB_RXDMA_CHANNELS; n++) {
        g.rxdma[n].active = false;
        g.rxdma[n].frame = 0;
        dma_request(USB_DMA_RX_REQUEST + n, false);
    }
    for (unsigned n = 0; n < USB_TXDMA_CHANNELS; n++) {
        g.txdma[n].active = g.txdma[n].zlp_due = false;
        g.txdma[n].frame = 0;
        dma_request(USB_DMA_TX_REQUEST + n, false);
    }
    g.dma_irq_src = 0;
}

void dma_soft_reset() {
    for (RxDma& c : g.rxdma)
        c = RxDma{};
    for (TxDma& c : g.txdma)
        c = TxDma{};
}

void set_rxdma_cfg(uint16_t v) {
    for (unsigned n = 0; n < USB_RXDMA_CHANNELS; n++) {
        unsigned ep = v >> (4 * n) & 0xF;
        if (g.rxdma[n].ep == ep) continue;
        if (g.rxdma[n].active) rx_end(n, false);
        g.dma_irq_src &= uint16_t(~(1u << n)); // an unbound channel reports nothing
        g.rxdma[n] = RxDma{};
        g.rxdma[n].ep = ep;
    }
    update_lines();
}

uint16_t rxdma_cfg() {
    uint16_t v = 0;
    for (unsigned n = 0; n < USB_RXDMA_CHANNELS; n++)
        v |= uint16_t(g.rxdma[n].ep << (4 * n));
    return v;
}

bool dma_reg_read(uint32_t off, unsigned size, uint32_t* v) {
    if (off == USB_RXDMA_CFG) {
        *v = rxdma_cfg();
    } else if (off == USB_DMA_IRQ_SRC) {
        *v = g.dma_irq_src;
    } else if (off >= USB_RXDMA0 && off < USB_RXDMA0 + 4 * USB_RXDMA_CHANNELS) {
        const RxDma& c = g.rxdma[(off - USB_RXDMA0) / 4];
        *v = (c.active ? USB_RXDMA_ACTIVE : 0) | (c.ended_short ? USB_RXDMA_SHORT : 0) |
             (c.left & USB_RXDMA_PACKETS);
    } else if (off >= USB_RXDMA_COUNT0 && off < USB_RXDMA_COUNT0 + 4 * USB_RXDMA_CHANNELS) {
        *v = g.rxdma[(off - USB_RXDMA_COUNT0) / 4].bytes;
    } else if (off == USB_TXDMA_CFG) {
        *v = 0;
        for (unsigned n = 0; n < USB_TXDMA_CHANNELS; n++)
            *v |= g.txdma[n].ep << (4 * n);
    } else if (off >= USB_TXDMA0 && off < USB_TXDMA0 + 4 * USB_TXDMA_CHANNELS) {
        const TxDma& c = g.txdma[(off - USB_TXDMA0) / 4];
        *v = (c.active ? USB_TXDMA_ACTIVE : 0) | (c.noack ? USB_TXDMA_NOACK : 0) |
             (c.left & USB_TXDMA_BYTES);
    } else if (off >= USB_TX_DATA_DMA0 && off < USB_TX_DATA_DMA0 + 4 * USB_TXDMA_CHANNELS) {
        *v = 0;
    } else if (off >= USB_DATA_DMA0 && off < USB_DATA_DMA0 + 4 * USB_RXDMA_CHANNELS) {
        uint8_t b[4] = {};
        rx_port_read((off - USB_DATA_DMA0) / 4, b, size > 4 ? 4 : size);
        *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    } else {
        return false;
    }
    return true;
}

bool dma_reg_write(uint32_t off, uint16_t v) {
    if (off == USB_RXDMA_CFG) {
        set_rxdma_cfg(v);
    } else if (off == USB_DMA_IRQ_SRC) {
        g.dma_irq_src &= uint16_t(~v);
        update_lines();
    } else if (off >= USB_RXDMA0 && off < USB_RXDMA0 + 4 * USB_RXDMA_CHANNELS) {
        rxdma_control((off - USB_RXDMA0) / 4, v);
    } else if (off == USB_TXDMA_CFG) {
        set_txdma_cfg(v);
    } else if (off >= USB_TXDMA0 && off < USB_TXDMA0 + 4 * USB_TXDMA_CHANNELS) {
        txdma_control((off - USB_TXDMA0) / 4, v);
    } else if (off >= USB_TX_DATA_DMA0 && off < USB_TX_DATA_DMA0 + 4 * USB_TXDMA_CHANNELS) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        tx_port_write((off - USB_TX_DATA_DMA0) / 4, b, 2);
    } else {
        return off >= USB_RXDMA_COUNT0 && off < USB_DATA_DMA0 + 4 * USB_RXDMA_CHANNELS;
    }
    return true;
}

bool dma_stream(uint32_t off, uint8_t* memory, uint32_t count, unsigned size, bool to_device) {
    if (!to_device && off >= USB_DATA_DMA0 && off < USB_DATA_DMA0 + 4 * USB_RXDMA_CHANNELS) {
        rx_port_read((off - USB_DATA_DMA0) / 4, memory, count * size);
        return true;
    }
    if (to_device && off >= USB_TX_DATA_DMA0 && off < USB_TX_DATA_DMA0 + 4 * USB_TXDMA_CHANNELS) {
        tx_port_write((off - USB_TX_DATA_DMA0) / 4, memory, count * size);
        return true;
    }
    return false;
}

bool dma_room(uint32_t off, unsigned size, bool to_device, uint32_t* room) {
    if (to_device && off >= USB_TX_DATA_DMA0 && off < USB_TX_DATA_DMA0 + 4 * USB_TXDMA_CHANNELS) {
        const TxDma& c = g.txdma[(off - USB_TX_DATA_DMA0) / 4];
        *room = c.active && !g.in[c.ep].ready ? (64 - c.frame) / size : 0;
        return true;
    }
    if (!to_device && off >= USB_DATA_DMA0 && off < USB_DATA_DMA0 + 4 * USB_RXDMA_CHANNELS) {
        const RxDma& c = g.rxdma[(off - USB_DATA_DMA0) / 4];
        *room = c.active && g.out[c.ep].full ? (64 - c.frame) / size : 0;
        return true;
    }
    return false;
}

} // namespace sim::usbc
