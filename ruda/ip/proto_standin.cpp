// Stand-ins for what the stack calls of neighbours still to come: the stack's fixed-address flag
// and the Java side's traffic event (recorded). The domain name's is domain_standin.cpp.
#include <cstring>

#include "native/os_entry.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/proto_standin.h"

u32 proto_standin_fixed_address = 1;

ProtoStandinLog proto_standin_record;

// Without the stack's configuration the interfaces keep the addresses their drivers choose.
u32 ip_fixed_address_flag() {
    return proto_standin_fixed_address;
}

void ip_set_fixed_address_flag(u32 fixed) {
    proto_standin_fixed_address = fixed ? 1 : 0;
}

// Weak: the class library's natives define the real post; links without them record it here.
__attribute__((weak)) void netTrafficEvent_post(u8 status) {
    proto_standin_record.traffic_posts++;
    proto_standin_record.traffic_last = status;
}

ProtoStandinLog* proto_standin_log() {
    return &proto_standin_record;
}
