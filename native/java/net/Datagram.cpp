// com.veltra.net.UDPDatagramImpl natives (stack convention): a UDP socket of the kernel stack
// in instance slot 2 of the datagram implementation object (0 when none); slot 0 its local
// port, slot 3 the receive time-out, slots 6 and 7 the largest datagram received and sent.
#include <cstring>

#include "ruda/arm/sync/lock.h"
#include "native/java/net/net_natives.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/udp.h"

using namespace netnat;

namespace {

constexpr u8 kLoopbackOption = 4; // UdpSocket options: the Java loop-back mode's bit

UdpSocket* socket_of(u32* w) {
    return w ? word_ptr<UdpSocket>(w[kDgNative]) : nullptr;
}

// The receiver's socket, or null with "Socket closed" raised.
UdpSocket* open_socket(u32* p, u32** w) {
    *w = slots(p[0]);
    UdpSocket* s = socket_of(*w);
    if (!s) closed();
    return s;
}

// A receive's failure: -1 is the socket's own error, any other negative answer the time-out.
void receive_failed(UdpSocket* s, s32 r) {
    if (r == -1) {
        const char* why = word_ptr<const char>(s->close_reason);
        raise("java/net/SocketException", "%s", why ? why : "Socket error");
    } else {
        raise("java/net/SocketTimeoutException", "Receive timed out");
    }
}

// Receives (or peeks at) one datagram into the packet; the sender's port, or -1 with an
// exception raised.
s32 take(u32* w, UdpSocket* s, u32 packet, bool keep) {
    u32* pk = slots(packet);
    if (!pk) {
        vm_throwNullPointerException("packet");
        return -1;
    }
    const ObjHandle* data = native_object(pk[kPacketBuffer]);
    if (!data) {
        vm_throwNullPointerException("packet buffer");
        return -1;
    }
    s32 offset = s32(pk[kPacketOffset]);
    s32 size = s32(handle_array_length(data));
    if (offset < 0 || offset > size) {
        raise("java/lang/ArrayIndexOutOfBoundsException");
        return -1;
    }
    // Never past the room after the offset, the packet's own length or the receive size.
    s32 room = size - offset;
    s32 capacity = s32(pk[kPacketCapacity]);
    if (capacity >= 0 && capacity < room) room = capacity;
    s32 limit = s32(w[kDgReceiveSize]);
    if (limit > 0 && limit < room) room = limit;
    u8 buffer[NETBUF_PAYLOAD];
    s32 want = room < s32(sizeof buffer) ? room : s32(sizeof buffer);
    u32 source = 0, port = 0;
    s32 timeout = stack_timeout(s32(w[kDgTimeout]));
    s32 r = keep ? udp_peek(s, buffer, want, &source, &port, timeout)
                 : udp_recvfrom(s, buffer, want, &source, &port, timeout);
    if (r < 0) {
        receive_failed(s, r);
        return -1;
    }
    ObjHandle* from = new_address(source);
    if (!from) return -1;
    // The packet's fields again: the wait may have let other threads change them.
    pk = slots(packet);
    data = native_object(pk[kPacketBuffer]);
    if (!data || u64(u32(offset)) + u64(u32(r)) > handle_array_length(data)) {
        raise("java/lang/ArrayIndexOutOfBoundsException");
        return -1;
    }
    memcpy(native_fields<u8>(data) + offset, buffer, u32(r));
    pk[kPacketLength] = u32(r);
    pk[kPacketPort] = port;
    pk[kPacketAddress] = ptr_word(from);
    return s32(port);
}

bool multicast(u32 inet) {
    return inet && ip_is_multicast(address_of(inet));
}

} // namespace

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "create", "()V", dgImpl_create) {
    UdpSocket* s = udp_open();
    if (!s || is_error_ptr(s)) {
        vm_throwOutOfMemoryError();
        return p;
    }
    slots(p[0])[kDgNative] = ptr_word(s);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "bind", "(ILjava/net/InetAddress;)V", dgImpl_bind) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s || !port_arg(s32(p[1]))) return p;
    u32 r = udp_bind(s, address_of(p[2]), p[1]);
    if (r == UDP_E_CANNOT_ASSIGN)
        raise("java/net/BindException", "Invalid local address");
    else if (r != 0)
        raise("java/net/SocketException", "Port not available");
    else
        w[kDgLocalPort] = s->local_port;
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "send", "(Ljava/net/DatagramPacket;)V",
              dgImpl_send) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s) return p;
    u32* pk = slots(p[1]);
    if (!pk) {
        vm_throwNullPointerException("packet");
        return p;
    }
    if (!pk[kPacketBuffer] || !pk[kPacketAddress]) {
        vm_throwNullPointerException("packet contents");
        return p;
    }
    s32 length = s32(pk[kPacketLength]);
    if (length > kMaxPacketData) {
        // Nothing is sent: a cut datagram would reach the peer as if it were whole.
        vm_throwIOException("packet contents > MAX_PACKET_DATA");
        return p;
    }
    u8* at = array_range(pk[kPacketBuffer], s32(pk[kPacketOffset]), length);
    if (!at) return p;
    s32 limit = s32(w[kDgSendSize]);
    if (limit > 0 && limit < length) length = limit;
    if (!port_arg(s32(pk[kPacketPort]))) return p;
    u32 address = address_of(pk[kPacketAddress]);
    // The stack sends a datagram piece by piece; nothing here waits, so the array stays put.
    // A failed send is not reported, as on any datagram network.
    s32 sent = 0;
    do {
        s32 n = udp_sendto(s, at + sent, length - sent, sent, address, pk[kPacketPort]);
        if (n <= 0) break;
        sent += n;
    } while (sent < length);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "peek", "(Ljava/net/InetAddress;)I", dgImpl_peek) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s) return native_return(p, u32(-1));
    if (!p[1]) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, u32(-1));
    }
    u32 source = 0, port = 0;
    s32 r = udp_peek(s, nullptr, 0, &source, &port, stack_timeout(s32(w[kDgTimeout])));
    if (r < 0) {
        receive_failed(s, r);
        return native_return(p, u32(-1));
    }
    slots(p[1])[kInetAddress] = source;
    return native_return(p, port);
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "peekData", "(Ljava/net/DatagramPacket;)I",
              dgImpl_peekData) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s) return native_return(p, u32(-1));
    return native_return(p, u32(take(w, s, p[1], true)));
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "receive", "(Ljava/net/DatagramPacket;)V",
              dgImpl_receive) {
    u32* w;
    if (UdpSocket* s = open_socket(p, &w)) take(w, s, p[1], false);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "setTTL", "(I)V", dgImpl_setTTL) {
    u32* w;
    if (UdpSocket* s = open_socket(p, &w)) s->multicast_ttl = u8(p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "getTTL", "()I", dgImpl_getTTL) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    return native_return(p, s ? s->multicast_ttl : u32(-1));
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "getLoopback", "()Z", dgImpl_getLoopback) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    return native_return(p, s && (s->options & kLoopbackOption) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "setLoopback", "(Z)V", dgImpl_setLoopback) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s) return p;
    lock_acquire(&s->lock);
    if (p[1])
        s->options |= kLoopbackOption;
    else
        s->options &= u8(~kLoopbackOption);
    lock_release(&s->lock);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "join", "(Ljava/net/InetAddress;)V", dgImpl_join) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s) return p;
    if (!multicast(p[1])) {
        vm_throwIOException("invalid multicast address");
        return p;
    }
    if (igmp_join(s, address_of(p[1])) == 0) vm_throwIOException("unable to join multicast");
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "leave", "(Ljava/net/InetAddress;)V",
              dgImpl_leave) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s) return p;
    if (!multicast(p[1])) {
        vm_throwIOException("invalid multicast address");
        return p;
    }
    u32 group = address_of(p[1]);
    if (s->groups[0] != group && s->groups[1] != group) {
        vm_throwIOException("Cannot leave a group without joining it");
        return p;
    }
    igmp_leave(s, group);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "close", "()V", dgImpl_close) {
    u32* w = slots(p[0]);
    UdpSocket* s = socket_of(w);
    w[kDgNative] = 0;
    if (s) udp_close(s);
    return p;
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "getInterface", "()Ljava/net/InetAddress;",
              dgImpl_getInterface) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s) return native_returnObject(p, nullptr);
    return native_returnObject(p, new_address(s->local_address));
}

NATIVE_METHOD("com/veltra/net/UDPDatagramImpl", "setInterface", "(Ljava/net/InetAddress;)V",
              dgImpl_setInterface) {
    u32* w;
    UdpSocket* s = open_socket(p, &w);
    if (!s) return p;
    u32 a = address_of(p[1]);
    NetworkIf* ifc = word_ptr<NetworkIf>(s->interface);
    if (a != 0 && a != IP_LOOPBACK && !ip_is_multicast(a) && ifc && a != ifc->address) {
        raise("java/net/SocketException", "invalid local address");
        return p;
    }
    s->local_address = a;
    return p;
}
