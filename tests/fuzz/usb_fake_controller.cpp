// The controller's register interface over plain memory, with checks of every packet written.
#include "tests/fuzz/usb_fake_controller.h"

#include <cstdlib>
#include <cstring>

#include "ruda/omap/usb/storage/usbms.h"
#include "ruda/omap/usb/usb_hw.h"

namespace {

struct Fifo {
    u8 data[64];
    u32 count, read;
};

u8 g_setup[8];
u32 g_setup_pending;
u32 g_requested, g_sent;
u32 g_status;
u32 g_irq_src, g_epn_stat, g_devstat;
u32 g_regs[64];
Fifo g_out[16];
s32 g_ep = -1; // the selected endpoint, -1 none
bool g_in, g_setup_sel;

// The largest packet of each in-endpoint the functions use.
u32 packet_limit(u32 ep) {
    if (ep == 0) return 8;
    if (ep == 15) return 16;
    return 64;
}

} // namespace

namespace fakeusb {

void host_setup(const u8 packet[8]) {
    memcpy(g_setup, packet, 8);
    g_setup_pending = 1;
    g_requested = u32(packet[6] | packet[7] << 8);
    g_sent = 0;
}
void host_status(u32 flags) {
    g_status = flags & ~USB_STAT_SETUP;
}
void host_out(u32 ep, const u8* data, u32 count) {
    Fifo& f = g_out[ep & 15];
    u32 limit = (ep & 15) == 0 ? 8 : 64;
    if (count > limit) count = limit;
    memcpy(f.data, data, count);
    f.count = count;
    f.read = 0;
}
void host_sources(u32 irq_src, u32 epn_stat, u32 devstat) {
    g_irq_src = irq_src;
    g_epn_stat = epn_stat;
    g_devstat = devstat;
}
u32 sent_since_setup() {
    return g_sent;
}

} // namespace fakeusb

u32 usb_rd(u32 reg) {
    switch (reg) {
    case USB_STAT_FLG: {
        u32 flags = g_status;
        if (g_ep == 0 && !g_in && g_setup_pending) flags |= USB_STAT_SETUP;
        return flags;
    }
    case USB_RXFSTAT:
        return g_ep >= 0 ? g_out[g_ep].count - g_out[g_ep].read : 0;
    case USB_IRQ_SRC:
        return g_irq_src;
    case USB_EPN_STAT: {
        u32 v = g_epn_stat;
        g_epn_stat = 0; // each event is seen once
        return v;
    }
    case USB_DEVSTAT:
        return g_devstat;
    default:
        return g_regs[(reg / 4) & 63];
    }
}

void usb_wr(u32 reg, u32 value) {
    if (reg == USB_IRQ_SRC) {
        if ((value & USB_IRQ_SETUP) && g_setup_pending) g_setup_pending = 0;
        g_irq_src &= ~value;
        return;
    }
    g_regs[(reg / 4) & 63] = value;
}

void usb_select(u32 ep, bool in) {
    if (ep > 15) abort();
    g_ep = s32(ep);
    g_in = in;
    g_setup_sel = false;
}
void usb_select_setup() {
    g_ep = 0;
    g_in = false;
    g_setup_sel = true;
}
void usb_deselect() {
    g_ep = -1;
    g_setup_sel = false;
}

void usb_fifo_write(const u8* data, u32 count) {
    if (g_ep < 0 || !g_in || count > packet_limit(u32(g_ep))) abort();
    u8 copy[64];
    if (count) memcpy(copy, data, count); // the source must be readable in full
    if (g_ep == 0) {
        g_sent += count;
        if (g_sent > g_requested) abort(); // more than the host asked for
    }
}

void usb_fifo_read(u8* buffer, u32 count) {
    if (g_ep < 0 || g_in) abort();
    if (g_setup_sel) {
        if (count != 8) abort();
        if (buffer) memcpy(buffer, g_setup, 8);
        return;
    }
    Fifo& f = g_out[g_ep];
    if (count > f.count - f.read) abort(); // reads beyond what the host sent
    if (buffer) memcpy(buffer, f.data + f.read, count);
    f.read += count;
}

void usb_ctrl(u32) {
    if (g_ep < 0) abort();
}
u32 usb_ep_config_word(u32 fifo_offset, u32 size_code, bool double_buffer) {
    return USB_EPCFG_VALID | (double_buffer ? USB_EPCFG_DOUBLE : 0) | size_code << 12 |
           fifo_offset / 8;
}
void usb_ep_configure(u32, bool, u32) {}
void usb_ep_clear_all() {}
void usb_ep_halt_clear(u32 ep, bool) {
    if (ep > 15) abort();
}
void usb_ep_halt_set(u32 ep, bool) {
    if (ep > 15) abort();
}
void usb_ep_rx_reset(u32 ep) {
    if (ep > 15) abort();
    g_out[ep].count = g_out[ep].read = 0;
}

// The fuzz target links no mass-storage function: no endpoint halt waits for its reset recovery.
void usbms_bulk_reset() {}
bool usbms_halt_kept(u32, bool) {
    return false;
}
