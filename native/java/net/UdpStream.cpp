// com.veltra.net.UDPStreamImpl, UDPInputStream and UDPOutputStream natives (stack convention): a
// connected UDP socket read and written as a stream. Slot 6 of the implementation object is the
// stack's UDP socket, slot 8 the output-shut-down flag, slot 9 the read time-out, slot 13 the
// largest datagram it sends; slot 0 of a stream is its implementation object.
#include <cstring>

#include "native/java/net/net_natives.h"
#include "ruda/ip/udp.h"

using namespace netnat;

namespace {

UdpSocket* socket_of(u32* impl) {
    return impl ? word_ptr<UdpSocket>(impl[kImplNative]) : nullptr;
}

u32* impl_of(u32* p) {
    u32* stream = slots(p[0]);
    return stream ? slots(stream[0]) : nullptr;
}

// Sends one datagram of the bytes to the socket's peer; false with the exception raised.
bool send(u32* impl, const u8* bytes, s32 length) {
    UdpSocket* s = socket_of(impl);
    if (!s) {
        closed();
        return false;
    }
    if (impl[kUdpOutputShut]) {
        vm_throwIOException("shutdownOutput() has been called on this socket");
        return false;
    }
    s32 sent = 0;
    do {
        s32 n = udp_sendto(s, bytes + sent, length - sent, sent, s->remote_address, s->remote_port);
        if (n <= 0 && length > 0) {
            closed();
            return false;
        }
        sent += n;
    } while (sent < length);
    return true;
}

// One datagram of at most want bytes into buffer: its size, or -1 (with "Read timed out"
// raised after the time-out).
s32 receive(u32* impl, u8* buffer, s32 want) {
    u32 source, port;
    s32 r = udp_recvfrom(socket_of(impl), buffer, want, &source, &port,
                         stack_timeout(s32(impl[kUdpTimeout])));
    if (r == -2) raise("java/net/SocketTimeoutException", "Read timed out");
    return r < 0 ? -1 : r;
}

} // namespace

NATIVE_METHOD("com/veltra/net/UDPStreamImpl", "create", "(Z)V", udpImpl_create) {
    if (p[1]) {
        raise("java/lang/InternalError", "tcp not implemented");
        return p;
    }
    UdpSocket* s = udp_open();
    if (!s || is_error_ptr(s)) {
        vm_throwOutOfMemoryError();
        return p;
    }
    slots(p[0])[kImplNative] = ptr_word(s);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPStreamImpl", "connectNative", "(Ljava/net/InetAddress;I)V",
              udpImpl_connect) {
    u32* w = slots(p[0]);
    UdpSocket* s = socket_of(w);
    if (!s) {
        closed();
        return p;
    }
    if (!p[1]) {
        vm_throwNullPointerException("address");
        return p;
    }
    if (!port_arg(s32(p[2]))) return p;
    udp_connect(s, address_of(p[1]), p[2]);
    w[kImplLocalPort] = s->local_port;
    w[kImplAddress] = p[1];
    w[kImplPort] = s->remote_port;
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPStreamImpl", "bind", "(Ljava/net/InetAddress;I)V", udpImpl_bind) {
    u32* w = slots(p[0]);
    UdpSocket* s = socket_of(w);
    if (!s) {
        closed();
        return p;
    }
    if (!p[1]) {
        vm_throwNullPointerException("address");
        return p;
    }
    if (!port_arg(s32(p[2]))) return p;
    u32 r = udp_bind(s, address_of(p[1]), p[2]);
    if (r != 0) {
        raise("java/net/BindException",
              r == UDP_E_CANNOT_ASSIGN ? "Invalid local address" : "port in use");
        return p;
    }
    w[kImplAddress] = p[1];
    w[kImplLocalPort] = s->local_port;
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPStreamImpl", "available", "()I", udpImpl_available) {
    UdpSocket* s = socket_of(slots(p[0]));
    if (!s) {
        vm_throwIOException("Socket closed");
        return native_return(p, u32(-1));
    }
    return native_return(p, s->queue_head ? 1 : 0);
}

NATIVE_METHOD("com/veltra/net/UDPStreamImpl", "close", "()V", udpImpl_close) {
    u32* w = slots(p[0]);
    UdpSocket* s = socket_of(w);
    w[kImplNative] = 0;
    if (s) udp_close(s);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPStreamImpl", "localAddress", "()Ljava/net/InetAddress;",
              udpImpl_localAddress) {
    UdpSocket* s = socket_of(slots(p[0]));
    if (!s) {
        closed();
        return native_returnObject(p, nullptr);
    }
    return native_returnObject(p, new_address(s->local_address));
}

NATIVE_METHOD("com/veltra/net/UDPInputStream", "read", "()I", udpIn_read) {
    u32* impl = impl_of(p);
    if (!socket_of(impl)) {
        closed();
        return native_return(p, u32(-1));
    }
    u8 byte = 0;
    s32 r = receive(impl, &byte, 1);
    return native_return(p, r >= 0 ? byte : u32(-1));
}

NATIVE_METHOD("com/veltra/net/UDPInputStream", "read", "([BII)I", udpIn_readRange) {
    u32* impl = impl_of(p);
    if (!socket_of(impl)) {
        raise("java/lang/ArrayIndexOutOfBoundsException");
        return native_return(p, u32(-1));
    }
    u8* at = array_range(p[1], s32(p[2]), s32(p[3]));
    if (!at) return native_return(p, u32(-1));
    if (p[3] == 0) return native_return(p, 0);
    u8 buffer[NETBUF_PAYLOAD];
    s32 want = s32(p[3]) < s32(sizeof buffer) ? s32(p[3]) : s32(sizeof buffer);
    s32 r = receive(impl, buffer, want);
    if (r < 0) return native_return(p, u32(-1));
    at = array_range(p[1], s32(p[2]), r);
    if (!at) return native_return(p, u32(-1));
    memcpy(at, buffer, u32(r));
    return native_return(p, u32(r));
}

NATIVE_METHOD("com/veltra/net/UDPInputStream", "available", "()I", udpIn_available) {
    UdpSocket* s = socket_of(impl_of(p));
    if (!s) {
        closed();
        return native_return(p, u32(-1));
    }
    return native_return(p, s->queue_head ? 1 : 0);
}

NATIVE_METHOD("com/veltra/net/UDPOutputStream", "write", "(I)V", udpOut_write) {
    u8 byte = u8(p[1]);
    send(impl_of(p), &byte, 1);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPOutputStream", "write", "([BII)V", udpOut_writeRange) {
    u32* impl = impl_of(p);
    if (!socket_of(impl)) {
        closed();
        return p;
    }
    u8* at = array_range(p[1], s32(p[2]), s32(p[3]));
    if (!at) return p;
    s32 length = s32(p[3]);
    s32 limit = s32(impl[kUdpSendSize]);
    if (limit > 0 && length > limit) length = limit;
    if (length > kMaxPacketData) length = kMaxPacketData;
    send(impl, at, length);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPOutputStream", "flush", "()V", udpOut_flush) {
    if (!socket_of(impl_of(p))) raise("java/net/SocketException", "socket closed");
    return p;
}
