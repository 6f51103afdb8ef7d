#include "ruda/omap/usb/usb_rxdma.h"

#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_dma_page.h"
#include "ruda/omap/usb/usb_hw.h"

namespace {

constexpr u32 kPacket = 64;
constexpr u32 kTipb = 3; // the DMA controller's port of the peripheral bus

struct Binding {
    u32 ep;        // 0: none
    UsbDmaPage mem;
    u32 packets;   // per transfer
    u8 armed;      // a transfer is under way
    u8 waiting;    // the function declined the last one
    u32 ended;     // transfers handed on
    UsbRxDmaDone done;
    UsbRxDmaReady ready;
};

Binding g_bind[USB_RXDMA_CHANNELS];

void write_cfg() {
    u32 v = 0;
    for (u32 n = 0; n < USB_RXDMA_CHANNELS; n++)
        v |= (g_bind[n].ep & 0xF) << (4 * n);
    usb_wr(USB_RXDMA_CFG, v);
}

u32 port_phys(u32 n) {
    return devreg_ranges[DEV_USB].phys + USB_DATA_DMA0 + 4 * n;
}

// Under the controller lock: the system channel over the page, then the controller's transfer.
void arm(u32 n) {
    Binding& b = g_bind[n];
    dma_stop(b.mem.channel);
    dma_status(b.mem.channel); // clears what the last block reported
    dma_set_dst(b.mem.channel, b.mem.page, b.packets * kPacket);
    dma_set_counts(b.mem.channel, b.packets, kPacket / 2);
    dma_start(b.mem.channel);
    usb_wr(USB_RXDMA0 + 4 * n, USB_RXDMA_START | b.packets);
    b.armed = 1;
    b.waiting = 0;
}

void free_binding(Binding& b) {
    if (b.ep) usb_dma_page_give(&b.mem);
    b = Binding{};
}

} // namespace

bool usb_rxdma_bind(u32 ep, u32 packets, UsbRxDmaDone done, UsbRxDmaReady ready) {
    if (!dma_ready() || !ep || packets == 0 || packets > USB_RXDMA_MAX_PACKETS) return false;
    u32 n = 0;
    while (n < USB_RXDMA_CHANNELS && g_bind[n].ep) n++;
    if (n == USB_RXDMA_CHANNELS) return false;
    Binding& b = g_bind[n];
    if (!usb_dma_page_take(&b.mem, packets * kPacket)) return false;
    // Frames of one packet (32 halfwords), one per request of the controller; its own report
    // ends the transfer, so the channel's interrupt line is left alone.
    dma_configure(b.mem.channel, u16((USB_DMA_RX_REQUEST + n) | DMA_CCR_FRAME_SYNC), DMA_DATA_16,
                  kTipb, 0, 0, 0, 0, 0);
    dma_set_src_fixed(b.mem.channel, port_phys(n));
    b.ep = ep;
    b.packets = packets;
    b.done = done;
    b.ready = ready;
    write_cfg();
    arm(n);
    return true;
}

bool usb_rxdma_bound(u32 ep) {
    for (const Binding& b : g_bind)
        if (ep && b.ep == ep) return true;
    return false;
}

u32 usb_rxdma_ended(u32 ep) {
    for (const Binding& b : g_bind)
        if (ep && b.ep == ep) return b.ended;
    return 0;
}

void usb_rxdma_arm_all() {
    for (u32 n = 0; n < USB_RXDMA_CHANNELS; n++)
        if (g_bind[n].ep && !(usb_rd(USB_RXDMA0 + 4 * n) & USB_RXDMA_ACTIVE)) arm(n);
}

void usb_rxdma_events() {
    usb_ctl_lock();
    u32 ended = usb_rd(USB_DMA_IRQ_SRC) & ((1u << USB_RXDMA_CHANNELS) - 1);
    usb_wr(USB_DMA_IRQ_SRC, ended);
    usb_ctl_unlock();
    for (u32 n = 0; n < USB_RXDMA_CHANNELS; n++) {
        Binding& b = g_bind[n];
        if (!(ended & (1u << n)) || !b.ep) continue;
        usb_ctl_lock();
        u32 state = usb_rd(USB_RXDMA0 + 4 * n);
        if (state & USB_RXDMA_ACTIVE) { // not this transfer's end
            usb_ctl_unlock();
            continue;
        }
        u32 bytes = usb_rd(USB_RXDMA_COUNT0 + 4 * n);
        dma_stop(b.mem.channel); // a short packet ends the transfer before the channel's block
        b.armed = 0;
        b.ended++;
        usb_ctl_unlock();
        if (bytes > b.packets * kPacket) bytes = b.packets * kPacket;
        bool again = b.done(b.ep, b.mem.page, bytes, (state & USB_RXDMA_SHORT) != 0);
        usb_ctl_lock();
        if (again)
            arm(n);
        else
            b.waiting = 1;
        usb_ctl_unlock();
    }
}

void usb_rxdma_resume() {
    for (u32 n = 0; n < USB_RXDMA_CHANNELS; n++) {
        Binding& b = g_bind[n];
        if (!b.ep || !b.waiting || (b.ready && !b.ready(b.ep))) continue;
        usb_ctl_lock();
        arm(n);
        usb_ctl_unlock();
    }
}

void usb_rxdma_release() {
    usb_ctl_lock();
    for (Binding& b : g_bind)
        if (b.ep) dma_stop(b.mem.channel);
    usb_wr(USB_RXDMA_CFG, 0);
    usb_ctl_unlock();
    for (Binding& b : g_bind)
        free_binding(b);
}
