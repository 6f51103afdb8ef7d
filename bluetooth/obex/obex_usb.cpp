// OBEX over the USB serial function's OBEX port.
#include "bluetooth/obex/obex_serial.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/usb/serial/usbserial.h"

namespace {

UsbSerialPort* usb(void* p) {
    return static_cast<UsbSerialPort*>(p);
}

const ObexPortOps kUsbOps = {
    [](void* p, SerialEvent* e) { return usbacm_get_event(usb(p), e); },
    [](void* p) { return usbacm_rxcount(usb(p)); },
    [](void* p, void* b, u32 n) { return usbacm_read(usb(p), b, n); },
    [](void* p, const void* d, u32 n) { return usbacm_write(usb(p), d, n); },
};

KernelThread* g_thread;
constexpr u32 USB_OBEX_EVENTS = 0x8012; // the queue, data available and the carrier

} // namespace

ObexSerial obex_usb = {
    OBEX_TRANSPORT_USB, &kUsbOps, nullptr, {0, 0, 0}, 0, false, nullptr, 0, 0, 0, 0, 0};

u32 obex_usb_thread(u32 port) {
    return obex_serial_thread(&obex_usb, word_ptr<UsbSerialPort>(port));
}

void obex_usb_server_added(const ObexServer* s) {
    obex_serial_server_added(&obex_usb, s);
}

bool obex_usb_running() {
    return g_thread != nullptr;
}

void obex_usb_start(UsbSerialPort* port) {
    if (g_thread) return;
    obex_serial_prepare(&obex_usb);
    usbacm_open(port);
    usbacm_events_enable(port, USB_OBEX_EVENTS);
    KernelThread* t = thr_create(nullptr, obex_usb_thread, ptr_word(port));
    if (is_error_ptr(t)) return;
    thr_joinable(t);
    g_thread = t;
    thr_set_priority(t, 20);
}

void obex_usb_stop(UsbSerialPort* port) {
    KernelThread* t = g_thread;
    if (!t) return;
    g_thread = nullptr;
    thr_interrupt(t);
    thr_join(t);
    usbacm_events_disable(port, USB_OBEX_EVENTS);
    usbacm_close(port);
}
