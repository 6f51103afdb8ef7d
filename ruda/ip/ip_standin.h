// What the IP stack's stand-in (ip_standin.cpp) keeps for tests until the stack lands: the
// datagrams handed to ip_input and the frames handed to ether_input, in arrival order, and the
// interface events it saw.
#pragma once

#include "ruda/ip/netif.h"

struct IpStandinLog {
    PacketQueue input; // ip_input's datagrams (at most 31 kept; more are freed and counted)
    PacketQueue ether; // ether_input's frames, their type in the buffer's link word
    u32 input_dropped; // refused because the log was full
    u32 ether_dropped;
    u32 logged_packets; // ether_log_packet calls
    u32 starts, stops;  // netif_start, netif_stop
    u32 dhcpd_running;  // dhcpd_start minus dhcpd_stop
    u32 dhcpd_starts;
};
IpStandinLog* ip_standin_log();
// Waits up to ms for the next logged datagram (ip_input) or frame (ether_input); null when none.
Netbuf* ip_standin_next_input(u32 ms);
Netbuf* ip_standin_next_ether(u32 ms);
// What ip_fixed_address_flag answers (1 unless a test changes it).
extern u32 ip_standin_fixed_address;
// Free netbufs of the pool.
u32 ip_standin_free_netbufs();
