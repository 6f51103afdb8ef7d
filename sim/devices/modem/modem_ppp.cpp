// A data channel of the multiplexer handed to a host pty, where a PPP peer (pppd) plays the
// network: the modem runs the link's PPP end in HDLC-like framing (flag 0x7E, escapes 0x7D,
// FCS-16), answers LCP (no options of its own, the peer's MRU, ACCM, magic number and field
// compressions accepted, everything else rejected; echo and terminate requests) and IPCP (the
// address the peer gives it; the peer's own address accepted, compression and name servers
// rejected), and carries IPv4 datagrams both ways once IPCP is up: the handset's datagrams on
// the DLCI go to the pty, the peer's come to the handset on the DLCI.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/devices/devices.h"
#include "sim/devices/modem/modem.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim::modem {

namespace {

constexpr uint16_t kLcp = 0xC021, kIpcp = 0x8021, kIp = 0x0021;
constexpr uint8_t kConfReq = 1, kConfAck = 2, kConfNak = 3, kConfRej = 4, kTermReq = 5,
                  kTermAck = 6, kProtoRej = 8, kEchoReq = 9, kEchoReply = 10;
constexpr unsigned kMaxPpp = 1600;

using Bytes = std::vector<uint8_t>;

struct Link {
    int master = -1;
    std::string path;
    bool lcp_ours = false, lcp_theirs = false; // our request acked, theirs acked
    bool ipcp_ours = false, ipcp_theirs = false;
    uint8_t next_id = 1;
    // Our requests: the first and last identifier of the same content (an ack of any of them
    // counts) and the peer's last request, whose repetition means it lost ours.
    uint8_t lcp_first = 0, lcp_id = 0, ipcp_first = 0, ipcp_id = 0;
    bool lcp_sent = false, ipcp_sent = false;
    int lcp_peer_id = -1, ipcp_peer_id = -1;
    uint8_t address[4] = {};      // ours, as the peer gave it
    uint8_t peer_address[4] = {}; // the peer's
    Bytes in;                     // a frame being received, unescaped
    bool escaped = false;
    unsigned frames_in = 0, frames_out = 0, bad = 0, ip_in = 0, ip_out = 0, dropped = 0;
};

Link g_links[64];

bool ip_up(const Link& l) {
    return l.lcp_ours && l.lcp_theirs && l.ipcp_ours && l.ipcp_theirs;
}

uint16_t fcs16(const uint8_t* d, size_t n, uint16_t fcs = 0xFFFF) {
    for (size_t i = 0; i < n; i++) {
        fcs ^= d[i];
        for (int b = 0; b < 8; b++)
            fcs = fcs & 1 ? uint16_t((fcs >> 1) ^ 0x8408) : uint16_t(fcs >> 1);
    }
    return fcs;
}

// One frame to the pty: address, control, protocol and information, escaped, with its FCS.
void send(Link& l, uint16_t protocol, const Bytes& info) {
    Bytes f = {0xFF, 0x03, uint8_t(protocol >> 8), uint8_t(protocol)};
    f.insert(f.end(), info.begin(), info.end());
    uint16_t fcs = uint16_t(~fcs16(f.data(), f.size()));
    f.push_back(uint8_t(fcs));
    f.push_back(uint8_t(fcs >> 8));
    Bytes out = {0x7E};
    for (uint8_t b : f) {
        if (b < 0x20 || b == 0x7E || b == 0x7D) {
            out.push_back(0x7D);
            out.push_back(b ^ 0x20);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(0x7E);
    // The pty does not block the models: a peer that does not read loses what does not fit.
    size_t at = 0;
    while (at < out.size()) {
        ssize_t w = write(l.master, out.data() + at, out.size() - at);
        if (w <= 0) {
            l.dropped++;
            return;
        }
        at += size_t(w);
    }
    l.frames_out++;
}

Bytes packet(uint8_t code, uint8_t id, const Bytes& data) {
    Bytes p = {code, id, uint8_t((data.size() + 4) >> 8), uint8_t(data.size() + 4)};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

bool ours(uint8_t id, uint8_t first, uint8_t last) {
    return uint8_t(id - first) <= uint8_t(last - first);
}

void lcp_request(Link& l) {
    l.lcp_id = l.next_id++;
    if (!l.lcp_sent) l.lcp_first = l.lcp_id;
    l.lcp_sent = true;
    send(l, kLcp, packet(kConfReq, l.lcp_id, {}));
}

// changed: the address differs from the last request's.
void ipcp_request(Link& l, bool changed = false) {
    l.ipcp_id = l.next_id++;
    if (!l.ipcp_sent || changed) l.ipcp_first = l.ipcp_id;
    l.ipcp_sent = true;
    Bytes opt = {3, 6, l.address[0], l.address[1], l.address[2], l.address[3]};
    send(l, kIpcp, packet(kConfReq, l.ipcp_id, opt));
}

// The peer's options: those we take (ack) or the others (reject); false when the data is bad.
bool split_options(const uint8_t* d, size_t n, bool (*take)(const uint8_t*, Link&), Link& l,
                   Bytes* rejected) {
    size_t at = 0;
    while (at < n) {
        if (n - at < 2 || d[at + 1] < 2 || d[at + 1] > n - at) return false;
        if (!take(d + at, l)) rejected->insert(rejected->end(), d + at, d + at + d[at + 1]);
        at += d[at + 1];
    }
    return true;
}

bool lcp_option(const uint8_t* o, Link&) {
    switch (o[0]) {
    case 1: // MRU
        return o[1] == 4;
    case 2: // ACCM: we escape every control octet anyway
    case 5: // magic number
        return o[1] == 6;
    case 7: // protocol field compression
    case 8: // address and control field compression
        return o[1] == 2;
    default:
        return false;
    }
}

bool ipcp_option(const uint8_t* o, Link& l) {
    if (o[0] != 3 || o[1] != 6) return false;
    memcpy(l.peer_address, o + 2, 4);
    return true;
}

// A Configure-Request of the peer: acked whole, or its other options rejected.
bool answer_request(Link& l, uint16_t protocol, const uint8_t* p, size_t n,
                    bool (*take)(const uint8_t*, Link&)) {
    Bytes rejected;
    if (!split_options(p + 4, n - 4, take, l, &rejected)) return false;
    if (rejected.empty()) {
        Bytes ack(p + 4, p + n);
        send(l, protocol, packet(kConfAck, p[1], ack));
        return true;
    }
    send(l, protocol, packet(kConfRej, p[1], rejected));
    return false;
}

void lcp(Link& l, const uint8_t* p, size_t n) {
    bool was_open = l.lcp_ours && l.lcp_theirs;
    switch (p[0]) {
    case kConfReq: {
        bool again = int(p[1]) == l.lcp_peer_id;
        l.lcp_peer_id = p[1];
        if (l.lcp_theirs && l.lcp_ours) { // the peer starts over
            l.lcp_ours = l.ipcp_ours = l.ipcp_theirs = false;
            l.lcp_sent = l.ipcp_sent = false;
        }
        l.lcp_theirs = answer_request(l, kLcp, p, n, lcp_option);
        if (!l.lcp_ours && (!l.lcp_sent || again)) lcp_request(l);
        break;
    }
    case kConfAck:
        if (l.lcp_sent && ours(p[1], l.lcp_first, l.lcp_id)) l.lcp_ours = true;
        break;
    case kConfNak:
    case kConfRej:
        lcp_request(l); // we asked for nothing: ask again
        break;
    case kTermReq:
        send(l, kLcp, packet(kTermAck, p[1], {}));
        l.lcp_ours = l.lcp_theirs = l.ipcp_ours = l.ipcp_theirs = false;
        l.lcp_sent = l.ipcp_sent = false;
        l.lcp_peer_id = l.ipcp_peer_id = -1;
        break;
    case kEchoReq: {
        Bytes data = {0, 0, 0, 0}; // our magic number: none
        if (n > 8) data.insert(data.end(), p + 8, p + n);
        send(l, kLcp, packet(kEchoReply, p[1], data));
        break;
    }
    default:
        break;
    }
    if (!was_open && l.lcp_ours && l.lcp_theirs) ipcp_request(l); // the link is up
}

void ipcp(Link& l, const uint8_t* p, size_t n) {
    switch (p[0]) {
    case kConfReq: {
        bool again = int(p[1]) == l.ipcp_peer_id;
        l.ipcp_peer_id = p[1];
        l.ipcp_theirs = answer_request(l, kIpcp, p, n, ipcp_option);
        if (!l.ipcp_ours && (!l.ipcp_sent || again)) ipcp_request(l);
        break;
    }
    case kConfAck:
        if (l.ipcp_sent && ours(p[1], l.ipcp_first, l.ipcp_id)) l.ipcp_ours = true;
        break;
    case kConfNak: // the peer names our address
        for (size_t at = 4; at + 6 <= n; at += p[at + 1] ? p[at + 1] : n) {
            if (p[at] == 3 && p[at + 1] == 6) memcpy(l.address, p + at + 2, 4);
        }
        ipcp_request(l, true);
        break;
    case kConfRej:
        ipcp_request(l);
        break;
    case kTermReq:
        send(l, kIpcp, packet(kTermAck, p[1], {}));
        l.ipcp_ours = l.ipcp_theirs = l.ipcp_sent = false;
        l.ipcp_peer_id = -1;
        break;
    default:
        break;
    }
}

// One frame from the pty, unescaped, FCS included.
void frame(unsigned dlci, Link& l, const Bytes& f) {
    if (f.size() < 4 || fcs16(f.data(), f.size()) != 0xF0B8) {
        if (!f.empty()) l.bad++;
        return;
    }
    l.frames_in++;
    size_t at = 0, end = f.size() - 2;
    if (end - at >= 2 && f[0] == 0xFF && f[1] == 0x03) at = 2;
    if (at >= end) return;
    uint16_t protocol = f[at];
    if (protocol & 1) { // a compressed protocol field
        at++;
    } else {
        if (end - at < 2) return;
        protocol = uint16_t(protocol << 8 | f[at + 1]);
        at += 2;
    }
    const uint8_t* p = f.data() + at;
    size_t n = end - at;
    if (protocol == kIp) {
        if (!ip_up(l) || n == 0 || n > kMaxFrame - 4) {
            l.dropped++;
            return;
        }
        l.ip_in++;
        mux_datagram_to_handset(dlci, p, unsigned(n));
        return;
    }
    if (protocol != kLcp && protocol != kIpcp) {
        if (l.lcp_ours && l.lcp_theirs) {
            Bytes rej = {uint8_t(protocol >> 8), uint8_t(protocol)};
            rej.insert(rej.end(), p, p + n);
            send(l, kLcp, packet(kProtoRej, l.next_id++, rej));
        }
        return;
    }
    if (n < 4) return;
    size_t len = size_t(p[2]) << 8 | p[3];
    if (len < 4 || len > n) return;
    if (protocol == kLcp)
        lcp(l, p, len);
    else if (l.lcp_ours && l.lcp_theirs)
        ipcp(l, p, len);
}

void reader(void* arg) {
    unsigned dlci = unsigned(reinterpret_cast<uintptr_t>(arg));
    Link& l = g_links[dlci];
    uint8_t buf[2048];
    for (;;) {
        pollfd pf = {l.master, POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0 || !(pf.revents & POLLIN)) continue;
        ssize_t n = read(l.master, buf, sizeof buf);
        if (n <= 0) {
            usleep(10000); // no one on the other side yet
            continue;
        }
        std::lock_guard<std::recursive_mutex> lk(models_mutex());
        for (ssize_t i = 0; i < n; i++) {
            uint8_t b = buf[i];
            if (b == 0x7E) {
                frame(dlci, l, l.in);
                l.in.clear();
                l.escaped = false;
            } else if (b == 0x7D) {
                l.escaped = true;
            } else if (l.in.size() < kMaxPpp) {
                l.in.push_back(l.escaped ? uint8_t(b ^ 0x20) : b);
                l.escaped = false;
            }
        }
    }
}

} // namespace

std::string ppp_start(unsigned dlci) {
    Link& l = g_links[dlci];
    if (l.master >= 0) return l.path;
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return {};
    termios t;
    if (tcgetattr(m, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m, TCSANOW, &t);
    }
    l.master = m;
    l.path = ptsname(m);
    start_device_thread(reader, reinterpret_cast<void*>(uintptr_t(dlci)), "modem ppp");
    return l.path;
}

bool ppp_datagram(unsigned dlci, const uint8_t* d, unsigned n) {
    Link& l = g_links[dlci];
    if (l.master < 0) return false;
    if (!ip_up(l)) {
        l.dropped++;
        return true;
    }
    l.ip_out++;
    send(l, kIp, Bytes(d, d + n));
    return true;
}

std::string ppp_state(unsigned dlci) {
    const Link& l = g_links[dlci];
    char b[256];
    snprintf(b, sizeof b,
             "ok pty=%s lcp=%d%d ipcp=%d%d up=%d address=%u.%u.%u.%u peer=%u.%u.%u.%u "
             "frames_in=%u frames_out=%u bad=%u ip_in=%u ip_out=%u dropped=%u",
             l.path.empty() ? "-" : l.path.c_str(), l.lcp_ours, l.lcp_theirs, l.ipcp_ours,
             l.ipcp_theirs, ip_up(l), l.address[0], l.address[1], l.address[2], l.address[3],
             l.peer_address[0], l.peer_address[1], l.peer_address[2], l.peer_address[3],
             l.frames_in, l.frames_out, l.bad, l.ip_in, l.ip_out, l.dropped);
    return b;
}

} // namespace sim::modem
