// An Ethernet interface of the stack for tests: its frames are read off the output queue (no
// transmit thread), frames arrive through ether_input, and the multicast list the stack programs
// is kept. ARP and Ethernet frames are built here byte by byte.
#pragma once

#include "ruda/ip/ether.h"
#include "tests/ip/ip_fixture.h"

namespace iptest {

inline const u8 kOwnHw[6] = {0x02, 0xCA, 0xFE, 0x12, 0x34, 0x01};
inline const u8 kHostHw[6] = {0x02, 0xCA, 0xFE, 0x12, 0x34, 0x02};

inline u8 g_mcast[9][6];
inline u32 g_mcast_count, g_mcast_calls;

inline void record_multicast(EtherIf*, const u8 (*list)[6], u32 count) {
    memcpy(g_mcast, list, count * 6);
    g_mcast_count = count;
    g_mcast_calls++;
}

// Attached, link word set, addressed; its configuration flags cleared (fixed address).
inline EtherIf* add_ether(u32 address, u32 mask = 0xFFFFFF00u) {
    auto* e = static_cast<EtherIf*>(emallocz(sizeof(EtherIf)));
    KCHECK(e && !is_error_ptr(e));
    e->base.name = ptr_word("eth-test");
    e->base.short_name = ptr_word("usb");
    memcpy(e->own_hw, kOwnHw, 6);
    memcpy(e->host_hw, kHostHw, 6);
    e->multicast_op = fn_word(record_multicast);
    ether_attach(&e->base);
    e->base.address = address;
    e->base.netmask = mask;
    e->base.config_flags = 0;
    e->base.link_word = 1;
    return e;
}

// The next frame on e's output queue (header included), or empty after ms.
inline Bytes frame_out(EtherIf* e, u32 ms = 20) {
    for (u32 i = 0; i <= ms; i++) {
        Netbuf* b = pktq_get(&e->base.output, 0);
        if (b && !is_error_ptr(b)) {
            Bytes d(netbuf_data(b) - ETHER_HEADER, netbuf_data(b) + b->length);
            netbuf_free(b);
            return d;
        }
        settle(1);
    }
    return {};
}

// A frame arriving on e: header from src to dst with type, then the payload.
inline void frame_in(EtherIf* e, const u8* dst, const u8* src, u16 type, const Bytes& payload) {
    Netbuf* b = netbuf_alloc();
    KCHECK(b != nullptr);
    u8* f = netbuf_data(b) - ETHER_HEADER;
    memcpy(f, dst, 6);
    memcpy(f + 6, src, 6);
    f[12] = u8(type >> 8), f[13] = u8(type);
    memcpy(netbuf_data(b), payload.data(), payload.size());
    b->length = s32(payload.size());
    b->interface = ptr_word(&e->base);
    ether_input(b, u32(f[12]) | u32(f[13]) << 8);
    settle();
}

inline Bytes arp_packet(u16 op, const u8* sender_hw, u32 sender, const u8* target_hw, u32 target) {
    Bytes p(28, 0);
    p[1] = 1, p[2] = 0x08, p[4] = 6, p[5] = 4, p[7] = u8(op);
    memcpy(&p[8], sender_hw, 6);
    set32(&p[14], sender);
    if (target_hw) memcpy(&p[18], target_hw, 6);
    set32(&p[24], target);
    return p;
}

inline bool is_arp_request(const Bytes& f, u32 target) {
    return f.size() == 14 + 28 && f[12] == 0x08 && f[13] == 0x06 && half(f, 20) == 1 &&
           word(f, 38) == target && !memcmp(f.data(), "\xff\xff\xff\xff\xff\xff", 6);
}

} // namespace iptest
