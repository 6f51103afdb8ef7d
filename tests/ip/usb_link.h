// What the tests and benchmarks over the USB Ethernet link share: the handset booted with the IP
// stack, the cable in and the USB driver started, the host's side on a device thread; and on the
// host, the TAP device that carries the link brought up under the handset's host address.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ruda/arm/sched/group.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

namespace nettest {

// In the kernel: the IP stack's buffers and threads started.
inline void start_ip_stack() {
    osEventInit();
    netbufs();
    tcpip_init();
    ip_start();
    group_set_std_device(tcpip_group, 1, 0); // no LCD console: the stack's prints dropped
    group_set_std_device(tcpip_group, 2, 0);
}

// In the kernel, once the device manager runs: the DMA controller (as the image's start has it,
// so the function receives by DMA), the cable in and the USB driver started, then host on a
// device thread named "linux host". The USB Ethernet interface.
inline EtherIf& plug_usb_ethernet(void (*host)(void*)) {
    if (!dma_ready()) dma_init();
    sim::usb_cable(true);
    usb_start();
    wait_until([] { return usb_drv.service_thread != nullptr; });
    sim::start_device_thread(host, nullptr, "linux host");
    return usb_eth.ifc;
}

// In the kernel: waits until the host has selected the interface's data interface and the
// host thread has done its first step (g_step 1).
inline void wait_usb_ethernet_up(EtherIf& e) {
    wait_until([&] { return e.up != 0 && e.service_thread != 0; }, 5000);
    wait_kernel(1);
}

// In the kernel: boots (after_boot, when given, runs right after the kernel's boot), starts the
// stack and the USB driver with the cable in, then host on a device thread named "linux host".
// The USB Ethernet interface, which comes up once the host selects its data interface.
inline EtherIf& boot_usb_ethernet(void (*host)(void*), void (*after_boot)() = nullptr) {
    kt::boot(true);
    if (after_boot) after_boot();
    start_ip_stack();
    nv_cfg_none();
    devicemgr_init();
    return plug_usb_ethernet(host);
}

// On the host: the link's TAP device iface opened, given the address the handset expects of its
// host and brought up with the loopback, followed by the shell commands in then (may be empty).
// Whether all of it worked; what failed is in *error.
inline bool usb_tap_up(const std::string& iface, const std::string& then, std::string* error) {
    if (!sim::usb_eth_host_start("tap:" + iface, error)) return false;
    const u8* m = usb_eth.ifc.host_hw;
    char mac[20];
    snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    std::string up = "ip link set " + iface + " address " + mac + " && ip link set " + iface +
                     " up && ip link set lo up" + (then.empty() ? "" : " && " + then);
    if (system(up.c_str()) == 0) return true;
    *error = "failed: " + up;
    return false;
}

} // namespace nettest
