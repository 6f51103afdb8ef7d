// The packet multiplexer's peer on channel 3, as the modem's firmware plays it: it answers SABM
// with UA (or DM for a DLCI told to refuse), and per data DLCI echoes datagrams, answers ICMP
// echo requests, drops what it gets, hands it to a PPP peer on a host pty (modem_ppp.cpp) or to
// a host TUN device (modem_tun.cpp). Every frame from the handset is logged for tests;
// "modem mux ..." on the control socket injects frames, sets the modem's flow bitmap and reads
// the log.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/devices/modem/modem.h"

namespace sim::modem {

namespace {

constexpr uint8_t kSabm = 0x2F, kUa = 0x63, kDm = 0x0F, kUih = 0xEF, kPf = 0x10;
constexpr unsigned kDlcis = 64, kLogFrames = 256;

enum class Mode { Echo, Icmp, Drop, Pty, Tun, Raw };

struct Mux {
    bool open[kDlcis];
    bool refuse[kDlcis];
    Mode mode[kDlcis];
    std::deque<std::string> log; // frames from the handset, in hex
    unsigned sabm, ua, dm, uih, flow, other, echoed, icmp;
    uint64_t bytes; // datagram bytes received on data DLCIs
} g;

void reset() {
    g = Mux{};
    for (Mode& m : g.mode)
        m = Mode::Echo;
}

// The modem did not open these channels: its commands and its UA carry C/R = 0.
void send_control(unsigned dlci, uint8_t control) {
    uint8_t f[2] = {uint8_t(dlci << 2 | 1), control};
    channel_send_frame(f, 2);
}

void send_uih(unsigned dlci, const uint8_t* datagram, unsigned n) {
    std::vector<uint8_t> f = {uint8_t(dlci << 2 | 1), kUih, 0x00, 0x21};
    f.insert(f.end(), datagram, datagram + n);
    channel_send_frame(f.data(), unsigned(f.size()));
}

uint16_t checksum(const uint8_t* d, unsigned n) {
    uint32_t sum = 0;
    for (unsigned i = 0; i + 1 < n; i += 2)
        sum += uint32_t(d[i]) << 8 | d[i + 1];
    if (n & 1) sum += uint32_t(d[n - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

// An ICMP echo request becomes its reply; false for anything else.
bool icmp_reply(std::vector<uint8_t>& p) {
    if (p.size() < 28 || (p[0] >> 4) != 4) return false;
    unsigned ihl = (p[0] & 15) * 4u;
    unsigned total = unsigned(p[2]) << 8 | p[3];
    if (ihl < 20 || total > p.size() || total < ihl + 8 || p[9] != 1 || p[ihl] != 8) return false;
    p.resize(total);
    for (unsigned i = 0; i < 4; i++)
        std::swap(p[12 + i], p[16 + i]);
    p[8] = 64;
    p[10] = p[11] = 0;
    uint16_t h = checksum(p.data(), ihl);
    p[10] = uint8_t(h >> 8), p[11] = uint8_t(h);
    p[ihl] = 0;
    p[ihl + 2] = p[ihl + 3] = 0;
    uint16_t c = checksum(p.data() + ihl, total - ihl);
    p[ihl + 2] = uint8_t(c >> 8), p[ihl + 3] = uint8_t(c);
    return true;
}

void datagram(unsigned dlci, const uint8_t* d, unsigned n) {
    g.bytes += n;
    switch (g.mode[dlci]) {
    case Mode::Echo:
        g.echoed++;
        send_uih(dlci, d, n);
        break;
    case Mode::Icmp: {
        std::vector<uint8_t> p(d, d + n);
        if (icmp_reply(p)) {
            g.icmp++;
            send_uih(dlci, p.data(), unsigned(p.size()));
        }
        break;
    }
    case Mode::Drop:
        break;
    case Mode::Pty:
        ppp_datagram(dlci, d, n);
        break;
    case Mode::Tun:
        tun_datagram(dlci, d, n);
        break;
    case Mode::Raw:
        raw_bytes(dlci, d, n);
        break;
    }
}

void receive(unsigned, const uint8_t* d, unsigned n) {
    if (g.log.size() >= kLogFrames) g.log.pop_front();
    g.log.push_back(control_hex(d, n));
    if (n < 2) {
        g.other++;
        return;
    }
    unsigned dlci = d[0] >> 2;
    uint8_t control = d[1] & uint8_t(~kPf);
    bool pf = d[1] & kPf;
    switch (control) {
    case kSabm:
        g.sabm++;
        if (g.refuse[dlci]) {
            send_control(dlci, kDm | kPf);
        } else {
            g.open[dlci] = true;
            send_control(dlci, kUa | kPf);
        }
        break;
    case kUa:
        g.ua++;
        break;
    case kDm:
        g.dm++;
        g.open[dlci] = false;
        break;
    case kUih:
        if (dlci == 0 && n == 2) {
            g.flow++;
        } else if (dlci != 0 && n >= 4 && d[2] == 0x00 && d[3] == 0x21 && g.open[dlci]) {
            g.uih++;
            datagram(dlci, d + 4, n - 4);
        } else {
            g.other++;
        }
        break;
    default:
        g.other++;
    }
    (void)pf;
}

unsigned dlci_of(const std::string& s, bool* ok) {
    char* end = nullptr;
    unsigned long v = strtoul(s.c_str(), &end, 0);
    *ok = end && !*end && v > 0 && v < kDlcis;
    return unsigned(v);
}

} // namespace

void mux_datagram_to_handset(unsigned dlci, const uint8_t* d, unsigned n) {
    if (dlci == 0 || dlci >= kDlcis || !g.open[dlci] || n + 4 > kMaxFrame) return;
    send_uih(dlci, d, n);
}

// "mux state|log|send HEX|mode DLCI echo|icmp|drop|refuse DLCI on|off|dm DLCI|stop BITS|
// pty DLCI|ppp DLCI|tun DLCI NAME|tun DLCI|raw DLCI|raw-state DLCI"
std::string mux_control(const std::vector<std::string>& a) {
    const std::string usage =
        "error usage: modem mux state|log|send HEX|mode DLCI echo|icmp|drop|refuse DLCI on|off|"
        "dm DLCI|stop BITS|pty DLCI|ppp DLCI|tun DLCI NAME|tun DLCI|raw DLCI|raw-state DLCI";
    if (a.size() < 2) return usage;
    const std::string& verb = a[1];
    bool ok = false;
    if (verb == "state") {
        char b[320];
        unsigned long long open = 0;
        for (unsigned i = 0; i < kDlcis; i++)
            if (g.open[i]) open |= 1ull << i;
        snprintf(b, sizeof b,
                 "ok open=0x%llx sabm=%u ua=%u dm=%u uih=%u flow=%u other=%u echoed=%u icmp=%u "
                 "bytes=%llu waiting=%zu handset_flow=0x%llx",
                 open, g.sabm, g.ua, g.dm, g.uih, g.flow, g.other, g.echoed, g.icmp,
                 (unsigned long long)g.bytes, channel_frames_waiting(),
                 (unsigned long long)channel_flow_in());
        return b;
    }
    if (verb == "log") {
        std::string r = "ok";
        for (const std::string& f : g.log)
            r += " " + f;
        g.log.clear();
        return r;
    }
    if (verb == "send" && a.size() == 3) {
        std::vector<uint8_t> f;
        if (!control_unhex(a[2], &f) || f.empty() || f.size() > kMaxFrame)
            return "error mux send: 1 to 1520 bytes in hex";
        channel_send_frame(f.data(), unsigned(f.size()));
        return "ok";
    }
    if (verb == "mode" && a.size() == 4) {
        unsigned d = dlci_of(a[2], &ok);
        if (!ok) return usage;
        if (a[3] == "echo")
            g.mode[d] = Mode::Echo;
        else if (a[3] == "icmp")
            g.mode[d] = Mode::Icmp;
        else if (a[3] == "drop")
            g.mode[d] = Mode::Drop;
        else
            return usage;
        return "ok";
    }
    if (verb == "refuse" && a.size() == 4 && (a[3] == "on" || a[3] == "off")) {
        unsigned d = dlci_of(a[2], &ok);
        if (!ok) return usage;
        g.refuse[d] = a[3] == "on";
        return "ok";
    }
    if (verb == "dm" && a.size() == 3) {
        unsigned d = dlci_of(a[2], &ok);
        if (!ok && a[2] != "0") return usage;
        g.open[d] = false;
        send_control(d, kDm);
        return "ok";
    }
    if (verb == "pty" && a.size() == 3) { // the DLCI's datagrams to a PPP peer on a host pty
        unsigned d = dlci_of(a[2], &ok);
        if (!ok) return usage;
        std::string path = ppp_start(d);
        if (path.empty()) return "error mux pty: no pty";
        g.mode[d] = Mode::Pty;
        return "ok " + path;
    }
    if (verb == "raw" && a.size() == 3) { // the DLCI's bytes, unchanged, to a host pty
        unsigned d = dlci_of(a[2], &ok);
        if (!ok) return usage;
        std::string path = raw_start(d);
        if (path.empty()) return "error mux raw: no pty";
        g.mode[d] = Mode::Raw;
        return "ok " + path;
    }
    if (verb == "raw-state" && a.size() == 3) {
        unsigned d = dlci_of(a[2], &ok);
        if (!ok) return usage;
        return raw_state(d);
    }
    if (verb == "tun" && a.size() == 4) { // the DLCI's datagrams to and from a host TUN device
        unsigned d = dlci_of(a[2], &ok);
        if (!ok) return usage;
        std::string e = tun_start(d, a[3]);
        if (!e.empty()) return "error mux tun: " + e;
        g.mode[d] = Mode::Tun;
        return "ok " + a[3];
    }
    if (verb == "tun" && a.size() == 3) {
        unsigned d = dlci_of(a[2], &ok);
        if (!ok) return usage;
        return tun_state(d);
    }
    if (verb == "ppp" && a.size() == 3) {
        unsigned d = dlci_of(a[2], &ok);
        if (!ok) return usage;
        return ppp_state(d);
    }
    if (verb == "stop" && a.size() == 3) {
        char* end = nullptr;
        unsigned long long bits = strtoull(a[2].c_str(), &end, 0);
        if (!end || *end) return usage;
        channel_set_flow_out(bits);
        channel_poke(kPacketChannel);
        return "ok";
    }
    return usage;
}

const Service kMuxService = {reset, receive};

} // namespace sim::modem
