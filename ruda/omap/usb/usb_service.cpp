// The composite function's function thread (start and stop of the service thread), the service
// thread that answers every controller event, and the in-endpoint queues.
#include <string.h>

#include "native/os_entry.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/omap/usb/storage/usbms.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_desc.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/omap/usb/usb_rxdma.h"
#include "ruda/omap/usb/usb_txdma.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/timer.h"

UsbTxQueue usb_txq[16];

namespace {

constexpr u32 kOutEndpoints[] = {2, 4, 7, 9, 12};
constexpr u32 kIrqEnable = 0x3F | USB_IRQ_DMA;
constexpr u32 kQueuedIn[] = {1, 5, 3, 10, 6, 15, 8}; // the order the service thread starts them

// FIFO layout: {endpoint, in, size code, double}, handed out from offset 8.
struct Slot {
    u8 ep, in, size, dbl;
};
constexpr Slot kLayout[] = {
    {2, 0, USB_SIZE_64, 1}, {1, 1, USB_SIZE_64, 0},  {5, 1, USB_SIZE_16, 0},
    {3, 1, USB_SIZE_64, 0}, {4, 0, USB_SIZE_64, 1},  {6, 1, USB_SIZE_64, 0},
    {7, 0, USB_SIZE_64, 1}, {10, 1, USB_SIZE_16, 0}, {8, 1, USB_SIZE_64, 0},
    {9, 0, USB_SIZE_64, 1}, {15, 1, USB_SIZE_16, 0}, {11, 1, USB_SIZE_64, 0},
    {12, 0, USB_SIZE_64, 1}};

KernelThread* g_function_thread;

u32 function_thread(u32) {
    for (;;) {
        if (usb_drv.function_enabled && !usb_drv.service_thread) {
            u8 mac[6];
            usbeth_addresses(mac);
            usb_descriptors_start(chip_die_id(), mac);
            usbserial_function_start();
            KernelThread* t = thr_create(nullptr, usb_service_thread, 0);
            if (!is_error_ptr(t)) {
                thr_joinable(t);
                usb_drv.service_thread = t;
                thr_set_priority(t, USB_PRIORITY);
            }
        } else if (!usb_drv.function_enabled && usb_drv.service_thread) {
            usbeth_stop(&usb_eth.ifc);
            usbserial_function_stop();
            KernelThread* t = usb_drv.service_thread;
            usb_drv.service_thread = nullptr;
            thr_interrupt(t);
            thr_join(t);
        } else if (usb_drv.service_thread) {
            usbeth_supervise();
            usbserial_supervise();
        }
        if (sem_wait(usb_drv.function_sem) != 0) return 0;
    }
}

void configure_endpoints() {
    usb_ep_clear_all();
    usb_ep_configure(0, false, usb_ep_config_word(0, USB_SIZE_8, false));
    u32 offset = 8;
    for (const Slot& s : kLayout) {
        usb_ep_configure(s.ep, s.in, usb_ep_config_word(offset, s.size, s.dbl));
        offset += (s.size == USB_SIZE_64 ? 64 : 16) * (s.dbl ? 2 : 1);
        if (s.in && s.ep != USBMS_IN) { // mass storage sends on its own
            UsbTxQueue& q = usb_txq[s.ep];
            q.head = q.tail = nullptr;
            q.queued = 0;
            q.busy = 0;
            q.endpoint = s.ep;
            q.packet = s.size == USB_SIZE_64 ? 64 : 16;
        } else if (!s.in) {
            usb_ep_rx_reset(s.ep);
        }
    }
    // The bulk out-endpoints of the Ethernet, OBEX and ACM functions by DMA: a frame (at most
    // 1518 bytes) in one transfer, the byte streams up to 16 KB at a time.
    usb_rxdma_bind(2, USBETH_RX_PACKETS, usbeth_rx_dma, usbeth_rx_ready);
    usb_rxdma_bind(4, USBSERIAL_RX_PACKETS, usbserial_rx_dma, usbserial_rx_ready);
    usb_rxdma_bind(7, USBSERIAL_RX_PACKETS, usbserial_rx_dma, usbserial_rx_ready);
    constexpr u32 kDmaIn[] = {1, 3, 6}; // and the bulk in-endpoints
    for (u32 ep : kDmaIn)
        usb_txdma_bind(ep, &usb_txq[ep]);
}

void reset_out_endpoints() {
    for (u32 ep : kOutEndpoints)
        usb_ep_rx_reset(ep);
}

void state_change() {
    u32 now = usb_rd(USB_DEVSTAT);
    if ((now & USB_DEVSTAT_USB_RESET) || ((now ^ usb_drv.devstat) & USB_DEVSTAT_DEF)) {
        usb_drv.configuration = 0;
        sleep_ticks(100 * TICKS_PER_MS);
        usb_wr(USB_IRQ_EN, kIrqEnable);
        usb_ctl_lock();
        reset_out_endpoints();
        usb_rxdma_arm_all(); // the reset dropped the transfers under way
        usb_txdma_restart();
        usb_ctl_unlock();
        usb_drv.ep0.state = EP0_IDLE;
    }
    if ((now ^ usb_drv.devstat) & USB_DEVSTAT_SUS)
        usbEvent_post((now & USB_DEVSTAT_SUS) ? 8 : 9, nullptr);
    usb_drv.devstat = now;
    usb_wr(USB_IRQ_SRC, USB_IRQ_DS_CHG);
}

// Out-packets of functions that are not served: read and dropped.
void drop_packet(u32 ep) {
    usb_ctl_lock();
    s32 packet = usb_rx_select(ep);
    if (packet >= 0) {
        usb_fifo_read(nullptr, u32(packet));
        usb_rx_release();
    }
    usb_ctl_unlock();
}

void endpoint_events() {
    for (u32 guard = 0; guard < 32; guard++) {
        u32 st = usb_rd(USB_EPN_STAT);
        if (!(st & 0x8080)) return;
        if (st & 0x8000) {
            u32 ep = (st >> 8) & 0xF;
            if (ep == 4 || ep == 7 || ep == 9)
                usbserial_rx(ep);
            else if (ep == 2)
                usbeth_rx();
            else if (ep == USBMS_OUT)
                usbms_rx();
            else
                drop_packet(ep);
        }
        if (st & 0x80) {
            u32 ep = st & 0xF;
            if (ep == USBMS_IN) {
                usbms_tx_done();
            } else if (usb_txq[ep].packet) {
                usb_tx_done(&usb_txq[ep]);
            } else {
                usb_ctl_lock();
                usb_select(ep, true);
                usb_wr(USB_IRQ_SRC, USB_IRQ_EPN_TX);
                usb_deselect();
                usb_ctl_unlock();
            }
        }
    }
}

void shut_down(Semaphore* s) {
    usb_drv.configuration = 0;
    usb_wr(USB_IRQ_EN, 0);
    usb_wr(USB_SYSCON1, usb_rd(USB_SYSCON1) & ~(USB_SYSCON1_PULLUP | USB_SYSCON1_CFG_LOCK));
    irq_detach(s, USB_GENERAL_LINE);
    irq_detach(s, USB_ENDPOINT_LINE);
    usb_rxdma_release();
    usb_txdma_release();
    usbeth_rx_end();
    usb_drv.service_sem = nullptr;
    sem_destroy(s);
    for (u32 ep = 0; ep < 16; ep++) {
        UsbTxQueue& q = usb_txq[ep];
        while (q.head) {
            UsbTransfer* t = q.head;
            q.head = t->next;
            efree(t);
        }
        q.tail = nullptr;
        q.queued = 0;
        q.busy = 0;
        q.packet = 0;
    }
}

} // namespace

void usb_ctl_lock() {
    lock_acquire(&usb_drv.ctl_lock);
}

void usb_ctl_unlock() {
    lock_release(&usb_drv.ctl_lock);
}

void usb_function_start() {
    usb_drv.function_sem = sem_create();
    g_function_thread = thr_create(nullptr, function_thread, 0);
    thr_set_priority(g_function_thread, USB_PRIORITY);
}

u32 usb_service_thread(u32) {
    Semaphore* s = sem_create();
    usb_drv.service_sem = s;
    // The controller holds its lines high while an event waits: level-sensitive, so an event
    // that comes while the line is already high is not lost when the line is enabled again.
    irq_set_edge(USB_GENERAL_LINE, IRQ_LEVEL_HIGH);
    irq_set_edge(USB_ENDPOINT_LINE, IRQ_LEVEL_HIGH);
    irq_attach(s, USB_GENERAL_LINE);
    irq_attach(s, USB_ENDPOINT_LINE);
    usb_drv.ep0.ops = &usb_composite_ep0_ops;
    usb_drv.ep0.state = EP0_IDLE;
    usb_drv.configuration = 0;
    memset(usb_drv.alt, 0, sizeof usb_drv.alt);
    usb_ctl_lock();
    configure_endpoints();
    usb_ctl_unlock();
    usbeth_rx_start();
    usbms_start();
    usb_wr(USB_IRQ_EN, kIrqEnable);
    usb_wr(USB_SYSCON1, usb_rd(USB_SYSCON1) | USB_SYSCON1_CFG_LOCK | USB_SYSCON1_PULLUP);
    usb_drv.devstat = usb_rd(USB_DEVSTAT);
    irq_enable(USB_GENERAL_LINE);
    irq_enable(USB_ENDPOINT_LINE);
    while (usb_drv.service_thread) {
        if (sem_wait(s) != 0) break;
        for (u32 ep : kQueuedIn)
            usb_tx_kick(&usb_txq[ep]);
        usbms_tx_kick();
        usb_rxdma_resume();
        for (u32 guard = 0; guard < 64; guard++) {
            u32 src = usb_rd(USB_IRQ_SRC) & kIrqEnable;
            if (!src) break;
            if (src & USB_IRQ_DMA) {
                usb_rxdma_events();
                usb_txdma_events();
            }
            if (src & USB_IRQ_DS_CHG) state_change();
            if (src & USB_IRQ_EP0_RX) ep0_out_event(&usb_drv.ep0);
            if (src & USB_IRQ_EP0_TX) ep0_in_event(&usb_drv.ep0);
            if (src & (USB_IRQ_EPN_RX | USB_IRQ_EPN_TX)) endpoint_events();
            if (src & USB_IRQ_SETUP) ep0_setup(&usb_drv.ep0);
        }
        usbms_tx_kick(); // a halt cleared on endpoint 0 lets the status block go
        irq_ack(USB_GENERAL_LINE);
        irq_ack(USB_ENDPOINT_LINE);
    }
    shut_down(s);
    usbms_stop();
    return 0;
}

UsbTransfer* usb_transfer_new(const u8* data, u32 length) {
    auto* t = static_cast<UsbTransfer*>(emalloc_nogc(u32(sizeof(UsbTransfer)) + length));
    if (!t) return nullptr;
    t->next = nullptr;
    t->length = length;
    t->placed = 0;
    t->complete = 0;
    memcpy(t->data, data, length);
    return t;
}

void usb_txq_append(UsbTxQueue* q, UsbTransfer* t) {
    lock_acquire(&q->lock);
    if (q->tail)
        q->tail->next = t;
    else
        q->head = t;
    q->tail = t;
    q->queued = u16(q->queued + t->length);
    lock_release(&q->lock);
    if (usb_drv.service_sem) sem_signal(usb_drv.service_sem);
}

namespace {

// One packet of the head transfer; the endpoint is selected.
void fill(UsbTxQueue* q) {
    UsbTransfer* t = q->head;
    u32 left = t->length - t->placed;
    u32 n = left < q->packet ? left : q->packet;
    usb_fifo_write(t->data + t->placed, n);
    t->placed += n;
    usb_ctrl(USB_CTRL_FIFO_EN);
    // An exact multiple of the packet size leaves the transfer open: a zero-length packet ends it.
    if (t->placed == t->length && n < q->packet) t->complete = 1;
}

} // namespace

void usb_tx_kick(UsbTxQueue* q) {
    if (!q->packet) return;
    usb_ctl_lock();
    lock_acquire(&q->lock);
    if (usb_txdma_bound(q->endpoint)) {
        usb_txdma_start(q);
    } else if (q->head && !q->busy) {
        usb_select(q->endpoint, true);
        q->busy = 1;
        fill(q);
        usb_deselect();
    }
    lock_release(&q->lock);
    usb_ctl_unlock();
}

void usb_tx_done(UsbTxQueue* q) {
    usb_ctl_lock();
    usb_select(q->endpoint, true);
    usb_wr(USB_IRQ_SRC, USB_IRQ_EPN_TX);
    u32 flags = usb_rd(USB_STAT_FLG);
    lock_acquire(&q->lock);
    UsbTransfer* done = nullptr;
    if (q->head) {
        if (!(flags & USB_STAT_ACK)) {
            usb_ctrl(USB_CTRL_CLR_EP);
            done = q->head;
        } else if (q->head->complete) {
            done = q->head;
        }
        if (done) {
            q->head = done->next;
            if (!q->head) q->tail = nullptr;
            q->queued = u16(q->queued - done->length);
        }
    }
    if (q->head)
        fill(q);
    else
        q->busy = 0;
    lock_release(&q->lock);
    usb_deselect();
    usb_ctl_unlock();
    if (done) efree(done);
}
