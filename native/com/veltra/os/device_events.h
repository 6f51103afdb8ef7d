// The device event records that the drivers post into and the Java device event objects
// (com.veltra.os.USB, IrDA, NetworkTraffic, HD) wait on. The USB and hard-drive posts are
// declared with their drivers (usb.h, partition.h); these two have no driver here yet.
#pragma once

#include "ruda/port/types.h"

// The IrDA stack: 1 while it runs with its IrOBEX port open, 0 when stopped. Waiters are woken
// only when the state changes.
void irdaEvent_post(u32 state);
// The IP stack's traffic watcher: 1 while packets flow on a modem packet interface, 0 after
// a quiet period.
void netTrafficEvent_post(u8 status);
