// libFuzzer target: the host's side of endpoint 0 played against the composite function's request
// table and against the polled debug device. The first input byte picks the function; then each
// record of ten bytes is one event: a setup packet, an acknowledged or stalled in-packet, an
// out-packet of up to eight bytes, or (the debug device) a bus state change, bulk data on its
// out-endpoint, or the kernel writing and reading its console. The fake controller aborts on a
// packet longer than the endpoint's, on more data than the setup asked for, on a read beyond
// what the host sent, and on FIFO access without a selected endpoint.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ruda/omap/board/devregs.h"
#include "ruda/port/board/ticks.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_desc.h"
#include "ruda/omap/usb/usb_ep0.h"
#include "ruda/omap/usb/usb_regs.h"
#include "ruda/omap/usb/usbdbg.h"
#include "tests/fuzz/usb_fake_controller.h"

UsbDriver usb_drv;
u32 devreg[DEV_BLOCKS];
extern const UsbEp0Ops usb_composite_ep0_ops;

namespace {

u16 g_clock_regs[32];
u64 g_ticks;

void composite_event(UsbEp0* e, u8 kind, u8 arg, const u8* body) {
    switch (kind) {
    case 0:
        fakeusb::host_setup(body);
        ep0_setup(e);
        break;
    case 1:
        fakeusb::host_status(arg & (USB_STAT_ACK | USB_STAT_STALL));
        ep0_in_event(e);
        break;
    default:
        fakeusb::host_out(0, body, arg % 9u);
        fakeusb::host_status(USB_STAT_ACK);
        ep0_out_event(e);
        break;
    }
}

void debug_event(u8 kind, u8 arg, const u8* body) {
    u32 devstat = USB_DEVSTAT_ATT | USB_DEVSTAT_DEF | USB_DEVSTAT_ADD;
    switch (kind % 6u) {
    case 0:
        fakeusb::host_setup(body);
        fakeusb::host_sources(USB_IRQ_SETUP, 0, devstat);
        break;
    case 1:
        fakeusb::host_status(arg & (USB_STAT_ACK | USB_STAT_STALL));
        fakeusb::host_sources(USB_IRQ_EP0_TX, 0, devstat);
        break;
    case 2:
        fakeusb::host_out(0, body, arg % 9u);
        fakeusb::host_status(USB_STAT_ACK);
        fakeusb::host_sources(USB_IRQ_EP0_RX, 0, devstat);
        break;
    case 3: // a reset or a change of the bus state
        fakeusb::host_sources(USB_IRQ_DS_CHG, 0, arg);
        break;
    case 4: // bulk data from the host, or an in-endpoint's completion
        fakeusb::host_out(9, body, arg % 9u);
        fakeusb::host_status(arg & 0x80 ? USB_STAT_ACK | USB_STAT_FIFO_FULL : USB_STAT_ACK);
        fakeusb::host_sources(USB_IRQ_EPN_RX, arg & 0x40 ? 0x8F00 : 0x8088, devstat);
        break;
    default: { // the kernel's console: a write, then one character read if there is one
        fakeusb::host_status(0);
        fakeusb::host_sources(0, 0, devstat);
        usbdbg_write(body, arg % 9u);
        u8 c;
        usbdbg_poll_char(&c);
        return;
    }
    }
    usbdbg_poll(1, 0);
}

} // namespace

// The neighbours of the two functions.
void usbEvent_post(u32, const char*) {}
void usbeth_set_alternate(u32) {}
void usbserial_set_dtr(u32, u32) {}
void usbserial_set_obex_alternate(u32) {}
void usb_ctl_lock() {}
void usb_ctl_unlock() {}
void sem_signal(Semaphore*) {}
u64 ticks_now() {
    return g_ticks += TICKS_PER_MS;
}
u32 sleep_ticks(u64 t) {
    g_ticks += t;
    return 0;
}
extern "C" u16 reg_read16(u32 addr) {
    return *reinterpret_cast<volatile u16*>(uintptr_t(addr));
}
extern "C" void reg_write16(u32 addr, u16 v) {
    *reinterpret_cast<volatile u16*>(uintptr_t(addr)) = v;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static bool ready = [] {
        const u8 mac[6] = {2, 0, 0, 0, 0, 1};
        usb_descriptors_start(0x0123456789ABCDEFull, mac);
        return true;
    }();
    (void)ready;
    bool debug = data[0] & 1;
    UsbEp0 composite = {&usb_composite_ep0_ops, EP0_IDLE, false, nullptr, 0, 0};
    if (debug) {
        // The clock block's register at 0x24 is g_clock_regs[0]: the function clock runs.
        devreg[DEV_CLOCKS] = u32(uintptr_t(g_clock_regs)) - 0x24;
        g_clock_regs[0] = 1;
        fakeusb::host_sources(0, 0, 0);
        usbdbg_init();
    }
    for (size_t at = 1; at + 10 <= size; at += 10) {
        u8 kind = data[at], arg = data[at + 1];
        const u8* body = data + at + 2;
        if (debug)
            debug_event(kind, arg, body);
        else
            composite_event(&composite, kind % 3u, arg, body);
    }
    return 0;
}
