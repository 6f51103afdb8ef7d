// What the USB driver's stand-in neighbour recorded (tests read it).
#pragma once

#include "ruda/port/types.h"

constexpr u32 USB_STANDIN_EVENTS = 64;
struct UsbStandinLog {
    u32 events[USB_STANDIN_EVENTS];
    const char* texts[USB_STANDIN_EVENTS];
    u32 count;
};
UsbStandinLog* usb_standin_log();
