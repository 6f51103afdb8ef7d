// Ethernet interfaces of the stack: attaching and detaching them, their start and stop with the
// transmit and ARP threads, frames in (IPv4 to ip_input, ARP to arp_input) and out (the 14-byte
// header in front of the IP packet, broadcast and multicast mapping, the next hop through the ARP
// cache), and the multicast filter.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/queue/osevent.h"

namespace {

constexpr u32 kMaxGroups = 9;
const u8 kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

EtherIf* E(NetworkIf* ifc) {
    return reinterpret_cast<EtherIf*>(ifc);
}

u8* frame_of(Netbuf* b) {
    return netbuf_data(b) - ETHER_HEADER;
}

void multicast_hw(u8 hw[6], u32 group) {
    hw[0] = 0x01, hw[1] = 0x00, hw[2] = 0x5E;
    hw[3] = u8((group >> 16) & 0x7F), hw[4] = u8(group >> 8), hw[5] = u8(group);
}

KernelThread* start_thread(ThreadEntry entry, NetworkIf* ifc) {
    KernelThread* t = thr_create(tcpip_group, entry, ptr_word(ifc));
    if (!t || is_error_ptr(t)) return nullptr;
    thr_joinable(t);
    thr_set_priority(t, ETHER_THREAD_PRIORITY);
    return t;
}

void stop_thread(u32* slot) {
    auto* t = word_ptr<KernelThread>(*slot);
    *slot = 0;
    if (!t) return;
    thr_interrupt(t);
    thr_join(t);
}

} // namespace

void ether_attach(NetworkIf* ifc) {
    ifc->description = ptr_word("Ethernet interface");
    ifc->kind = 1;
    netif_add(ifc);
    osEventPost(word_ptr<const char>(ifc->short_name), "OSAdd", int(ptr_word(ifc)));
}

void ether_detach(u32 key1, u32 key2) {
    NetworkIf* ifc = netif_find_by_link(key1, key2);
    if (!ifc) return;
    EtherIf* e = E(ifc);
    ifc->link_word = 0;
    stop_thread(&e->rx_thread);
    osEventPost(word_ptr<const char>(ifc->short_name), "OSDel", int(ptr_word(ifc)));
    netif_remove(ifc);
    for (ArpEntry& a : e->arp)
        arp_free_waiting(&a);
    efree(e);
}

void netif_start(NetworkIf* ifc) {
    EtherIf* e = E(ifc);
    e->xmit_thread = ptr_word(start_thread(ether_xmit_thread, ifc));
    e->arp_thread = ptr_word(start_thread(arp_timer_thread, ifc));
    igmp_update_filter(ifc);
    if (ifc->config_flags)
        bootp_start(ifc);
    else
        osEventPost("NetworkIf", "up", int(ptr_word(ifc)));
}

void netif_stop(NetworkIf* ifc) {
    EtherIf* e = E(ifc);
    stop_thread(&e->xmit_thread);
    stop_thread(&e->arp_thread);
    bootp_stop(ifc);
    osEventPost("NetworkIf", "down", int(ptr_word(ifc)));
}

void ether_input(Netbuf* b, u32 type) {
    if (ip_log_flags)
        ether_log_packet(netbuf_if(b), netbuf_data(b), u32(b->length), frame_of(b), ETHER_HEADER);
    if (type == ETHER_TYPE_IP)
        ip_input(b);
    else if (type == ETHER_TYPE_ARP)
        arp_input(b);
    else
        netbuf_free(b);
}

u32 ether_queue(Netbuf* b) {
    NetworkIf* ifc = netbuf_if(b);
    return ifc ? pktq_put(&ifc->output, b) : 0;
}

u32 ether_output(Netbuf* b) {
    NetworkIf* ifc = netbuf_if(b);
    EtherIf* e = E(ifc);
    if (!ifc->link_word || b->data < ptr_word(b->payload) + ETHER_HEADER || b->length < s32(IP_HEADER))
        return 0;
    u8* f = frame_of(b);
    memcpy(f + 6, e->own_hw, 6);
    f[12] = 0x08, f[13] = 0x00;
    u32 d = get32(netbuf_data(b) + 16);
    if (ip_is_broadcast(ifc, d)) {
        memcpy(f, kBroadcast, 6);
        return ether_queue(b);
    }
    if (ip_is_multicast(d)) {
        multicast_hw(f, d);
        return ether_queue(b);
    }
    u32 hop = (d & ifc->netmask) == (ifc->address & ifc->netmask) ? d : ifc->gateway;
    if (!hop) return 0; // off the link with no gateway: nobody to send it to
    u64 now = ticks_now();
    ArpEntry* a = arp_find(e, hop, 0);
    if (a && a->valid && now < a->refresh + ARP_LIFETIME_TICKS) {
        // Still served from the cache; past its refresh time every packet also asks again.
        if (now >= a->refresh) arp_send(e, hop, nullptr);
        memcpy(f, a->hw, 6);
        return ether_queue(b);
    }
    if (!a) a = arp_find(e, hop, 1);
    a->valid = 0;
    b->link = 0;
    lock_acquire(&a->lock);
    if (!a->waiting) {
        a->waiting = ptr_word(b);
        a->waiting_since = now + ARP_WAIT_TICKS;
    } else {
        Netbuf* last = word_ptr<Netbuf>(a->waiting);
        while (last->link)
            last = word_ptr<Netbuf>(last->link);
        last->link = ptr_word(b);
    }
    lock_release(&a->lock);
    if (now >= a->refresh) {
        a->refresh = now + ARP_RETRY_TICKS;
        arp_send(e, hop, nullptr);
    }
    return 1;
}

void ether_set_multicast(NetworkIf* ifc, const u32* groups, u32 count) {
    EtherIf* e = E(ifc);
    if (!e->multicast_op) return;
    u8 list[kMaxGroups][6];
    if (count > kMaxGroups) count = kMaxGroups;
    for (u32 i = 0; i < count; i++)
        multicast_hw(list[i], groups[i]);
    word_fn<void(EtherIf*, const u8(*)[6], u32)>(e->multicast_op)(e, list, count);
}

u32 ether_xmit_thread(u32 arg) {
    auto* ifc = word_ptr<NetworkIf>(arg);
    EtherIf* e = E(ifc);
    while (ifc->link_word) {
        Netbuf* b = pktq_get(&ifc->output, 1);
        if (b == word_ptr<Netbuf>(NET_E_INTERRUPTED)) return 0;
        if (!b) continue;
        u8* f = frame_of(b);
        if (ip_log_flags) {
            if (f[12] == 0xFF && f[13] == 0xFF)
                f[12] = 0x08, f[13] = 0x00;
            else
                ether_log_packet(ifc, netbuf_data(b), u32(b->length), f, ETHER_HEADER);
        }
        auto send = word_fn<u32(EtherIf*, Netbuf*)>(e->send_op);
        for (u32 n = 1; !e->send_op || !send(e, b); n++) {
            if (!ifc->link_word || sleep_ticks(n * TICKS_PER_MS) != 0) {
                netbuf_free(b);
                return 0;
            }
        }
        netbuf_free(b);
    }
    return 0;
}

u32 arp_timer_thread(u32 arg) {
    auto* ifc = word_ptr<NetworkIf>(arg);
    EtherIf* e = E(ifc);
    while (ifc->link_word) {
        if (sleep_ticks(TICKS_PER_SECOND) != 0) return 0;
        u64 now = ticks_now();
        for (ArpEntry& a : e->arp)
            if (a.waiting_since && now >= a.waiting_since) arp_free_waiting(&a);
    }
    return 0;
}

void ether_service_start(NetworkIf* ifc, u32 (*entry)(u32), u32 kind, s32 priority, bool joinable) {
    EtherIf* e = E(ifc);
    lock_acquire(&e->service_lock);
    if (!e->service_thread) {
        KernelThread* t = thr_create(tcpip_group, entry, ptr_word(ifc));
        if (t && !is_error_ptr(t)) {
            if (joinable) thr_joinable(t);
            e->service_thread = ptr_word(t);
            e->service_kind = kind;
            thr_set_priority(t, priority);
        }
    }
    lock_release(&e->service_lock);
}
