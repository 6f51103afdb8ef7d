// A data channel of the multiplexer handed to a host TUN device (no packet information header),
// made in the network namespace the simulator runs in: the handset's datagrams on the DLCI are
// written to the device, and every IPv4 packet the host routes to the device goes to the handset
// on the DLCI.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "sim/devices/modem/modem.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim::modem {

namespace {

struct Tun {
    int fd = -1;
    std::string name;
    unsigned in = 0, out = 0, dropped = 0; // packets to the handset, from it, refused
};

Tun g_tuns[64];

void reader(void* arg) {
    unsigned dlci = unsigned(reinterpret_cast<uintptr_t>(arg));
    Tun& t = g_tuns[dlci];
    uint8_t buf[2048];
    for (;;) {
        pollfd pf = {t.fd, POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0 || !(pf.revents & POLLIN)) continue;
        ssize_t n = read(t.fd, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::recursive_mutex> lk(models_mutex());
        // IPv4 only, and no more than a frame carries; the host's other packets stay here.
        if ((buf[0] >> 4) != 4 || size_t(n) + 4 > kMaxFrame) {
            t.dropped++;
            continue;
        }
        t.in++;
        mux_datagram_to_handset(dlci, buf, unsigned(n));
    }
}

} // namespace

std::string tun_start(unsigned dlci, const std::string& name) {
    Tun& t = g_tuns[dlci];
    if (t.fd >= 0) return t.name == name ? "" : "DLCI " + std::to_string(dlci) + " has " + t.name;
    if (name.empty() || name.size() >= IFNAMSIZ) return "a device name of 1 to 15 characters";
    int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::string("/dev/net/tun: ") + strerror(errno);
    ifreq ifr{};
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    memcpy(ifr.ifr_name, name.c_str(), name.size());
    if (ioctl(fd, TUNSETIFF, &ifr) != 0) {
        std::string e = name + ": " + strerror(errno);
        close(fd);
        return e;
    }
    t.fd = fd;
    t.name = ifr.ifr_name;
    start_device_thread(reader, reinterpret_cast<void*>(uintptr_t(dlci)), "modem tun");
    return "";
}

bool tun_datagram(unsigned dlci, const uint8_t* d, unsigned n) {
    Tun& t = g_tuns[dlci];
    if (t.fd < 0) return false;
    // A device that is down refuses the write; the datagram is lost as on a dead link.
    if (write(t.fd, d, n) == ssize_t(n))
        t.out++;
    else
        t.dropped++;
    return true;
}

std::string tun_state(unsigned dlci) {
    const Tun& t = g_tuns[dlci];
    char b[160];
    snprintf(b, sizeof b, "ok tun=%s in=%u out=%u dropped=%u", t.fd < 0 ? "-" : t.name.c_str(),
             t.in, t.out, t.dropped);
    return b;
}

} // namespace sim::modem
