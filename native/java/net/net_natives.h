// What the socket natives share: the instance slots of the class library's socket objects, the
// exceptions with their texts, checked array ranges and ports, Java time-outs as the stack takes
// them, and new InetAddress objects.
#pragma once

#include "native/stub_preamble.h"

namespace netnat {

// Instance words of an object argument (null for null).
inline u32* slots(u32 object) {
    ObjHandle* h = native_object(object);
    return h ? native_fields(h) : nullptr;
}

// Socket implementation objects (TCP and UDP-stream kinds).
enum : u32 {
    kImplAddress = 3,
    kImplPort = 4,
    kImplLocalPort = 5,
    kImplNative = 6,
    kTcpTimeout = 10,
    kUdpOutputShut = 8,
    kUdpTimeout = 9,
    kUdpSendSize = 13,
};
// Datagram socket implementation objects.
enum : u32 { kDgLocalPort = 0, kDgNative = 2, kDgTimeout = 3, kDgReceiveSize = 6, kDgSendSize = 7 };
// java.net.DatagramPacket and java.net.InetAddress.
enum : u32 {
    kPacketBuffer = 0,
    kPacketOffset = 1,
    kPacketLength = 2,
    kPacketCapacity = 3,
    kPacketAddress = 4,
    kPacketPort = 5
};
enum : u32 { kInetAddress = 1, kInetFamily = 2 };

// The largest datagram a Java program may send.
constexpr s32 kMaxPacketData = 65535;

// Raises class_name with the formatted message (null: none).
void raise(const char* class_name, const char* format = nullptr, ...);
// java/net/SocketException "Socket closed".
void closed();

// A Java time-out for the stack: 0 or less waits without limit (-1).
inline s32 stack_timeout(s32 ms) {
    return ms > 0 ? ms : -1;
}

// A Java port: 0-65535, else IllegalArgumentException "port out of range:N" and false.
bool port_arg(s32 port);

// The bytes of an array range (array, offset, length), or null with
// java/lang/ArrayIndexOutOfBoundsException (no message) raised.
u8* array_range(u32 array, s32 offset, s32 length);

// The IPv4 number of an InetAddress argument (0 for null).
inline u32 address_of(u32 inet) {
    u32* w = slots(inet);
    return w ? w[kInetAddress] : 0;
}
// A new InetAddress of the number, or null with an exception raised.
ObjHandle* new_address(u32 address);

} // namespace netnat
