// Segments leaving: tcp_output from a socket's send buffer within the burst limit and the peer's
// window, the control segments that need no socket (tcp_send_ctl, tcp_send_reset), and the
// initial sequence numbers (a keyed hash of the connection's addresses and ports with a secret
// drawn at each start, plus a 4-microsecond clock).
#include <cstring>

#include "ruda/ip/tcp/tcp.h"
#include "ruda/omap/engines/engines.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/crypto/md5.h"
#include "ruda/port/time/timer.h"

namespace {

u8 g_secret[16];

KernelTimer* K(u32 w) {
    return word_ptr<KernelTimer>(w);
}

// The 20-byte IPv4 header and the TCP header with options_len bytes of options and len bytes
// of data already in place; fills the checksums.
void finish_segment(u8* p, u32 source, u32 destination, u32 tcp_length, u8 tos) {
    auto* h = reinterpret_cast<IpHeader*>(p);
    ip_build_header(h, IP_HEADER + tcp_length, ip_next_id(), 0, 64, IP_PROTO_TCP, source,
                    destination);
    if (tos) {
        h->tos = tos;
        h->checksum[0] = h->checksum[1] = 0;
        ip_store_checksum(h->checksum, ip_checksum(h, IP_HEADER));
    }
    u8 pseudo[12];
    put32(pseudo, source);
    put32(pseudo + 4, destination);
    pseudo[8] = 0, pseudo[9] = IP_PROTO_TCP;
    put16(pseudo + 10, tcp_length);
    u8* t = p + IP_HEADER;
    t[16] = t[17] = 0;
    ip_store_checksum(t + 16, ip_checksum_add(ip_checksum(pseudo, 12), t, tcp_length));
}

void put_tcp_header(u8* t, u16 sport, u16 dport, u32 seq, u32 ack, u32 header_words, u16 flags,
                    u32 window) {
    put16(t, sport);
    put16(t + 2, dport);
    put32(t + 4, seq);
    put32(t + 8, ack);
    t[12] = u8(header_words << 4);
    t[13] = u8(flags);
    put16(t + 14, window > 0xFFFF ? 0xFFFF : window);
    t[16] = t[17] = t[18] = t[19] = 0;
}

} // namespace

void tcp_secret_init() {
    for (u32 i = 0; i < 16; i += 4)
        put32(g_secret + i, rng_read());
}

u32 tcp_isn(u32 local, u32 remote, u16 local_port, u16 remote_port) {
    u8 m[12 + 16];
    put32(m, local);
    put32(m + 4, remote);
    put16(m + 8, local_port);
    put16(m + 10, remote_port);
    memcpy(m + 12, g_secret, 16);
    u8 d[16];
    md5(d, m, sizeof m);
    return get32(d) + u32(ticks_now() / 26);
}

void tcp_output(TcpSocket* s, s32 mode) {
    NetworkIf* ifc = word_ptr<NetworkIf>(s->interface);
    if (s->loopback) return;
    if (!ifc || ifc->magic != NETIF_MAGIC) {
        s->state = TCP_CLOSED;
        return;
    }
    if (s->retry_timer) timer_disarm(K(s->retry_timer));
    if (s->delack_timer) timer_disarm(K(s->delack_timer));
    u32 window = s->peer_window < s->queued ? s->peer_window : s->queued;
    s32 avail = s32(window) - s32(s->sent_off);
    if (avail < 0) avail = 0;
    bool counted = avail > 0 && (ifc->flags & NETIF_FLAG_COUNT_QUEUED);
    s32 segments = s->burst;
    if (counted) segments -= ifc->queued;
    if (segments < 1) segments = 1;
    u32 seq0 = s->snd_una + s->sent_off;
    bool sent_data = false;
    for (s32 i = 0; i < segments; i++) {
        Netbuf* b = netbuf_alloc();
        if (!b) return;
        u32 len = u32(avail) < s->mss ? u32(avail) : s->mss;
        u16 flags = s->send_flags;
        bool mss_option = (flags & TCP_SYN) && s->mss != TCP_MSS_DEFAULT;
        if (flags & TCP_SYN) len = 0;
        s->adv_window = s->rcv_size - s->rcv_count;
        bool last = len == s->queued - s->sent_off;
        if (len > 0 && last) flags |= TCP_PSH;
        if (!last) flags &= u16(~TCP_FIN); // the FIN comes after the last byte only
        u8* p = netbuf_data(b);
        u8* t = p + IP_HEADER;
        u32 header = TCP_HEADER + (mss_option ? 4 : 0);
        put_tcp_header(t, s->local_port, s->remote_port, s->snd_una + s->sent_off, s->rcv_next,
                       header / 4, flags, s->adv_window);
        s->acked_next = s->rcv_next;
        if (mss_option) {
            t[20] = 2, t[21] = 4;
            put16(t + 22, s->mss);
        }
        if (len) memcpy(t + header, word_ptr<u8>(s->snd_buf) + s->sent_off, len);
        finish_segment(p, s->local_address, s->remote_address, header + len, s->tos);
        b->interface = ptr_word(ifc);
        b->counted = counted ? 1 : 0;
        if (!netif_output(b, s32(IP_HEADER + header + len))) {
            if (s->retry_timer) timer_start(K(s->retry_timer), TCP_RETRY);
            if (i == 0) return;
            break;
        }
        s->sent_off += len;
        avail -= s32(len);
        if (len) sent_data = true;
        if (avail <= 0 || (mode < 0 && u32(avail) < s->mss)) break;
    }
    u64 now = ticks_now();
    if (s->mode == 2) {
        u64 rto = s->rto == 0 ? 1000 * TCP_TICKS_MS : u64(s->rto) * 3 / 2;
        s->rto = u32(rto > TCP_RTO_MAX ? TCP_RTO_MAX : rto);
    } else {
        s->mode = 0;
        if (!s->timing_start && (s->ctl_pending || sent_data)) {
            s->timing_start = now ? now : 1; // 0 means no measurement
            s->timed_seq = seq0;
        }
    }
    s->rexmt_deadline = now + s->rto + TCP_RETRY;
}

void tcp_send_ctl(const TcpCtl* c) {
    if (!c->interface) return;
    Netbuf* b = netbuf_alloc();
    if (!b) return;
    u8* p = netbuf_data(b);
    put_tcp_header(p + IP_HEADER, c->source_port, c->destination_port, c->sequence, c->ack, 5,
                   c->flags, c->window);
    finish_segment(p, c->source, c->destination, TCP_HEADER, c->tos);
    b->interface = ptr_word(c->interface);
    netif_output(b, s32(IP_HEADER + TCP_HEADER));
}

void tcp_send_reset(NetworkIf* ifc, const IpHeader* ip, const u8* tcp) {
    u16 flags = tcp[13];
    if ((flags & TCP_RST) || !ifc) return;
    TcpCtl c = {};
    c.interface = ifc;
    c.source = ifc->address;
    c.destination = get32(ip->source);
    c.source_port = get16(tcp + 2);
    c.destination_port = get16(tcp);
    c.tos = ip->tos;
    if (flags & TCP_ACK) {
        c.sequence = get32(tcp + 8);
        c.flags = TCP_RST;
    } else {
        // What the segment occupied of the sequence space: its data, SYN and FIN.
        u32 ip_header = (ip->version_ihl & 15) * 4u;
        u32 total = get16(ip->total_length);
        u32 data = total - ip_header - (tcp[12] >> 4) * 4u;
        if (data > total) data = 0;
        c.ack = get32(tcp + 4) + data + ((flags & TCP_SYN) ? 1 : 0) + ((flags & TCP_FIN) ? 1 : 0);
        c.flags = TCP_RST | TCP_ACK;
    }
    tcp_send_ctl(&c);
}
