// What the stand-ins of the stack's later protocols (proto_standin.cpp) keep for tests: the ICMP
// messages that reached ICMP input, the frames handed to ether_input (their type in the buffer's
// link word), the interface and DHCP-server events, and the Java side's traffic indications.
#pragma once

#include "ruda/ip/netif.h"

struct ProtoStandinLog {
    PacketQueue icmp;  // icmp_input's packets other than UDP unreachables (at most 31 kept)
    PacketQueue ether; // ether_input's frames
    u32 icmp_dropped, ether_dropped;
    u32 icmp_errors_sent;
    u32 logged_packets; // ether_log_packet calls
    u32 starts, stops;  // netif_start, netif_stop
    u32 dhcpd_running;  // dhcpd_start minus dhcpd_stop
    u32 dhcpd_starts;
    u32 traffic_posts, traffic_last; // netTrafficEvent_post calls and the last value
};
ProtoStandinLog* proto_standin_log();
// Waits up to ms for the next kept ICMP packet (data at its IP header) or frame; null when none.
Netbuf* proto_standin_next_icmp(u32 ms);
Netbuf* proto_standin_next_ether(u32 ms);
// What ip_fixed_address_flag answers (1 unless a test changes it).
extern u32 proto_standin_fixed_address;
