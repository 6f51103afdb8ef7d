// Host end of the USB Ethernet function, as a host's CDC Ethernet driver: it configures the
// handset, selects alternate 1 of the data interface, and bridges frames between the bulk
// endpoints (2 out, 1 in) and a host descriptor: a TAP device ("tap:NAME", in the network
// namespace of the process), or any descriptor that keeps frame boundaries ("fd:N", for
// example one end of a SOCK_SEQPACKET socket pair). The interrupt endpoint's notifications
// are kept: connected and the bit rate.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sim/devices/usb.h"
#include "sim/sim.h"

namespace sim {

namespace {

constexpr unsigned kOut = 2, kIn = 1, kNotify = 5, kMaxFrame = 1518;

struct EthEnd {
    int fd = -1;
    bool running = false;
    std::vector<uint8_t> frame; // from the handset, in progress
    UsbEthHostState state;
} g;
std::mutex g_lock;

bool send_packet(const uint8_t* data, unsigned n) {
    for (;;) {
        UsbResult r = usb_bus_out(kOut, data, n);
        if (r == UsbResult::Ack) return true;
        if (r != UsbResult::Nak) return false;
        usleep(20); // the handset's driver empties the endpoint packet by packet
    }
}

void to_handset(const uint8_t* f, unsigned n) {
    unsigned at = 0;
    while (at < n) {
        unsigned k = n - at < 64 ? n - at : 64;
        if (!send_packet(f + at, k)) return;
        at += k;
    }
    if (n % 64 == 0) send_packet(nullptr, 0);
    std::lock_guard<std::mutex> lk(g_lock);
    g.state.frames_out++;
}

void notification(const uint8_t* d, unsigned n) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (n >= 8 && d[0] == 0xA1 && d[1] == 0x00) g.state.connected = d[2];
    if (n >= 16 && d[0] == 0xA1 && d[1] == 0x2A)
        g.state.bit_rate = d[8] | d[9] << 8 | d[10] << 16 | uint32_t(d[11]) << 24;
    g.state.notifications++;
}

// A frame from the handset comes a 64-byte packet at a time, each after the handset's driver
// refilled the endpoint, so the bridge waits on the host's descriptor only while neither side has
// anything under way: a frame half read is fetched packet after packet, and frames the host has
// queued go to the handset back to back. While frames pass (an answer is likely on its way back)
// that wait is 50 us; after 5 ms without a frame, a millisecond.
constexpr auto kBusyFor = std::chrono::milliseconds(5);
constexpr timespec kNoWait = {0, 0}, kBusyWait = {0, 50 * 1000}, kIdleWait = {0, 1000 * 1000};

void bridge(void*) {
    uint8_t buf[2048];
    bool busy = false;
    auto last_frame = std::chrono::steady_clock::now() - kBusyFor;
    for (;;) {
        pollfd p = {g.fd, POLLIN, 0};
        bool recent = std::chrono::steady_clock::now() - last_frame < kBusyFor;
        const timespec* wait = busy || !g.frame.empty() ? &kNoWait : recent ? &kBusyWait : &kIdleWait;
        if (wait != &kNoWait && !g.frame.empty()) {
            std::lock_guard<std::mutex> lk(g_lock);
            g.state.waits_mid_frame++;
        }
        busy = false;
        if (ppoll(&p, 1, wait, nullptr) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(g.fd, buf, sizeof buf);
            if (n > 0 && n <= ssize_t(kMaxFrame)) to_handset(buf, unsigned(n));
            busy = true;
            last_frame = std::chrono::steady_clock::now();
        }
        for (;;) {
            unsigned len = 0;
            UsbResult r = usb_bus_in(kIn, buf, &len);
            if (r == UsbResult::NoDevice) {
                g.frame.clear();
                usleep(10000);
                break;
            }
            if (r != UsbResult::Ack) break;
            busy = true;
            last_frame = std::chrono::steady_clock::now();
            g.frame.insert(g.frame.end(), buf, buf + len);
            if (len < 64) { // a short packet ends the frame
                if (!g.frame.empty() && write(g.fd, g.frame.data(), g.frame.size()) < 0) {
                }
                std::lock_guard<std::mutex> lk(g_lock);
                if (!g.frame.empty()) g.state.frames_in++;
                g.frame.clear();
                break;
            }
        }
        unsigned len = 0;
        if (usb_bus_in(kNotify, buf, &len) == UsbResult::Ack) notification(buf, len);
        // The handset's next packet is on its way: a short pause, no wait on the host.
        if (!busy && !g.frame.empty()) sched_yield();
    }
}

int open_tap(const std::string& name, std::string* error) {
    int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string("/dev/net/tun: ") + strerror(errno);
        return -1;
    }
    ifreq ifr{};
    ifr.ifr_flags = IFF_TAP | IFF_NO_PI;
    strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &ifr) != 0) {
        *error = "TUNSETIFF " + name + ": " + strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool usb_eth_host_start(const std::string& where, std::string* error) {
    int fd = -1;
    if (where.rfind("tap:", 0) == 0 && where.size() > 4) {
        fd = open_tap(where.substr(4), error);
    } else if (where.rfind("fd:", 0) == 0) {
        fd = atoi(where.c_str() + 3);
        if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
            *error = "no descriptor " + where.substr(3);
            fd = -1;
        }
    } else {
        *error = "tap:NAME or fd:N";
    }
    if (fd < 0) return false;
    int r = usb_host_configure();
    std::vector<uint8_t> none;
    if (!r) r = usb_host_control(0x01, 11, 1, 1, 0, &none);
    // A descriptor the end does not keep is closed again (a TAP device goes with it, so the
    // command can be given again).
    bool own = where.rfind("tap:", 0) == 0;
    if (r) {
        *error = "the data interface was not selected (" + std::to_string(r) + ")";
        if (own) close(fd);
        return false;
    }
    std::lock_guard<std::mutex> lk(g_lock);
    if (g.running) {
        *error = "running already";
        if (own) close(fd);
        return false;
    }
    g.fd = fd;
    g.running = true;
    start_device_thread(bridge, nullptr, "usb eth end");
    return true;
}

UsbEthHostState usb_eth_host_state() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g.state;
}

} // namespace sim
