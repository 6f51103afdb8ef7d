// The IP layer: the checksum against the RFC 1071 example, ip_is_broadcast, what ip_dispatch
// drops and counts (checksums, foreign addresses, fragments, impossible lengths), protocol
// unreachable, the 19-packet input queue, and routing.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ip/ip_fixture.h"

using namespace iptest;
using sim::testing::run_kernel;

namespace {

constexpr u32 kUs = 0x0A000002, kPeer = 0x0A000001;

volatile u32 g_opened;
u32 open_link(u32 ifc) {
    g_opened++;
    word_ptr<NetworkIf>(ifc)->link_word = 1;
    return 0;
}

} // namespace

TEST(IpLayer, ChecksumAndBroadcastTable) {
    auto r = run_kernel([] {
        boot();
        // RFC 1071's example bytes: the sum in network order is 0xddf2; odd lengths pad a zero.
        const u8 bytes[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
        u8 field[2];
        ip_store_checksum(field, ip_checksum(bytes, 8));
        KCHECK(field[0] == u8(~0xdd) && field[1] == u8(~0xf2));
        ip_store_checksum(field, ip_checksum(bytes, 7));
        u16 odd = u16(~sum16(bytes, 7));
        KCHECK(field[0] == u8(odd >> 8) && field[1] == u8(odd));
        Bytes h = ip_packet(kPeer, kUs, 17, {});
        KCHECK(ip_checksum(h.data(), 20) == 0xFFFF);
        h[8]--;
        KCHECK(ip_checksum(h.data(), 20) != 0xFFFF);
        KCHECK(ip_next_id() == 0 && ip_next_id() == 1);

        NetworkIf* a = add_if("a", 16, 0x0A000005, 0xFFFFFF00);
        NetworkIf* host = add_if("b", 16, 0x0A000005, 0xFFFFFFFF);
        struct {
            NetworkIf* ifc;
            u32 address, want;
        } table[] = {
            {a, 0x0A0000FF, 1}, {a, 0x0A000000, 1}, {a, 0x0A0001FF, 0}, {a, 0xFFFFFFFF, 1},
            {a, 0x0A000007, 0}, {host, 0x0A0000FF, 0}, {host, 0xFFFFFFFF, 1}, {nullptr, 0xFFFFFFFF, 1},
        };
        for (auto& t : table)
            if (ip_is_broadcast(t.ifc, t.address) != t.want)
                fail("ip_is_broadcast(%s, %08x) != %u", t.ifc ? "ifc" : "null", t.address, t.want);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Every kind of packet the input drops is counted where it belongs and its buffer freed; what
// passes reaches its protocol (UDP to a bound socket, here).
TEST(IpLayer, DispatchDropsAndCounts) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        NetworkIf* blank = add_if("pktio1", 16, 0);
        route_all(ifc);
        UdpSocket* s = udp_open();
        KCHECK(udp_bind(s, 0, 7000) == 0);
        auto got = [&](const Bytes& data) {
            u8 buf[64];
            s32 n = udp_recvfrom(s, buf, sizeof buf, nullptr, nullptr, 20);
            return n == s32(data.size()) && !memcmp(buf, data.data(), data.size());
        };
        Bytes d = {1, 2, 3};
        Bytes ok = udp_packet(kPeer, kUs, 5, 7000, d);
        Bytes bad_sum = ok;
        bad_sum[10] ^= 1;
        inject(ifc, bad_sum);
        KCHECK(ip_stats.bad_checksum == 1);
        inject(ifc, udp_packet(kPeer, 0x0A000003, 5, 7000, d)); // someone else's
        KCHECK(ip_stats.not_ours == 1);
        inject(blank, udp_packet(kPeer, 0x0A000003, 5, 7000, d)); // unconfigured: UDP to anyone
        KCHECK(ip_stats.not_ours == 1 && got(d));

        Bytes later = ip_packet(kPeer, kUs, 17, Bytes(ok.begin() + 20, ok.end()), 0x2000 | 185);
        inject(ifc, later);
        KCHECK(ip_stats.fragments == 1 && !got(d));
        Bytes first = ip_packet(kPeer, kUs, 17, Bytes(ok.begin() + 20, ok.end()), 0x2000);
        inject(ifc, first);
        KCHECK(got(d));

        // Header lengths that would make the input read outside the packet or the buffer.
        struct {
            u8 byte0;
            u16 total;
            s32 length;
        } impossible[] = {{0x44, 31, 31}, {0x40, 31, 31}, {0x4F, 31, 31}, {0x45, 19, 31},
                          {0x46, 23, 23}, {0x45, 31, 12}};
        u32 counted = 0;
        for (auto& c : impossible) {
            Bytes p = ok;
            p[0] = c.byte0;
            p[2] = u8(c.total >> 8), p[3] = u8(c.total);
            p[10] = p[11] = 0;
            u16 h = u16(~sum16(p.data(), std::min<size_t>((c.byte0 & 15) * 4u, p.size())));
            p[10] = u8(h >> 8), p[11] = u8(h);
            Netbuf* b = buffer_of(ifc, p);
            b->length = c.length;
            ip_input(b);
            settle();
            if (ip_stats.bad_header != ++counted) fail("header byte %02x total %u length %d kept",
                                                       c.byte0, c.total, c.length);
        }
        KCHECK(!got(d) && netbuf_free_count() == 32);
        KCHECK(ifc->packets_in == 4 + 6 && blank->packets_in == 1);
        udp_close(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Protocol 47 to our address: one ICMP protocol unreachable quoting it; to a broadcast: none.
TEST(IpLayer, ProtocolUnreachable) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        Bytes gre = ip_packet(kPeer, kUs, 47, counting(12));
        inject(ifc, gre);
        Bytes e = sent(ifc);
        KCHECK(e.size() == 56 && e[9] == 1 && e[8] == 255 && word(e, 12) == kUs);
        KCHECK(word(e, 16) == kPeer && e[20] == 3 && e[21] == 2);
        KCHECK(sum16(e.data(), 20) == 0xFFFF && sum16(e.data() + 20, 36) == 0xFFFF);
        KCHECK(!memcmp(e.data() + 28, gre.data(), 28));
        KCHECK(sent(ifc).empty() && ip_stats.unknown_protocol == 1);
        inject(ifc, ip_packet(kPeer, 0x0A0000FF, 47, counting(12)));
        KCHECK(sent(ifc).empty() && ip_stats.unknown_protocol == 2);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The input queue holds 19 packets; the 20th is freed at once.
TEST(IpLayer, InputQueueOf19) {
    auto r = run_kernel([] {
        kt::boot(true);
        osEventInit();
        netbufs();
        // The queue as the input thread makes it, with no thread draining it.
        pktq_init(&ip_input_queue, IP_INPUT_SLOTS);
        for (int i = 0; i < 20; i++)
            ip_input(netbuf_alloc());
        KCHECK(netbuf_free_count() == 32 - 19 && ip_stats.queue_full == 1);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The group's table before the global one; the first match decides, a disabled one too; the
// every-address entry; the USB route opening its link first.
TEST(IpLayer, RouteLookup) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* a = add_if("a", 16, kUs);
        NetworkIf* b = add_if("b", 16, 0x0B000002);
        KCHECK(route_lookup(kPeer) == nullptr);
        RouteEntry global[] = {{0x0A000000, 0xFF000000, 1, ptr_word(a)},
                               {0xFFFFFFFF, 0xFFFFFFFF, 1, ptr_word(b)}};
        KCHECK(route_set_global(global, 2) == 0);
        KCHECK(route_lookup(0x0A010203) == a && route_lookup(0xC0000001) == b);
        RouteEntry group[] = {{0x0A010000, 0xFFFF0000, 0, ptr_word(b)},
                              {0x0A000000, 0xFF000000, 1, ptr_word(b)}};
        KCHECK(route_set_group(group_current(), group, 2, 4) == 0);
        KCHECK(route_lookup(0x0A010203) == nullptr); // disabled: no fall-through
        KCHECK(route_lookup(0x0A020203) == b && route_lookup(0xC0000001) == b);
        KCHECK(group_current()->route_capacity == 4);
        KCHECK(route_set_group(group_current(), nullptr, 0, 0) == 0);
        KCHECK(route_lookup(0x0A010203) == a);

        NetworkIf* e = add_if("usbc_ether", 1, 0xC0A8FE01);
        e->open_op = fn_word(open_link);
        ip_set_route_usb();
        KCHECK(ip_route_usb() == 1);
        KCHECK(route_lookup(0x0A010203) == e && g_opened == 1);
        KCHECK(route_lookup(0x08080808) == e && g_opened == 1); // up now: not opened again
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
