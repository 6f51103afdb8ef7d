// Register access of the USB function controller: endpoint selection, FIFOs, endpoint
// configuration and the per-endpoint halt and FIFO commands.
#pragma once

#include "ruda/omap/usb/usb_regs.h"
#include "ruda/port/types.h"

u32 usb_rd(u32 reg);
void usb_wr(u32 reg, u32 value);
// Select an endpoint (in = to the host); usb_deselect ends the sequence.
void usb_select(u32 ep, bool in);
void usb_select_setup();
void usb_deselect();
void usb_fifo_write(const u8* data, u32 count); // 16 bits at a time, a last odd byte
void usb_fifo_read(u8* buffer, u32 count);      // buffer null: read into nothing
void usb_ctrl(u32 command);                     // on the selected endpoint
// A configuration word: FIFO offset (multiple of 8), size code, double buffer for out-endpoints.
u32 usb_ep_config_word(u32 fifo_offset, u32 size_code, bool double_buffer);
void usb_ep_configure(u32 ep, bool in, u32 word);
void usb_ep_clear_all();

void usb_ep_halt_clear(u32 ep, bool in);
void usb_ep_halt_set(u32 ep, bool in);
// Clear and enable an out-endpoint's FIFO.
void usb_ep_rx_reset(u32 ep);

// Ends an out-endpoint's packet: its interrupt acknowledged, the FIFO enabled for the next one,
// the endpoint deselected.
inline void usb_rx_release() {
    usb_wr(USB_IRQ_SRC, USB_IRQ_EPN_RX);
    usb_ctrl(USB_CTRL_FIFO_EN);
    usb_deselect();
}

// The packet waiting in an out-endpoint's FIFO: selects the endpoint and gives the packet's bytes
// (at most 64), or -1 when no packet was acknowledged (then released already).
inline s32 usb_rx_select(u32 ep) {
    usb_select(ep, false);
    u32 flags = usb_rd(USB_STAT_FLG);
    if (!(flags & USB_STAT_ACK)) {
        usb_rx_release();
        return -1;
    }
    u32 count = (flags & USB_STAT_FIFO_FULL) ? 64 : usb_rd(USB_RXFSTAT);
    return s32(count > 64 ? 64 : count);
}
