#include "ruda/omap/usb/usb_ep0.h"

#include "ruda/omap/usb/usb_desc.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/print/print.h"

namespace {

void lock(UsbEp0* e) {
    if (e->ops->lock) e->ops->lock();
}
void unlock(UsbEp0* e) {
    if (e->ops->unlock) e->ops->unlock();
}

// Writes the next packet of up to 8 bytes; endpoint 0 in is selected.
void fill(UsbEp0* e) {
    u32 n = e->send_left < 8 ? e->send_left : 8;
    usb_fifo_write(e->send_ptr, n);
    e->send_ptr += n;
    e->send_left -= n;
    usb_ctrl(USB_CTRL_FIFO_EN);
    if (e->send_left == 0) {
        if (e->zlp)
            e->zlp = false; // the next fill sends the empty packet
        else
            e->state = EP0_DATA_SENT;
    }
}

} // namespace

void ep0_send(UsbEp0* e, const u8* data, u32 requested, u32 available) {
    u32 n = available < requested ? available : requested;
    e->zlp = requested > available && n % 8 == 0;
    e->send_ptr = data;
    e->send_left = n;
    e->state = EP0_SENDING;
    lock(e);
    usb_select(0, false); // a host may end the data stage early with its status packet
    usb_ctrl(USB_CTRL_CLR_EP);
    usb_ctrl(USB_CTRL_FIFO_EN);
    usb_select(0, true);
    fill(e);
    usb_deselect();
    unlock(e);
}

void ep0_receive(UsbEp0* e, u32 count) {
    e->recv_left = count;
    e->state = EP0_RECEIVING;
    lock(e);
    usb_select(0, false);
    usb_ctrl(USB_CTRL_CLR_EP);
    usb_ctrl(USB_CTRL_FIFO_EN);
    usb_deselect();
    unlock(e);
}

void ep0_status_in(UsbEp0* e) {
    lock(e);
    usb_select(0, true);
    usb_ctrl(USB_CTRL_CLR_EP);
    usb_ctrl(USB_CTRL_FIFO_EN);
    usb_deselect();
    unlock(e);
    e->state = EP0_STATUS_SENT;
}

void ep0_stall(UsbEp0* e) {
    lock(e);
    usb_wr(USB_SYSCON2, USB_SYSCON2_STALL_CMD);
    unlock(e);
    e->state = EP0_IDLE;
}

void ep0_setup(UsbEp0* e) {
    u8 raw[8];
    lock(e);
    do {
        usb_select_setup();
        usb_fifo_read(raw, 8);
        usb_deselect();
        usb_wr(USB_IRQ_SRC, USB_IRQ_SETUP);
        usb_select(0, false);
    } while (usb_rd(USB_STAT_FLG) & USB_STAT_SETUP); // only the newest setup packet counts
    usb_deselect();
    unlock(e);
    UsbSetup s{raw[0], raw[1], u16(raw[2] | raw[3] << 8), u16(raw[4] | raw[5] << 8),
               u16(raw[6] | raw[7] << 8)};
    e->state = EP0_IDLE;
    e->zlp = false;
    switch ((s.type >> 5) & 3) {
    case 0:
        e->ops->standard(e, s);
        break;
    case 1:
        e->ops->klass(e, s);
        break;
    case 2:
        if (e->ops->print) e->ops->print("CDCEther: Unhandled Vendor Setup Msg.\n");
        ep0_status_in(e);
        break;
    default:
        if (e->ops->print) e->ops->print("CDCEther: Reserved Setup Msg.\n");
        ep0_status_in(e);
        break;
    }
}

void ep0_in_event(UsbEp0* e) {
    lock(e);
    usb_select(0, true);
    u32 flags = usb_rd(USB_STAT_FLG);
    usb_wr(USB_IRQ_SRC, USB_IRQ_EP0_TX);
    if (flags & USB_STAT_STALL) usb_ctrl(USB_CTRL_CLR_HALT);
    if (flags & USB_STAT_ACK) {
        switch (e->state) {
        case EP0_SENDING:
            fill(e);
            break;
        case EP0_DATA_SENT:
            usb_select(0, false); // the host's status packet comes next
            usb_ctrl(USB_CTRL_CLR_EP);
            usb_ctrl(USB_CTRL_FIFO_EN);
            break;
        case EP0_STATUS_SENT:
            e->state = EP0_IDLE;
            break;
        default:
            break;
        }
    }
    usb_deselect();
    unlock(e);
}

void ep0_out_event(UsbEp0* e) {
    bool status = false, stall = false;
    lock(e);
    usb_select(0, false);
    u32 flags = usb_rd(USB_STAT_FLG);
    usb_wr(USB_IRQ_SRC, USB_IRQ_EP0_RX);
    if (flags & USB_STAT_ACK) {
        u32 count = usb_rd(USB_RXFSTAT);
        switch (e->state) {
        case EP0_RECEIVING:
            usb_fifo_read(nullptr, count);
            e->recv_left = count < e->recv_left ? e->recv_left - count : 0;
            if (e->recv_left == 0 || count < 8) {
                e->state = EP0_IDLE;
                status = true;
            } else {
                usb_ctrl(USB_CTRL_FIFO_EN);
            }
            break;
        case EP0_DATA_SENT:
            usb_fifo_read(nullptr, count);
            usb_ctrl(USB_CTRL_FIFO_EN);
            e->state = EP0_IDLE;
            break;
        case EP0_SENDING:
            if (count == 0) { // the host's status packet before all data: the transfer ends
                usb_ctrl(USB_CTRL_FIFO_EN);
                usb_select(0, true);
                usb_ctrl(USB_CTRL_CLR_EP);
                e->send_left = 0;
                e->zlp = false;
                e->state = EP0_IDLE;
                break;
            }
            stall = true;
            break;
        default:
            stall = true;
            break;
        }
    }
    usb_deselect();
    unlock(e);
    if (status) ep0_status_in(e);
    if (stall) ep0_stall(e);
}

void ep0_send_string(UsbEp0* e, const UsbSetup& s) {
    const u8* d = usb_string_get(s.value & 0xFF);
    if (!d) {
        if (e->ops->print) {
            char text[48];
            ksnprintf(text, sizeof text, "CDCEther: Unable to find string %d\n", s.value & 0xFF);
            e->ops->print(text);
        }
        ep0_stall(e);
        return;
    }
    ep0_send(e, d, s.length, d[0]);
}

bool ep0_line_coding(UsbEp0* e, const UsbSetup& s) {
    static const u8 kLineCoding[7] = {0x00, 0xC2, 0x01, 0x00, 0, 0, 8}; // 115200 bit/s, 8N1
    switch (s.request) {
    case 0x20: // SET_LINE_CODING
        if (s.length)
            ep0_receive(e, s.length);
        else
            ep0_status_in(e);
        return true;
    case 0x21: // GET_LINE_CODING
        ep0_send(e, kLineCoding, s.length, 7);
        return true;
    default:
        return false;
    }
}
