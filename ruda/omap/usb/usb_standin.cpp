// Stand-ins for the USB driver's neighbours until they land: the Java side's USB event
// (usbEvent_post records the events in order) and the battery monitor's wake-up (counted).
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_standin.h"

namespace {
UsbStandinLog g_log;
}

UsbStandinLog* usb_standin_log() {
    return &g_log;
}

void usbEvent_post(u32 event, const char* text) {
    if (g_log.count < USB_STANDIN_EVENTS) {
        g_log.events[g_log.count] = event;
        g_log.texts[g_log.count] = text;
    }
    g_log.count++;
}

void battery_monitor_poke() {
    g_log.pokes++;
}
