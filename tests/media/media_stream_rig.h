// What a player of a stream needs on the simulated handset: the kernel with the IP stack on the
// USB Ethernet link, and the player's devices of media_player_rig.h.
#pragma once

#include "ruda/arm/crash/panic.h"
#include "tests/ip/usb_link.h"
#include "tests/media/media_player_rig.h"

namespace playrig {

// Boots the kernel and returns once the USB Ethernet link is up; host (a thread of its own)
// brings up the host's end.
inline void start_with_network(void (*host)(void*)) {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    nettest::start_ip_stack();
    nv_cfg_none();
    devicemgr_init();
    dma_init();
    start_player_devices();
    nettest::wait_usb_ethernet_up(nettest::plug_usb_ethernet(host));
}

} // namespace playrig
