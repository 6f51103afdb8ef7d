// The host's TCP sockets as the device's: in the evented form a socket opens without waiting
// and its readiness comes back as the device's legacy events 21 (readable), 22 (writable) and
// 23 (closed), which DevHostSocketsPoll posts; a read of nothing yet answers 0. Without it
// (the default) opening, reading and writing wait as plain host sockets do.
#pragma once

#include <cstdint>

void DevHostSocketsEvented(bool on);
// Waits up to ms (0: not at all) for readiness of the evented sockets and hands each event to
// post(code, handle): the number of events.
int32_t DevHostSocketsPoll(int32_t ms, void (*post)(int32_t code, int32_t handle));
// Evented sockets open now.
int32_t DevHostSocketsOpen();
// The answer of DevGetInterfaceState for every bearer: DevHostSetInterfaceState
// (devlayer_host_wdp.h).
