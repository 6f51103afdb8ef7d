// The host-controller model: control and bulk transfers packet by packet over the controller
// model's bus, with NAKed packets tried again every 200 µs up to a time limit, and the "usb"
// commands of the control socket. It runs on the caller's host thread (a test's or the control
// socket's), never on the processor's.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/devices/usb.h"

namespace sim {

namespace {

unsigned g_nak_limit_ms = 3000;
unsigned g_last_packets; // data packets of the last control transfer

UsbResult retry(UsbResult (*once)(unsigned, void*), unsigned ep, void* ctx) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_nak_limit_ms);
    for (;;) {
        UsbResult r = once(ep, ctx);
        if (r != UsbResult::Nak) return r;
        if (std::chrono::steady_clock::now() > until) return UsbResult::Timeout;
        // A fixed pause, not a wait for the device's next change: retried at every change, the
        // storage host's commands timed out on a loaded host.
        usleep(200);
    }
}

struct InCtx {
    uint8_t* buf;
    unsigned* len;
};
struct OutCtx {
    const uint8_t* data;
    unsigned len;
};

UsbResult in_packet(unsigned ep, uint8_t* buf, unsigned* len) {
    InCtx c{buf, len};
    return retry(
        [](unsigned e, void* p) {
            auto* c = static_cast<InCtx*>(p);
            return usb_bus_in(e, c->buf, c->len);
        },
        ep, &c);
}

UsbResult out_packet(unsigned ep, const uint8_t* data, unsigned len) {
    OutCtx c{data, len};
    return retry(
        [](unsigned e, void* p) {
            auto* c = static_cast<OutCtx*>(p);
            return usb_bus_out(e, c->data, c->len);
        },
        ep, &c);
}

int code(UsbResult r) {
    return r == UsbResult::Ack ? 0 : int(r);
}

const char* const kVerbs = "cable in|out | vbus 0|1 | reset | suspend | resume | enumerate | status | host configure | host serial acm|console|obex | host eth tap:NAME|fd:N | host storage FILE|sync|eject";

std::string control(const std::vector<std::string>& a) {
    if (a.empty()) return std::string("error usage: usb ") + kVerbs;
    if (a[0] == "cable" && a.size() == 2) {
        if (a[1] != "in" && a[1] != "out") return "error usb: cable " + a[1];
        usb_cable(a[1] == "in");
        return "ok";
    }
    if (a[0] == "vbus" && a.size() == 2) {
        if (a[1] != "1" && a[1] != "0") return "error usb: vbus " + a[1];
        usb_port_power(a[1] == "1");
        return "ok";
    }
    if (a[0] == "reset") {
        usb_bus_reset();
        return "ok";
    }
    if (a[0] == "suspend" || a[0] == "resume") {
        usb_bus_suspend(a[0] == "suspend");
        return "ok";
    }
    if (a[0] == "enumerate") {
        std::string report;
        int r = usb_host_enumerate(&report);
        if (r) return "error usb: enumeration failed (" + std::to_string(r) + ")";
        return "ok " + report;
    }
    if (a[0] == "host" && a.size() == 3 && a[1] == "storage") return usb_storage_host(a[2]);
    if (a[0] == "host" && (a.size() < 2 || (a[1] != "configure" && a[1] != "serial" && a[1] != "eth")))
        return control_not_understood("usb host", a.size() < 2 ? "" : a[1], "configure, serial, eth, storage");
    if (a[0] == "host" && a.size() != (a[1] == "configure" ? 2u : 3u))
        return "error usage: usb host configure | host serial acm|console|obex | host eth "
               "tap:NAME|fd:N";
    if (a[0] == "host" && a[1] == "configure") {
        int r = usb_host_configure();
        return r ? "error usb: configuration failed (" + std::to_string(r) + ")" : "ok";
    }
    if (a[0] == "host" && a[1] == "serial") {
        std::string error, path = usb_serial_host_start(a[2], &error);
        return path.empty() ? "error usb: " + error : "ok " + path;
    }
    if (a[0] == "host" && a[1] == "eth") {
        std::string error;
        return usb_eth_host_start(a[2], &error) ? "ok" : "error usb: " + error;
    }
    if (a[0] == "status") {
        UsbModelState s = usb_model_state();
        char b[96];
        snprintf(b, sizeof b, "ok cable=%d vbus=%d pullup=%d devstat=0x%02x", s.cable, s.vbus,
                 s.pullup, s.devstat);
        return b;
    }
    for (const char* verb : {"cable", "vbus"})
        if (a[0] == verb) return std::string("error usage: usb ") + kVerbs;
    return control_not_understood("usb", a[0],
                                  "cable, vbus, reset, suspend, resume, enumerate, status, host");
}

// The cable and the port's power kept across the image's restarts.
std::string host_end(const std::vector<std::string>& a) {
    return !a.empty() && (a[0] == "cable" || a[0] == "vbus") ? a[0] : "";
}

} // namespace

void usb_host_init() {
    control_register("usb", control, kVerbs);
    control_keep_host_ends("usb", host_end);
}

unsigned usb_host_last_packets() {
    return g_last_packets;
}

void usb_host_set_nak_limit_ms(unsigned ms) {
    g_nak_limit_ms = ms;
}

int usb_host_control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                     std::vector<uint8_t>* data) {
    uint8_t setup[8] = {type,
                        request,
                        uint8_t(value),
                        uint8_t(value >> 8),
                        uint8_t(index),
                        uint8_t(index >> 8),
                        uint8_t(length),
                        uint8_t(length >> 8)};
    UsbResult r = usb_bus_setup(setup);
    if (r != UsbResult::Ack) return code(r);
    uint8_t buf[64];
    unsigned n = 0;
    if (type & 0x80) data->clear();
    if ((type & 0x80) && length) {
        g_last_packets = 0;
        while (data->size() < length) {
            r = in_packet(0, buf, &n);
            if (r != UsbResult::Ack) return code(r);
            g_last_packets++;
            data->insert(data->end(), buf, buf + n);
            if (n < 8) break;
            // The first device-descriptor request of an enumeration (64 bytes) only learns the
            // control packet size: the host ends it after one packet.
            if (request == 6 && value == 0x0100 && length == 64) break;
        }
        return code(out_packet(0, nullptr, 0)); // status
    }
    for (unsigned at = 0; at < length; at += 8) {
        unsigned k = length - at < 8 ? length - at : 8;
        r = out_packet(0, data->data() + at, k);
        if (r != UsbResult::Ack) return code(r);
    }
    r = in_packet(0, buf, &n);
    return code(r);
}

int usb_host_bulk_in(unsigned ep, std::vector<uint8_t>* out, unsigned max, unsigned* packets) {
    uint8_t buf[64];
    unsigned n = 0;
    if (packets) *packets = 0;
    while (out->size() < max) {
        UsbResult r = in_packet(ep, buf, &n);
        if (r != UsbResult::Ack) return code(r);
        if (packets) ++*packets;
        out->insert(out->end(), buf, buf + n);
        if (n < 64) break;
    }
    return 0;
}

int usb_host_bulk_out(unsigned ep, const uint8_t* data, unsigned len, bool zlp) {
    unsigned at = 0;
    while (at < len) {
        unsigned k = len - at < 64 ? len - at : 64;
        UsbResult r = out_packet(ep, data + at, k);
        if (r != UsbResult::Ack) return code(r);
        at += k;
    }
    if (zlp && (len % 64 == 0)) return code(out_packet(ep, nullptr, 0));
    return 0;
}

int usb_host_enumerate(std::string* report) {
    usb_bus_reset();
    // The device takes the reset in its own time: its first descriptor is asked for again
    // until it answers (a reset recovery of up to a second).
    std::vector<uint8_t> d;
    int r = -1;
    for (int attempt = 0; attempt < 100 && r; attempt++) {
        usleep(10 * 1000);
        r = usb_host_control(0x80, 6, 0x0100, 0, 64, &d);
    }
    if (r) return r;
    std::vector<uint8_t> none;
    r = usb_host_control(0x00, 5, 1, 0, 0, &none);
    if (r) return r;
    r = usb_host_control(0x80, 6, 0x0100, 0, 18, &d);
    if (r) return r;
    *report = "device=" + control_hex(d);
    r = usb_host_control(0x80, 6, 0x0200, 0, 9, &d);
    if (r || d.size() < 4) return r ? r : -1;
    unsigned total = d[2] | d[3] << 8;
    r = usb_host_control(0x80, 6, 0x0200, 0, uint16_t(total), &d);
    if (r) return r;
    *report += " config=" + control_hex(d);
    return 0;
}

} // namespace sim
