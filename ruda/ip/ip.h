// The IPv4 layer of the kernel stack: the input queue and its thread, the checks and the hand-off
// of received packets to ICMP, IGMP, TCP and UDP, the header checksum, the identification
// counter, and routing (which interface reaches a destination). No reassembly, no forwarding.
#pragma once

#include "ruda/ip/netif.h"

constexpr u32 IP_HEADER = 20;
constexpr u32 IP_INPUT_SLOTS = 20;
constexpr s32 IP_THREAD_PRIORITY = 19;
constexpr u32 IP_PROTO_ICMP = 1, IP_PROTO_IGMP = 2, IP_PROTO_TCP = 6, IP_PROTO_UDP = 17;
constexpr u16 IP_MORE_FRAGMENTS = 0x2000, IP_DONT_FRAGMENT = 0x4000, IP_OFFSET_MASK = 0x1FFF;
constexpr u32 IP_LOOPBACK = 0x7F000001u, IP_BROADCAST = 0xFFFFFFFFu;
constexpr u32 IP_ACCEPT_NONE = 0, IP_ACCEPT_BROADCAST = 1, IP_ACCEPT_MULTICAST = 2,
              IP_ACCEPT_OURS = 3;

// The IPv4 header as it lies in a buffer (network byte order; read with the helpers below).
struct IpHeader {
    u8 version_ihl, tos;
    u8 total_length[2], id[2], fragment[2];
    u8 ttl, protocol;
    u8 checksum[2];
    u8 source[4], destination[4];
};
static_assert(sizeof(IpHeader) == 20);

inline u16 get16(const u8* p) {
    return u16(p[0] << 8 | p[1]);
}
inline u32 get32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}
inline void put16(u8* p, u32 v) {
    p[0] = u8(v >> 8), p[1] = u8(v);
}
inline void put32(u8* p, u32 v) {
    p[0] = u8(v >> 24), p[1] = u8(v >> 16), p[2] = u8(v >> 8), p[3] = u8(v);
}
inline bool ip_is_multicast(u32 a) {
    return (a >> 28) == 0xE;
}

// Counters of dropped input.
struct IpStats {
    u32 fragments, bad_checksum, not_ours, unknown_protocol;
    u32 bad_header;   // header length below 20 or beyond the buffer, total length too short
    u32 queue_full;   // ip_input found the input queue full
};
extern IpStats ip_stats;

extern PacketQueue ip_input_queue;
// The input queue exists and has no free slot: a link layer that can hold its sender off (a USB
// function's endpoint NAKs until it is armed) waits rather than hand in a packet to be dropped.
bool ip_input_full();

// Ones' complement sum of count bytes (an odd last byte padded with zero), not complemented;
// a header or segment whose sum with its checksum field is 0xFFFF is valid.
u16 ip_checksum(const void* bytes, u32 count);
// The sum as ip_checksum, started from an earlier partial sum (for pseudo headers).
u16 ip_checksum_add(u16 sum, const void* bytes, u32 count);
// Writes the complement of sum into a 2-byte checksum field.
void ip_store_checksum(u8* field, u16 sum);
u16 ip_next_id();
u32 ip_is_broadcast(NetworkIf* ifc, u32 address);
u32 ip_accept(NetworkIf* ifc, const IpHeader* h);
u32 ip_input_thread(u32);
// Checks and classifies one received packet (b's data at the IP header); owns b.
void ip_dispatch(Netbuf* b);
// Fills the 20-byte header at h (checksum included).
void ip_build_header(IpHeader* h, u32 total, u16 id, u16 fragment, u8 ttl, u8 protocol,
                     u32 source, u32 destination);

// Routing. An entry's network is the address ANDed with its mask; 255.255.255.255/255.255.255.255
// matches every address. A matching entry with enabled 0 means no route.
struct RouteEntry {
    u32 network, mask, enabled;
    u32 interface; // NetworkIf
};
static_assert(sizeof(RouteEntry) == 16);
struct RouteTable {
    u32 count;
    u32 entries; // RouteEntry array
    u32 capacity;
};
extern RouteTable route_global;
NetworkIf* route_lookup(u32 address);
u32 ip_route_usb();
void ip_set_route_usb();
// Replace a table whole (the network natives' way): a new array of capacity entries holding
// the count given; the old one is freed. 0, or an ErrorCode when the heap refuses.
u32 route_set_global(const RouteEntry* entries, u32 count);
u32 route_set_group(ThreadGroup* group, const RouteEntry* entries, u32 count, u32 capacity);
// Append one entry to a table made with room for it (route_set_* with a capacity): false when the
// table is full. The entry is written before it is counted, so a lookup meanwhile never reads it
// half made.
bool route_add_global(const RouteEntry& entry);
bool route_add_group(ThreadGroup* group, const RouteEntry& entry);
// An empty global table with room for capacity entries: 0 or an ErrorCode.
u32 route_reserve_global(u32 capacity);

// Entry points of the protocols above IP (ip_dispatch hands them the buffer).
void icmp_input(Netbuf* b, IpHeader* ip, u8* icmp);
void igmp_input(Netbuf* b, IpHeader* ip, u8* igmp);
void tcp_input(Netbuf* b, IpHeader* ip, u8* tcp);
void udp_input(Netbuf* b, IpHeader* ip, u8* udp);
// A 56-byte ICMP error about the packet in b (not consumed) to destination.
void icmp_error(u32 destination, u32 type, u32 code, Netbuf* b, u8* transport);
void ip_proto_unreach(Netbuf* b, IpHeader* ip);

struct IcmpStats {
    u32 echo_replies;      // received
    u32 echo_requests;     // answered
    u32 echo_replies_sent;
    u32 unreachable, source_quench, redirects, time_exceeded, parameter_problems;
    u32 timestamp_requests, timestamp_replies, info_requests, info_replies;
    u32 bad_checksum;
    u32 errors_sent; // icmp_error messages that left
};
extern IcmpStats icmp_stats;

// The handset's multicast memberships (one set for all interfaces).
constexpr u32 IGMP_GROUPS = 8;
constexpr s32 IGMP_PRIORITY = 18;
struct IgmpGroup {
    u32 group;
    u32 members; // igmp_add calls not matched by igmp_drop; 0: free
    u32 timer;   // KernelTimer of the pending report
};
struct IgmpState {
    LockWord lock;
    IgmpGroup groups[IGMP_GROUPS];
    u32 version2; // 0 while a version 1 router was heard within 400 s
    u32 v1_timer; // KernelTimer
    u32 semaphore, thread;
};
extern IgmpState igmp_state;
void igmp_start();
void igmp_stop();
void igmp_add(NetworkIf* ifc, u32 group);
void igmp_drop(NetworkIf* ifc, u32 group);
void igmp_update_filter(NetworkIf* ifc);
void igmp_send(u32 destination, u32 group, u32 type);
u32 igmp_report_thread(u32);
void tcp_start();
void tcp_stop();
// The Ethernet output of kinds 1 to 3 (resolves the next hop): non-zero when it took b.
u32 ether_output(Netbuf* b);
// The Java side's network-traffic indication is netTrafficEvent_post of native/os_entry.h.
