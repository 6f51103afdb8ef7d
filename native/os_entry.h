// What the kernel's drivers and services call in the class library's natives: the posts into
// the device event records that the Java device event objects (com.veltra.os.USB, IrDA,
// NetworkTraffic, HD) wait on, and the battery monitor's report to the PowerStatusData object.
// They run on the posting kernel thread, never in an interrupt handler. Links without the
// natives (the drivers' tests, host tools) take the kernel's recording stand-ins.
#pragma once

#include "ruda/port/types.h"

struct BlockDevice;

// The USB driver: 0 connected, 1 and 6 not connected, 4 the function's name (text, copied),
// 7 configured by the host, 8 suspended, 9 resumed; every post wakes the waiters.
void usbEvent_post(u32 code, const char* text);
// The IrDA stack: 1 while it runs with its IrOBEX port open, 0 when stopped. Waiters are woken
// only when the state changes.
void irdaEvent_post(u32 state);
// The IP stack's traffic watcher: 1 while packets flow on a modem packet interface, 0 after a
// quiet period.
void netTrafficEvent_post(u8 status);
// The partition scanner: 1 medium found and being scanned, 3 unusable, 2 volumes mounted,
// 0 no medium (the device is not used). Kept before the Java object exists.
void hdEvent_post(u32 state, BlockDevice* device);
// The battery monitor changed the power status record and its change flags.
void reportPowerEvent();
// The BOOTP client: the domain name it was given (length bytes, no NUL needed), or (null, 0)
// before each exchange to forget the old one.
void net_setDomainName(const char* text, u32 length);
