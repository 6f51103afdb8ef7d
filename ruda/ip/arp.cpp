// ARP (RFC 826) on the Ethernet interfaces: the 8-entry cache searched from the last hit,
// requests and replies, and what a received ARP packet teaches the cache.
#include <cstring>

#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/port/board/ticks.h"

namespace {

EtherIf* E(NetworkIf* ifc) {
    return reinterpret_cast<EtherIf*>(ifc);
}

// Hands every waiting buffer of a to the interface with its learned destination.
void release_waiting(EtherIf* e, ArpEntry* a) {
    lock_acquire(&a->lock);
    Netbuf* b = word_ptr<Netbuf>(a->waiting);
    a->waiting = 0;
    a->waiting_since = 0;
    while (b) {
        Netbuf* next = word_ptr<Netbuf>(b->link);
        b->link = 0;
        memcpy(netbuf_data(b) - ETHER_HEADER, a->hw, 6);
        b->interface = ptr_word(&e->base);
        if (!pktq_put(&e->base.output, b)) netbuf_free(b);
        b = next;
    }
    lock_release(&a->lock);
}

} // namespace

void arp_free_waiting(ArpEntry* a) {
    lock_acquire(&a->lock);
    Netbuf* b = word_ptr<Netbuf>(a->waiting);
    a->waiting = 0;
    a->waiting_since = 0;
    lock_release(&a->lock);
    while (b) {
        Netbuf* next = word_ptr<Netbuf>(b->link);
        netbuf_free(b);
        b = next;
    }
}

ArpEntry* arp_find(EtherIf* e, u32 address, u32 create) {
    for (u32 k = 0; k < ETHER_ARP_ENTRIES; k++) {
        u32 i = (e->arp_last_found + k) % ETHER_ARP_ENTRIES;
        if (e->arp[i].address == address) {
            e->arp_last_found = i;
            return &e->arp[i];
        }
    }
    if (!create) return nullptr;
    u64 now = ticks_now();
    u32 take = ETHER_ARP_ENTRIES;
    for (u32 i = 0; i < ETHER_ARP_ENTRIES && take == ETHER_ARP_ENTRIES; i++)
        if (!e->arp[i].address || now > e->arp[i].refresh + ARP_LIFETIME_TICKS) take = i;
    if (take == ETHER_ARP_ENTRIES) {
        take = (e->arp_last_alloc + 3) % ETHER_ARP_ENTRIES;
        e->arp_last_alloc = take;
    }
    ArpEntry* a = &e->arp[take];
    arp_free_waiting(a);
    a->address = address;
    a->refresh = 0;
    a->valid = 0;
    e->arp_last_found = take;
    return a;
}

u32 arp_send(EtherIf* e, u32 address, const u8* hw) {
    Netbuf* b = netbuf_alloc();
    if (!b) return 0;
    b->interface = ptr_word(&e->base);
    b->length = s32(ARP_PACKET);
    u8* f = netbuf_data(b) - ETHER_HEADER;
    if (hw)
        memcpy(f, hw, 6);
    else
        memset(f, 0xFF, 6);
    memcpy(f + 6, e->own_hw, 6);
    f[12] = 0x08, f[13] = 0x06;
    u8* p = netbuf_data(b);
    const u8 fixed[8] = {0, 1, 0x08, 0x00, 6, 4, 0, u8(hw ? 2 : 1)};
    memcpy(p, fixed, 8);
    memcpy(p + 8, e->own_hw, 6);
    put32(p + 14, e->base.address);
    if (hw)
        memcpy(p + 18, hw, 6);
    else
        memset(p + 18, 0, 6);
    put32(p + 24, address);
    if (ether_queue(b)) return 1;
    netbuf_free(b);
    return 0;
}

void arp_input(Netbuf* b) {
    EtherIf* e = E(netbuf_if(b));
    const u8* p = netbuf_data(b);
    // Only whole packets of Ethernet and IPv4 addresses reach the cache.
    if (!e || b->length < s32(ARP_PACKET) || get16(p) != 1 || get16(p + 2) != 0x0800 ||
        p[4] != 6 || p[5] != 4) {
        netbuf_free(b);
        return;
    }
    u32 op = get16(p + 6), sender = get32(p + 14), target = get32(p + 24);
    u8 hw[6];
    memcpy(hw, p + 8, 6);
    u64 now = ticks_now();
    ArpEntry* a = sender ? arp_find(e, sender, 0) : nullptr;
    if (a) {
        a->refresh = now + ARP_REFRESH_TICKS;
        memcpy(a->hw, hw, 6);
        a->valid = 1;
        release_waiting(e, a);
    }
    if (sender && e->base.address && target == e->base.address) {
        if (!a) {
            a = arp_find(e, sender, 1);
            a->refresh = now + ARP_REFRESH_TICKS;
            memcpy(a->hw, hw, 6);
            a->valid = 1;
        }
        if (op == 1) arp_send(e, sender, hw);
    }
    netbuf_free(b);
}
