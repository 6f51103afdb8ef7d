// The USB function controller model's state, shared by its registers and bus (usb.cpp) and its
// DMA channels (usb_dma.cpp). Every call holds the models' lock.
#pragma once

#include <cstdint>

#include "ruda/omap/usb/usb_regs.h"

namespace sim::usbc {

struct OutEp {
    uint8_t data[2][64];
    unsigned len[2];
    unsigned full; // packets held (oldest first), at most 1 or 2
    unsigned read; // read position in the oldest packet
    bool enabled, halted;
    unsigned events; // packets received and not yet acknowledged
};

struct InEp {
    uint8_t data[64];
    unsigned len;
    bool ready, halted;
    unsigned events; // packets taken by the host and not yet acknowledged
};

// A receive DMA channel of the controller: the out-endpoint it serves and its transfer.
struct RxDma {
    unsigned ep; // 0: none
    bool active, ended_short;
    unsigned left;  // packets the transfer may still take
    unsigned bytes; // moved by the transfer
    unsigned frame; // bytes of the current frame read through the DMA port
};

// A transmit DMA channel: the in-endpoint it feeds and its transfer.
struct TxDma {
    unsigned ep; // 0: none
    bool active, zlp, noack;
    unsigned left;  // bytes of the transfer not yet in a packet
    unsigned frame; // bytes of the current frame written through the DMA port
    bool zlp_due;   // whole packets sent: a zero-length packet ends the transfer
};

struct Controller {
    RxDma rxdma[USB_RXDMA_CHANNELS];
    TxDma txdma[USB_TXDMA_CHANNELS];
    uint16_t dma_irq_src;
    uint16_t ep_num, syscon1, irq_en, irq_src, devstat;
    uint16_t out_cfg[16], in_cfg[16];
    uint16_t stat_ack; // last transaction of each endpoint/direction acknowledged: bit set = ACK
    OutEp out[16];
    InEp in[16];
    uint8_t setup[8];
    unsigned setup_read;
    bool setup_pending, ep0_stalled;
    // Answers the controller gives itself.
    uint8_t hw_data[2];
    unsigned hw_len;
    bool hw_active, hw_status_in; // a request handled here: its data or status stage follows
    uint8_t config_value, alt[16];
    bool cable;
    bool port_power;      // the host's port supplies bus power (set at start)
    bool vbus;            // bus power reaches the handset: cable in and port powered
    uint16_t lose_in;     // in-endpoints whose next packet reaches the host damaged
    uint16_t other[0x40]; // plain words (for the transceiver bits the board switch sets)
};

extern Controller g;

// usb.cpp: a change the host ends wait for (in_side false: one that only concerns the
// out-endpoints); the interrupt lines from the sources; the oldest packet of an out-endpoint's
// FIFO taken.
void count_change(bool in_side = true);
void update_lines();
void pop_out(OutEp& e);
// In-endpoint ep's packet is ready: taken at once by the endpoint's taker, if it has one (true
// then: no host end waits for it, so it counts as no change).
bool in_readied(unsigned ep);
// Out-endpoint ep may take a packet: the endpoint's feeder, if it has one, sends what it holds.
void out_room(unsigned ep);

// usb_dma.cpp: the channel serving an endpoint (-1: none), a packet offered to a receive
// channel, a transmit channel's FIFO free again or its transfer ended (noack: a packet without
// handshake), transfers dropped without a report, the channels cleared by a soft reset.
int rx_channel(unsigned ep);
void rx_offer(unsigned n);
int tx_channel(unsigned ep);
void tx_next(unsigned n);
void tx_end(unsigned n, bool noack);
void rxdma_drop();
void dma_soft_reset();
// The DMA registers and ports; false when off is none of them.
bool dma_reg_read(uint32_t off, unsigned size, uint32_t* v);
bool dma_reg_write(uint32_t off, uint16_t v);
bool dma_stream(uint32_t off, uint8_t* memory, uint32_t count, unsigned size, bool to_device);
bool dma_room(uint32_t off, unsigned size, bool to_device, uint32_t* room);

} // namespace sim::usbc
