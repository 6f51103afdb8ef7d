// ICMP: echo replies (TTL 255, identifier, sequence and data kept) and the requests left
// unanswered, the 56-byte port unreachable, quoted headers that must not reach UDP or TCP.
// IGMP: reports at a join 100 ms apart and the multicast filter, leaves only for the last member,
// the version 1 compatibility timer, query delays and suppression by another host's report.
#include <gtest/gtest.h>

#include "tests/ip/ether_fixture.h"

using namespace iptest;
using sim::testing::run_kernel;

namespace {

constexpr u32 kUs = 0x0A000002, kPeer = 0x0A000001;

Bytes icmp(u8 type, u8 code, u32 rest, const Bytes& data) {
    Bytes m(8 + data.size());
    m[0] = type, m[1] = code;
    set32(&m[4], rest);
    memcpy(m.data() + 8, data.data(), data.size());
    u16 c = u16(~sum16(m.data(), m.size()));
    m[2] = u8(c >> 8), m[3] = u8(c);
    return m;
}

} // namespace

TEST(Icmp, EchoRepliesAndTheRequestsLeftUnanswered) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        Bytes data = counting(100, 5);
        inject(ifc, ip_packet(kPeer, kUs, 1, icmp(8, 0, 0x12340007, data)));
        Bytes p = sent(ifc);
        KCHECK(p.size() == 128 && p[0] == 0x45 && p[8] == 255 && p[9] == 1);
        KCHECK(word(p, 12) == kUs && word(p, 16) == kPeer && sum16(p.data(), 20) == 0xFFFF);
        KCHECK(p[20] == 0 && p[21] == 0 && word(p, 24) == 0x12340007);
        KCHECK(!memcmp(p.data() + 28, data.data(), 100) && sum16(p.data() + 20, 108) == 0xFFFF);
        // Options in the request are not echoed.
        Bytes with_options = ip_packet(kPeer, kUs, 1, icmp(8, 0, 0x12340008, data));
        with_options.insert(with_options.begin() + 20, {1, 1, 1, 0});
        with_options[0] = 0x46;
        with_options[3] += 4;
        with_options[10] = with_options[11] = 0;
        u16 h = u16(~sum16(with_options.data(), 24));
        with_options[10] = u8(h >> 8), with_options[11] = u8(h);
        inject(ifc, with_options);
        p = sent(ifc);
        KCHECK(p.size() == 128 && p[0] == 0x45 && word(p, 24) == 0x12340008);
        // From our own address, from or to a broadcast, with a bad checksum: no answer.
        Bytes bad = ip_packet(kPeer, kUs, 1, icmp(8, 0, 1, data));
        bad[30] ^= 1;
        const Bytes kSilent[] = {
            ip_packet(kUs, kUs, 1, icmp(8, 0, 1, data)),
            ip_packet(0x0A0000FF, kUs, 1, icmp(8, 0, 1, data)),
            ip_packet(kPeer, 0x0A0000FF, 1, icmp(8, 0, 1, data)),
            ip_packet(kPeer, 0xFFFFFFFF, 1, icmp(8, 0, 1, data)),
            ip_packet(kPeer, 0xE0000001, 1, icmp(8, 0, 1, data)),
            bad,
        };
        for (const Bytes& q : kSilent) {
            inject(ifc, q);
            KCHECK(sent(ifc, 5).empty());
        }
        KCHECK(icmp_stats.echo_requests == 2 && icmp_stats.bad_checksum == 1);
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Exactly one 56-byte type 3 code 3 message quoting the 20 header bytes and the 8 UDP bytes.
TEST(Icmp, PortUnreachableQuotes28Bytes) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        Bytes d = udp_packet(kPeer, kUs, 4321, 999, counting(40));
        inject(ifc, d);
        Bytes p = sent(ifc);
        KCHECK(p.size() == 56 && half(p, 2) == 56 && p[1] == 0xC0 && p[8] == 255 && p[9] == 1);
        KCHECK(word(p, 12) == kUs && word(p, 16) == kPeer && sum16(p.data(), 20) == 0xFFFF);
        KCHECK(p[20] == 3 && p[21] == 3 && word(p, 24) == 0 && sum16(p.data() + 20, 36) == 0xFFFF);
        KCHECK(!memcmp(p.data() + 28, d.data(), 28));
        KCHECK(sent(ifc, 5).empty());
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// An unreachable reaches the UDP socket it is about only with a whole quoted header.
TEST(Icmp, QuotedHeadersAreCheckedBeforeUdpSeesThem) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* ifc = add_if("pktio0", 16, kUs);
        UdpSocket* s = udp_open();
        KCHECK(udp_bind(s, 0, 5000) == 0);
        Bytes out = udp_packet(kUs, kPeer, 5000, 53, counting(4));
        Bytes quote(out.begin(), out.begin() + 28);
        Bytes short_ihl = quote, long_ihl = quote;
        short_ihl[0] = 0x44; // 16 bytes
        long_ihl[0] = 0x4F;  // 60 bytes, beyond the message
        for (const Bytes& q : {short_ihl, long_ihl}) {
            inject(ifc, ip_packet(kPeer, kUs, 1, icmp(3, 3, 0, q)));
            KCHECK(s->close_reason == 0);
        }
        inject(ifc, ip_packet(kPeer, kUs, 1, icmp(3, 3, 0, quote)));
        KCHECK(s->close_reason != 0 && icmp_stats.unreachable == 3);
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

constexpr u32 kGroup = 0xEF010203;

// The next IGMP message on e's output: {type, group, IP destination}; type 0 when none.
struct Igmp {
    u32 type, group, to;
};
Igmp igmp_out(EtherIf* e, u32 ms = 20) {
    Bytes f = frame_out(e, ms);
    if (f.empty()) return {0, 0, 0};
    const u8* ip = f.data() + 14;
    KCHECK(f.size() == 14 + 32 && ip[0] == 0x46 && ip[8] == 1 && ip[9] == 2 && ip[20] == 0x94);
    KCHECK(sum16(ip, 24) == 0xFFFF && sum16(ip + 24, 8) == 0xFFFF);
    return {ip[24], word(f, 14 + 28), word(f, 14 + 16)};
}

Bytes igmp(u8 type, u8 max, u32 group) {
    Bytes m(8);
    m[0] = type, m[1] = max;
    set32(&m[4], group);
    u16 c = u16(~sum16(m.data(), 8));
    m[2] = u8(c >> 8), m[3] = u8(c);
    return m;
}

void igmp_in(EtherIf* e, u32 from, u32 to, const Bytes& m) {
    Netbuf* b = buffer_of(&e->base, ip_packet(from, to, 2, m));
    ip_input(b);
    settle();
}

UdpSocket* member(u32 group) {
    UdpSocket* s = udp_open();
    s->options = UDP_OPT_SHARED_PORT;
    KCHECK(udp_bind(s, 0, 7000) == 0 && igmp_join(s, group) == 1);
    return s;
}

} // namespace

TEST(Igmp, JoinReportsTwiceAndProgramsTheFilter) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        route_all(&e->base);
        u64 t0 = ticks_now();
        UdpSocket* a = member(kGroup);
        Igmp m = igmp_out(e);
        KCHECK(m.type == 0x16 && m.group == kGroup && m.to == kGroup);
        m = igmp_out(e, 200);
        u64 t1 = ticks_now() - t0;
        KCHECK(m.type == 0x16 && m.group == kGroup && t1 >= 100 * TICKS_PER_MS &&
               t1 <= 110 * TICKS_PER_MS);
        KCHECK(g_mcast_count == 2 && !memcmp(g_mcast[0], "\x01\x00\x5e\x00\x00\x01", 6) &&
               !memcmp(g_mcast[1], "\x01\x00\x5e\x01\x02\x03", 6));
        // A second member: nothing sent; the first leave sends nothing, the last one a leave.
        UdpSocket* b = member(kGroup);
        KCHECK(igmp_out(e, 150).type == 0);
        KCHECK(igmp_leave(a, kGroup) == 1 && igmp_out(e).type == 0);
        KCHECK(igmp_leave(b, kGroup) == 1);
        m = igmp_out(e);
        KCHECK(m.type == 0x17 && m.group == kGroup && m.to == 0xE0000002);
        // Leaving again, or leaving a group never joined: only the warning.
        igmp_drop(&e->base, kGroup);
        KCHECK(igmp_out(e).type == 0);
        igmp_drop(&e->base, 0xEF000099);
        KCHECK(igmp_out(e).type == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    // One warning per group left without being a member, naming it; none for the real leaves.
    for (const char* group : {"239.1.2.3", "239.0.0.153"}) {
        std::string warning = std::string("IGMP: WARNING leaving group ") + group +
                              " that we are not a member of";
        size_t at = r.output.find(warning);
        ASSERT_NE(at, std::string::npos) << warning << "\n" << r.output;
        EXPECT_EQ(r.output.find(warning, at + 1), std::string::npos) << r.output;
    }
}

// A general query with 10 s schedules the report within 10 s; another host's report cancels
// it; a version 1 query turns reports into type 0x12 for 400 s after the last such query.
TEST(Igmp, QueriesSuppressionAndVersion1Compatibility) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        route_all(&e->base);
        member(kGroup);
        igmp_out(e), igmp_out(e, 200);
        u64 t0 = ticks_now();
        igmp_in(e, kPeer, 0xE0000001, igmp(0x11, 100, 0));
        Igmp m = igmp_out(e, 11000);
        KCHECK(m.type == 0x16 && m.group == kGroup && ticks_now() - t0 <= 10 * TICKS_PER_SECOND);
        // Suppressed: a query, then another host reports the group first.
        igmp_in(e, kPeer, 0xE0000001, igmp(0x11, 100, 0));
        igmp_in(e, 0x0A000009, kGroup, igmp(0x16, 0, kGroup));
        KCHECK(igmp_out(e, 11000).type == 0);
        // A version 1 router: reports are 0x12 and no leave is sent.
        igmp_in(e, kPeer, 0xE0000001, igmp(0x11, 0, 0));
        m = igmp_out(e, 11000);
        KCHECK(m.type == 0x12 && igmp_state.version2 == 0);
        settle(300000);
        igmp_in(e, kPeer, 0xE0000001, igmp(0x11, 0, 0)); // heard again: 400 s from here
        igmp_out(e, 11000);
        settle(370000); // at most 390 s after that query, with the report's delay
        igmp_in(e, kPeer, 0xE0000001, igmp(0x11, 100, kGroup));
        KCHECK(igmp_out(e, 11000).type == 0x12);
        settle(40000);
        KCHECK(igmp_state.version2 == 1);
        igmp_in(e, kPeer, kGroup, igmp(0x11, 100, kGroup));
        KCHECK(igmp_out(e, 11000).type == 0x16);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
