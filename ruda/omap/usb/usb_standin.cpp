// Stand-ins for the USB driver's neighbours until they land: the Java side's USB event
// (usbEvent_post records the events in order), the board's bus-power sense (the controller's
// attach bit) and the battery monitor's wake-up (counted).
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_hw.h"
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

u32 board_usb_power_present() {
    return (usb_rd(USB_DEVSTAT) & USB_DEVSTAT_ATT) ? 1 : 0;
}

void battery_monitor_poke() {
    g_log.pokes++;
}
