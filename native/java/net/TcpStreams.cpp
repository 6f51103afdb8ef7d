// com.veltra.net.TCPInputStream and TCPOutputStream natives (stack convention): slot 0 of a
// stream is its socket implementation object, whose slot 6 is the stack's TCP socket. Reads
// wait up to the implementation's time-out (slot 10); writes go on until every byte is taken.
#include <cstring>

#include "native/java/net/net_natives.h"
#include "ruda/ip/tcp/tcp.h"

using namespace netnat;

namespace {

u32* impl_of(u32* p) {
    u32* stream = slots(p[0]);
    return stream ? slots(stream[0]) : nullptr;
}

TcpSocket* socket_of(u32* impl) {
    return impl ? word_ptr<TcpSocket>(impl[kImplNative]) : nullptr;
}

// What a read that gave no bytes answers: the time-out and an interrupted wait raise (the
// time-out as java/net/SocketTimeoutException, an InterruptedIOException); the end of the
// stream, a reset and a closed socket only answer -1.
s32 read_result(u32* impl, s32 r) {
    if (r == 0)
        raise("java/net/SocketTimeoutException", "Read timed out");
    else if (u32(r) == TCP_E_INTERRUPTED && socket_of(impl))
        vm_throwInterruptedIOException("Operation interrupted");
    return -1;
}

// Writes the bytes; false with the exception raised.
bool write_all(u32* impl, const u8* bytes, s32 length) {
    TcpSocket* s = socket_of(impl);
    if (!s) {
        closed();
        return false;
    }
    if (s->write_shut) {
        vm_throwIOException("shutdownOutput() has been called on this socket");
        return false;
    }
    while (length > 0) {
        s32 n = tcp_write(s, bytes, length);
        if (n <= 0) {
            if (u32(n) == TCP_E_INTERRUPTED && socket_of(impl))
                vm_throwInterruptedIOException("Operation interrupted");
            else
                closed();
            return false;
        }
        bytes += n;
        length -= n;
    }
    return true;
}

// The stack's read; a loopback pair cut by the peer's close wakes a waiting reader as if it
// were interrupted, so the read is made again: it takes what is left, then the end of stream.
s32 read_socket(TcpSocket* s, void* buffer, s32 length, s32 timeout) {
    s32 r = tcp_read(s, buffer, length, timeout);
    if (u32(r) == TCP_E_INTERRUPTED && s->loopback && !s->peer) r = tcp_read(s, buffer, length, 0);
    return r;
}

} // namespace

NATIVE_METHOD("com/veltra/net/TCPInputStream", "read", "()I", tcpIn_read) {
    u32* impl = impl_of(p);
    TcpSocket* s = socket_of(impl);
    if (!s) {
        closed();
        return native_return(p, u32(-1));
    }
    u8 byte;
    s32 r = read_socket(s, &byte, 1, stack_timeout(s32(impl[kTcpTimeout])));
    return native_return(p, r == 1 ? byte : u32(read_result(impl, r)));
}

NATIVE_METHOD("com/veltra/net/TCPInputStream", "read", "([BII)I", tcpIn_readRange) {
    u32* impl = impl_of(p);
    TcpSocket* s = socket_of(impl);
    if (!s) {
        raise("java/lang/ArrayIndexOutOfBoundsException");
        return native_return(p, u32(-1));
    }
    u8* at = array_range(p[1], s32(p[2]), s32(p[3]));
    if (!at) return native_return(p, u32(-1));
    if (p[3] == 0) return native_return(p, 0);
    // The array may move while the read waits: the bytes arrive in a buffer of our own.
    u8 buffer[1024];
    s32 want = s32(p[3]) < s32(sizeof buffer) ? s32(p[3]) : s32(sizeof buffer);
    s32 r = read_socket(s, buffer, want, stack_timeout(s32(impl[kTcpTimeout])));
    if (r <= 0) return native_return(p, u32(read_result(impl, r)));
    at = array_range(p[1], s32(p[2]), s32(p[3]));
    if (!at) return native_return(p, u32(-1));
    memcpy(at, buffer, u32(r));
    return native_return(p, u32(r));
}

NATIVE_METHOD("com/veltra/net/TCPInputStream", "available", "()I", tcpIn_available) {
    TcpSocket* s = socket_of(impl_of(p));
    if (!s) closed();
    return native_return(p, s ? s->rcv_count : u32(-1));
}

NATIVE_METHOD("com/veltra/net/TCPOutputStream", "write", "(I)V", tcpOut_write) {
    u8 byte = u8(p[1]);
    write_all(impl_of(p), &byte, 1);
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPOutputStream", "write", "([BII)V", tcpOut_writeRange) {
    u32* impl = impl_of(p);
    if (!socket_of(impl)) {
        closed();
        return p;
    }
    u8* at = array_range(p[1], s32(p[2]), s32(p[3]));
    if (!at) return p;
    s32 offset = s32(p[2]), left = s32(p[3]);
    // In pieces through a buffer of our own: a blocked write never holds a pointer into the
    // Java heap.
    u8 buffer[1024];
    while (left > 0) {
        s32 n = left < s32(sizeof buffer) ? left : s32(sizeof buffer);
        at = array_range(p[1], offset, n);
        if (!at) return p;
        memcpy(buffer, at, u32(n));
        if (!write_all(impl, buffer, n)) return p;
        offset += n;
        left -= n;
    }
    return p;
}

NATIVE_METHOD("com/veltra/net/TCPOutputStream", "flush", "()V", tcpOut_flush) {
    TcpSocket* s = socket_of(impl_of(p));
    if (!s)
        closed();
    else
        tcp_push(s);
    return p;
}
