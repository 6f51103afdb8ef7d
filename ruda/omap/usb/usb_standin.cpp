// Stand-in for the USB driver's neighbour the Java side's USB event, whose real post is the
// class library's natives (weak here: links without the natives, the driver's tests, record the
// events in order).
#include "native/os_entry.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_standin.h"

namespace {
UsbStandinLog g_log;
}

UsbStandinLog* usb_standin_log() {
    return &g_log;
}

__attribute__((weak)) void usbEvent_post(u32 event, const char* text) {
    if (g_log.count < USB_STANDIN_EVENTS) {
        g_log.events[g_log.count] = event;
        g_log.texts[g_log.count] = text;
    }
    g_log.count++;
}
