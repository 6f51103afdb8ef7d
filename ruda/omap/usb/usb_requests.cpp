// Endpoint 0 answers of the composite function: standard and class requests.
#include "native/os_entry.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/omap/usb/storage/usbms.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_desc.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

void print(const char* text) {
    kprintf("%s", text);
}

void wake_function() {
    if (usb_drv.function_sem) sem_signal(usb_drv.function_sem);
}

void get_descriptor(UsbEp0* e, const UsbSetup& s) {
    u32 type = s.value >> 8, index = s.value & 0xFF;
    switch (type) {
    case 1:
        ep0_send(e, usb_device_desc, s.length == 64 ? 8 : s.length, 18);
        return;
    case 2:
        if (index < 2)
            ep0_send(e, usb_config_desc[index], s.length, USB_CONFIG_TOTAL);
        else
            ep0_stall(e);
        return;
    case 3:
        ep0_send_string(e, s);
        return;
    default:
        kprintf("CDCEther: unhandled setup get_descriptor (type %d, index %d)\n", int(type),
                int(index));
        ep0_stall(e);
    }
}

void set_configuration(UsbEp0* e, const UsbSetup& s) {
    u32 v = s.value & 0xFF;
    if (v == 1 || v == 2) {
        u32 st = usb_rd(USB_DEVSTAT);
        if ((st & USB_DEVSTAT_ADD) && !(st & USB_DEVSTAT_CFG))
            usb_wr(USB_SYSCON2, USB_SYSCON2_DEV_CFG);
        usbEvent_post(7, nullptr);
        usb_drv.configuration = u8(v);
    } else if (v == 0) {
        usb_wr(USB_SYSCON2, USB_SYSCON2_CLR_CFG);
        usb_drv.configuration = 0;
        // Leave the bus and join it again: the host enumerates anew.
        u32 on = USB_SYSCON1_PULLUP | USB_SYSCON1_CFG_LOCK;
        usb_wr(USB_SYSCON1, usb_rd(USB_SYSCON1) & ~on);
        sleep_ticks(100 * TICKS_PER_MS);
        usb_wr(USB_SYSCON1, usb_rd(USB_SYSCON1) | on);
        usb_config_power(1);
    } else {
        usb_wr(USB_SYSCON2, USB_SYSCON2_CLR_CFG);
    }
    ep0_status_in(e);
}

void set_interface(UsbEp0* e, const UsbSetup& s) {
    u32 iface = s.index & 0xFF, alt = s.value & 0xFF;
    if (iface < 9) usb_drv.alt[iface] = u8(alt);
    u32 in_ep = 0, out_ep = 0;
    if (iface == 1) in_ep = 1, out_ep = 2;
    if (iface == 5) in_ep = 3, out_ep = 4;
    if (in_ep) {
        usb_ctl_lock();
        if (alt == 1) {
            usb_ep_halt_clear(in_ep, true);
            usb_ep_halt_clear(out_ep, false);
        } else {
            usb_ep_halt_set(in_ep, true);
            usb_ep_halt_set(out_ep, false);
        }
        usb_ctl_unlock();
        if (iface == 1) usbeth_set_alternate(alt);
        if (iface == 5) usbserial_set_obex_alternate(alt);
        wake_function();
    }
    ep0_status_in(e);
}

void standard(UsbEp0* e, const UsbSetup& s) {
    switch (s.request) {
    case 1: // CLEAR_FEATURE
        if (s.value == 0 && !usbms_halt_kept(s.index & 0xF, (s.index & 0x80) != 0)) {
            usb_ctl_lock();
            usb_ep_halt_clear(s.index & 0xF, (s.index & 0x80) != 0);
            usb_ctl_unlock();
        }
        ep0_status_in(e);
        return;
    case 3: // SET_FEATURE
        ep0_status_in(e);
        return;
    case 6:
        get_descriptor(e, s);
        return;
    case 9:
        set_configuration(e, s);
        return;
    case 11:
        set_interface(e, s);
        return;
    default:
        kprintf("CDCEther: Unhandled Standard EP0 Req 0x%02x\n", s.request);
        ep0_stall(e);
    }
}

const u8 kMaxLun = 0;

void klass(UsbEp0* e, const UsbSetup& s) {
    if (ep0_line_coding(e, s)) return;
    switch (s.request) {
    case 0x22: // SET_CONTROL_LINE_STATE: DTR opens the port for the host
        usbserial_set_dtr(s.index & 0xFF, s.value & 1);
        ep0_status_in(e);
        return;
    case 0xFF: // mass-storage reset
        usbms_bulk_reset();
        ep0_status_in(e);
        return;
    case 0x23: // SEND_BREAK
    case 0x43: // SET_ETHERNET_PACKET_FILTER
        ep0_status_in(e);
        return;
    case 0xFE:
        ep0_send(e, &kMaxLun, s.length, 1);
        return;
    default:
        kprintf("CDCEther: Unhandled Class Req 0x%02x\n", s.request);
        ep0_stall(e);
    }
}

} // namespace

const UsbEp0Ops usb_composite_ep0_ops = {standard, klass, print, usb_ctl_lock, usb_ctl_unlock};
