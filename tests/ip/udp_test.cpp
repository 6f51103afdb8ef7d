// UDP sockets and select: binding rules, the fragment sequence of a long datagram, loopback and
// shared-port delivery, reads with time-outs, port unreachable both ways, the length and
// checksum checks, the per-socket queue limit, group slots, the 64-slot table and sock_select.
#include <gtest/gtest.h>

#include "tests/ip/ip_fixture.h"

using namespace iptest;
using sim::testing::run_kernel;

namespace {

constexpr u32 kUs = 0x0A000002, kPeer = 0x0A000001;

UdpSocket* bound(u32 address, u32 port, u8 options = 0) {
    UdpSocket* s = udp_open();
    KCHECK(s != nullptr);
    s->options = options;
    KCHECK(udp_bind(s, address, port) == 0);
    return s;
}

UdpSocket* volatile g_socket;
volatile s32 g_result = 12345;

u32 blocking_reader(u32) {
    u8 b[16];
    g_result = udp_recvfrom(g_socket, b, sizeof b, nullptr, nullptr, 0);
    return 0;
}

NetworkIf* volatile g_ifc;
u32 late_datagram(u32) {
    sleep_ticks(30 * TICKS_PER_MS);
    ip_input(buffer_of(g_ifc, udp_packet(kPeer, kUs, 9, 4000, {7})));
    return 0;
}

} // namespace

TEST(Udp, BindRules) {
    auto r = run_kernel([] {
        boot();
        add_if("pktio0", 16, kUs);
        UdpSocket* a = bound(0, 5000);
        UdpSocket* b = udp_open();
        KCHECK(udp_bind(b, 0, 5000) == UDP_E_ADDRESS_IN_USE);
        KCHECK(udp_bind(b, 0x0A000009, 5000) == UDP_E_CANNOT_ASSIGN);
        KCHECK(udp_bind(b, kUs, 5000) == 0 && b->interface != 0); // another address
        UdpSocket* c = udp_open();
        c->options = UDP_OPT_SHARED_PORT;
        KCHECK(udp_bind(c, 0, 5000) == 0);
        KCHECK(udp_bind(c, 0, 5001) != 0); // bound once
        UdpSocket* autos[3];
        for (UdpSocket*& s : autos) {
            s = bound(IP_LOOPBACK, 0);
            KCHECK(s->local_port >= 1025 && s->local_port <= 32767);
        }
        KCHECK(autos[0]->local_port != autos[1]->local_port);
        KCHECK(autos[1]->local_port != autos[2]->local_port);
        for (UdpSocket* s : {a, b, c, autos[0], autos[1], autos[2]})
            udp_close(s);
        KCHECK(udp_all == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// 3000 bytes in three calls: 1464 with the UDP header and more-fragments, 1472 at offset field
// 184, the last 64 at 368 without more-fragments; one identification, the checksum over all.
TEST(Udp, CallerDrivenFragments) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        route_all(ifc);
        UdpSocket* s = bound(0, 4000);
        Bytes d = counting(3000, 5);
        KCHECK(udp_sendto(s, d.data(), 3000, 0, kPeer, 53) == 1464);
        Bytes p1 = sent(ifc);
        KCHECK(p1.size() == 1492 && half(p1, 2) == 1492 && half(p1, 6) == 0x2000);
        KCHECK(half(p1, 20) == 4000 && half(p1, 22) == 53 && half(p1, 24) == 3008);
        KCHECK(p1[8] == 64 && p1[9] == 17 && word(p1, 12) == kUs && word(p1, 16) == kPeer);
        KCHECK(sum16(p1.data(), 20) == 0xFFFF);
        KCHECK(udp_sendto(s, d.data() + 1464, 1536, 1464, kPeer, 53) == 1472);
        Bytes p2 = sent(ifc);
        KCHECK(p2.size() == 1492 && half(p2, 6) == (0x2000 | 184) && half(p2, 4) == half(p1, 4));
        KCHECK(!memcmp(p2.data() + 20, d.data() + 1464, 1472));
        KCHECK(udp_sendto(s, d.data() + 2936, 64, 2936, kPeer, 53) == 64);
        Bytes p3 = sent(ifc);
        KCHECK(p3.size() == 84 && half(p3, 6) == 368 && half(p3, 4) == half(p1, 4));
        // Put together, the pieces carry a datagram whose checksum holds.
        Bytes whole(p1.begin() + 20, p1.end());
        whole.insert(whole.end(), p2.begin() + 20, p2.end());
        whole.insert(whole.end(), p3.begin() + 20, p3.end());
        KCHECK(whole.size() == 3008 && !memcmp(whole.data() + 8, d.data(), 3000));
        u8 pseudo[12] = {};
        set32(pseudo, kUs);
        set32(pseudo + 4, kPeer);
        pseudo[9] = 17, pseudo[10] = 3008 >> 8, pseudo[11] = 3008 & 255;
        KCHECK(sum16(whole.data(), whole.size(), sum16(pseudo, 12)) == 0xFFFF);
        KCHECK(udp_stats.sent == 1);
        // No route, no peer, loopback-bound to elsewhere: -1.
        UdpSocket* lo = bound(IP_LOOPBACK, 0);
        KCHECK(udp_sendto(lo, d.data(), 10, 0, kPeer, 53) == -1);
        KCHECK(udp_sendto(s, d.data(), 10, 0, 0x0A000001, 0) == -1);
        route_set_global(nullptr, 0);
        KCHECK(udp_sendto(lo, d.data(), 10, 0, 0x0B000001, 53) == -1);
        udp_close(s);
        udp_close(lo);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// To 127.0.0.1: a socket on 0.0.0.0 and one on 127.0.0.1 of other ports each get theirs; two
// shared sockets of one port both get the datagram (one a copy); the reader sees the sender.
// A read copies no more than the caller asks for.
TEST(Udp, LoopbackAndSharedPortDelivery) {
    auto r = run_kernel([] {
        boot();
        UdpSocket* any = bound(0, 6000);
        UdpSocket* lo = bound(IP_LOOPBACK, 6001);
        UdpSocket* s1 = bound(0, 6002, UDP_OPT_SHARED_PORT);
        UdpSocket* s2 = bound(0, 6002, UDP_OPT_SHARED_PORT);
        UdpSocket* tx = bound(IP_LOOPBACK, 0);
        Bytes d = counting(100);
        for (u32 port : {6000u, 6001u, 6002u})
            KCHECK(udp_sendto(tx, d.data(), 100, 0, IP_LOOPBACK, port) == 100);
        for (UdpSocket* s : {any, lo, s1, s2}) {
            u8 b[200];
            u32 from = 0, port = 0;
            s32 n = udp_recvfrom(s, b, sizeof b, &from, &port, 0);
            KCHECK(n == 100 && !memcmp(b, d.data(), 100));
            KCHECK(from == IP_LOOPBACK && port == tx->local_port);
        }
        KCHECK(udp_sendto(tx, d.data(), 100, 0, IP_LOOPBACK, 6000) == 100);
        u8 small[10];
        KCHECK(udp_peek(any, nullptr, 1000, nullptr, nullptr, 0) == 100);
        KCHECK(udp_recvfrom(any, small, 10, nullptr, nullptr, 0) == 10);
        KCHECK(!memcmp(small, d.data(), 10) && udp_recvfrom(any, small, 10, nullptr, nullptr, 1) == -2);
        for (UdpSocket* s : {any, lo, s1, s2, tx})
            udp_close(s);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Reads: -2 after the time-out or at once when non-blocking; -1 unbound; a port unreachable
// about a socket's datagram makes its blocking read on an empty queue return -1; a close wakes
// a blocked reader with "operation interrupted".
TEST(Udp, ReadsTimeOutsAndErrors) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        route_all(ifc);
        UdpSocket* s = bound(0, 4000);
        u8 b[16];
        u64 t0 = ticks_now();
        KCHECK(udp_recvfrom(s, b, 16, nullptr, nullptr, 100) == -2);
        u64 waited = ticks_now() - t0;
        if (waited < 100 * TICKS_PER_MS || waited > 102 * TICKS_PER_MS)
            fail("timed out after %llu ticks", (unsigned long long)waited);
        udp_setnonblock(s, UDP_NONBLOCK);
        t0 = ticks_now();
        KCHECK(udp_getflags(s) == UDP_NONBLOCK && udp_recvfrom(s, b, 16, nullptr, nullptr, 0) == -2);
        KCHECK(ticks_now() - t0 < TICKS_PER_MS);
        udp_setnonblock(s, 0);
        UdpSocket* unbound = udp_open();
        KCHECK(udp_recvfrom(unbound, b, 16, nullptr, nullptr, 0) == -1);
        KCHECK(udp_recvfrom(s, b, -1, nullptr, nullptr, 0) == -1);

        // Our datagram to the peer's closed port, and the peer's answer.
        KCHECK(udp_connect(s, kPeer, 53) == 0 && s->interface == ptr_word(ifc));
        KCHECK(udp_sendto(s, "q", 1, 0, 0, 0) == 1);
        Bytes out = sent(ifc);
        KCHECK(out.size() == 29 && half(out, 22) == 53);
        Bytes icmp(8, 0);
        icmp[0] = 3, icmp[1] = 3;
        icmp.insert(icmp.end(), out.begin(), out.begin() + 28);
        u16 c = u16(~sum16(icmp.data(), icmp.size()));
        icmp[2] = u8(c >> 8), icmp[3] = u8(c);
        g_socket = s;
        g_result = 12345;
        kt::spawn(blocking_reader, 0, 12);
        settle(5);
        KCHECK(g_result == 12345);
        inject(ifc, ip_packet(kPeer, kUs, 1, icmp));
        settle(2);
        KCHECK(g_result == -1 && s->close_reason);
        KCHECK(!strcmp(word_ptr<const char>(s->close_reason), "Destination unreachable"));
        KCHECK(udp_sendto(s, "q", 1, 0, 0, 0) == 1); // still usable for sending
        sent(ifc);

        g_socket = unbound;
        KCHECK(udp_bind(unbound, 0, 4001) == 0);
        g_result = 12345;
        kt::spawn(blocking_reader, 0, 12);
        settle(5);
        udp_close(unbound);
        KCHECK(g_result == s32(UDP_E_INTERRUPTED));
        udp_close(s);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// From the link: a closed port on our address brings one port unreachable (56 bytes quoting the
// IP and UDP headers), one to a broadcast nothing; bad UDP lengths and checksums are dropped and
// counted even without a checksum; a zero checksum is accepted.
TEST(Udp, InputChecksAndPortUnreachable) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        Bytes closed = udp_packet(kPeer, kUs, 1234, 999, counting(20));
        inject(ifc, closed);
        Bytes e = sent(ifc);
        KCHECK(e.size() == 56 && e[1] == 0xC0 && e[20] == 3 && e[21] == 3);
        KCHECK(word(e, 16) == kPeer && !memcmp(e.data() + 28, closed.data(), 28));
        KCHECK(sum16(e.data() + 20, 36) == 0xFFFF && sent(ifc).empty());
        KCHECK(udp_stats.no_socket == 1);
        inject(ifc, udp_packet(kPeer, 0xFFFFFFFF, 1234, 999, counting(20)));
        inject(ifc, udp_packet(kPeer, 0x0A0000FF, 1234, 999, counting(20)));
        KCHECK(sent(ifc).empty() && udp_stats.no_socket == 3);

        UdpSocket* s = bound(0, 7000);
        struct {
            const char* what;
            s32 udp_length; // -1: as built
            bool with_checksum;
            bool corrupt;
        } bad[] = {{"length one more", 29, false, false}, {"length one less", 27, false, false},
                   {"length below the header", 7, false, false}, {"length 0", 0, false, false},
                   {"wrong checksum", -1, true, true}};
        u32 counted = udp_stats.bad;
        for (auto& c : bad) {
            Bytes p = udp_packet(kPeer, kUs, 1, 7000, counting(20), c.with_checksum);
            if (c.udp_length >= 0) p[24] = u8(c.udp_length >> 8), p[25] = u8(c.udp_length);
            if (c.corrupt) p[30] ^= 0x40;
            inject(ifc, p);
            if (udp_stats.bad != ++counted) fail("%s: not counted", c.what);
        }
        // A UDP length matching an IP total length that lies beyond the received bytes.
        Netbuf* cut = buffer_of(ifc, udp_packet(kPeer, kUs, 1, 7000, counting(20), false));
        cut->length = 30;
        ip_input(cut);
        settle();
        KCHECK(udp_stats.bad == counted + 1);
        KCHECK(udp_peek(s, nullptr, 100, nullptr, nullptr, 1) == -2 && sent(ifc).empty());
        inject(ifc, udp_packet(kPeer, kUs, 1, 7000, counting(20), false));
        u8 b[32];
        KCHECK(udp_recvfrom(s, b, 32, nullptr, nullptr, 1) == 20 && !memcmp(b, counting(20).data(), 20));
        udp_close(s);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// An unread socket keeps at most UDP_QUEUE_LIMIT datagrams: the rest are dropped and counted,
// and the stack keeps buffers for everyone else.
TEST(Udp, UnreadSocketCannotHoldThePool) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        UdpSocket* idle = bound(0, 7000);
        for (int i = 0; i < 40; i++)
            inject(ifc, udp_packet(kPeer, kUs, 1, 7000, {u8(i)}));
        KCHECK(idle->queued == UDP_QUEUE_LIMIT && udp_stats.queue_full == 40 - UDP_QUEUE_LIMIT);
        KCHECK(netbuf_free_count() == 32 - UDP_QUEUE_LIMIT && sent(ifc).empty());
        u8 b[4];
        for (u32 i = 0; i < UDP_QUEUE_LIMIT; i++)
            KCHECK(udp_recvfrom(idle, b, 4, nullptr, nullptr, 0) == 1 && b[0] == i);
        udp_close(idle);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Udp, GroupSlotsAndTableOf64) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        route_all(ifc);
        UdpSocket* s = bound(0, 5353);
        KCHECK(igmp_join(s, 0xE0000001) == 1 && igmp_join(s, 0xEF010203) == 1);
        KCHECK(igmp_join(s, 0xEF010204) == 0);
        KCHECK(igmp_leave(s, 0xE0000001) == 1 && s->groups[0] == 0xEF010203 && s->groups[1] == 0);
        KCHECK(igmp_leave(s, 0xE0000001) == 0);
        inject(ifc, udp_packet(kPeer, 0xEF010203, 1, 5353, {9}));
        inject(ifc, udp_packet(kPeer, 0xEF010204, 1, 5353, {8}));
        u8 b[4];
        KCHECK(udp_recvfrom(s, b, 4, nullptr, nullptr, 1) == 1 && b[0] == 9);
        // The datagram to the group not joined brings no ICMP error: only the join's reports.
        bool only_reports = true;
        for (Bytes p = sent(ifc, 200); !p.empty(); p = sent(ifc, 200))
            if (p[9] != IP_PROTO_IGMP) only_reports = false;
        KCHECK(udp_recvfrom(s, b, 4, nullptr, nullptr, 1) == -2 && only_reports);
        udp_close(s);

        UdpSocket* all[64];
        for (UdpSocket*& x : all)
            KCHECK((x = udp_open()) != nullptr);
        KCHECK(udp_open() == nullptr);
        s32 slot = all[17]->slot;
        udp_close(all[17]);
        all[17] = udp_open();
        KCHECK(all[17] && all[17]->slot == slot && sock_table[slot] == ptr_word(all[17]));
        for (UdpSocket* x : all)
            udp_close(x);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// select: a queued datagram holds at once and keeps its bit; an empty socket times out after
// about 100 ms with its bit cleared; a datagram during the wait ends it; writes always hold and
// exceptions never.
TEST(Udp, Select) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        g_ifc = ifc;
        UdpSocket* s = bound(0, 4000);
        UdpSocket* other = bound(0, 4001);
        u32 bit = 1u << s->slot, obit = 1u << other->slot;
        inject(ifc, udp_packet(kPeer, kUs, 9, 4000, {1}));
        u32 rd = bit | obit, ex = bit;
        KCHECK(sock_select(64, &rd, nullptr, &ex, 100) == 1 && rd == bit && ex == 0);
        u8 b[4];
        KCHECK(udp_recvfrom(s, b, 4, nullptr, nullptr, 0) == 1);
        rd = bit;
        u64 t0 = ticks_now();
        KCHECK(sock_select(64, &rd, nullptr, nullptr, 100) == 0 && rd == 0);
        u64 waited = ticks_now() - t0;
        if (waited < 100 * TICKS_PER_MS || waited > 102 * TICKS_PER_MS)
            fail("select waited %llu ticks", (unsigned long long)waited);
        KCHECK(s->read_waiter == 0);
        kt::spawn(late_datagram, 0, 12);
        rd = bit;
        t0 = ticks_now();
        KCHECK(sock_select(64, &rd, nullptr, nullptr, 1000) == 1 && rd == bit);
        KCHECK(ticks_now() - t0 < 40 * TICKS_PER_MS);
        u32 wr = bit | obit;
        rd = obit;
        KCHECK(sock_select(64, &rd, &wr, nullptr, 0) == 2 && wr == (bit | obit) && rd == 0);
        udp_close(s);
        udp_close(other);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
