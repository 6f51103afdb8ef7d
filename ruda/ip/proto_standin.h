// What the stand-ins of the stack's neighbours (proto_standin.cpp, domain_standin.cpp) keep for
// tests: the domain name and the Java side's traffic indications.
#pragma once

#include "ruda/ip/netif.h"

struct ProtoStandinLog {
    char domain[64];     // the last net_setDomainName
    u32 domain_sets;
    u32 traffic_posts, traffic_last; // netTrafficEvent_post calls and the last value
};
ProtoStandinLog* proto_standin_log();
// What ip_fixed_address_flag answers (1 unless a test changes it).
extern u32 proto_standin_fixed_address;
