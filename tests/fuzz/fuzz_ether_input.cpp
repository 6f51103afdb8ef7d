// Frames into ether_input (ARP and IPv4, other types), ICMP and IGMP messages straight into
// their input behind a valid IP header, requests into the DHCP server's answer and replies into
// the BOOTP client's parser: nothing may read outside its input, and after the output queue and
// the ARP cache's waiting frames are drained every one of the 32 network buffers is free again.
#include <cstdlib>
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/udp.h"

namespace {

EtherIf g_e;
DhcpdMemory g_memory;
UdpSocket* g_sock;

void setup() {
    netbufs();
    pktq_init(&ip_input_queue, IP_INPUT_SLOTS);
    ip_input_queue.semaphore = ptr_word(sem_create());
    g_e.base.name = ptr_word("fuzz0");
    g_e.base.short_name = ptr_word("usb");
    const u8 own[6] = {2, 0xCA, 0xFE, 0, 0, 1}, host[6] = {2, 0xCA, 0xFE, 0, 0, 2};
    memcpy(g_e.own_hw, own, 6);
    memcpy(g_e.host_hw, host, 6);
    ether_attach(&g_e.base);
    g_e.base.address = 0xC0A8FE01;
    g_e.base.netmask = 0xFFFFFF00;
    g_e.base.gateway = 0xC0A8FEFE;
    g_e.base.link_word = 1;
    g_e.host_address = 0xC0A8FE02;
    RouteEntry r = {0xFFFFFFFFu, 0xFFFFFFFFu, 1, ptr_word(&g_e.base)};
    route_set_global(&r, 1);
    igmp_start();
    g_sock = udp_open();
    udp_bind(g_sock, 0, 5000);
    igmp_join(g_sock, 0xE0000005);
}

void drain() {
    while (Netbuf* b = pktq_get(&g_e.base.output, 0)) {
        if (b->length < 20 || b->length > s32(NETBUF_PAYLOAD)) abort();
        netbuf_free(b);
    }
    for (ArpEntry& a : g_e.arp)
        arp_free_waiting(&a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setup(), true);
    (void)ready;
    if (size < 2) return 0;
    u8 mode = data[0];
    data++, size--;
    u32 kind = mode & 7;
    if (kind >= 5) {
        // The address services' parsers on a 552-byte room.
        u8 msg[DHCP_BUFFER];
        u32 n = size < DHCP_BUFFER ? u32(size) : DHCP_BUFFER;
        memset(msg, 0xA5, sizeof msg);
        memcpy(msg, data, n);
        if (kind == 5) {
            if (n >= 34) memcpy(msg + 28, g_e.host_hw, 6); // past the hardware check
            u32 to = 0;
            u32 reply = dhcpd_answer(&g_e, &g_memory, msg, n, 0, &to);
            if (reply > DHCP_BUFFER || g_memory.prl_count > sizeof g_memory.prl) abort();
        } else {
            g_e.base.config_flags = 7;
            bootp_apply(&g_e, msg, n);
        }
        return 0;
    }
    Netbuf* b = netbuf_alloc();
    if (!b) abort();
    size_t room = NETBUF_PAYLOAD - NETBUF_HEADROOM;
    u8* p = netbuf_data(b);
    b->interface = ptr_word(&g_e.base);
    if (kind <= 2) {
        size_t n = size < room ? size : room;
        memcpy(p, data, n);
        b->length = s32(n);
        ether_input(b, kind == 0 ? ETHER_TYPE_ARP : kind == 1 ? ETHER_TYPE_IP : 0xDD86);
    } else {
        // ICMP or IGMP behind a header that ip_dispatch would pass.
        size_t n = size < room - 20 ? size : room - 20;
        u8 protocol = kind == 3 ? IP_PROTO_ICMP : IP_PROTO_IGMP;
        u16 total = u16((mode & 8) ? 20 + n : (u32(data[0]) << 8 | data[n > 1 ? 1 : 0]));
        u32 from = (mode & 16) ? 0xC0A8FEFF : 0xC0A8FE09;
        ip_build_header(reinterpret_cast<IpHeader*>(p), total < 20 ? 20 : total, 1, 0, 64,
                        protocol, from, (mode & 32) ? 0xE0000001u : 0xC0A8FE01u);
        memcpy(p + 20, data, n);
        b->length = s32(20 + n);
        if (protocol == IP_PROTO_ICMP)
            icmp_input(b, reinterpret_cast<IpHeader*>(p), p + 20);
        else
            igmp_input(b, reinterpret_cast<IpHeader*>(p), p + 20);
    }
    // What reached the IP input queue (no thread runs here) is dispatched too.
    while (Netbuf* q = pktq_get(&ip_input_queue, 0))
        ip_dispatch(q);
    drain();
    if (netbuf_free_count() != NETBUF_POOL) abort();
    return 0;
}
