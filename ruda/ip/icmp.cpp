// ICMP (RFC 792): echo replies, destination unreachable and source quench handed to TCP and UDP,
// the counters, and the 56-byte errors the stack sends about packets it cannot deliver.
#include <cstring>

#include "ruda/ip/ip.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/ip/udp.h"

IcmpStats icmp_stats;

namespace {

constexpr u32 kErrorBytes = 56;

const char* const kUnreachable[6] = {"Network Unreachable",
                                     "Host Unreachable",
                                     "Protocol Unreachable",
                                     "Port Unreachable",
                                     "Fragmentation needed and DF set",
                                     "Source Route Failed"};

// The IP header quoted in an error message of length bytes, with 8 bytes after it; else null.
IpHeader* quoted_header(u8* icmp, u32 length) {
    if (length < 8 + IP_HEADER + 8) return nullptr;
    auto* q = reinterpret_cast<IpHeader*>(icmp + 8);
    u32 qh = (q->version_ihl & 15) * 4u;
    if (qh < IP_HEADER || 8 + qh + 8 > length) return nullptr;
    return q;
}

void echo_reply(Netbuf* b, IpHeader* ip, u8* icmp, u32 length) {
    NetworkIf* ifc = netbuf_if(b);
    u32 source = get32(ip->source), destination = get32(ip->destination);
    // Never answered: a request from one of our own addresses or a broadcast, or one sent to a
    // broadcast or multicast address (no amplification).
    if (netif_has_address(source) || ip_is_broadcast(ifc, source) || ip_is_multicast(source) ||
        ip_is_broadcast(ifc, destination) || ip_is_multicast(destination) || !ifc) {
        netbuf_free(b);
        return;
    }
    icmp_stats.echo_requests++;
    u8* p = netbuf_data(b);
    memmove(p + IP_HEADER, icmp, length); // the request's IP options are dropped
    u8* m = p + IP_HEADER;
    m[0] = 0;
    m[2] = m[3] = 0;
    ip_store_checksum(m + 2, ip_checksum(m, length));
    auto* h = reinterpret_cast<IpHeader*>(p);
    ip_build_header(h, IP_HEADER + length, ip_next_id(), 0, 255, IP_PROTO_ICMP, destination, source);
    if (netif_output(b, s32(IP_HEADER + length))) icmp_stats.echo_replies_sent++;
}

} // namespace

void icmp_input(Netbuf* b, IpHeader* ip, u8* icmp) {
    u32 header = (ip->version_ihl & 15) * 4u;
    u32 total = get16(ip->total_length);
    u32 room = u32(b->length);
    if (total > room) total = room;
    u32 length = total > header ? total - header : 0;
    if (length < 8 || ip_checksum(icmp, length) != 0xFFFF) {
        icmp_stats.bad_checksum++;
        netbuf_free(b);
        return;
    }
    u8 type = icmp[0], code = icmp[1];
    switch (type) {
    case 8:
        echo_reply(b, ip, icmp, length);
        return;
    case 3:
        icmp_stats.unreachable++;
        if (code <= 5) {
            if (IpHeader* q = quoted_header(icmp, length)) {
                if (q->protocol == IP_PROTO_TCP)
                    tcp_icmp_error(q, 1, kUnreachable[code]);
                else if (q->protocol == IP_PROTO_UDP)
                    udp_icmp_error(b, q);
            }
        }
        break;
    case 4:
        icmp_stats.source_quench++;
        if (IpHeader* q = quoted_header(icmp, length))
            if (q->protocol == IP_PROTO_TCP) tcp_icmp_error(q, 2, nullptr);
        break;
    case 0:
        icmp_stats.echo_replies++;
        break;
    case 5:
        icmp_stats.redirects++;
        break;
    case 11:
        icmp_stats.time_exceeded++;
        break;
    case 12:
        icmp_stats.parameter_problems++;
        break;
    case 13:
        icmp_stats.timestamp_requests++;
        break;
    case 14:
        icmp_stats.timestamp_replies++;
        break;
    case 15:
        icmp_stats.info_requests++;
        break;
    case 16:
        icmp_stats.info_replies++;
        break;
    default:
        break;
    }
    netbuf_free(b);
}

void icmp_error(u32 destination, u32 type, u32 code, Netbuf* b, u8* transport) {
    Netbuf* e = netbuf_alloc();
    if (!e) return;
    NetworkIf* ifc = netbuf_if(b);
    e->interface = b->interface;
    u8* p = netbuf_data(e);
    memset(p, 0, kErrorBytes);
    u8* m = p + IP_HEADER;
    m[0] = u8(type), m[1] = u8(code);
    // The quote holds only bytes of the packet itself (a short one leaves zeros).
    u8* packet = netbuf_data(b);
    s32 end = s32(get16(packet + 2));
    if (end > b->length) end = b->length;
    s32 after = end - s32(transport - packet);
    memcpy(m + 8, packet, IP_HEADER);
    if (after > 0) memcpy(m + 8 + IP_HEADER, transport, u32(after < 8 ? after : 8));
    ip_store_checksum(m + 2, ip_checksum(m, kErrorBytes - IP_HEADER));
    auto* h = reinterpret_cast<IpHeader*>(p);
    ip_build_header(h, kErrorBytes, ip_next_id(), 0, 255, IP_PROTO_ICMP, ifc ? ifc->address : 0,
                    destination);
    h->tos = 0xC0;
    h->checksum[0] = h->checksum[1] = 0;
    ip_store_checksum(h->checksum, ip_checksum(h, IP_HEADER));
    if (netif_output(e, s32(kErrorBytes))) icmp_stats.errors_sent++;
}
