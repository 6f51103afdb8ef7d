// Host end of the USB Ethernet function, as a host's CDC Ethernet driver: it configures the
// handset, selects alternate 1 of the data interface, and bridges frames between the bulk
// endpoints (2 out, 1 in) and a host descriptor: a TAP device ("tap:NAME", in the network
// namespace of the process), or any descriptor that keeps frame boundaries ("fd:N", for
// example one end of a SOCK_SEQPACKET socket pair). A TAP device takes the hardware address
// that the function's Ethernet descriptor names for the host (its iMACAddress string), as a
// host's driver gives it to the interface it makes: the handset's DHCP server answers only that
// address. The interrupt endpoint's notifications are kept: connected and the bit rate.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sim/devices/devices.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"

namespace sim {

namespace {

constexpr unsigned kOut = 2, kIn = 1, kNotify = 5, kMaxFrame = 1518;

struct EthEnd {
    int fd = -1;
    bool running = false;
    std::string where; // what the link is bridged to
    UsbEthHostState state;
} g;
std::mutex g_lock;

// The host's frames to the handset, queued as a host controller queues its out-transfers: each
// goes in 64-byte packets (a zero-length one after a frame of whole packets) whenever the
// handset can take one, on the thread that made the room: the handset's own, when its driver
// arms a receive transfer. A handset that takes none holds the queue full, and the frames wait
// in the descriptor (a TAP device drops what its own queue cannot hold). Touched only under the
// models' lock.
constexpr unsigned kQueued = 32;
struct OutQueue {
    uint8_t data[kQueued][kMaxFrame];
    unsigned len[kQueued];
    unsigned head = 0, count = 0;
    unsigned at = 0; // bytes of the head frame sent
} g_out;

void out_pop(bool sent) {
    g_out.head = (g_out.head + 1) % kQueued;
    g_out.count--;
    g_out.at = 0;
    if (!sent) return;
    std::lock_guard<std::mutex> lk(g_lock);
    g.state.frames_out++;
}

void out_offer(void*) {
    while (g_out.count) {
        const uint8_t* f = g_out.data[g_out.head];
        unsigned n = g_out.len[g_out.head], k = n - g_out.at < 64 ? n - g_out.at : 64;
        UsbResult r = usb_bus_out(kOut, f + g_out.at, k);
        if (r == UsbResult::Nak) return;
        if (r != UsbResult::Ack) { // the transfer failed: the frame is gone
            out_pop(false);
            continue;
        }
        g_out.at += k;
        if (k < 64) out_pop(true); // a short or zero-length packet ended it
    }
}

// A reset loses the frame under way; one the handset has none of yet goes after it.
void out_dropped(void*) {
    if (g_out.count && g_out.at) out_pop(false);
}

// The handset's finished frames on their way to the descriptor: a ring that the taker fills
// (one at a time, under the models' lock) and a writer thread of its own empties, so that the
// host's handling of a frame (a TAP device's runs the host's network stack on the writing
// thread) is not the handset's time. A frame the ring has no room for is dropped, as by a
// network card whose host ring is full.
constexpr unsigned kRing = 64;
struct ToHost {
    uint8_t data[kRing][kMaxFrame];
    unsigned len[kRing];
    std::atomic<uint32_t> head{0}, tail{0}; // frames written, frames put
    std::atomic<bool> sleeping{false};
} g_ring;

void ring_put(const uint8_t* f, unsigned n) {
    uint32_t t = g_ring.tail.load(std::memory_order_relaxed);
    if (t - g_ring.head.load() == kRing) return;
    memcpy(g_ring.data[t % kRing], f, n);
    g_ring.len[t % kRing] = n;
    g_ring.tail.store(t + 1);
    if (g_ring.sleeping.load()) g_ring.tail.notify_one();
}

// Writes the ring's frames; with none, looks for a while before it sleeps (the handset's next
// frame is usually microseconds away).
void ring_writer(void*) {
    for (uint32_t h = 0;; h++) {
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (unsigned i = 1; g_ring.tail.load() == h; i++) {
            __builtin_ia32_pause();
            if (i % 64 || std::chrono::steady_clock::now() < until) continue;
            g_ring.sleeping.store(true);
            if (g_ring.tail.load() == h) g_ring.tail.wait(h);
            g_ring.sleeping.store(false);
        }
        if (write(g.fd, g_ring.data[h % kRing], g_ring.len[h % kRing]) < 0) {
        }
        g_ring.head.store(h + 1);
    }
}

// The handset's packets, taken by the host controller as the handset readies them (on the
// thread that readied them, under the models' lock: frame is touched only there). A short
// packet ends the frame, which goes to the ring at once; a frame longer than any the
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
    if (whole) ring_put(g_in.data, g_in.len);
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
const UsbOutFeeder kQueue = {out_offer, out_dropped, nullptr};

// The host's frames go to the queue on a thread of their own, as soon as the descriptor has
// them and the queue has room.
void host_to_handset(void*) {
    uint8_t buf[2048];
    for (;;) {
        models_lock();
        bool full = g_out.count == kQueued;
        models_unlock();
        if (full) {
            usleep(200);
            continue;
        }
        pollfd p = {g.fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
        ssize_t n = read(g.fd, buf, sizeof buf);
        if (n <= 0 || n > ssize_t(kMaxFrame)) continue;
        models_lock();
        unsigned slot = (g_out.head + g_out.count) % kQueued;
        memcpy(g_out.data[slot], buf, size_t(n));
        g_out.len[slot] = unsigned(n);
        g_out.count++;
        usb_bus_out_queued(kOut);
        models_unlock();
    }
}

// The host's hardware address that the configuration's Ethernet Networking functional
// descriptor names (iMACAddress: a string of 12 hex digits); false when the handset names none.
bool host_mac_of_function(uint8_t mac[6], std::string* error) {
    std::vector<uint8_t> d;
    int r = usb_host_control(0x80, 6, 0x0200, 0, 9, &d);
    if (r || d.size() < 9) {
        *error = "the configuration descriptor was not read (" + std::to_string(r) + ")";
        return false;
    }
    unsigned total = d[2] | d[3] << 8;
    r = usb_host_control(0x80, 6, 0x0200, 0, uint16_t(total), &d);
    if (r || d.size() < total) {
        *error = "the configuration descriptor was not read (" + std::to_string(r) + ")";
        return false;
    }
    unsigned index = 0;
    for (size_t at = 0; at + 2 <= d.size() && d[at] >= 2; at += d[at])
        if (d[at] >= 13 && at + 13 <= d.size() && d[at + 1] == 0x24 && d[at + 2] == 0x0F) {
            index = d[at + 3];
            break;
        }
    if (!index) {
        *error = "the handset's Ethernet descriptor names no host address";
        return false;
    }
    r = usb_host_control(0x80, 6, uint16_t(0x0300 | index), 0x0409, 255, &d);
    if (r || d.size() < 2 + 24) {
        *error = "the host address string was not read (" + std::to_string(r) + ")";
        return false;
    }
    for (unsigned i = 0; i < 12; i++) {
        unsigned c = d[2 + 2 * i] | d[3 + 2 * i] << 8, v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else {
            *error = "the host address string is not 12 hex digits";
            return false;
        }
        mac[i / 2] = uint8_t(i % 2 ? mac[i / 2] | v : v << 4);
    }
    return true;
}

bool set_tap_address(int fd, const std::string& name, const uint8_t mac[6], std::string* error) {
    ifreq ifr{};
    strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    ifr.ifr_hwaddr.sa_family = ARPHRD_ETHER;
    memcpy(ifr.ifr_hwaddr.sa_data, mac, 6);
    if (ioctl(fd, SIOCSIFHWADDR, &ifr) == 0) return true;
    *error = "SIOCSIFHWADDR " + name + ": " + strerror(errno);
    return false;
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
    bool tap = where.rfind("tap:", 0) == 0 && where.size() > 4;
    // A second bridge while one runs: said before anything is opened (the TAP device of the
    // first is busy, and a descriptor must stay where it is).
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (g.running) {
            *error = "the USB Ethernet link is already bridged (to " + g.where + ")";
            return false;
        }
    }
    int fd = -1;
    if (tap) {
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
    if (r) {
        *error = "the data interface was not selected (" + std::to_string(r) + ")";
        if (tap) close(fd);
        return false;
    }
    uint8_t mac[6];
    if (tap && (!host_mac_of_function(mac, error) || !set_tap_address(fd, where.substr(4), mac, error))) {
        close(fd);
        return false;
    }
    std::unique_lock<std::mutex> lk(g_lock);
    if (g.running) {
        *error = "the USB Ethernet link is already bridged (to " + g.where + ")";
        if (tap) close(fd);
        return false;
    }
    g.fd = fd;
    g.where = where;
    g.running = true;
    start_device_thread(host_to_handset, nullptr, "usb eth end out");
    start_device_thread(ring_writer, nullptr, "usb eth end in");
    lk.unlock();
    usb_bus_take_in(kIn, &kFrames);
    usb_bus_take_in(kNotify, &kNotifications);
    usb_bus_feed_out(kOut, &kQueue);
    return true;
}

UsbEthHostState usb_eth_host_state() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g.state;
}

} // namespace sim
