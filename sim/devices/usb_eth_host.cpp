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
#include <sys/ioctl.h>
#include <unistd.h>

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
    UsbEthHostState state;
} g;
std::mutex g_lock;

// One packet to the handset, tried again at the device's next change while it NAKs (between
// two receive transfers of its driver).
bool send_packet(const uint8_t* data, unsigned n) {
    for (;;) {
        uint64_t seen = usb_bus_changes();
        UsbResult r = usb_bus_out(kOut, data, n);
        if (r == UsbResult::Ack) return true;
        if (r != UsbResult::Nak) return false;
        usb_bus_wait_change(seen, 10000);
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

// The handset's packets, taken by the host controller as the handset readies them (on the
// thread that readied them, under the models' lock: frame is touched only there). A short
// packet ends the frame, which goes to the descriptor at once; a frame longer than any the
// function sends is dropped, as is what the host had of one when a packet is lost or the
// endpoints reset.
struct InFrame {
    uint8_t data[kMaxFrame + 64];
    unsigned len = 0;
    bool overlong = false;
} g_in;

void frame_packet(void*, const uint8_t* d, unsigned n) {
    if (g_in.len + n > kMaxFrame) g_in.overlong = true;
    if (!g_in.overlong) memcpy(g_in.data + g_in.len, d, n), g_in.len += n;
    if (n == 64) return;
    bool whole = !g_in.overlong && g_in.len;
    if (whole && write(g.fd, g_in.data, g_in.len) < 0) {
    }
    g_in.len = 0;
    g_in.overlong = false;
    std::lock_guard<std::mutex> lk(g_lock);
    if (whole) g.state.frames_in++;
}

void frame_dropped(void*) {
    g_in.len = 0;
    g_in.overlong = false;
}

void notification(void*, const uint8_t* d, unsigned n) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (n >= 8 && d[0] == 0xA1 && d[1] == 0x00) g.state.connected = d[2];
    if (n >= 16 && d[0] == 0xA1 && d[1] == 0x2A)
        g.state.bit_rate = d[8] | d[9] << 8 | d[10] << 16 | uint32_t(d[11]) << 24;
    g.state.notifications++;
}

void no_partial(void*) {}

const UsbInTaker kFrames = {frame_packet, frame_dropped, nullptr};
const UsbInTaker kNotifications = {notification, no_partial, nullptr};

// The host's frames go to the handset on a thread of their own, as soon as the descriptor has
// them.
void host_to_handset(void*) {
    uint8_t buf[2048];
    for (;;) {
        pollfd p = {g.fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
        ssize_t n = read(g.fd, buf, sizeof buf);
        if (n > 0 && n <= ssize_t(kMaxFrame)) to_handset(buf, unsigned(n));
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
    std::unique_lock<std::mutex> lk(g_lock);
    if (g.running) {
        *error = "running already";
        if (own) close(fd);
        return false;
    }
    g.fd = fd;
    g.running = true;
    start_device_thread(host_to_handset, nullptr, "usb eth end out");
    lk.unlock();
    usb_bus_take_in(kIn, &kFrames);
    usb_bus_take_in(kNotify, &kNotifications);
    return true;
}

UsbEthHostState usb_eth_host_state() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g.state;
}

} // namespace sim
