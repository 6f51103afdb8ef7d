// Stand-ins for the protocols that later build on the IP floor: ICMP (errors are sent, a
// destination unreachable about a UDP datagram reaches its socket, a protocol or port
// unreachable about a TCP segment reaches tcp_icmp_error, other messages are kept for tests),
// IGMP (nothing yet), Ethernet and ARP (interfaces are entered and announced, received frames
// kept for tests, output refused), the DHCP server and the packet log (counted), and the Java
// side's traffic event (recorded).
#include <cstring>

#include "native/os_entry.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/proto_standin.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/ip/udp.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"

u32 ip_log_flags;
u32 proto_standin_fixed_address = 1;

namespace {

ProtoStandinLog g_log;
bool g_ready;

constexpr u32 kIcmpErrorBytes = 56;

void log_init() {
    if (g_ready) return;
    g_ready = true;
    pktq_init(&g_log.icmp, NETIF_QUEUE_SLOTS);
    pktq_init(&g_log.ether, NETIF_QUEUE_SLOTS);
    g_log.icmp.semaphore = ptr_word(sem_create());
    g_log.ether.semaphore = ptr_word(sem_create());
}

Netbuf* next(PacketQueue* q, u32 ms) {
    for (u32 waited = 0;; waited++) {
        Netbuf* b = pktq_get(q, 0);
        if (b && !is_error_ptr(b)) return b;
        if (waited >= ms) return nullptr;
        sleep_ticks(TICKS_PER_MS);
    }
}

void keep(PacketQueue* q, u32* dropped, Netbuf* b) {
    log_init();
    if (!pktq_put(q, b)) {
        (*dropped)++;
        netbuf_free(b);
    }
}

} // namespace

void icmp_input(Netbuf* b, IpHeader* ip, u8* icmp) {
    u32 header = (ip->version_ihl & 15) * 4u;
    u32 total = get16(ip->total_length);
    if (total > u32(b->length)) total = u32(b->length);
    u32 length = total > header ? total - header : 0;
    // A destination unreachable quoting a whole IP header and the 8 bytes of a UDP header.
    if (length >= 8 + 28 && icmp[0] == 3 && icmp[1] <= 5) {
        auto* quoted = reinterpret_cast<IpHeader*>(icmp + 8);
        u32 qh = (quoted->version_ihl & 15) * 4u;
        if (qh >= IP_HEADER && 8 + qh + 8 <= length && quoted->protocol == IP_PROTO_UDP) {
            udp_icmp_error(b, quoted);
            netbuf_free(b);
            return;
        }
        // A protocol or port unreachable about a TCP segment: its connection's error.
        if (qh >= IP_HEADER && 8 + qh + 8 <= length && quoted->protocol == IP_PROTO_TCP &&
            (icmp[1] == 2 || icmp[1] == 3)) {
            tcp_icmp_error(quoted, 1, icmp[1] == 2 ? "Protocol Unreachable" : "Port Unreachable");
            netbuf_free(b);
            return;
        }
    }
    keep(&g_log.icmp, &g_log.icmp_dropped, b);
}

void icmp_error(u32 destination, u32 type, u32 code, Netbuf* b, u8* transport) {
    Netbuf* e = netbuf_alloc();
    if (!e) return;
    NetworkIf* ifc = netbuf_if(b);
    e->interface = b->interface;
    u8* p = netbuf_data(e);
    memset(p, 0, kIcmpErrorBytes);
    u8* m = p + IP_HEADER;
    m[0] = u8(type), m[1] = u8(code);
    // The quote holds only bytes of the packet itself (a short one leaves zeros).
    u8* packet = netbuf_data(b);
    s32 end = s32(get16(packet + 2));
    if (end > b->length) end = b->length;
    s32 after = end - s32(transport - packet);
    memcpy(m + 8, packet, IP_HEADER);
    if (after > 0) memcpy(m + 8 + IP_HEADER, transport, u32(after < 8 ? after : 8));
    ip_store_checksum(m + 2, ip_checksum(m, kIcmpErrorBytes - IP_HEADER));
    auto* h = reinterpret_cast<IpHeader*>(p);
    ip_build_header(h, kIcmpErrorBytes, ip_next_id(), 0, 255, IP_PROTO_ICMP,
                    ifc ? ifc->address : 0, destination);
    h->tos = 0xC0;
    h->checksum[0] = h->checksum[1] = 0;
    ip_store_checksum(h->checksum, ip_checksum(h, IP_HEADER));
    if (netif_output(e, s32(kIcmpErrorBytes))) g_log.icmp_errors_sent++;
}

void igmp_input(Netbuf* b, IpHeader*, u8*) {
    netbuf_free(b);
}
void igmp_start() {}
void igmp_stop() {}
void igmp_add(NetworkIf*, u32) {}
void igmp_drop(NetworkIf*, u32) {}

u32 ether_output(Netbuf*) {
    return 0; // no ARP yet: netif_output frees the packet
}

void netif_start(NetworkIf* ifc) {
    g_log.starts++;
    osEventPost("NetworkIf", "up", int(ptr_word(ifc)));
}

void netif_stop(NetworkIf* ifc) {
    g_log.stops++;
    osEventPost("NetworkIf", "down", int(ptr_word(ifc)));
}

void ether_input(Netbuf* b, u32 type) {
    b->link = type;
    keep(&g_log.ether, &g_log.ether_dropped, b);
}

void ether_attach(NetworkIf* ifc) {
    ifc->description = ptr_word("Ethernet interface");
    ifc->kind = 1;
    netif_add(ifc);
    osEventPost(word_ptr<const char>(ifc->short_name), "OSAdd", int(ptr_word(ifc)));
}

void ether_log_packet(NetworkIf*, const u8*, u32, const u8*, u32) {
    g_log.logged_packets++;
}

// Without the stack's configuration the interfaces keep the addresses their drivers choose.
u32 ip_fixed_address_flag() {
    return proto_standin_fixed_address;
}

void dhcpd_start(NetworkIf*) {
    g_log.dhcpd_running = 1;
    g_log.dhcpd_starts++;
}

void dhcpd_stop(NetworkIf*) {
    g_log.dhcpd_running = 0;
}

// Weak: the class library's natives define the real post; links without them record it here.
__attribute__((weak)) void netTrafficEvent_post(u8 status) {
    g_log.traffic_posts++;
    g_log.traffic_last = status;
}

ProtoStandinLog* proto_standin_log() {
    log_init();
    return &g_log;
}

Netbuf* proto_standin_next_icmp(u32 ms) {
    log_init();
    return next(&g_log.icmp, ms);
}

Netbuf* proto_standin_next_ether(u32 ms) {
    log_init();
    return next(&g_log.ether, ms);
}
