// Stand-ins for what the stack calls of neighbours still to come: the stack's fixed-address flag,
// the network natives' domain name (kept), and the Java side's traffic event (recorded).
#include <cstring>

#include "native/os_entry.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/proto_standin.h"

u32 proto_standin_fixed_address = 1;

namespace {

ProtoStandinLog g_log;

} // namespace

// Without the stack's configuration the interfaces keep the addresses their drivers choose.
u32 ip_fixed_address_flag() {
    return proto_standin_fixed_address;
}

void net_setDomainName(const char* text, u32 length) {
    if (length >= sizeof g_log.domain) length = sizeof g_log.domain - 1;
    if (text) memcpy(g_log.domain, text, length);
    g_log.domain[text ? length : 0] = 0;
    g_log.domain_sets++;
}

// Weak: the class library's natives define the real post; links without them record it here.
__attribute__((weak)) void netTrafficEvent_post(u8 status) {
    g_log.traffic_posts++;
    g_log.traffic_last = status;
}

ProtoStandinLog* proto_standin_log() {
    return &g_log;
}
