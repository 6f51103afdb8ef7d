// The kit's socket calls: TCP and UDP by the protocol of the socket's table slot.
#include "ruda/pvmedia/net/media_sock.h"

#include "ruda/ip/sock.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/ip/udp.h"
#include "ruda/port/errors/errors.h"
#include "ruda/pvmedia/net/addr_cache.h"
#include "ruda/pvmedia/net/peer.h"

namespace {

MediaAddrCache g_send[MEDIA_SOCKETS], g_recv[MEDIA_SOCKETS];

void begin(MediaSockStatus* st) {
    st->ok = 0;
    st->error = -1;
}

void done(MediaSockStatus* st) {
    st->ok = 1;
    st->error = 0;
}

void fail(MediaSockStatus* st, u32 code) {
    st->ok = 0;
    st->error = s32(code);
}

// The protocol of a valid socket number (6 or 17); 0 reports the bad number.
u32 protocol_of(MediaSockStatus* st, s32 number) {
    u32 p = sock_protocol(number);
    if (!p) fail(st, MEDIA_E_BAD_SOCKET);
    return p;
}

TcpSocket* tcp(s32 number) {
    return word_ptr<TcpSocket>(sock_table[number]);
}

UdpSocket* udp(s32 number) {
    return word_ptr<UdpSocket>(sock_table[number]);
}

// Asks the network peer; false (with the refusal as the error) when it refuses.
bool approved(MediaSockStatus* st, s32 operation, s32 number, u32 address, u32 port) {
    u32 r = media_net_peer_call(operation, number, s32(address), s32(port));
    if (r == 0) return true;
    fail(st, r);
    return false;
}

// The kernel's calls answer 0 or 1 on success, an ErrorCode or -1 on failure.
bool kernel_ok(MediaSockStatus* st, u32 r) {
    if (is_error(r) || r == u32(-1)) {
        fail(st, r);
        return false;
    }
    done(st);
    return true;
}

} // namespace

MediaAddrCache* media_sock_send_cache(s32 number) {
    return number >= 0 && u32(number) < MEDIA_SOCKETS ? &g_send[number] : nullptr;
}

MediaAddrCache* media_sock_recv_cache(s32 number) {
    return number >= 0 && u32(number) < MEDIA_SOCKETS ? &g_recv[number] : nullptr;
}

void media_sock_ok(MediaSockStatus* st) {
    done(st);
}

void media_sock_create(MediaSockStatus* st, s32* number, u32 flags, u32 protocol) {
    begin(st);
    if (flags != 0) return;
    s32 slot = -1;
    if (protocol == 6) {
        TcpSocket* s = tcp_open();
        if (!s || is_error_ptr(s)) return;
        slot = s->slot;
    } else if (protocol == 17) {
        UdpSocket* s = udp_open();
        if (!s || is_error_ptr(s)) return;
        slot = s->slot;
    } else {
        return;
    }
    if (slot < 0 || u32(slot) >= MEDIA_SOCKETS) return;
    media_addr_cache_reset(&g_send[slot]);
    media_addr_cache_reset(&g_recv[slot]);
    *number = slot;
    done(st);
}

void media_sock_bind(MediaSockStatus* st, s32 number, u32 address, u16 port) {
    begin(st);
    u32 p = protocol_of(st, number);
    if (!p || !approved(st, PEER_NET_BIND, number, address, port)) return;
    u32 r = p == 6 ? tcp_bind(tcp(number), port, address) : udp_bind(udp(number), address, port);
    kernel_ok(st, r);
}

void media_sock_listen(MediaSockStatus* st, s32 number) {
    begin(st);
    u32 p = protocol_of(st, number);
    if (!p) return;
    if (p == 6) {
        kernel_ok(st, tcp_listen(tcp(number)));
        return;
    }
    done(st);
}

void media_sock_accept(MediaSockStatus* st, s32 number, s32* remote) {
    begin(st);
    u32 p = protocol_of(st, number);
    if (!p) return;
    if (p != 6) {
        done(st);
        return;
    }
    TcpSocket* n = tcp_accept(tcp(number), 0);
    if (!n || is_error_ptr(n)) {
        fail(st, MEDIA_E_WOULD_BLOCK);
        return;
    }
    u32 r = media_net_peer_call(PEER_NET_DELIVER, n->slot, s32(n->remote_address),
                                s32(n->remote_port));
    if (r != 0) {
        tcp_close(n);
        fail(st, r);
        return;
    }
    media_addr_cache_reset(&g_send[n->slot]);
    media_addr_cache_reset(&g_recv[n->slot]);
    *remote = n->slot;
    done(st);
}

void media_sock_set_nonblocking(MediaSockStatus* st, s32 number) {
    begin(st);
    u32 p = protocol_of(st, number);
    if (!p) return;
    kernel_ok(st, p == 6 ? tcp_setnonblock(tcp(number), 1) : udp_setnonblock(udp(number), 1));
}

void media_sock_shutdown(MediaSockStatus* st, s32 number, u32 how) {
    begin(st);
    u32 p = protocol_of(st, number);
    if (!p) return;
    if (p == 6) tcp_shutdown(tcp(number), how);
    done(st);
}

void media_sock_connect(MediaSockStatus* st, s32 number, u32 address, u16 port, u8* in_progress) {
    begin(st);
    *in_progress = 0;
    u32 p = protocol_of(st, number);
    if (!p) return;
    if (p == 17) {
        if (!approved(st, PEER_NET_UDP_CONNECT, number, address, port)) return;
        kernel_ok(st, udp_connect(udp(number), address, port));
        return;
    }
    if (!approved(st, PEER_NET_CONNECT, number, address, port)) return;
    u32 r = tcp_connect(tcp(number), address, port);
    // Never an immediate success (the kernel's 0 or 1, a loopback pair connects at once): the
    // outcome comes from media_sock_connect_status.
    if (r == 0 || r == 1 || r == MEDIA_E_WOULD_BLOCK || r == MEDIA_E_IN_PROGRESS) {
        *in_progress = 1;
        fail(st, r == MEDIA_E_WOULD_BLOCK ? r : MEDIA_E_IN_PROGRESS);
        return;
    }
    fail(st, r);
}

void media_sock_connect_status(MediaSockStatus* st, s32 number, u8* connected, u8* failed) {
    begin(st);
    *connected = 0;
    *failed = 0;
    u32 p = protocol_of(st, number);
    if (!p) return;
    if (p != 6) {
        done(st);
        return;
    }
    u32 r = tcp_status(tcp(number));
    switch (r) {
    case 0:
        done(st);
        *connected = 1;
        return;
    case 0x80A70000u:
    case 0x80AA0000u:
    case 0x80A30000u:
    case 0x80A50000u:
        done(st);
        *failed = 1;
        return;
    case MEDIA_E_IN_PROGRESS:
    case MEDIA_E_WOULD_BLOCK:
        st->ok = 1; // still connecting
        return;
    default:
        fail(st, r);
    }
}

void media_sock_send(MediaSockStatus* st, s32 number, const void* data, u32 length, s32* count,
                     u8* would_block) {
    begin(st);
    *would_block = 0;
    *count = 0;
    u32 p = protocol_of(st, number);
    if (!p) return;
    if (p == 6) {
        s32 n = tcp_write(tcp(number), data, s32(length));
        if (n > 0) {
            *count = n;
            done(st);
        } else if (n == 0 || u32(n) == MEDIA_E_WOULD_BLOCK || u32(n) == MEDIA_E_IN_PROGRESS) {
            *would_block = 1; // no room in the send buffer now
            fail(st, MEDIA_E_WOULD_BLOCK);
        } else {
            fail(st, u32(n));
        }
        return;
    }
    UdpSocket* s = udp(number);
    s32 n = udp_sendto(s, data, s32(length), 0, s->remote_address, s->remote_port);
    if (n >= 0) {
        *count = n;
        done(st);
    } else {
        fail(st, u32(n));
    }
}

void media_sock_sendto(MediaSockStatus* st, s32 number, const void* data, u32 length,
                       u32 address, u16 port, s32* count) {
    begin(st);
    *count = 0;
    u32 p = protocol_of(st, number);
    if (p != 17) return;
    if (!media_addr_cache_find(&g_send[number], address, port)) {
        if (!approved(st, PEER_NET_CONNECT, number, address, port)) return;
        media_addr_cache_add(&g_send[number], address, port);
    }
    s32 n = udp_sendto(udp(number), data, s32(length), 0, address, port);
    if (n >= 0) {
        *count = n;
        done(st);
    } else {
        fail(st, u32(n));
    }
}

void media_sock_recv(MediaSockStatus* st, s32 number, void* buffer, u32 size, s32* count,
                     u32* source, u16* source_port, u8* would_block) {
    begin(st);
    *would_block = 0;
    *count = 0;
    u32 p = protocol_of(st, number);
    if (!p) return;
    if (p == 6) {
        TcpSocket* s = tcp(number);
        s32 n = tcp_read(s, buffer, s32(size), 0);
        if (n > 0) {
            *count = n;
            if (source) *source = s->remote_address;
            if (source_port) *source_port = s->remote_port;
            done(st);
        } else if (n == 0 || u32(n) == MEDIA_E_WOULD_BLOCK || u32(n) == MEDIA_E_IN_PROGRESS) {
            *would_block = 1;
            fail(st, MEDIA_E_WOULD_BLOCK);
        } else if (n == -1) {
            done(st); // the peer closed: end of the stream
        } else {
            fail(st, u32(n));
        }
        return;
    }
    u32 from = 0, from_port = 0;
    s32 n = udp_recvfrom(udp(number), buffer, s32(size), &from, &from_port, 0);
    if (n == -2) {
        *would_block = 1;
        fail(st, MEDIA_E_WOULD_BLOCK);
        return;
    }
    if (n < 0) {
        fail(st, u32(n));
        return;
    }
    if (!media_addr_cache_find(&g_recv[number], from, u16(from_port))) {
        if (!approved(st, PEER_NET_DELIVER, number, from, from_port)) return;
        media_addr_cache_add(&g_recv[number], from, u16(from_port));
    }
    *count = n;
    if (source) *source = from;
    if (source_port) *source_port = u16(from_port);
    done(st);
}

void media_sock_close(MediaSockStatus* st, s32 number) {
    begin(st);
    u32 p = protocol_of(st, number);
    if (!p) return;
    media_net_peer_call(PEER_NET_CLOSE, number, 0, 0);
    if (p == 6)
        tcp_close(tcp(number));
    else
        udp_close(udp(number));
    done(st);
}

void media_sock_select(MediaSockStatus* st, u32 count, u64* read_set, u64* write_set,
                       u64* error_set, u32 seconds, u32 microseconds, s32* ready) {
    begin(st);
    *ready = 0;
    if (count > MEDIA_SOCKETS) count = MEDIA_SOCKETS;
    s32 ms = s32(seconds * 1000 + microseconds / 1000);
    // The kernel's sets are words of 32 bits: low word first.
    u32 r[2] = {u32(*read_set), u32(*read_set >> 32)};
    u32 w[2] = {u32(*write_set), u32(*write_set >> 32)};
    u32 e[2] = {u32(*error_set), u32(*error_set >> 32)};
    s32 n = sock_select(count, r, w, e, ms);
    if (n < 0) {
        fail(st, u32(n));
        return;
    }
    *read_set = u64(r[1]) << 32 | r[0];
    *write_set = u64(w[1]) << 32 | w[0];
    *error_set = u64(e[1]) << 32 | e[0];
    *ready = n;
    done(st);
}
