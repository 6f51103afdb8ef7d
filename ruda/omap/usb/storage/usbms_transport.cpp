// Mass storage's packets on the service thread: command blocks and data from the host on
// endpoint 12, data and status blocks to the host on endpoint 11.
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/omap/usb/storage/usbms.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/mem/heap.h"

UsbMs usbms;

namespace {

// Reads count bytes of the selected FIFO, the first room of them into to (null: none).
void read_packet(u8* to, u32 room, u32 count) {
    u32 n = count < room ? count : room;
    if (n) usb_fifo_read(to, n);
    if (count > n) usb_fifo_read(nullptr, count - n);
}

void end_rx() {
    usb_rx_release();
    usb_ctl_unlock();
}

void ready() {
    usbms.state = USBMS_READY;
    if (usbms.sem) sem_signal(usbms.sem);
}

} // namespace

void usbms_rx() {
    usb_ctl_lock();
    s32 packet = usb_rx_select(USBMS_OUT); // USBMS_PACKET bytes at the most
    if (packet < 0) {
        usbms.errors++;
        usb_ctl_unlock();
        return;
    }
    u32 count = u32(packet);
    switch (usbms.state) {
    case USBMS_WAIT_COMMAND: {
        read_packet(usbms.cbw, sizeof usbms.cbw, count);
        usbms.cbw_length = count;
        end_rx();
        // Only a valid command block with data from the host has a data stage to receive.
        UsbmsCbw c;
        if (usbms_cbw_parse(usbms.cbw, count, &c) && !(c.flags & 0x80) && c.length) {
            void* b = emalloc_nogc(c.length);
            usbms.data = is_error_ptr(b) ? nullptr : static_cast<u8*>(b);
            usbms.data_length = c.length;
            usbms.data_pos = 0;
            usbms.state = USBMS_RECEIVING;
        } else {
            ready();
        }
        return;
    }
    case USBMS_RECEIVING: {
        u32 room = usbms.data_length - usbms.data_pos;
        read_packet(usbms.data ? usbms.data + usbms.data_pos : nullptr, usbms.data ? room : 0,
                    count);
        usbms.data_pos += count < room ? count : room;
        end_rx();
        // The whole length, or a short packet that ends the host's data early.
        if (usbms.data_pos >= usbms.data_length || count < USBMS_PACKET) ready();
        return;
    }
    default: // a command is under way: the packet is not taken
        read_packet(nullptr, 0, count);
        usbms.ignored++;
        end_rx();
        return;
    }
}

void usbms_tx_kick() {
    if (usbms.sending) return;
    u32 state = usbms.state;
    if (state != USBMS_SENDING && state != USBMS_STATUS) return;
    usb_ctl_lock();
    usb_select(USBMS_IN, true);
    if (usb_rd(USB_STAT_FLG) & USB_STAT_HALTED) {
        usb_deselect();
        usb_ctl_unlock();
        return;
    }
    if (state == USBMS_STATUS) {
        usb_fifo_write(usbms.csw, USBMS_CSW_SIZE);
        // The data is done with: freed now, before the next command can bring its own.
        if (usbms.data) efree(usbms.data);
        usbms.data = nullptr;
        usbms.state = USBMS_WAIT_COMMAND;
    } else {
        u32 left = usbms.answer - usbms.data_pos;
        u32 n = left < USBMS_PACKET ? left : USBMS_PACKET;
        if (n) usb_fifo_write(usbms.data + usbms.data_pos, n);
        usbms.data_pos += n;
        if (usbms.data_pos == usbms.answer) {
            // The host expects more: a short packet must end the data, so a last full packet
            // is followed by an empty one.
            if (!usbms.zlp || n < USBMS_PACKET) usbms.state = USBMS_STATUS;
            if (n < USBMS_PACKET) usbms.zlp = 0;
        }
    }
    usb_ctrl(USB_CTRL_FIFO_EN);
    usbms.sending = 1;
    usb_deselect();
    usb_ctl_unlock();
    usbms_restart_idle_timer();
}

void usbms_tx_done() {
    usb_ctl_lock();
    usb_select(USBMS_IN, true);
    usb_wr(USB_IRQ_SRC, USB_IRQ_EPN_TX);
    if (!(usb_rd(USB_STAT_FLG) & USB_STAT_ACK)) usb_ctrl(USB_CTRL_CLR_EP);
    usb_deselect();
    usb_ctl_unlock();
    usbms.sending = 0;
    u32 state = usbms.state;
    if (state == USBMS_SENDING || state == USBMS_STATUS) usbms_tx_kick();
}
