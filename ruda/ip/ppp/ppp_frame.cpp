// PPP framing: the FCS-16 table, frames out with their escapes (LCP always with address,
// control, a two-byte protocol and every control character escaped), frames in with the
// receive map and the overrun limit, and the dispatch of a good frame by its protocol.
#include <cstring>

#include "ruda/ip/ip.h"
#include "ruda/ip/ppp/ppp.h"
#include "ruda/port/print/print.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u8 kFlag = 0x7E, kEsc = 0x7D;

struct FcsTable {
    u16 v[256];
    constexpr FcsTable() : v() {
        for (u32 i = 0; i < 256; i++) {
            u32 f = i;
            for (int k = 0; k < 8; k++)
                f = f & 1 ? (f >> 1) ^ 0x8408 : f >> 1;
            v[i] = u16(f);
        }
    }
};
constexpr FcsTable kFcs;

// The escaped frame is collected in the link's transmit buffer, which holds the largest frame,
// and goes to the port in one write: a port that carries each write in frames of its own (a
// multiplexer channel) then sends one frame of it, not one per piece. Every write is repeated
// until the port took it all.
struct Writer {
    PppSerialPort* port;
    u32 map;
    u8* chunk;
    u32 n = 0;
    u16 fcs = 0xFFFF;

    void flush() {
        auto write = word_fn<u32(PppSerialPort*, const void*, u32)>(port->write_op);
        u32 at = 0;
        for (u32 idle = 0; at < n && idle < 200;) {
            u32 r = write(port, chunk + at, n - at);
            if (is_error(r)) break;
            if (r == 0) {
                idle++;
                if (sleep_ticks(TICKS_PER_MS) != 0) break;
                continue;
            }
            at += r;
        }
        n = 0;
    }
    void raw(u8 c) {
        if (n == PPP_TX_FRAME) flush();
        chunk[n++] = c;
    }
    void escaped(u8 c) {
        if (c == kFlag || c == kEsc || (c < 0x20 && (map >> c & 1))) {
            raw(kEsc);
            raw(c ^ 0x20);
        } else {
            raw(c);
        }
    }
    void data(const u8* d, u32 len) {
        fcs = ppp_fcs(fcs, d, len);
        for (u32 i = 0; i < len; i++)
            escaped(d[i]);
    }
};

PppSerialPort* port_of(PppIf* p) {
    return word_ptr<PppSerialPort>(p->port);
}

// The pseudo header of the packet log: 0xFF 0x03 and the protocol.
u32 log_header(u8 h[4], u32 protocol) {
    h[0] = 0xFF, h[1] = 0x03;
    if (protocol & 0x100) {
        h[2] = u8(protocol);
        return 3;
    }
    h[2] = u8(protocol >> 8), h[3] = u8(protocol);
    return 4;
}

// The next byte of the port, or -1 when it failed or the link stopped.
s32 next_byte(PppIf* p) {
    while (p->rx_pos == p->rx_len) {
        if (!p->running) return -1;
        PppSerialPort* port = port_of(p);
        if (!port) return -1;
        auto read = word_fn<u32(PppSerialPort*, void*, u32)>(port->read_op);
        u32 r = read(port, p->rx_chunk, sizeof p->rx_chunk);
        if (is_error(r)) return -1;
        if (r == 0) {
            // A port that does not wait: look again shortly.
            if (sleep_ticks(TICKS_PER_MS) != 0) return -1;
            continue;
        }
        p->rx_pos = 0;
        p->rx_len = r > sizeof p->rx_chunk ? sizeof p->rx_chunk : r;
    }
    return p->rx_chunk[p->rx_pos++];
}

void protocol_reject(PppIf* p, Netbuf* b, u32 protocol) {
    Netbuf* r = ppp_packet_buffer();
    u32 len = u32(b->length);
    if (len > PPP_MAX_COUNTED - 6) len = PPP_MAX_COUNTED - 6;
    u8* o = netbuf_data(r);
    o[0] = PROTOREJ;
    o[1] = p->lcp.id++;
    put16(o + 2, 6 + len);
    put16(o + 4, protocol);
    memcpy(o + 6, netbuf_data(b), len);
    putframe(p, PPP_LCP, o, 6 + len);
    netbuf_free(r);
}

} // namespace

u16 ppp_fcs(u16 fcs, const u8* data, u32 length) {
    for (u32 i = 0; i < length; i++)
        fcs = u16((fcs >> 8) ^ kFcs.v[(fcs ^ data[i]) & 0xFF]);
    return fcs;
}

Netbuf* ppp_packet_buffer() {
    Netbuf* b = netbuf_alloc_wait();
    b->data = ptr_word(b->payload + PPP_HEADROOM);
    b->length = 0;
    return b;
}

void putframe(PppIf* p, u32 protocol, const u8* info, u32 length) {
    lock_acquire(&p->output_lock);
    if (!p->running || !p->port) {
        lock_release(&p->output_lock);
        return;
    }
    bool lcp = protocol == PPP_LCP;
    u8 h[4];
    u32 hn = 0;
    if (!(p->lcp.negotiated & PPP_NEG_ACFC) || lcp) h[hn++] = 0xFF, h[hn++] = 0x03;
    if ((p->lcp.negotiated & PPP_NEG_PFC) && protocol <= 0x100 && !lcp) {
        h[hn++] = u8(protocol);
    } else {
        h[hn++] = u8(protocol >> 8);
        h[hn++] = u8(protocol);
    }
    if (ip_log_flags) {
        u8 lh[4];
        ether_log_packet(&p->base, info, length, lh, log_header(lh, protocol));
    }
    stdio_printf("PPP: putframe len=%d\n", int(hn + length));
    Writer w{port_of(p), lcp ? 0xFFFFFFFFu : p->tx_map, p->tx_frame};
    w.raw(kFlag);
    w.data(h, hn);
    w.data(info, length);
    u16 fcs = u16(~w.fcs);
    w.escaped(u8(fcs));
    w.escaped(u8(fcs >> 8));
    w.raw(kFlag);
    w.flush();
    p->lq.out_frames++;
    p->lq.out_octets += hn + length;
    lock_release(&p->output_lock);
}

s32 getframe(PppIf* p, Netbuf* b) {
    stdio_printf("PPP: getframe\n");
    u8* start = b->payload + PPP_HEADROOM;
    constexpr u32 kRoom = NETBUF_PAYLOAD - PPP_HEADROOM;
    for (;;) {
        u32 stored = 0, header = 0;
        s32 protocol = -1;
        u16 fcs = 0xFFFF;
        bool frame_done = false;
        while (!frame_done) {
            if (protocol >= 0 && stored - header >= PPP_MAX_COUNTED) {
                p->lq.in_errors++;
                s32 c;
                do
                    c = next_byte(p);
                while (c >= 0 && c != kFlag);
                if (c < 0) return -1;
                stored = header = 0, protocol = -1, fcs = 0xFFFF;
                continue;
            }
            s32 c = next_byte(p);
            if (c < 0) return -1;
            if (c == kFlag) {
                if (stored == 0) continue;
                frame_done = true;
                break;
            }
            if (c == kEsc) {
                c = next_byte(p);
                if (c < 0) return -1;
                c ^= 0x20;
            } else if (c < 0x20 && (p->rx_map >> c & 1)) {
                continue;
            }
            if (stored >= kRoom) continue; // cannot happen: the overrun check comes first
            start[stored++] = u8(c);
            fcs = u16((fcs >> 8) ^ kFcs.v[(fcs ^ u8(c)) & 0xFF]);
            if (stored == 4 && protocol < 0) {
                u32 at = 0;
                if (start[0] == 0xFF && start[1] == 0x03) at = 2;
                if (start[at] & 1) {
                    protocol = start[at];
                    at += 1;
                } else {
                    protocol = s32(u32(start[at]) << 8 | start[at + 1]);
                    at += 2;
                }
                header = at;
            }
        }
        if (ip_log_flags) {
            u8 lh[4];
            u32 proto = protocol < 0 ? 0 : u32(protocol);
            ether_log_packet(&p->base, start + header, stored - header, lh, log_header(lh, proto));
        }
        if (protocol >= 0 && fcs == 0xF0B8 && stored - header >= 2) {
            u32 info = stored - header - 2;
            p->lq.in_frames++;
            p->lq.in_octets += info;
            b->data = ptr_word(start + header);
            b->length = s32(info);
            b->interface = ptr_word(&p->base);
            return protocol;
        }
        p->lq.in_errors++;
    }
}

u32 ppp_dispatch(PppIf* p, Netbuf* b, u32 protocol) {
    switch (protocol) {
    case PPP_IP:
        if (p->ipcp.state != Sopened) return 0;
        autohangup_restart(p);
        ip_input(b);
        return 1;
    case PPP_VJC:
    case PPP_VJU:
        return 0;
    case PPP_LCP:
        rcv(p, &p->lcp, b);
        return 0;
    case PPP_IPCP:
        rcv(p, &p->ipcp, b);
        return 0;
    case PPP_PAP:
        ppp_pap_input(p, b);
        return 0;
    case PPP_CHAP:
        ppp_chap_input(p, b);
        return 0;
    case PPP_LQR:
        ppp_lqr_input(p, b);
        return 0;
    default:
        stdio_printf("unknown proto %ux\n", protocol);
        if (p->lcp.state == Sopened) protocol_reject(p, b, protocol);
        return 0;
    }
}
