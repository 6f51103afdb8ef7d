// com.veltra.net.TCPSocketImpl natives (stack convention): a TCP socket of the kernel stack in
// instance slot 6 of the implementation object (0 when none); slots 3, 4 and 5 hold the remote
// address, the remote port and the local port, slot 10 the time-out of reads and accepts.
#include "native/java/net/net_natives.h"
#include "ruda/ip/tcp/tcp.h"

using namespace netnat;

namespace {

TcpSocket* socket_of(u32* w) {
    return w ? word_ptr<TcpSocket>(w[kImplNative]) : nullptr;
}

// The receiver's socket, or null with "Socket closed" raised.
TcpSocket* open_socket(u32* p, u32** w) {
    *w = slots(p[0]);
    TcpSocket* s = socket_of(*w);
    if (!s) closed();
    return s;
}

} // namespace

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "create", "(Z)V", tcpImpl_create) {
    u32* w = slots(p[0]);
    if (!p[1]) {
        raise("java/lang/InternalError", "udp not implemented");
        return p;
    }
    TcpSocket* s = tcp_open();
    if (!s || is_error_ptr(s)) {
        vm_throwOutOfMemoryError();
        return p;
    }
    w[kImplNative] = ptr_word(s);
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "bind", "(Ljava/net/InetAddress;I)V", tcpImpl_bind) {
    u32* w;
    TcpSocket* s = open_socket(p, &w);
    if (!s) return p;
    if (!p[1]) {
        vm_throwNullPointerException("address");
        return p;
    }
    if (!port_arg(s32(p[2]))) return p;
    u32 r = tcp_bind(s, p[2], address_of(p[1]));
    if (r != 1) {
        raise("java/net/BindException",
              r == TCP_E_CANNOT_ASSIGN ? "Invalid local address" : "Port not available");
        return p;
    }
    w[kImplAddress] = p[1];
    w[kImplLocalPort] = s->local_port;
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "listen", "(I)V", tcpImpl_listen) {
    u32* w;
    if (TcpSocket* s = open_socket(p, &w)) tcp_listen(s);
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "acceptNative", "(Ljava/net/SocketImpl;)V",
              tcpImpl_accept) {
    u32* w;
    TcpSocket* s = open_socket(p, &w);
    if (!s) return p;
    u32* other = slots(p[1]);
    if (!other) {
        vm_throwNullPointerException("socket");
        return p;
    }
    u32* peer_address = slots(other[kImplAddress]);
    if (!peer_address) {
        vm_throwNullPointerException("socket address");
        return p;
    }
    TcpSocket* c = tcp_accept(s, stack_timeout(s32(w[kTcpTimeout])));
    if (!c || is_error_ptr(c)) {
        vm_throwInterruptedIOException("operation interrupted");
        return p;
    }
    other[kImplNative] = ptr_word(c);
    other[kImplLocalPort] = w[kImplLocalPort];
    other[kImplPort] = c->remote_port;
    peer_address[kInetAddress] = c->remote_address;
    peer_address[kInetFamily] = 1;
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "connectNative", "(Ljava/net/InetAddress;I)V",
              tcpImpl_connect) {
    u32* w;
    TcpSocket* s = open_socket(p, &w);
    if (!s) return p;
    if (!p[1]) {
        vm_throwNullPointerException("address");
        return p;
    }
    if (!port_arg(s32(p[2]))) return p;
    s32 r = s32(tcp_connect(s, address_of(p[1]), p[2]));
    if (r <= 0) {
        vm_throwIOException("connect failed");
        return p;
    }
    w[kImplAddress] = p[1];
    w[kImplPort] = s->remote_port;
    w[kImplLocalPort] = s->local_port;
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "available", "()I", tcpImpl_available) {
    u32* w;
    TcpSocket* s = open_socket(p, &w);
    return native_return(p, s ? s->rcv_count : u32(-1));
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "close", "()V", tcpImpl_close) {
    u32* w = slots(p[0]);
    TcpSocket* s = socket_of(w);
    w[kImplLocalPort] = 0;
    w[kImplNative] = 0;
    if (s) tcp_close(s);
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "shutdown", "(I)V", tcpImpl_shutdown) {
    if (TcpSocket* s = socket_of(slots(p[0]))) tcp_shutdown(s, p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "setNoDelay", "(Z)V", tcpImpl_setNoDelay) {
    u32* w;
    TcpSocket* s = open_socket(p, &w);
    if (!s) return p;
    mon_enter(&tcp_lock);
    if (p[1])
        s->options |= TCP_OPT_NO_DELAY;
    else
        s->options &= u16(~TCP_OPT_NO_DELAY);
    mon_exit(&tcp_lock);
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "getNoDelay", "()Z", tcpImpl_getNoDelay) {
    u32* w;
    TcpSocket* s = open_socket(p, &w);
    return native_return(p, s && (s->options & TCP_OPT_NO_DELAY) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/net/TCPSocketImpl", "localAddress", "()Ljava/net/InetAddress;",
              tcpImpl_localAddress) {
    TcpSocket* s = socket_of(slots(p[0]));
    if (!s) {
        raise("java/net/SocketException", "socket closed");
        return native_returnObject(p, nullptr);
    }
    return native_returnObject(p, new_address(s->local_address));
}
