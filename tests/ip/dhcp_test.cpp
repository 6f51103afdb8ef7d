// The DHCP server for the host (offer, ack, nak for any other address, renewals from the
// remembered address, plain BOOTP, the broadcast flag, foreign hardware, options that run past
// the datagram, a request list longer than its room, stop and start), the BOOTP client (the
// request, the back-off, another xid, applying a reply, the stop) and the time client (servers
// asked in turn, answers only from the server's port 37, the drift).
#include <gtest/gtest.h>

#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/time/timeconv.h"
#include "sim/devices/devices.h"
#include "tests/ip/ether_fixture.h"

using namespace iptest;
using sim::testing::run_kernel;

namespace {

constexpr u32 kUs = 0xC0A8FE01, kHost = 0xC0A8FE02;

Bytes dhcp(const u8* hw, u32 xid, u16 flags, const Bytes& options, bool cookie = true) {
    Bytes m(240, 0);
    m[0] = 1, m[1] = 1, m[2] = 6;
    set32(&m[4], xid);
    m[10] = u8(flags >> 8), m[11] = u8(flags);
    memcpy(&m[28], hw, 6);
    m[44] = 'x', m[108] = 'y'; // sname and file, cleared in the reply
    if (cookie) {
        m[236] = 99, m[237] = 130, m[238] = 83, m[239] = 99;
        m.insert(m.end(), options.begin(), options.end());
    }
    return m;
}

// The UDP payload of an IPv4 frame, with the IP destination and UDP ports.
struct Datagram {
    u32 to = 0, from_port = 0, to_port = 0;
    Bytes data;
};
Datagram datagram_of(const Bytes& f) {
    Datagram d;
    if (f.size() < 42 || f[12] != 0x08 || f[13] != 0 || f[14 + 9] != 17) return d;
    d.to = word(f, 30);
    d.from_port = half(f, 34), d.to_port = half(f, 36);
    d.data.assign(f.begin() + 42, f.begin() + 34 + half(f, 38));
    return d;
}

// The options of a reply as {code, value} in order.
std::vector<std::pair<u8, Bytes>> options_of(const Bytes& m) {
    std::vector<std::pair<u8, Bytes>> out;
    for (size_t at = 240; at < m.size() && m[at] != 255;) {
        if (at + 2 > m.size()) break;
        out.push_back({m[at], Bytes(m.begin() + at + 2, m.begin() + at + 2 + m[at + 1])});
        at += 2 + m[at + 1];
    }
    return out;
}

Bytes be32(u32 v) {
    return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
}

EtherIf* serving() {
    EtherIf* e = add_ether(kUs, 0xFFFFFFFCu);
    e->host_address = kHost;
    dhcpd_start(&e->base);
    settle(5);
    return e;
}

void from_host(EtherIf* e, u32 source, const Bytes& m) {
    ip_input(buffer_of(&e->base, udp_packet(source, 0xFFFFFFFF, 68, 67, m)));
    settle(5);
}

} // namespace

TEST(Dhcpd, AnswersOnlyTheHostWithItsAddress) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = serving();
        // An option running past the datagram ends the walk: the list after it is not taken.
        from_host(e, 0, dhcp(kHostHw, 1, 0, {53, 1, 1, 55, 200, 1, 3}));
        Datagram d = datagram_of(frame_out(e));
        KCHECK(d.to == 0xFFFFFFFF && d.from_port == 67 && d.to_port == 68);
        auto o = options_of(d.data);
        KCHECK(o.size() == 3 && o[0].first == 53 && o[0].second == Bytes{2});
        KCHECK(o[1].first == 54 && o[1].second == be32(kUs));
        KCHECK(o[2].first == 51 && o[2].second == be32(600));

        from_host(e, 0, dhcp(kHostHw, 0x11223344, 0, {53, 1, 1, 55, 2, 1, 3, 255}));
        d = datagram_of(frame_out(e));
        const Bytes& m = d.data;
        KCHECK(m[0] == 2 && word(m, 4) == 0x11223344 && word(m, 16) == kHost && word(m, 20) == kUs);
        KCHECK(m[44] == 0 && m[108] == 0 && !memcmp(&m[28], kHostHw, 6));
        o = options_of(m);
        KCHECK(o.size() == 4 && o[0].second == Bytes{2} && o[3].first == 1);
        KCHECK(o[3].second == be32(0xFFFFFFFCu) && m[240 + 3 + 6 + 6 + 6] == 255);
        KCHECK(m.size() == 240 + 3 + 6 + 6 + 6 + 1);

        struct Case {
            Bytes options;
            u8 answer;
        };
        const Case kCases[] = {
            {{53, 1, 3, 50, 4, 192, 168, 254, 2, 255}, 5},  // the host address
            {{53, 1, 3, 255}, 5},                           // renewal: as remembered
            {{53, 1, 3, 50, 4, 192, 168, 254, 9, 255}, 6},  // another address
            {{53, 1, 3, 255}, 6},                           // renewal of that one
            {{53, 1, 8, 255}, 6},                           // anything else
        };
        for (const Case& c : kCases) {
            from_host(e, 0, dhcp(kHostHw, 7, 0, c.options));
            o = options_of(datagram_of(frame_out(e)).data);
            if (o.empty() || o[0].second != Bytes{c.answer}) fail("answer for case %u", c.answer);
        }
        // Plain BOOTP: the 240 bytes, no options.
        from_host(e, 0, dhcp(kHostHw, 8, 0, {}, false));
        d = datagram_of(frame_out(e));
        KCHECK(d.data.size() == 240 && word(d.data, 16) == kHost && word(d.data, 20) == kUs);
        // Other hardware: nothing. The broadcast flag from an addressed host: broadcast.
        const u8 other[6] = {0x02, 0, 0, 0, 0, 9};
        from_host(e, 0, dhcp(other, 9, 0, {53, 1, 1, 255}));
        KCHECK(frame_out(e).empty());
        from_host(e, kHost, dhcp(kHostHw, 10, 0x8000, {53, 1, 1, 255}));
        KCHECK(datagram_of(frame_out(e)).to == 0xFFFFFFFF);
        // Without the flag the answer goes to the host's address, which needs its hardware.
        from_host(e, kHost, dhcp(kHostHw, 11, 0, {53, 1, 1, 255}));
        KCHECK(is_arp_request(frame_out(e), kHost));
        // A list longer than its 23 codes: 23 masks.
        Bytes many = {53, 1, 1, 55, 30};
        many.insert(many.end(), 30, 1);
        many.push_back(255);
        from_host(e, 0, dhcp(kHostHw, 12, 0, many));
        o = options_of(datagram_of(frame_out(e)).data);
        KCHECK(o.size() == 3 + 23);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Dhcpd, StopClosesTheSocketAndStartMakesANewServer) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = serving();
        u32 first = e->service_thread;
        KCHECK(first && e->service_socket);
        dhcpd_stop(&e->base);
        KCHECK(e->service_thread == 0 && e->service_socket == 0);
        from_host(e, 0, dhcp(kHostHw, 1, 0, {53, 1, 1, 255}));
        KCHECK(frame_out(e).empty());
        dhcpd_start(&e->base);
        settle(5);
        KCHECK(e->service_thread != 0);
        from_host(e, 0, dhcp(kHostHw, 2, 0, {53, 1, 1, 255}));
        KCHECK(!datagram_of(frame_out(e)).data.empty());
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

constexpr u32 kServer = 0xC0A80101, kLeased = 0xC0A80132, kTime = 0xC0A80109;
constexpr u32 kXid = 0xFE123401; // bytes 2 to 5 of kOwnHw
const u8 kServerHw[6] = {0x00, 0x50, 0x56, 0, 0, 1};

EtherIf* bootp_if() {
    EtherIf* e = add_ether(0);
    e->base.config_flags = 7;
    return e;
}

// The next BOOTP request the client broadcast, with the tick it was seen at.
Bytes request(EtherIf* e, u32 ms, u64* at = nullptr) {
    for (u32 i = 0; i <= ms; i++) {
        Bytes f = frame_out(e, 0);
        Datagram d = datagram_of(f);
        if (d.to_port == 67) {
            if (at) *at = ticks_now();
            return d.data;
        }
    }
    return {};
}

void from_server(EtherIf* e, u32 from, u32 from_port, u32 to_port, const Bytes& m) {
    ip_input(buffer_of(&e->base, udp_packet(from, 0xFFFFFFFF, u16(from_port), u16(to_port), m)));
    settle(5);
}

Bytes reply(u32 xid) {
    Bytes m(240, 0);
    m[0] = 2, m[1] = 1, m[2] = 6;
    set32(&m[4], xid);
    set32(&m[16], kLeased);
    memcpy(&m[28], kOwnHw, 6);
    m[236] = 99, m[237] = 130, m[238] = 83, m[239] = 99;
    const Bytes o = {0, 1, 4, 255, 255, 255, 0, 3, 8, 192, 168, 1, 1, 192, 168, 1, 2,
                     4, 4, 192, 168, 1, 9, 6, 8, 8, 8, 8, 8, 8, 8, 4, 4,
                     15, 3, 'l', 'a', 'n', 255};
    m.insert(m.end(), o.begin(), o.end());
    return m;
}

volatile u32 g_sync = 99;
u32 sync_thread(u32) {
    g_sync = timep_sync();
    return 0;
}

} // namespace

// The request, its back-off of 2 to 64 s with secs growing by each timeout, a reply with
// another xid taken as a timeout, then the reply applied by the flags, "up", and the time.
TEST(Bootp, RequestBackOffAndReply) {
    auto r = run_kernel([] {
        sim::rtc_model_set_seconds(1700000000);
        boot();
        rtc_access_init();
        EtherIf* e = bootp_if();
        route_all(&e->base);
        e->base.address = 0x01020304;
        char text[OS_EVENT_TEXT];
        osEventNext(text, sizeof text); // "usb OSAdd"
        bootp_start(&e->base);
        u64 at[8];
        Bytes m = request(e, 3000, &at[0]);
        KCHECK(m.size() == 552 && m[0] == 1 && m[1] == 1 && m[2] == 6 && word(m, 4) == kXid);
        KCHECK(word(m, 12) == 0 && !memcmp(&m[28], kOwnHw, 6) && e->base.netmask == 0xFFFFFF00);
        const Bytes opts = {99, 130, 83, 99, 53, 1, 1, 61, 7, 1, 2, 0xCA, 0xFE, 0x12, 0x34, 0x01,
                            55, 5, 1, 3, 4, 6, 15, 255};
        KCHECK(!memcmp(&m[236], opts.data(), opts.size()));
        const u32 secs[] = {0, 2, 6, 14, 30, 62, 126, 190};
        KCHECK(half(m, 8) == 0);
        for (u32 k = 1; k < 8; k++) {
            m = request(e, 70000, &at[k]);
            u64 gap = at[k] - at[k - 1];
            u64 want = u64(secs[k] - secs[k - 1]) * TICKS_PER_SECOND + TICKS_PER_MS;
            if (m.empty() || half(m, 8) != secs[k] || gap + 2 * TICKS_PER_MS < want || gap > want + 10 * TICKS_PER_MS)
                fail("request %u: secs %u after %llu ms", k, m.empty() ? 0 : half(m, 8),
                     (unsigned long long)(gap / TICKS_PER_MS));
        }
        // Another xid counts as a timeout: the next request comes at once.
        from_server(e, kServer, 67, 68, reply(kXid + 1));
        m = request(e, 100);
        KCHECK(!m.empty() && half(m, 8) == 190 + 64);
        from_server(e, kServer, 67, 68, reply(kXid));
        KCHECK(e->base.address == kLeased && e->base.netmask == 0xFFFFFF00);
        KCHECK(e->base.gateway == 0xC0A80101 && e->base.dns1 == 0x08080808 && e->base.dns2 == 0x08080404);
        KCHECK(timep_servers[0] == kTime && timep_servers[1] == 0);
        KCHECK(!strcmp(proto_standin_log()->domain, "lan"));
        KCHECK(osEventNext(text, sizeof text) > 0 && !strncmp(text, "NetworkIf up ", 13));
        // The time client runs on: it asks the time server, once its hardware is known. The
        // interface's service slot is free meanwhile, so a stop would not wait for the clock.
        KCHECK(is_arp_request(frame_out(e, 100), kTime));
        KCHECK(e->service_thread == 0 && timep_last_server == 0);
        frame_in(e, kOwnHw, kServerHw, 0x0806, arp_packet(2, kServerHw, kTime, kOwnHw, kLeased));
        Datagram q = datagram_of(frame_out(e));
        KCHECK(q.to == kTime && q.to_port == 37 && q.data.empty());
        ip_input(buffer_of(&e->base, udp_packet(kTime, kLeased, 37, u16(q.from_port), be32(3913056000u))));
        settle(20);
        u32 now = rtc_get_true_seconds();
        KCHECK(now >= 1704067200 && now <= 1704067201 && timep_last_server == kTime);
        KCHECK(e->service_thread == 0 && e->service_socket == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Bootp, StopDuringTheWait) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = bootp_if();
        bootp_start(&e->base);
        KCHECK(!request(e, 3000).empty());
        u64 t0 = ticks_now();
        bootp_stop(&e->base);
        KCHECK(ticks_now() - t0 < 10 * TICKS_PER_MS && e->service_thread == 0);
        KCHECK(e->base.address == 0 && e->base.netmask == 0xFFFFFFFFu && e->base.gateway == 0);
        KCHECK(request(e, 5000).empty());
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// No server: 0 at once. Two servers asked in turn with timeouts 2, 4, ... s; answers from the
// wrong address or port are dropped; the server's answer sets the drift.
TEST(Timep, ServersInTurnAndOnlyTheirAnswer) {
    auto r = run_kernel([] {
        sim::rtc_model_set_seconds(1700000000);
        boot();
        rtc_access_init();
        timep_servers[0] = timep_servers[1] = 0;
        KCHECK(timep_sync() == 0);
        NetworkIf* ifc = add_if("pktio0", 16, 0x0A000002);
        route_all(ifc);
        timep_servers[0] = 0x0A000007;
        timep_servers[1] = 0x0A000008;
        kt::spawn(sync_thread, 0, 10);
        u64 t0 = ticks_now();
        const u32 order[] = {0x0A000007, 0x0A000008, 0x0A000007};
        const u32 after_ms[] = {0, 2000, 4000};
        Bytes p;
        for (u32 k = 0; k < 3; k++) {
            p = sent(ifc, 5000);
            u64 at = ticks_now() - t0;
            KCHECK(!p.empty() && word(p, 16) == order[k] && half(p, 22) == 37 && half(p, 24) == 8);
            if (at < after_ms[k] * TICKS_PER_MS || at > (after_ms[k] + 20) * TICKS_PER_MS)
                fail("request %u after %llu ms", k, (unsigned long long)(at / TICKS_PER_MS));
        }
        u16 port = u16(half(p, 20));
        inject(ifc, udp_packet(0x0A000009, 0x0A000002, 37, port, be32(3913056000u))); // not asked
        inject(ifc, udp_packet(0x0A000007, 0x0A000002, 38, port, be32(3913056000u))); // wrong port
        settle(10);
        KCHECK(g_sync == 99);
        inject(ifc, udp_packet(0x0A000007, 0x0A000002, 37, port, be32(3913056000u)));
        settle(10);
        KCHECK(g_sync == 1 && timep_last_server == 0x0A000007);
        KCHECK(rtc_get_true_seconds() - 1704067200u <= 1);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
