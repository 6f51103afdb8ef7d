// What the stand-ins of the stack's neighbours (proto_standin.cpp) keep for tests: the frames and
// packets given to the packet log, the domain name, and the Java side's traffic indications.
#pragma once

#include "ruda/ip/netif.h"

struct ProtoStandinLog {
    PacketQueue logged;  // ether_log_packet's copies (at most 31 kept)
    u32 logged_packets;  // ether_log_packet calls
    char domain[64];     // the last net_setDomainName
    u32 domain_sets;
    u32 traffic_posts, traffic_last; // netTrafficEvent_post calls and the last value
};
ProtoStandinLog* proto_standin_log();
// Waits up to ms for the next logged copy (data at its prefix, the interface set); null when none.
Netbuf* proto_standin_next_logged(u32 ms);
// What ip_fixed_address_flag answers (1 unless a test changes it).
extern u32 proto_standin_fixed_address;
