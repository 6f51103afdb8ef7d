#include "ruda/omap/usb/usb_txdma.h"

#include <string.h>

#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_dma_page.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kPacket = 64, kPage = 4096;
constexpr u32 kTipb = 3; // the DMA controller's port of the peripheral bus

struct Binding {
    u32 ep; // 0: none
    UsbDmaPage mem;
    UsbTxQueue* q;
    u32 piece; // bytes of the head transfer in the page under way
};

Binding g_bind[USB_TXDMA_CHANNELS];

void write_cfg() {
    u32 v = 0;
    for (u32 n = 0; n < USB_TXDMA_CHANNELS; n++)
        v |= (g_bind[n].ep & 0xF) << (4 * n);
    usb_wr(USB_TXDMA_CFG, v);
}

Binding* binding_of(UsbTxQueue* q) {
    for (Binding& b : g_bind)
        if (b.ep && b.q == q) return &b;
    return nullptr;
}

// The head transfer's next page (at most 4096 bytes) to the controller; the last page of a
// transfer of whole packets asks for the zero-length packet. Under both locks.
void start_piece(u32 n) {
    Binding& b = g_bind[n];
    UsbTransfer* t = b.q->head;
    u32 left = t->length - t->placed;
    b.piece = left < kPage ? left : kPage;
    memcpy(b.mem.page, t->data + t->placed, b.piece);
    bool last = t->placed + b.piece == t->length;
    u32 frames = (b.piece + kPacket - 1) / kPacket;
    dma_stop(b.mem.channel);
    dma_status(b.mem.channel);
    dma_set_src(b.mem.channel, b.mem.page, b.piece);
    dma_set_counts(b.mem.channel, frames ? frames : 1, kPacket / 2);
    dma_start(b.mem.channel);
    u32 zlp = last && t->length % kPacket == 0 ? USB_TXDMA_ZLP : 0;
    usb_wr(USB_TXDMA0 + 4 * n, USB_TXDMA_START | zlp | b.piece);
}

void free_binding(Binding& b) {
    if (b.ep) usb_dma_page_give(&b.mem);
    b = Binding{};
}

} // namespace

bool usb_txdma_bind(u32 ep, UsbTxQueue* q) {
    if (!dma_ready() || !ep) return false;
    u32 n = 0;
    while (n < USB_TXDMA_CHANNELS && g_bind[n].ep) n++;
    if (n == USB_TXDMA_CHANNELS) return false;
    Binding& b = g_bind[n];
    if (!usb_dma_page_take(&b.mem)) return false;
    dma_configure(b.mem.channel, u16((USB_DMA_TX_REQUEST + n) | DMA_CCR_FRAME_SYNC), DMA_DATA_16, 0,
                  0, 0, kTipb, 0, 0);
    dma_set_dst_fixed(b.mem.channel, devreg_ranges[DEV_USB].phys + USB_TX_DATA_DMA0 + 4 * n);
    b.ep = ep;
    b.q = q;
    write_cfg();
    return true;
}

bool usb_txdma_bound(u32 ep) {
    for (const Binding& b : g_bind)
        if (ep && b.ep == ep) return true;
    return false;
}

void usb_txdma_start(UsbTxQueue* q) {
    Binding* b = binding_of(q);
    if (!b || !q->head || q->busy) return;
    q->busy = 1;
    start_piece(u32(b - g_bind));
}

void usb_txdma_events() {
    usb_ctl_lock();
    u32 mask = ((1u << USB_TXDMA_CHANNELS) - 1) << USB_DMA_TX_DONE;
    u32 ended = (usb_rd(USB_DMA_IRQ_SRC) & mask) >> USB_DMA_TX_DONE;
    usb_wr(USB_DMA_IRQ_SRC, ended << USB_DMA_TX_DONE);
    UsbTransfer* freed[USB_TXDMA_CHANNELS] = {};
    for (u32 n = 0; n < USB_TXDMA_CHANNELS; n++) {
        Binding& b = g_bind[n];
        if (!(ended & (1u << n)) || !b.ep) continue;
        UsbTxQueue* q = b.q;
        u32 state = usb_rd(USB_TXDMA0 + 4 * n);
        if (state & USB_TXDMA_ACTIVE) continue; // not this page's end
        bool noack = state & USB_TXDMA_NOACK;
        dma_stop(b.mem.channel);
        lock_acquire(&q->lock);
        if (UsbTransfer* t = q->head) {
            t->placed += b.piece;
            // A packet the host did not take ends its whole transfer, as packet by packet.
            if (noack || t->placed >= t->length) {
                q->head = t->next;
                if (!q->head) q->tail = nullptr;
                q->queued = u16(q->queued - t->length);
                freed[n] = t;
            }
        }
        if (q->head)
            start_piece(n);
        else
            q->busy = 0;
        lock_release(&q->lock);
    }
    usb_ctl_unlock();
    for (UsbTransfer* t : freed)
        if (t) efree(t);
}

void usb_txdma_restart() {
    for (u32 n = 0; n < USB_TXDMA_CHANNELS; n++) {
        Binding& b = g_bind[n];
        if (!b.ep) continue;
        lock_acquire(&b.q->lock);
        if (b.q->busy && b.q->head) start_piece(n);
        lock_release(&b.q->lock);
    }
}

void usb_txdma_release() {
    usb_ctl_lock();
    for (Binding& b : g_bind)
        if (b.ep) dma_stop(b.mem.channel);
    usb_wr(USB_TXDMA_CFG, 0);
    usb_ctl_unlock();
    for (Binding& b : g_bind)
        free_binding(b);
}
