// What the peer tests of the IP stack share: the handset with the stack and the modem model up,
// Packet IO and the host link started, so that the control socket's "modem mux tun" and "net"
// commands hand a multiplexer data channel to a TUN device on which Linux talks to the handset.
#pragma once

#include <string>

#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/omap/hostlink/hostlink.h"
#include "tests/ip/ip_fixture.h"
#include "tests/modem/modem_fixture.h"

namespace nettest {

// In the kernel: boots from the scratch image with the modem firmware and starts all of it.
inline void boot_data_channel_link(const std::string& image, const std::string& firmware) {
    modem_test::boot(image, firmware);
    osEventInit();
    tcpip_init();
    ip_start();
    KCHECK(gsm_start() == 1);
    modem_test::wait_restored();
    pktio_init();
    hostlink_start();
}

// On the host side: one control command with its answer appended to the transcript; whether
// it answered "ok".
inline bool control_ok(const char* command, std::string* transcript) {
    std::string a = sim::control_command(command);
    *transcript += std::string(command) + " -> " + a + "\n";
    return a.rfind("ok", 0) == 0;
}

} // namespace nettest
