// The PPP link against a peer written in the test (tests/ip/ppp_fixture.h): framing, LCP and
// IPCP negotiation with their edge cases, PAP and CHAP-MD5, LQR, the timer and termination.
#include <gtest/gtest.h>

#include "ruda/port/board/md5_digest.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/slip/slip.h"
#include "tests/ip/ppp_fixture.h"

using namespace ppptest;
using sim::testing::run_kernel;

namespace {

void wait_for(const volatile u32* word, u32 value, u32 ms = 200) {
    for (u32 i = 0; i < ms && *word != value; i++)
        sleep_ticks(TICKS_PER_MS);
}

// IPCP up with the peer at 10.1.0.1 giving the link 10.1.0.2 and two DNS servers.
void ipcp_up(PppIf* p) {
    Frame req = expect(PPP_IPCP);
    KCHECK(req.info[0] == CONFREQ && option(req.info, 3) == u32be(0));
    KCHECK(option(req.info, 129).size() == 4 && option(req.info, 131).size() == 4);
    send(PPP_IPCP, packet(CONFNAK, req.info[1],
                          concat({{3, 6},
                                  u32be(0x0A010002),
                                  {129, 6},
                                  u32be(0x08080808),
                                  {131, 6},
                                  u32be(0x08080404)})));
    req = expect(PPP_IPCP);
    KCHECK(req.info[0] == CONFREQ && option(req.info, 3) == u32be(0x0A010002));
    KCHECK(option(req.info, 129) == u32be(0x08080808) &&
           option(req.info, 131) == u32be(0x08080404));
    send(PPP_IPCP, packet(CONFACK, req.info[1], Bytes(req.info.begin() + 4, req.info.end())));
    send(PPP_IPCP, packet(CONFREQ, 7, concat({{3, 6}, u32be(0x0A010001)})));
    Frame ack = expect(PPP_IPCP);
    KCHECK(ack.info[0] == CONFACK && ack.info[1] == 7);
    for (int i = 0; i < 100 && p->ipcp.state != Sopened; i++)
        sleep_ticks(TICKS_PER_MS);
    KCHECK(p->ipcp.state == Sopened && p->phase == Pnet);
    KCHECK(p->base.address == 0x0A010002 && p->peer_address == 0x0A010001);
    KCHECK(p->base.dns1 == 0x08080808 && p->base.dns2 == 0x08080404);
    KCHECK(p->base.netmask == 0xFFFFFFFFu);
}

} // namespace

// The link's first request: LCP with address, control, a two-byte protocol and every control
// character escaped, whatever the map; the options in their order; the MRU asked for.
TEST(PppLink, LcpFramingAndFirstRequest) {
    auto r = run_kernel([] {
        PppIf* p = open_link();
        Frame f = expect(PPP_LCP);
        KCHECK(f.raw[1] == 0xFF && f.raw[2] == 0x7D && f.raw[3] == 0x23); // FF, escaped 03
        for (size_t i = 1; i + 1 < f.raw.size(); i++)
            if (f.raw[i] < 0x20) fail("control byte %02x unescaped at %zu", f.raw[i], i);
        KCHECK(f.info[0] == CONFREQ);
        const u8 order[] = {5, 1, 8, 7, 2};
        size_t at = 4;
        for (u8 type : order) {
            KCHECK(at < f.info.size() && f.info[at] == type);
            at += f.info[at + 1];
        }
        KCHECK(at == f.info.size());
        KCHECK(option(f.info, 1) == Bytes({0x05, 0xDC}) && option(f.info, 2) == u32be(0));
        KCHECK(option(f.info, 5) == u32be(p->magic));
        // Flags between frames give nothing and count no error.
        line({0x7E, 0x7E, 0x7E});
        sleep_ticks(20 * TICKS_PER_MS);
        KCHECK(p->lq.in_errors == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The peer's MRU and ACCM: MRU 100 gives MTU 128, 3000 gives 2000, none keeps 1450; no ACCM
// leaves the map all ones. A retransmitted request is answered again and changes nothing.
TEST(PppLink, PeerMruAccmAndRetransmittedRequest) {
    struct Case {
        Bytes options;
        u32 mtu, tx_map;
    } cases[] = {
        {{1, 4, 0, 100}, 128, 0xFFFFFFFFu},
        {{1, 4, 0x0B, 0xB8}, 2000, 0xFFFFFFFFu},
        {{2, 6, 0, 0, 0, 0}, 1450, 0},
    };
    for (const Case& c : cases) {
        auto r = run_kernel([&] {
            PppIf* p = open_link();
            Frame req = expect(PPP_LCP);
            send(PPP_LCP, packet(CONFREQ, 0x11, c.options));
            Frame ack = expect(PPP_LCP);
            KCHECK(ack.info == packet(CONFACK, 0x11, c.options));
            KCHECK(p->lcp.state == Sacksent);
            if (p->mtu != c.mtu || p->tx_map != c.tx_map) fail("mtu %d map %x", p->mtu, p->tx_map);
            // The same identifier again: acknowledged again, no new request of ours, same state.
            send(PPP_LCP, packet(CONFREQ, 0x11, c.options));
            ack = expect(PPP_LCP);
            KCHECK(ack.info[0] == CONFACK && p->lcp.state == Sacksent);
            KCHECK(silent(PPP_LCP, 100));
            send(PPP_LCP,
                 packet(CONFACK, req.info[1], Bytes(req.info.begin() + 4, req.info.end())));
            sleep_ticks(10 * TICKS_PER_MS);
            KCHECK(p->lcp.state == Sopened);
            return 0;
        });
        ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// Option checks of the peer's request: an unknown authentication protocol is NAKed with CHAP
// MD5, unknown options rejected (dropping NAK entries), an option of length 0 or 1 or past the
// end drops the request without a reply.
TEST(PppLink, PeerRequestNakRejectAndBadLengths) {
    auto r = run_kernel([] {
        PppIf* p = open_link();
        expect(PPP_LCP);
        send(PPP_LCP, packet(CONFREQ, 1, {3, 4, 0xC0, 0x27}));
        Frame f = expect(PPP_LCP);
        KCHECK(f.info == packet(CONFNAK, 1, {3, 5, 0xC2, 0x23, 5}));
        send(PPP_LCP, packet(CONFREQ, 2, {3, 4, 0xC0, 0x27, 6, 3, 1, 1, 4, 5, 0xDC}));
        f = expect(PPP_LCP);
        KCHECK(f.info == packet(CONFREJ, 2, {6, 3, 1}));
        for (const Bytes& bad : {Bytes{1, 0}, Bytes{1, 1}, Bytes{1, 5, 0, 100}, Bytes{7}}) {
            send(PPP_LCP, packet(CONFREQ, 3, bad));
            KCHECK(silent(PPP_LCP, 50));
        }
        // Short packets and a length field past the frame: dropped.
        send(PPP_LCP, {1, 4});
        send(PPP_LCP, {1, 5, 0, 40, 1, 4});
        KCHECK(silent(PPP_LCP, 50));
        KCHECK(p->lcp.state == Sreqsent && p->running);
        // IPCP before LCP is open is dropped.
        send(PPP_IPCP, packet(CONFREQ, 1, concat({{3, 6}, u32be(1)})));
        KCHECK(silent(PPP_IPCP, 50));
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// No authentication: LCP, IPCP with the addresses and DNS servers the peer gives, the "up"
// event, an ICMP echo through the link, LCP echo, an unknown protocol rejected, then the
// peer's Terminate-Request leaves the link in Pterm and pppclose stops it without "down".
TEST(PppLink, NegotiationPingEchoAndPeerTermination) {
    auto r = run_kernel([] {
        PppIf* p = open_link();
        lcp_up(p, {5, 6, 1, 2, 3, 4});
        ipcp_up(p);
        char ev[OS_EVENT_RECORD];
        osEventNext(ev, sizeof ev);
        if (!strstr(ev, "NetworkIf up")) fail("event '%s'", ev);
        iptest::route_all(&p->base);
        Bytes echo = {8, 0, 0, 0, 0x12, 0x34, 0, 1, 'p', 'p', 'p'};
        u16 c = u16(~iptest::sum16(echo.data(), echo.size()));
        echo[2] = u8(c >> 8), echo[3] = u8(c);
        send(PPP_IP, iptest::ip_packet(0x0A010001, 0x0A010002, 1, echo));
        Frame reply = expect(PPP_IP);
        KCHECK(reply.info.size() == 20 + echo.size() && reply.info[20] == 0);
        KCHECK(get32(&reply.info[12]) == 0x0A010002 && get32(&reply.info[16]) == 0x0A010001);
        KCHECK(Bytes(reply.info.end() - 3, reply.info.end()) == Bytes({'p', 'p', 'p'}));
        send(PPP_LCP, packet(ECHOREQ, 9, concat({u32be(0x01020304), {'x'}})));
        Frame er = expect(PPP_LCP);
        KCHECK(er.info == packet(ECHOREP, 9, concat({u32be(p->magic), {'x'}})));
        send(0x8057, {1, 2, 3});
        Frame pr = expect(PPP_LCP);
        KCHECK(pr.info[0] == PROTOREJ && pr.info.size() == 9 && get16(&pr.info[4]) == 0x8057);
        send(PPP_LCP, packet(TERMREQ, 0x33, {}));
        Frame ta = expect(PPP_LCP);
        KCHECK(ta.info == packet(TERMACK, 0x33, {}));
        sleep_ticks(10 * TICKS_PER_MS);
        KCHECK(p->phase == Pterm && p->running && p->rcv_thread);
        osEventNext(ev, sizeof ev);
        if (!strstr(ev, "NetworkIf down")) fail("event '%s'", ev);
        pppclose(p);
        KCHECK(!p->running && p->phase == Pdead && !p->rcv_thread && !p->timer_thread);
        ppp_detach(p);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Each frame reaches the port in one write, whatever its escapes: a port that carries every
// write in frames of its own (a multiplexer channel) then sends one frame of it, not one per
// piece. An echo of 1400 bytes of every value (about 1600 bytes on the line) comes back intact;
// so does an LCP echo, which escapes every control character.
TEST(PppLink, FramesGoToThePortInOneWrite) {
    auto r = run_kernel([] {
        PppIf* p = open_link();
        lcp_up(p, {});
        ipcp_up(p);
        iptest::route_all(&p->base);
        Bytes data(1400);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = u8(i * 7 + i / 256);
        Bytes echo = concat({{8, 0, 0, 0, 0x12, 0x34, 0, 2}, data});
        u16 c = u16(~iptest::sum16(echo.data(), echo.size()));
        echo[2] = u8(c >> 8), echo[3] = u8(c);
        u32 before = g_port->writes;
        send(PPP_IP, iptest::ip_packet(0x0A010001, 0x0A010002, 1, echo));
        Frame reply = expect(PPP_IP);
        if (g_port->writes - before != 1) fail("the reply took %u writes", g_port->writes - before);
        KCHECK(reply.raw.size() > 1516);
        KCHECK(reply.info.size() == 20 + echo.size() && reply.info[20] == 0);
        KCHECK(Bytes(reply.info.begin() + 28, reply.info.end()) == data);
        Bytes controls(64);
        for (size_t i = 0; i < controls.size(); i++)
            controls[i] = u8(i % 0x20);
        before = g_port->writes;
        send(PPP_LCP, packet(ECHOREQ, 5, concat({u32be(1), controls})));
        Frame er = expect(PPP_LCP);
        KCHECK(g_port->writes - before == 1);
        KCHECK(er.info == packet(ECHOREP, 5, concat({u32be(p->magic), controls})));
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A peer that never answers: ten Configure-Requests 3 s apart, then LCP restarts once (one
// request with a new identifier) and rests in Sclosed.
TEST(PppLink, SilentPeerTiming) {
    auto r = run_kernel([] {
        PppIf* p = open_link();
        u64 first = 0, last = 0;
        u8 id = 0;
        for (int i = 0; i < 10; i++) {
            Frame f = expect(PPP_LCP, 4000);
            KCHECK(f.info[0] == CONFREQ);
            if (i == 0) first = ticks_now(), id = f.info[1];
            if (f.info[1] != id) fail("request %d with identifier %d", i, f.info[1]);
            last = ticks_now();
        }
        u64 span = (last - first) / TICKS_PER_MS;
        if (span < 26900 || span > 27100)
            fail("nine repeats over %llu ms", (unsigned long long)span);
        Frame restart = expect(PPP_LCP, 4000);
        KCHECK(restart.info[0] == CONFREQ && restart.info[1] != id);
        KCHECK(silent(PPP_LCP, 10000));
        KCHECK(p->lcp.state == Sclosed && p->running);
        // The peer's request arriving now goes on with the negotiation.
        send(PPP_LCP, packet(CONFREQ, 5, {}));
        Frame ack = expect(PPP_LCP);
        KCHECK(ack.info[0] == CONFACK);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// PAP: the request carries the user name and the secret; a Nak keeps the link in Pauth with
// the request repeated, ten refusals end the link with "down"; an Ack starts IPCP.
TEST(PppAuth, PapRequestRefusalsAndAck) {
    auto r = run_kernel([] {
        PppIf* p = open_link("alice", "s3cret");
        lcp_up(p, {3, 4, 0xC0, 0x23});
        Frame req = expect(PPP_PAP);
        Bytes body = {1,   req.info[1], 0,   17,  5,   'a', 'l', 'i', 'c',
                      'e', 6,           's', '3', 'c', 'r', 'e', 't'};
        KCHECK(req.info == body && p->phase == Pauth);
        for (int i = 0; i < 9; i++) {
            send(PPP_PAP, {3, req.info[1], 0, 8, 3, 'b', 'a', 'd'});
            req = expect(PPP_PAP, 4000);
        }
        KCHECK(p->phase == Pauth && p->lcp.state == Sopened);
        send(PPP_PAP, {3, req.info[1], 0, 5, 0});
        Frame term = expect(PPP_LCP);
        KCHECK(term.info[0] == TERMREQ);
        send(PPP_LCP, packet(TERMACK, term.info[1], {}));
        wait_for(&p->running, 0);
        KCHECK(!p->running && p->phase == Pdead);
        char ev[OS_EVENT_RECORD];
        osEventNext(ev, sizeof ev);
        if (!strstr(ev, "NetworkIf down")) fail("event '%s'", ev);
        // Opened again, an Ack moves to Pnet and IPCP starts.
        pppopen(p, 0, 0, 1500, 0, nullptr, nullptr);
        lcp_up(p, {3, 4, 0xC0, 0x23});
        req = expect(PPP_PAP);
        // On this thread the link's log reaches the output: the user name, never the secret.
        sendpapreq(p);
        KCHECK(expect(PPP_PAP).info[1] == u8(req.info[1] + 1));
        send(PPP_PAP, {2, req.info[1], 0, 5, 0});
        Frame ipcp = expect(PPP_IPCP);
        KCHECK(ipcp.info[0] == CONFREQ && p->phase == Pnet);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("alice"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("s3cret"), std::string::npos) << r.output;
}

// CHAP-MD5: a challenge before LCP agreed CHAP is dropped; in Pauth the response carries
// MD5(identifier, secret, value) and the user name; a bad value size gets nothing; Success
// starts IPCP; a Failure ends the link.
TEST(PppAuth, ChapResponseOnlyWhenAgreed) {
    auto r = run_kernel([] {
        PppIf* p = open_link("bob", "k3y");
        Bytes challenge = {1, 0x21, 0, 13, 8, 1, 2, 3, 4, 5, 6, 7, 8};
        expect(PPP_LCP);
        send(PPP_CHAP, challenge);
        KCHECK(silent(PPP_CHAP, 50));
        lcp_up(p, {3, 5, 0xC2, 0x23, 5});
        KCHECK(p->phase == Pauth);
        send(PPP_CHAP, {1, 0x22, 0, 9, 200, 1, 2, 3, 4});
        KCHECK(silent(PPP_CHAP, 50));
        // Handled on this thread, whose log reaches the output (checked below for the secret).
        Netbuf* cb = iptest::buffer_of(&p->base, challenge);
        ppp_chap_input(p, cb);
        netbuf_free(cb);
        Frame resp = expect(PPP_CHAP);
        u8 in[1 + 3 + 8] = {0x21, 'k', '3', 'y', 1, 2, 3, 4, 5, 6, 7, 8}, digest[16];
        md5_digest(digest, in, sizeof in);
        Bytes want = {2, 0x21, 0, 24, 16};
        want.insert(want.end(), digest, digest + 16);
        want.insert(want.end(), {'b', 'o', 'b'});
        KCHECK(resp.info == want);
        send(PPP_CHAP, {3, 0x21, 0, 4});
        Frame ipcp = expect(PPP_IPCP);
        KCHECK(ipcp.info[0] == CONFREQ && p->phase == Pnet);
        // Once past Pauth, challenges are no longer answered.
        send(PPP_CHAP, challenge);
        KCHECK(silent(PPP_CHAP, 50));
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("PPP: chap as 'bob' id 33"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("k3y"), std::string::npos) << r.output;
}

// LQR: asked for in LCP with a period of 6 s (2 ticks), reports go out every two ticks with the
// counters; a report of the wrong size changes no counter; without a period each report of the
// peer is answered.
TEST(PppAuth, LinkQualityReports) {
    auto r = run_kernel([] {
        PppIf* p = open_link();
        lcp_up(p, {4, 8, 0xC0, 0x25, 0, 0, 0x02, 0x58});
        KCHECK(p->lq.period == 2);
        Frame a = expect(PPP_LQR, 4000);
        u64 t0 = ticks_now();
        Frame b = expect(PPP_LQR, 8000);
        u64 gap = (ticks_now() - t0) / TICKS_PER_MS;
        if (gap < 5900 || gap > 6100) fail("reports %llu ms apart", (unsigned long long)gap);
        KCHECK(a.info.size() == 48 && get32(&b.info[36]) == 2);
        Bytes lqr(48, 0);
        for (int i = 0; i < 12; i++)
            iptest::set32(&lqr[size_t(4 * i)], u32(100 + i));
        send(PPP_LQR, lqr);
        sleep_ticks(10 * TICKS_PER_MS);
        KCHECK(p->lq.in_lqrs == 1 && p->lq.peer_out_lqrs == 109 && p->lq.peer_out_octets == 111);
        send(PPP_LQR, Bytes(40, 0));
        sleep_ticks(10 * TICKS_PER_MS);
        KCHECK(p->lq.in_lqrs == 1);
        Frame c = expect(PPP_LQR, 8000);
        KCHECK(get32(&c.info[4]) == 109 && get32(&c.info[16]) == 1);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A bad FCS and an overrun of 1512 counted bytes are receive errors; the next good frame is
// taken; compressed headers (no address and control, a one-byte protocol) are read.
TEST(PppLink, ReceiveErrorsAndCompressedHeaders) {
    auto r = run_kernel([] {
        PppIf* p = open_link();
        expect(PPP_LCP);
        Bytes bad = frame(PPP_LCP, packet(ECHOREQ, 1, u32be(0)));
        bad[bad.size() - 2] ^= 0x01;
        line(bad);
        Bytes big = {0x7E, 0xFF, 0x7D, 0x23, 0xC0, 0x21};
        big.insert(big.end(), 1600, 0x55);
        big.push_back(0x7E);
        line(big);
        sleep_ticks(20 * TICKS_PER_MS);
        if (p->lq.in_errors != 2) fail("%u receive errors", p->lq.in_errors);
        // LCP without address and control (its protocol is even, so it keeps two bytes).
        Bytes body = {0xC0, 0x21, CONFREQ, 9, 0, 4};
        u16 f = fcs16(body);
        body.push_back(u8(f)), body.push_back(u8(f >> 8));
        Bytes raw = {0x7E};
        for (u8 c : body)
            c < 0x20 ? (raw.push_back(0x7D), raw.push_back(c ^ 0x20)) : raw.push_back(c);
        raw.push_back(0x7E);
        line(raw);
        Frame ack = expect(PPP_LCP);
        KCHECK(ack.info == packet(CONFACK, 9, {}));
        KCHECK(p->lq.in_errors == 2);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// SLIP on the pipe port: back-to-back ENDs give no packets, escapes both ways, and an empty
// buffer pool only delays the input thread: the packet after it still arrives.
TEST(Slip, FramingAndEmptyPool) {
    auto r = run_kernel([] {
        iptest::boot();
        make_port();
        SlipIf* s = slip_attach(&g_port->port);
        KCHECK(s != nullptr && !strcmp(word_ptr<const char>(s->base.name), "COM2"));
        netif_up(s, 0x0A020002, 0, 0);
        iptest::route_all(&s->base);
        Bytes echo = {8, 0, 0, 0, 0x12, 0x34, 0, 1, 0xC0, 0xDB, 0xDC, 0xDD};
        u16 c = u16(~iptest::sum16(echo.data(), echo.size()));
        echo[2] = u8(c >> 8), echo[3] = u8(c);
        Bytes ip = iptest::ip_packet(0x0A020001, 0x0A020002, 1, echo);
        auto slip = [](const Bytes& pkt) {
            Bytes out = {0xC0, 0xC0, 0xC0};
            for (u8 b : pkt) {
                if (b == 0xC0)
                    out.push_back(0xDB), out.push_back(0xDC);
                else if (b == 0xDB)
                    out.push_back(0xDB), out.push_back(0xDD);
                else
                    out.push_back(b);
            }
            out.push_back(0xC0), out.push_back(0xC0);
            return out;
        };
        auto reply = [](u32 ms) {
            Pipe& out = g_port->from_link;
            Bytes pkt;
            bool esc = false;
            for (u64 end = ticks_now() + u64(ms) * TICKS_PER_MS; ticks_now() < end;) {
                if (out.get == out.put) {
                    sleep_ticks(TICKS_PER_MS);
                    continue;
                }
                u8 b = out.data[out.get++ % sizeof out.data];
                if (esc)
                    pkt.push_back(b == 0xDC ? 0xC0 : b == 0xDD ? 0xDB : b), esc = false;
                else if (b == 0xDB)
                    esc = true;
                else if (b == 0xC0) {
                    if (!pkt.empty()) return pkt;
                } else
                    pkt.push_back(b);
            }
            return Bytes{};
        };
        line(slip(ip));
        Bytes back = reply(500);
        KCHECK(back.size() == ip.size() && back[20] == 0);
        KCHECK(Bytes(back.end() - 4, back.end()) == Bytes({0xC0, 0xDB, 0xDC, 0xDD}));
        KCHECK(s->base.packets_in == 1);
        // Every buffer taken: the input thread waits, then goes on.
        std::vector<Netbuf*> held;
        while (Netbuf* b = netbuf_alloc())
            held.push_back(b);
        line(slip(ip));
        line(slip(ip));
        sleep_ticks(50 * TICKS_PER_MS);
        for (Netbuf* b : held)
            netbuf_free(b);
        KCHECK(!reply(500).empty() && !reply(500).empty());
        KCHECK(s->base.packets_in == 3);
        slip_detach(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// IPCP edges: the peer asking 0.0.0.0 before its address is known is acknowledged and stays 0;
// rejecting 129 and 131 stops them being asked for; unknown IPCP options are rejected.
TEST(PppLink, IpcpAddressZeroAndDnsRejects) {
    auto r = run_kernel([] {
        PppIf* p = open_link();
        lcp_up(p);
        Frame req = expect(PPP_IPCP);
        send(PPP_IPCP, packet(CONFREQ, 3, concat({{3, 6}, u32be(0)})));
        Frame ack = expect(PPP_IPCP);
        KCHECK(ack.info == packet(CONFACK, 3, concat({{3, 6}, u32be(0)})) && p->peer_address == 0);
        send(PPP_IPCP, packet(CONFREQ, 4, concat({{2, 4, 0, 0x2D}, {3, 6}, u32be(0)})));
        Frame rej = expect(PPP_IPCP);
        KCHECK(rej.info == packet(CONFREJ, 4, {2, 4, 0, 0x2D}));
        send(PPP_IPCP,
             packet(CONFREJ, req.info[1], concat({{129, 6}, u32be(0), {131, 6}, u32be(0)})));
        Frame again = expect(PPP_IPCP);
        KCHECK(again.info[0] == CONFREQ && again.info[1] != req.info[1]);
        KCHECK(option(again.info, 3).size() == 4 && option(again.info, 129).empty() &&
               option(again.info, 131).empty());
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Packet logging with flags 3: the hex dump on the console (pseudo header first) and a copy
// of type 0xFFFF from the host's address to the USB Ethernet host; a packet of the mirror
// interface itself is only dumped; flags 0 stop both.
TEST(PacketLog, DumpAndMirrorCopy) {
    auto r = run_kernel([] {
        iptest::boot();
        auto* e = static_cast<EtherIf*>(emallocz(sizeof(EtherIf)));
        ether_attach(&e->base);
        e->connected = 1;
        for (u8 i = 0; i < 6; i++)
            e->host_hw[i] = u8(0xA0 + i), e->own_hw[i] = u8(0xB0 + i);
        NetworkIf* other = iptest::add_if("ppp-test", PPP_KIND, 0x0A000002);
        const u8 header[4] = {0xFF, 0x03, 0xC0, 0x21};
        u8 data[20];
        for (u8 i = 0; i < 20; i++)
            data[i] = u8(0x40 + i);
        set_ipLogging(3);
        ether_log_packet(other, data, 20, header, 4);
        Netbuf* b = pktq_get(&e->base.output, 0);
        KCHECK(b && !is_error_ptr(b) && b->length == 20 && netbuf_if(b) == &e->base);
        u8* f = netbuf_data(b) - ETHER_HEADER;
        KCHECK(!memcmp(f, e->host_hw, 6) && !memcmp(f + 6, e->own_hw, 6));
        KCHECK(f[12] == 0xFF && f[13] == 0xFF && !memcmp(netbuf_data(b), data, 20));
        netbuf_free(b);
        ether_log_packet(&e->base, data, 20, header, 4);
        KCHECK(pktq_get(&e->base.output, 0) == nullptr);
        set_ipLogging(0);
        ether_log_packet(other, data, 20, header, 4);
        KCHECK(pktq_get(&e->base.output, 0) == nullptr);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    // Two dumps of 24 bytes (flags 3, then the mirror's own packet), none after flags 0.
    std::string out;
    for (char c : r.output)
        if (c != '\r') out += c;
    size_t first = out.find("\nPkt:\n0\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("18\nff 03 c0 21 40 41 42 43 44 45 46 47 48 49 4a 4b \n4c 4d"),
              std::string::npos)
        << out;
    size_t second = out.find("\nPkt:\n", first + 1);
    EXPECT_NE(second, std::string::npos);
    EXPECT_EQ(out.find("\nPkt:\n", second + 1), std::string::npos) << out;
}
