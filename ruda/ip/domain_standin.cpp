// Stand-in for the network natives' domain name (native/java/net/NetNames.cpp), for links
// without the class library's natives: the last name the BOOTP client handed in is kept in the
// stand-ins' record for tests.
#include <cstring>

#include "native/os_entry.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/proto_standin.h"

void net_setDomainName(const char* text, u32 length) {
    ProtoStandinLog* log = proto_standin_log();
    if (length >= sizeof log->domain) length = sizeof log->domain - 1;
    if (text) memcpy(log->domain, text, length);
    log->domain[text ? length : 0] = 0;
    log->domain_sets++;
}
