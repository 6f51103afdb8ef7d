// The IP layer's start, the input queue with its thread, the checks that classify a received
// packet before a protocol gets it, the header checksum and the identification counter.
#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/udp.h"
#include "ruda/omap/console/lcdcon.h"

IpStats ip_stats;
PacketQueue ip_input_queue;

namespace {

u16 g_next_id;

u32 fold(u32 sum) {
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    return sum;
}

KernelThread* start_thread(ThreadEntry entry) {
    KernelThread* t = thr_create(tcpip_group, entry, 0);
    if (is_error_ptr(t) || !t) return nullptr;
    thr_set_priority(t, IP_THREAD_PRIORITY);
    return t;
}

} // namespace

u16 ip_checksum_add(u16 start, const void* bytes, u32 count) {
    // Words in the processor's byte order: the checksum bytes come out as RFC 1071's in memory.
    const u8* p = static_cast<const u8*>(bytes);
    u32 sum = start;
    for (; count >= 2; p += 2, count -= 2) {
        u16 w;
        memcpy(&w, p, 2);
        sum += w;
        if (sum & 0x80000000u) sum = fold(sum);
    }
    if (count) {
        u8 last[2] = {p[0], 0};
        u16 w;
        memcpy(&w, last, 2);
        sum += w;
    }
    return u16(fold(sum));
}

u16 ip_checksum(const void* bytes, u32 count) {
    return ip_checksum_add(0, bytes, count);
}

void ip_store_checksum(u8* field, u16 sum) {
    u16 c = u16(~sum);
    memcpy(field, &c, 2);
}

u16 ip_next_id() {
    return g_next_id++;
}

void ip_build_header(IpHeader* h, u32 total, u16 id, u16 fragment, u8 ttl, u8 protocol,
                     u32 source, u32 destination) {
    h->version_ihl = 0x45;
    h->tos = 0;
    put16(h->total_length, total);
    put16(h->id, id);
    put16(h->fragment, fragment);
    h->ttl = ttl;
    h->protocol = protocol;
    h->checksum[0] = h->checksum[1] = 0;
    put32(h->source, source);
    put32(h->destination, destination);
    ip_store_checksum(h->checksum, ip_checksum(h, IP_HEADER));
}

u32 ip_is_broadcast(NetworkIf* ifc, u32 address) {
    if (address == IP_BROADCAST) return 1;
    if (!ifc) return 0;
    u32 mask = ifc->netmask;
    if (mask == 0xFFFFFFFFu || (address & mask) != (ifc->address & mask)) return 0;
    u32 host = address & ~mask;
    return host == ~mask || host == 0 ? 1 : 0;
}

u32 ip_accept(NetworkIf* ifc, const IpHeader* h) {
    u32 dst = get32(h->destination);
    u32 local = ifc ? ifc->address : 0;
    if (local && dst == local) return IP_ACCEPT_OURS;
    if (ip_is_multicast(dst)) return IP_ACCEPT_MULTICAST;
    if (ip_is_broadcast(ifc, dst)) return IP_ACCEPT_BROADCAST;
    // An unconfigured interface takes UDP to any address (BOOTP and DHCP replies).
    if (!local && h->protocol == IP_PROTO_UDP) return IP_ACCEPT_OURS;
    return IP_ACCEPT_NONE;
}

void ip_input(Netbuf* b) {
    if (!pktq_put(&ip_input_queue, b)) {
        ip_stats.queue_full++;
        netbuf_free(b);
    }
}

bool ip_input_full() {
    return ip_input_queue.capacity && pktq_full(&ip_input_queue);
}

void ip_proto_unreach(Netbuf* b, IpHeader* ip) {
    if (ip_accept(netbuf_if(b), ip) == IP_ACCEPT_OURS)
        icmp_error(get32(ip->source), 3, 2, b, reinterpret_cast<u8*>(ip) + (ip->version_ihl & 15) * 4);
    ip_stats.unknown_protocol++;
    netbuf_free(b);
}

void ip_dispatch(Netbuf* b) {
    auto* h = reinterpret_cast<IpHeader*>(netbuf_data(b));
    // The header's own lengths are checked against the buffer before anything is read by them.
    s32 room = s32(NETBUF_PAYLOAD - (b->data - ptr_word(b->payload)));
    u32 header = (h->version_ihl & 15) * 4u;
    if (b->length < s32(IP_HEADER) || b->length > room || header < IP_HEADER ||
        header > u32(b->length) || get16(h->total_length) < header) {
        ip_stats.bad_header++;
        netbuf_free(b);
        return;
    }
    if (ip_checksum(h, header) != 0xFFFF) {
        ip_stats.bad_checksum++;
        netbuf_free(b);
        return;
    }
    if (ip_accept(netbuf_if(b), h) == IP_ACCEPT_NONE) {
        ip_stats.not_ours++;
        netbuf_free(b);
        return;
    }
    if (get16(h->fragment) & IP_OFFSET_MASK) {
        ip_stats.fragments++;
        netbuf_free(b);
        return;
    }
    u8* transport = netbuf_data(b) + header;
    switch (h->protocol) {
    case IP_PROTO_ICMP:
        icmp_input(b, h, transport);
        break;
    case IP_PROTO_IGMP:
        igmp_input(b, h, transport);
        break;
    case IP_PROTO_TCP:
        tcp_input(b, h, transport);
        break;
    case IP_PROTO_UDP:
        udp_input(b, h, transport);
        break;
    default:
        ip_proto_unreach(b, h);
    }
}

u32 ip_input_thread(u32) {
    PacketQueue* q = &ip_input_queue;
    if (!q->semaphore) return 0;
    // The wait is queued under the ring's lock (pktq_get), so a packet put between the last
    // look and the sleep still wakes the thread.
    for (;;) {
        Netbuf* b = pktq_get(q, 1);
        if (b == word_ptr<Netbuf>(NET_E_INTERRUPTED)) return 0;
        if (!b) continue;
        NetworkIf* ifc = netbuf_if(b);
        if (ifc) {
            ifc->packets_in++;
            if (b->length >= s32(IP_HEADER)) ifc->bytes_in += get16(netbuf_data(b) + 2);
            if (ifc->kind == 11 || ifc->kind == 12 || ifc->kind == 16) netif_note_traffic(ifc);
        }
        ip_dispatch(b);
    }
}

void ip_start() {
    eipconv_init();
    if (tcpip_group) {
        group_set_std_device(tcpip_group, 1, ptr_word(&con_device));
        group_set_std_device(tcpip_group, 2, ptr_word(&con_device));
    }
    g_next_id = 0;
    // The input queue exists before any link layer can hand a packet in, even one that runs
    // before the input thread first does.
    Semaphore* sem = sem_create();
    if (!is_error_ptr(sem)) {
        pktq_init(&ip_input_queue, IP_INPUT_SLOTS);
        ip_input_queue.semaphore = ptr_word(sem);
    }
    igmp_start();
    udp_init();
    tcp_start();
    start_thread(ip_input_thread);
    start_thread(traffic_thread);
}

void ip_stop() {
    tcp_stop();
    igmp_stop();
}
