// A PPP or SLIP link on a serial port made of two byte pipes inside the kernel, and the peer's
// end written here from RFC 1662 (its own bitwise FCS, framing and escapes), not from the link.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ppp/ppp.h"
#include "tests/ip/ip_fixture.h"

namespace ppptest {

using Bytes = std::vector<u8>;
using sim::testing::fail;

struct Pipe {
    u8 data[65536];
    u32 put, get;
    Semaphore* sem;
};

struct PipePort {
    PppSerialPort port;
    Pipe to_link, from_link;
    u32 writes; // calls of the write operation
};

inline PipePort* g_port;

inline u32 pipe_read(PppSerialPort* p, void* buffer, u32 max) {
    Pipe& in = reinterpret_cast<PipePort*>(p)->to_link;
    while (in.put == in.get)
        if (sem_wait(in.sem) != 0) return NET_E_INTERRUPTED;
    u32 n = 0;
    while (n < max && in.get != in.put)
        static_cast<u8*>(buffer)[n++] = in.data[in.get++ % sizeof in.data];
    return n;
}

inline u32 pipe_write(PppSerialPort* p, const void* bytes, u32 count) {
    Pipe& out = reinterpret_cast<PipePort*>(p)->from_link;
    reinterpret_cast<PipePort*>(p)->writes++;
    for (u32 i = 0; i < count; i++)
        out.data[out.put++ % sizeof out.data] = static_cast<const u8*>(bytes)[i];
    return count;
}

inline PipePort* make_port(const char* name = "COM2") {
    auto* p = static_cast<PipePort*>(emallocz(sizeof(PipePort)));
    KCHECK(p && !is_error_ptr(p));
    p->port.read_op = fn_word(pipe_read);
    p->port.write_op = fn_word(pipe_write);
    strcpy(p->port.name, name);
    p->to_link.sem = sem_create();
    g_port = p;
    return p;
}

// What the peer puts on the line.
inline void line(const Bytes& raw) {
    Pipe& in = g_port->to_link;
    for (u8 c : raw)
        in.data[in.put++ % sizeof in.data] = c;
    sem_signal(in.sem);
}

inline u16 fcs16(const Bytes& d) {
    u16 f = 0xFFFF;
    for (u8 c : d) {
        f ^= c;
        for (int k = 0; k < 8; k++)
            f = f & 1 ? u16((f >> 1) ^ 0x8408) : u16(f >> 1);
    }
    return u16(~f);
}

// One frame as the peer sends it: address, control, two-byte protocol, every control
// character escaped.
inline Bytes frame(u32 protocol, const Bytes& info) {
    Bytes body = {0xFF, 0x03, u8(protocol >> 8), u8(protocol)};
    body.insert(body.end(), info.begin(), info.end());
    u16 f = fcs16(body);
    body.push_back(u8(f)), body.push_back(u8(f >> 8));
    Bytes raw = {0x7E};
    for (u8 c : body) {
        if (c < 0x20 || c == 0x7D || c == 0x7E)
            raw.push_back(0x7D), raw.push_back(c ^ 0x20);
        else
            raw.push_back(c);
    }
    raw.push_back(0x7E);
    return raw;
}

inline void send(u32 protocol, const Bytes& info) {
    line(frame(protocol, info));
}

inline Bytes packet(u8 code, u8 id, const Bytes& options) {
    Bytes p = {code, id, u8((options.size() + 4) >> 8), u8(options.size() + 4)};
    p.insert(p.end(), options.begin(), options.end());
    return p;
}

struct Frame {
    u32 protocol = 0;
    Bytes info; // the information field
    Bytes raw;  // as it was on the line, flags included
    bool fcs_ok = false;
};

// The next frame the link wrote, waiting up to ms (in the kernel's time); protocol 0 when none.
inline Frame next(u32 ms = 4000) {
    Pipe& out = g_port->from_link;
    Frame f;
    u64 end = ticks_now() + u64(ms) * TICKS_PER_MS;
    Bytes body;
    bool in_frame = false, esc = false;
    for (;;) {
        if (out.get == out.put) {
            if (ticks_now() >= end) return Frame{};
            sleep_ticks(TICKS_PER_MS);
            continue;
        }
        u8 c = out.data[out.get++ % sizeof out.data];
        if (c == 0x7E) {
            if (in_frame && !body.empty()) {
                f.raw.push_back(c);
                break;
            }
            in_frame = true;
            f.raw = {c};
            continue;
        }
        if (!in_frame) continue;
        f.raw.push_back(c);
        if (c == 0x7D) {
            esc = true;
            continue;
        }
        body.push_back(esc ? c ^ 0x20 : c);
        esc = false;
    }
    if (body.size() < 4) return f;
    Bytes covered(body.begin(), body.end() - 2);
    u16 got = u16(body[body.size() - 2] | body[body.size() - 1] << 8);
    f.fcs_ok = fcs16(covered) == got;
    size_t at = 0;
    if (covered[0] == 0xFF && covered[1] == 0x03) at = 2;
    if (covered[at] & 1)
        f.protocol = covered[at], at += 1;
    else
        f.protocol = u32(covered[at]) << 8 | covered[at + 1], at += 2;
    f.info.assign(covered.begin() + long(at), covered.end());
    return f;
}

// The next frame of the given protocol, passing over others; fails when none comes.
inline Frame expect(u32 protocol, u32 ms = 4000) {
    for (;;) {
        Frame f = next(ms);
        if (f.protocol == 0) fail("no frame of protocol %04x", protocol);
        if (!f.fcs_ok) fail("a frame with a bad FCS");
        if (f.protocol == protocol) return f;
    }
}

// Nothing of the protocol within ms.
inline bool silent(u32 protocol, u32 ms) {
    for (;;) {
        Frame f = next(ms);
        if (f.protocol == 0) return true;
        if (f.protocol == protocol) return false;
    }
}

// Options of a packet (type -> value bytes).
inline Bytes option(const Bytes& pkt, u8 type) {
    for (size_t at = 4; at + 2 <= pkt.size() && pkt[at + 1] >= 2;) {
        if (pkt[at] == type)
            return Bytes(pkt.begin() + long(at) + 2, pkt.begin() + long(at + pkt[at + 1]));
        at += pkt[at + 1];
    }
    return {};
}

inline Bytes u32be(u32 v) {
    return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const Bytes& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Boots the stack and opens a link on a pipe port.
inline PppIf* open_link(const char* user = "user", const char* secret = "secret", u32 mru = 1500) {
    iptest::boot();
    make_port();
    PppIf* p = ppp_attach(&g_port->port);
    KCHECK(p != nullptr && p->base.magic == NETIF_MAGIC);
    pppopen(p, 0, 0, mru, 0, user, secret);
    return p;
}

// Brings LCP up: acknowledges the link's request and has the peer's (options) acknowledged.
inline void lcp_up(PppIf* p, const Bytes& peer_options = {}) {
    Frame req = expect(PPP_LCP);
    KCHECK(req.info[0] == CONFREQ);
    send(PPP_LCP, packet(CONFACK, req.info[1], Bytes(req.info.begin() + 4, req.info.end())));
    send(PPP_LCP, packet(CONFREQ, 0x40, peer_options));
    Frame ack = expect(PPP_LCP);
    if (ack.info[0] != CONFACK) fail("the peer's request got code %d", ack.info[0]);
    for (int i = 0; i < 100 && p->lcp.state != Sopened; i++)
        sleep_ticks(TICKS_PER_MS);
    KCHECK(p->lcp.state == Sopened);
}

} // namespace ppptest
