// A scripted TCP peer for the stack's unit tests: segments built here byte by byte (not by the
// stack's builders) and the stack's segments read back from a test interface's output queue.
#pragma once

#include "ruda/ip/tcp/tcp.h"
#include "tests/ip/ip_fixture.h"

namespace tcptest {

using namespace iptest;

constexpr u32 kUs = 0x0A000002, kPeer = 0x0A000001;

// A TCP segment in an IP packet. options are put after the 20-byte header as they stand (a
// multiple of 4 unless a test wants it otherwise); offset_words overrides the data offset.
inline Bytes tcp_packet(u32 src, u32 dst, u16 sport, u16 dport, u32 seq, u32 ack, u8 flags,
                        u16 window, const Bytes& data = {}, const Bytes& options = {},
                        int offset_words = -1) {
    Bytes t(20 + options.size() + data.size());
    t[0] = u8(sport >> 8), t[1] = u8(sport), t[2] = u8(dport >> 8), t[3] = u8(dport);
    set32(&t[4], seq);
    set32(&t[8], ack);
    u32 words = offset_words >= 0 ? u32(offset_words) : u32(20 + options.size()) / 4;
    t[12] = u8(words << 4);
    t[13] = flags;
    t[14] = u8(window >> 8), t[15] = u8(window);
    if (!options.empty()) memcpy(&t[20], options.data(), options.size());
    if (!data.empty()) memcpy(&t[20 + options.size()], data.data(), data.size());
    u8 pseudo[12] = {};
    set32(pseudo, src);
    set32(pseudo + 4, dst);
    pseudo[9] = 6;
    pseudo[10] = u8(t.size() >> 8), pseudo[11] = u8(t.size());
    u16 c = u16(~sum16(t.data(), t.size(), sum16(pseudo, 12)));
    t[16] = u8(c >> 8), t[17] = u8(c);
    return ip_packet(src, dst, 6, t);
}

// What a test reads of one of the stack's segments.
struct Seg {
    bool valid = false;
    u32 src = 0, dst = 0;
    u16 sport = 0, dport = 0;
    u32 seq = 0, ack = 0;
    u8 flags = 0;
    u16 window = 0;
    u32 header = 0;
    Bytes options, data;
    u64 at = 0; // ticks when it was read
};

inline Seg parse(const Bytes& p) {
    Seg s;
    if (p.size() < 40 || p[9] != 6) return s;
    u32 ih = (p[0] & 15) * 4u;
    u32 total = half(p, 2);
    if (total > p.size() || total < ih + 20) return s;
    const u8* t = p.data() + ih;
    u32 len = total - ih;
    // The checksum must hold over the pseudo header.
    u8 pseudo[12] = {};
    memcpy(pseudo, &p[12], 8);
    pseudo[9] = 6;
    pseudo[10] = u8(len >> 8), pseudo[11] = u8(len);
    if (sum16(t, len, sum16(pseudo, 12)) != 0xFFFF) return s;
    if (sum16(p.data(), ih) != 0xFFFF) return s;
    s.src = word(p, 12), s.dst = word(p, 16);
    s.sport = u16(t[0] << 8 | t[1]), s.dport = u16(t[2] << 8 | t[3]);
    s.seq = u32(t[4]) << 24 | u32(t[5]) << 16 | u32(t[6]) << 8 | t[7];
    s.ack = u32(t[8]) << 24 | u32(t[9]) << 16 | u32(t[10]) << 8 | t[11];
    s.header = (t[12] >> 4) * 4u;
    s.flags = t[13];
    s.window = u16(t[14] << 8 | t[15]);
    if (s.header < 20 || s.header > len) return s;
    s.options.assign(t + 20, t + s.header);
    s.data.assign(t + s.header, t + len);
    s.valid = true;
    return s;
}

// The stack's next segment on ifc within ms (invalid when none came), read every step_ms.
inline Seg next_seg(NetworkIf* ifc, u32 ms = 50, u32 step_ms = 1) {
    for (u32 waited = 0;; waited += step_ms) {
        Netbuf* b = pktq_get(&ifc->output, 0);
        if (b && !is_error_ptr(b)) {
            Bytes d(netbuf_data(b), netbuf_data(b) + b->length);
            if (b->counted && (ifc->flags & NETIF_FLAG_COUNT_QUEUED)) ifc->queued--;
            netbuf_free(b);
            Seg s = parse(d);
            s.at = ticks_now();
            KCHECK(s.valid);
            return s;
        }
        if (waited >= ms) return {};
        settle(step_ms);
    }
}

inline bool nothing_sent(NetworkIf* ifc, u32 ms) {
    return !next_seg(ifc, ms).valid;
}

inline u64 ms_between(u64 a, u64 b) {
    return (b - a) / TICKS_PER_MS;
}

inline NetworkIf* net() {
    boot();
    NetworkIf* ifc = add_if("pktio0", 16, kUs);
    ifc->magic = NETIF_MAGIC;
    route_all(ifc);
    return ifc;
}

// The peer's side of one connection.
struct Peer {
    NetworkIf* ifc;
    u16 port, our_port;
    u32 seq; // the peer's next sequence number
    u32 ack; // what the peer acknowledges of ours
    u16 window = 8192;
    void send(u8 flags, const Bytes& data = {}, const Bytes& options = {}) {
        inject(ifc, tcp_packet(kPeer, kUs, port, our_port, seq, ack, flags, window, data,
                               options));
        seq += u32(data.size()) + ((flags & (TCP_SYN | TCP_FIN)) ? 1 : 0);
    }
};

// A connection the stack accepted from the peer: listener on port, peer from peer_port, the
// handshake done; the accepted socket in *child.
inline Peer accept_from_peer(NetworkIf* ifc, u16 port, u16 peer_port, TcpSocket** child,
                             TcpSocket** listener = nullptr) {
    TcpSocket* l = tcp_open();
    KCHECK(l && tcp_bind(l, port, 0) == 1 && tcp_listen(l) == 1);
    Peer p{ifc, peer_port, port, 1000, 0};
    p.send(TCP_SYN);
    Seg sa = next_seg(ifc);
    KCHECK(sa.valid && sa.flags == (TCP_SYN | TCP_ACK) && sa.ack == 1001);
    p.ack = sa.seq + 1;
    p.send(TCP_ACK);
    TcpSocket* c = tcp_accept(l, 100);
    KCHECK(c && c->state == TCP_ESTABLISHED);
    *child = c;
    if (listener) *listener = l;
    return p;
}

} // namespace tcptest
