// A kernel with the IP stack started, test interfaces whose output queues the test reads, and
// IPv4/UDP packets built here byte by byte (not by the stack's own builders).
#pragma once

#include <cstring>
#include <vector>

#include "ruda/arm/sched/group.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/proto_standin.h"
#include "ruda/ip/udp.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/queue/osevent.h"
#include "tests/threads/kernel_fixture.h"

namespace iptest {

using Bytes = std::vector<u8>;
using sim::testing::fail;

inline void boot() {
    kt::boot(true);
    osEventInit();
    netbufs();
    tcpip_init();
    ip_start();
    // No LCD console here: what the stack's threads print is dropped.
    group_set_std_device(tcpip_group, 1, 0);
    group_set_std_device(tcpip_group, 2, 0);
}

// Lets the stack's threads (priority 19) work through what they were given.
inline void settle(u32 ms = 2) {
    sleep_ticks(u64(ms) * TICKS_PER_MS);
}

// An interface of the given kind entered into the table, with an address and a mask.
inline NetworkIf* add_if(const char* name, u32 kind, u32 address, u32 mask = 0xFFFFFF00u) {
    auto* ifc = static_cast<NetworkIf*>(emallocz(sizeof(NetworkIf)));
    KCHECK(ifc && !is_error_ptr(ifc));
    ifc->name = ptr_word(name);
    ifc->kind = kind;
    ifc->flags = NETIF_FLAG_COUNT_QUEUED;
    netif_add(ifc);
    ifc->address = address;
    ifc->netmask = mask;
    return ifc;
}

// A global table routing everything to ifc.
inline void route_all(NetworkIf* ifc) {
    RouteEntry e = {0xFFFFFFFFu, 0xFFFFFFFFu, 1, ptr_word(ifc)};
    KCHECK(route_set_global(&e, 1) == 0);
}

inline u16 sum16(const u8* d, size_t n, u32 s = 0) {
    for (size_t i = 0; i + 1 < n; i += 2)
        s += u32(d[i]) << 8 | d[i + 1];
    if (n & 1) s += u32(d[n - 1]) << 8;
    while (s >> 16)
        s = (s & 0xFFFF) + (s >> 16);
    return u16(s);
}

inline void set32(u8* p, u32 v) {
    p[0] = u8(v >> 24), p[1] = u8(v >> 16), p[2] = u8(v >> 8), p[3] = u8(v);
}

inline Bytes ip_packet(u32 src, u32 dst, u8 protocol, const Bytes& payload, u16 fragment = 0) {
    Bytes p(20 + payload.size());
    p[0] = 0x45;
    p[2] = u8(p.size() >> 8), p[3] = u8(p.size());
    p[6] = u8(fragment >> 8), p[7] = u8(fragment);
    p[8] = 64, p[9] = protocol;
    set32(&p[12], src);
    set32(&p[16], dst);
    u16 h = u16(~sum16(p.data(), 20));
    p[10] = u8(h >> 8), p[11] = u8(h);
    if (!payload.empty()) memcpy(p.data() + 20, payload.data(), payload.size());
    return p;
}

inline Bytes counting(size_t n, u8 seed = 1) {
    Bytes d(n);
    for (size_t i = 0; i < n; i++)
        d[i] = u8(i * 7 + seed);
    return d;
}

// A UDP datagram in an IP packet; with_checksum false leaves the checksum field 0.
inline Bytes udp_packet(u32 src, u32 dst, u16 sport, u16 dport, const Bytes& data,
                        bool with_checksum = true) {
    Bytes u(8 + data.size());
    u[0] = u8(sport >> 8), u[1] = u8(sport), u[2] = u8(dport >> 8), u[3] = u8(dport);
    u[4] = u8(u.size() >> 8), u[5] = u8(u.size());
    memcpy(u.data() + 8, data.data(), data.size());
    if (with_checksum) {
        u8 pseudo[12] = {};
        set32(pseudo, src);
        set32(pseudo + 4, dst);
        pseudo[9] = 17;
        pseudo[10] = u8(u.size() >> 8), pseudo[11] = u8(u.size());
        u16 c = u16(~sum16(u.data(), u.size(), sum16(pseudo, 12)));
        if (c == 0) c = 0xFFFF;
        u[6] = u8(c >> 8), u[7] = u8(c);
    }
    return ip_packet(src, dst, 17, u);
}

inline Netbuf* buffer_of(NetworkIf* ifc, const Bytes& p) {
    Netbuf* b = netbuf_alloc();
    KCHECK(b != nullptr && p.size() <= NETBUF_PAYLOAD - NETBUF_HEADROOM);
    memcpy(netbuf_data(b), p.data(), p.size());
    b->length = s32(p.size());
    b->interface = ptr_word(ifc);
    return b;
}

// A packet arriving on ifc, taken through the IP input thread.
inline void inject(NetworkIf* ifc, const Bytes& p) {
    ip_input(buffer_of(ifc, p));
    settle();
}

// The next packet the stack queued on ifc's output, or empty after ms.
inline Bytes sent(NetworkIf* ifc, u32 ms = 20) {
    for (u32 i = 0; i <= ms; i++) {
        Netbuf* b = pktq_get(&ifc->output, 0);
        if (b && !is_error_ptr(b)) {
            Bytes d(netbuf_data(b), netbuf_data(b) + b->length);
            if (b->counted && (ifc->flags & NETIF_FLAG_COUNT_QUEUED)) ifc->queued--;
            netbuf_free(b);
            return d;
        }
        settle(1);
    }
    return {};
}

inline u32 word(const Bytes& p, size_t at) {
    return u32(p[at]) << 24 | u32(p[at + 1]) << 16 | u32(p[at + 2]) << 8 | p[at + 3];
}
inline u32 half(const Bytes& p, size_t at) {
    return u32(p[at]) << 8 | p[at + 1];
}

} // namespace iptest
