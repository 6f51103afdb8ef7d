// UDP sockets of the kernel stack: the control block, the list of bound sockets, sending with
// fragmentation driven by the caller, delivery to every matching socket, multicast membership.
// Received datagrams stay in the network buffer they arrived in until read.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/sock.h"

constexpr u32 UDP_HEADER = 8;
constexpr u32 UDP_FIRST_ROOM = 1464, UDP_LATER_ROOM = 1472;
constexpr u32 UDP_E_ADDRESS_IN_USE = 0x80ab0000u, UDP_E_CANNOT_ASSIGN = 0x80ac0000u;
constexpr u32 UDP_E_INTERRUPTED = 0x80800000u;
constexpr u32 UDP_NONBLOCK = 1;
constexpr u8 UDP_OPT_SHARED_PORT = 1, UDP_OPT_NO_CHECKSUM = 2;
// Datagrams a socket keeps unread; later ones are dropped and counted, so one unread socket
// cannot hold every network buffer.
constexpr u32 UDP_QUEUE_LIMIT = 8;

struct UdpSocket {
    LockWord lock; // the datagram queue
    u32 interface; // NetworkIf bound to or routed through; 0 = any
    u32 remote_address;
    u16 remote_port;
    u16 local_port;
    u32 local_address; // 0 any, 127.0.0.1 loopback only
    s32 slot;
    u32 flags;       // UDP_NONBLOCK
    u32 read_waiter; // Semaphore registered by sock_select
    u32 error_waiter;
    u32 select_ops; // SockSelectOps
    u32 protocol;   // 17
    u32 next;       // UdpSocket on udp_all
    u32 close_reason; // const char*: non-null marks the socket failed
    u16 send_id;
    u8 multicast_ttl;
    u8 options; // UDP_OPT_*
    u32 queue_head, queue_tail; // Netbuf, oldest first through link
    u32 semaphore;              // Semaphore readers sleep on
    u32 groups[2];
    u32 queued;  // datagrams in the queue
    u32 dropped; // datagrams dropped at the queue limit
    u32 readers; // threads inside udp_recvfrom or udp_peek (the close waits for them to leave)
    u8 bound;
    u8 closing;
};

struct UdpStats {
    u32 received, sent, no_socket, bad, no_copy;
    u32 queue_full; // dropped at a socket's queue limit
};
extern UdpStats udp_stats;
extern u32 udp_all; // UdpSocket, newest first
extern Monitor udp_lock;

void udp_init();
UdpSocket* udp_open();
u32 udp_bind(UdpSocket* s, u32 address, u32 port);
u32 udp_bind_locked(UdpSocket* s, u32 address, u32 port); // under udp_lock; port 0: automatic
u32 udp_connect(UdpSocket* s, u32 address, u32 port);
s32 udp_sendto(UdpSocket* s, const void* buffer, s32 length, s32 offset, u32 address, u32 port);
s32 udp_recvfrom(UdpSocket* s, void* buffer, s32 length, u32* source, u32* port, s32 timeout_ms);
s32 udp_peek(UdpSocket* s, void* buffer, s32 length, u32* source, u32* port, s32 timeout_ms);
void udp_close(UdpSocket* s);
u32 udp_setnonblock(UdpSocket* s, u32 flags);
u32 udp_getflags(UdpSocket* s);
u32 igmp_join(UdpSocket* s, u32 group);
u32 igmp_leave(UdpSocket* s, u32 group);
// Received datagram b (data at the IP header, length bytes): the number of sockets that took it.
u32 udp_deliver(Netbuf* b, u32 source, u32 source_port, u32 destination, u32 destination_port);
UdpSocket* udp_match(Netbuf* b, u32 source, u32 source_port, u32 destination,
                     u32 destination_port, UdpSocket* after);
void udp_icmp_error(Netbuf* b, IpHeader* quoted);
