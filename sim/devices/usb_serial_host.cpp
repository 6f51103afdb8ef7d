// Host ends of the composite function's serial ports: each is a pty whose master two host
// threads bridge to the port's bulk endpoints through the host-controller model, one each way,
// as a host's ACM or OBEX driver would. Starting one configures the handset (enumeration,
// configuration 1) when no configuration is set, and opens the port for the host: DTR for the
// ACM ports, alternate 1 of interface 5 for OBEX. A reset of the handset keeps them: the pty
// goes over to the next boot, which plugs the cable and opens the port again by itself.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "sim/devices/usb.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim {

namespace {

struct SerialEnd {
    const char* name;
    unsigned in, out;
    unsigned control_interface; // 0: OBEX
    int master = -1;
    std::string path;
    bool running = false;
    std::atomic<bool> ready{false}; // the port is open for the host: the pty's bytes go out
};

constexpr const char* kHandoverEnv = "HANDSET_USB_SERIAL_HANDOVER";

SerialEnd g_ends[3] = {{"acm", 6, 7, 2}, {"console", 8, 9, 6}, {"obex", 3, 4, 0}};
std::mutex g_lock;
bool g_configured;

// One packet out, tried again at the device's next change while it NAKs (the device may be
// gone meanwhile).
bool send_packet(unsigned ep, const uint8_t* data, unsigned n) {
    for (;;) {
        uint64_t seen = usb_bus_changes();
        UsbResult r = usb_bus_out(ep, data, n);
        if (r == UsbResult::Ack) return true;
        if (r != UsbResult::Nak) return false;
        usb_bus_wait_change(seen, 10000);
    }
}

// The host's bytes to the port as bulk transfers: what the pty holds goes out in 64-byte
// packets as it comes, and a transfer ends, with its short packet or a zero-length one after
// whole packets, once the pty has nothing more at that moment: an application's write that the
// pty hands over in pieces still goes as one transfer, as a host's driver sends it.
void bridge_out(void* arg) {
    SerialEnd& e = *static_cast<SerialEnd*>(arg);
    uint8_t buf[16384];
    size_t have = 0;  // bytes read and not yet sent: less than a packet between reads
    bool open = false; // whole packets of the transfer went out: it has to be ended
    for (;;) {
        if (!e.ready) {
            have = 0, open = false;
            usleep(10000); // what the host types waits in the pty meanwhile
            continue;
        }
        bool going = open || have; // a transfer under way only takes what is there now
        pollfd p = {e.master, POLLIN, 0};
        int r = poll(&p, 1, going ? 0 : 100);
        bool more = r > 0 && (p.revents & POLLIN);
        if (more) {
            ssize_t n = read(e.master, buf + have, sizeof buf - have);
            if (n > 0) have += size_t(n);
            more = n > 0;
        }
        if (!more && !going) {
            if (r > 0) usleep(10000); // no one has the pty open
            continue;
        }
        size_t at = 0;
        bool lost = false;
        for (; have - at >= 64 || (!more && at < have) || (!more && open && at == have);) {
            unsigned k = have - at < 64 ? unsigned(have - at) : 64;
            if (!send_packet(e.out, buf + at, k)) {
                lost = true;
                break;
            }
            at += k;
            open = k == 64;
            if (k < 64) break; // the short packet ends the transfer
        }
        if (lost) {
            have = 0, open = false;
            usleep(10000);
            continue;
        }
        memmove(buf, buf + at, have - at);
        have -= at;
    }
}

// The port's bytes to the host: each packet the device has ready, as soon as it has it.
void bridge_in(void* arg) {
    SerialEnd& e = *static_cast<SerialEnd*>(arg);
    uint8_t buf[64];
    for (;;) {
        if (!e.ready) {
            usleep(10000);
            continue;
        }
        uint64_t seen = usb_bus_in_changes();
        unsigned len = 0;
        UsbResult r = usb_bus_in(e.in, buf, &len);
        if (r == UsbResult::Ack && len) {
            ssize_t at = 0;
            while (at < ssize_t(len)) {
                ssize_t w = write(e.master, buf + at, len - at);
                if (w <= 0) break;
                at += w;
            }
        } else if (r == UsbResult::Nak) {
            usb_bus_wait_in_change(seen, 10000);
        } else if (r != UsbResult::Ack) {
            usleep(10000);
        }
    }
}

void start_bridge(SerialEnd* e) {
    start_device_thread(bridge_out, e, "usb serial end out");
    start_device_thread(bridge_in, e, "usb serial end in");
}

int open_pty(std::string* path) {
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return -1;
    termios t;
    if (tcgetattr(m, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m, TCSANOW, &t);
    }
    *path = ptsname(m);
    // The slave in raw mode too, whoever opens it.
    int s = open(path->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s >= 0) {
        if (tcgetattr(s, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(s, TCSANOW, &t);
        }
        close(s);
    }
    return m;
}

} // namespace

int usb_host_configure() {
    std::lock_guard<std::mutex> lk(g_lock);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    usb_cable(true);
    while (!usb_model_state().pullup) {
        if (std::chrono::steady_clock::now() > until) return int(UsbResult::NoDevice);
        usleep(1000);
    }
    std::vector<uint8_t> d;
    if (g_configured && usb_host_control(0x80, 8, 0, 0, 1, &d) == 0 && d.size() == 1 && d[0])
        return 0;
    std::string report;
    int r = usb_host_enumerate(&report);
    if (r) return r;
    std::vector<uint8_t> none;
    r = usb_host_control(0x00, 9, 1, 0, 0, &none);
    g_configured = r == 0;
    return r;
}

namespace {

// Configuration and the port opened for the host; 0 when done, else the step that failed.
int open_for_host(SerialEnd* e, std::string* error) {
    int r = usb_host_configure();
    if (r) {
        *error = "the handset was not configured (" + std::to_string(r) + ")";
        return r;
    }
    std::vector<uint8_t> none;
    if (e->control_interface)
        r = usb_host_control(0x21, 0x22, 1, uint16_t(e->control_interface), 0, &none);
    else
        r = usb_host_control(0x01, 11, 1, 5, 0, &none);
    if (r) *error = "the port was not opened (" + std::to_string(r) + ")";
    return r;
}

SerialEnd* end_named(const std::string& which) {
    for (SerialEnd& s : g_ends)
        if (which == s.name) return &s;
    return nullptr;
}

// After a reset: the pty of the boot before, opened again once the handset's USB is up (its
// function starts some time into the boot; a handset that never comes up is given up on).
void reopen(void* arg) {
    SerialEnd& e = *static_cast<SerialEnd*>(arg);
    std::string error;
    for (int attempt = 0; attempt < 30; attempt++) {
        if (open_for_host(&e, &error) == 0) {
            e.ready = true;
            return;
        }
        usleep(100000);
    }
    fprintf(stderr, "usb %s host end: %s\n", e.name, error.c_str());
}

} // namespace

std::string usb_serial_host_start(const std::string& which, std::string* error) {
    SerialEnd* e = end_named(which);
    if (!e) {
        *error = "no serial port " + which + " (acm, console, obex)";
        return {};
    }
    if (open_for_host(e, error)) return {};
    std::lock_guard<std::mutex> lk(g_lock);
    if (!e->running) {
        e->master = open_pty(&e->path);
        if (e->master < 0) {
            *error = "no pty";
            return {};
        }
        e->running = true;
        start_bridge(e);
    }
    e->ready = true;
    return e->path;
}

void usb_serial_before_exec() {
    std::string v;
    for (SerialEnd& e : g_ends) {
        if (!e.running || e.master < 0) continue;
        fcntl(e.master, F_SETFD, 0);
        v += std::string(v.empty() ? "" : ",") + e.name + ":" + std::to_string(e.master);
    }
    if (!v.empty()) setenv(kHandoverEnv, v.c_str(), 1);
}

void usb_serial_take_over() {
    const char* env = getenv(kHandoverEnv);
    if (!env) return;
    std::string v = env;
    unsetenv(kHandoverEnv);
    size_t at = 0;
    while (at < v.size()) {
        size_t comma = v.find(',', at);
        std::string item = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? v.size() : comma + 1;
        size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        SerialEnd* e = end_named(item.substr(0, colon));
        int fd = atoi(item.c_str() + colon + 1);
        if (!e || e->running || fd <= 2 || fcntl(fd, F_GETFD) < 0) continue;
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        const char* name = ptsname(fd);
        e->master = fd;
        e->path = name ? name : "";
        e->running = true;
        start_bridge(e);
        start_device_thread(reopen, e, "usb serial reopen");
    }
}

} // namespace sim
