// The TCP engine against a scripted peer, in simulated time: resets for unknown connections,
// the handshakes with the MSS option, the SYN schedule of a connect to a silent host, delayed
// and immediate acknowledgements, the window cap, retransmission with its backing-off and the
// RTO bounds, the close sequences with their give-up deadlines, the checks against blind resets
// and SYNs, the half-open limit, the header checks, initial sequence numbers and ICMP errors.
#include <gtest/gtest.h>

#include "tests/ip/tcp_fixture.h"

using namespace tcptest;
using sim::testing::run_kernel;

void tcp_secret_init();

namespace {

constexpr u8 A = TCP_ACK, S = TCP_SYN, F = TCP_FIN, R = TCP_RST, P = TCP_PSH;

NetworkIf* volatile g_ifc;
Seg g_syns[8];
volatile u32 g_syn_count;
volatile u32 g_collect;

u32 collector(u32) {
    while (g_collect) {
        Seg s = next_seg(g_ifc, 10, 5);
        if (s.valid && (s.flags & S) && g_syn_count < 8) g_syns[g_syn_count++] = s;
    }
    return 0;
}

bool on_list(TcpSocket* s) {
    for (TcpSocket* t = word_ptr<TcpSocket>(tcp_allsocs); t; t = word_ptr<TcpSocket>(t->next))
        if (t == s) return true;
    return false;
}

} // namespace

TEST(TcpEngine, ResetsForSegmentsWithoutSocket) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        inject(ifc, tcp_packet(kPeer, kUs, 3000, 81, 5000, 0, S, 1000));
        Seg s = next_seg(ifc);
        KCHECK(s.valid && s.flags == (R | A) && s.seq == 0 && s.ack == 5001);
        KCHECK(s.sport == 81 && s.dport == 3000 && s.src == kUs && s.dst == kPeer);
        inject(ifc, tcp_packet(kPeer, kUs, 3000, 81, 5000, 777, A, 1000, {1, 2, 3}));
        s = next_seg(ifc);
        KCHECK(s.valid && s.flags == R && s.seq == 777);
        inject(ifc, tcp_packet(kPeer, kUs, 3000, 81, 5000, 777, R, 1000));
        KCHECK(nothing_sent(ifc, 10));
        KCHECK(tcp_stats.no_socket == 3 && tcp_stats.received == 3);
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// 100 bytes are acknowledged by the delayed-acknowledgement timer within 200 ms; a segment
// larger than half the free receive space at once; one starting beyond receive next is dropped;
// a duplicate is acknowledged at once.
TEST(TcpEngine, PassiveOpenAndAcknowledgements) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* l = tcp_open();
        KCHECK(tcp_bind(l, 80, 0) == 1 && tcp_listen(l) == 1);
        Peer p{ifc, 4000, 80, 1000, 0};
        p.send(S, {}, {2, 4, 0x05, 0xB4});
        Seg sa = next_seg(ifc);
        KCHECK(sa.flags == (S | A) && sa.ack == 1001 && sa.data.empty());
        KCHECK((sa.options == Bytes{2, 4, 0x05, 0x92})); // MSS 1426
        p.ack = sa.seq + 1;
        p.send(A);
        TcpSocket* c = tcp_accept(l, 100);
        KCHECK(c && c->state == TCP_ESTABLISHED && c->snd_una == sa.seq + 1);
        KCHECK(l->pending == 0);

        u64 t0 = ticks_now();
        p.send(A | P, counting(100));
        Seg ack = next_seg(ifc, 400);
        u64 after = ms_between(t0, ack.at);
        KCHECK(ack.valid && ack.flags == A && ack.ack == p.seq);
        KCHECK(after >= 150 && after <= 215);
        Bytes got(200);
        KCHECK(tcp_read(c, got.data(), 200, 0) == 100);
        got.resize(100);
        KCHECK(got == counting(100));

        // Unread data fill the buffer until a segment exceeds half the free space left. Each
        // segment before that is acknowledged late, so none is the second full one since the
        // last acknowledgement.
        u32 immediate_at = 0;
        for (u32 i = 1; i <= 17 && !immediate_at; i++) {
            p.send(A, counting(1400, u8(i)));
            Seg s = next_seg(ifc, 2);
            if (s.valid) {
                KCHECK(s.ack == p.seq);
                immediate_at = i;
            } else {
                Seg late = next_seg(ifc, 250);
                KCHECK(late.valid && late.ack == p.seq && ms_between(t0, late.at) >= 150);
            }
        }
        u32 free_after = TCP_BUFFER - immediate_at * 1400;
        KCHECK(immediate_at > 0 && 1400 > free_after / 2 && 1400 <= (free_after + 1400) / 2);
        settle(250); // the delayed acknowledgement, if any
        while (next_seg(ifc, 1).valid) {
        }

        u32 expected = c->rcv_next;
        Peer ahead = p;
        ahead.seq += 10;
        ahead.send(A, counting(50));
        KCHECK(c->rcv_next == expected && c->rcv_count == immediate_at * 1400);
        Peer dup = p;
        dup.seq -= 1400;
        dup.send(A, counting(1400, u8(immediate_at)));
        Seg d = next_seg(ifc, 2);
        KCHECK(d.valid && d.ack == expected);
        tcp_close(c);
        tcp_close(l);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A sender that sends full-sized segments and waits for their acknowledgement gets one for every
// second segment at once, not only from the 200 ms timer, while the reader keeps up; an odd one
// waits for the timer.
TEST(TcpEngine, EverySecondFullSegmentIsAcknowledgedAtOnce) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c = nullptr;
        Peer p = accept_from_peer(ifc, 80, 4100, &c);
        u32 at_once = 0;
        for (u32 i = 1; i <= 6; i++) {
            p.send(A, counting(TCP_MSS, u8(i)));
            Seg s = next_seg(ifc, 2);
            if (i % 2 == 0) {
                if (!s.valid) fail("segment %u: no acknowledgement at once", i);
                KCHECK(s.flags == A && s.ack == p.seq && s.data.empty());
                at_once++;
            } else {
                KCHECK(!s.valid);
            }
            Bytes got(TCP_MSS);
            KCHECK(tcp_read(c, got.data(), s32(got.size()), 0) == s32(TCP_MSS));
            KCHECK(got == counting(TCP_MSS, u8(i)));
        }
        KCHECK(at_once == 3);
        p.send(A, counting(TCP_MSS, 7));
        u64 t0 = ticks_now();
        Seg late = next_seg(ifc, 400);
        KCHECK(late.valid && late.ack == p.seq && ms_between(t0, late.at) >= 150);
        tcp_close(c);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A peer that filled the receive window hears of the space a read makes at once, not at the
// retransmission deadline.
TEST(TcpEngine, ReadAnnouncesTheGrownWindowAtOnce) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c = nullptr;
        Peer p = accept_from_peer(ifc, 80, 4200, &c);
        Bytes sent;
        for (u32 i = 1; i <= 17; i++) {
            Bytes d = counting(1400, u8(i));
            p.send(A, d);
            sent.insert(sent.end(), d.begin(), d.end());
        }
        settle(250);
        Seg last;
        for (Seg s = next_seg(ifc, 1); s.valid; s = next_seg(ifc, 1))
            last = s;
        KCHECK(last.valid && last.ack == p.seq && last.window == TCP_BUFFER - sent.size());
        Bytes got(sent.size());
        KCHECK(tcp_read(c, got.data(), s32(got.size()), 0) == s32(sent.size()));
        KCHECK(got == sent);
        Seg update = next_seg(ifc, 2);
        if (!update.valid) fail("no window update at once");
        KCHECK(update.flags == A && update.ack == p.seq && update.window == TCP_BUFFER);
        tcp_close(c);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A blocking connect to a silent host: SYNs at 0, 3, 9, 21 and 45 s, then -1 at 60 s.
TEST(TcpEngine, SynScheduleOfSilentHost) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        g_ifc = ifc;
        g_collect = 1;
        kt::spawn(collector, 0, 15);
        TcpSocket* c = tcp_open();
        u64 t0 = ticks_now();
        KCHECK(tcp_connect(c, kPeer, 80) == u32(-1));
        u64 took = ms_between(t0, ticks_now());
        g_collect = 0;
        settle(20);
        KCHECK(took >= 60000 && took < 60100);
        KCHECK(c->state == TCP_SYN_SENT);
        KCHECK(g_syn_count == 5);
        const u64 at[] = {0, 3000, 9000, 21000, 45000};
        for (u32 i = 0; i < 5; i++) {
            u64 ms = ms_between(t0, g_syns[i].at);
            KCHECK(ms + 10 >= at[i] && ms <= at[i] + 30);
            KCHECK(g_syns[i].flags == S && g_syns[i].seq == g_syns[0].seq);
            KCHECK((g_syns[i].options == Bytes{2, 4, 0x05, 0x92}));
        }
        tcp_close(c);
        KCHECK(tcp_allsocs == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A non-blocking connect: in progress until the SYN+ACK; the peer's MSS option lowers the MSS
// only when well formed; the peer's window is capped at 32,767 and limits what is in flight.
TEST(TcpEngine, ActiveOpenMssAndWindow) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        struct Case {
            Bytes options;
            u32 mss;
        } cases[] = {
            {{2, 4, 0x03, 0xE8}, 1000},       // honoured
            {{2, 4, 0x00, 0x20}, TCP_MSS},    // 32: below 64
            {{2, 3, 0x03, 1, 0, 0, 0, 0}, TCP_MSS}, // length 3
            {{1, 1, 2, 4, 0x02, 0x00, 0, 0}, 512},  // after two no-operations
        };
        u16 peer_port = 5000;
        for (const Case& k : cases) {
            TcpSocket* c = tcp_open();
            tcp_setnonblock(c, TCP_NONBLOCK);
            KCHECK(tcp_connect(c, kPeer, peer_port) == TCP_E_IN_PROGRESS);
            KCHECK(tcp_status(c) == TCP_E_IN_PROGRESS);
            Seg syn = next_seg(ifc);
            KCHECK(syn.flags == S && syn.dport == peer_port);
            Peer p{ifc, peer_port, syn.sport, 9000, syn.seq + 1, 65535};
            // A wrong acknowledgement in SYN_SENT is answered with a reset.
            Peer wrong = p;
            wrong.ack = syn.seq + 5;
            wrong.send(S | A, {}, k.options);
            Seg rst = next_seg(ifc);
            KCHECK(rst.flags == R && rst.seq == syn.seq + 5 && c->state == TCP_SYN_SENT);
            p.send(S | A, {}, k.options);
            Seg ack = next_seg(ifc);
            KCHECK(ack.flags == A && ack.ack == 9001 && ack.seq == syn.seq + 1);
            KCHECK(tcp_status(c) == 0 && c->mss == k.mss);
            KCHECK(c->peer_window == TCP_WINDOW_CAP);
            tcp_close(c);
            KCHECK(next_seg(ifc).flags == (F | A));
            peer_port++;
        }
        // In flight: never more than the peer's window.
        TcpSocket* c = tcp_open();
        tcp_setnonblock(c, TCP_NONBLOCK);
        tcp_connect(c, kPeer, 6000);
        Seg syn = next_seg(ifc);
        Peer p{ifc, 6000, syn.sport, 100, syn.seq + 1, 3000};
        p.send(S | A);
        next_seg(ifc);
        Bytes d = counting(20000);
        KCHECK(tcp_write(c, d.data(), 20000) == 20000);
        u32 in_flight = 0;
        Bytes stream;
        for (int round = 0; round < 40 && stream.size() < 20000; round++) {
            for (Seg s = next_seg(ifc, 5); s.valid; s = next_seg(ifc, 2)) {
                if (s.data.empty()) continue;
                KCHECK(s.seq == syn.seq + 1 + stream.size());
                stream.insert(stream.end(), s.data.begin(), s.data.end());
                in_flight += u32(s.data.size());
                KCHECK(in_flight <= 3000 && s.data.size() <= TCP_MSS);
            }
            p.ack = syn.seq + 1 + u32(stream.size());
            in_flight = 0;
            p.send(A);
        }
        KCHECK(stream == d);
        tcp_close(c);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Unacknowledged data: after the RTO the oldest byte goes again in one segment of at most MSS
// bytes, each next timeout comes after 1.5 times the last; the RTO stays within 200 ms and 60 s,
// and an established connection keeps retransmitting (it never gives up by itself).
TEST(TcpEngine, RetransmissionBacksOffWithinBounds) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c;
        Peer p = accept_from_peer(ifc, 80, 4000, &c);
        // The handshake's round trip was a few milliseconds: the RTO is held at 200 ms.
        KCHECK(c->rto == TCP_RTO_MIN);
        Bytes d = counting(3000);
        KCHECK(tcp_write(c, d.data(), 3000) == 3000);
        Seg first = next_seg(ifc);
        KCHECK(first.valid && first.seq == p.ack && first.data.size() == TCP_MSS);
        while (next_seg(ifc, 2).valid) {
        }
        u64 last = first.at;
        u64 gaps[20];
        u32 n = 0;
        while (n < 20) {
            Seg s = next_seg(ifc, 70000, 5);
            KCHECK(s.valid);
            KCHECK(s.seq == first.seq && s.data.size() == TCP_MSS);
            KCHECK(!next_seg(ifc, 1).valid); // burst 1
            gaps[n++] = ms_between(last, s.at);
            last = s.at;
        }
        KCHECK(gaps[0] >= 200 && gaps[0] <= 230);
        for (u32 i = 1; i < 20; i++) {
            KCHECK(gaps[i] <= 60000 + 40);
            if (gaps[i - 1] * 3 / 2 < 59000)
                KCHECK(gaps[i] + 25 >= gaps[i - 1] * 3 / 2 && gaps[i] <= gaps[i - 1] * 3 / 2 + 25);
        }
        KCHECK(gaps[19] >= 59900);
        KCHECK(c->state == TCP_ESTABLISHED && on_list(c));
        // The acknowledgement of everything ends the retransmissions.
        p.ack = first.seq + 3000;
        p.send(A);
        KCHECK(c->queued == 0);
        tcp_close(c);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The peer's FIN: CLOSE_WAIT, reads end; an application that does not close within 13 s has
// the connection aborted with a reset.
TEST(TcpEngine, CloseWaitGivesUpAfter13s) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c;
        Peer p = accept_from_peer(ifc, 80, 4000, &c);
        u64 t0 = ticks_now();
        p.send(A | F, counting(10));
        Seg ack = next_seg(ifc);
        KCHECK(ack.flags == A && ack.ack == p.seq);
        KCHECK(c->state == TCP_CLOSE_WAIT);
        u8 b[20];
        KCHECK(tcp_read(c, b, 20, 0) == 10 && tcp_read(c, b, 20, 0) == -1);
        Seg rst;
        do
            rst = next_seg(ifc, 20000, 10);
        while (rst.valid && !(rst.flags & R));
        u64 after = ms_between(t0, rst.at);
        KCHECK(rst.valid && after >= 13000 && after <= 13100);
        KCHECK(!on_list(c) && !strcmp(word_ptr<const char>(c->close_reason), "Timeout, aborting"));
        tcp_close(c);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Our close: FIN, the peer's acknowledgement (FIN_WAIT_2), the peer's FIN (TIME_WAIT), and the
// socket leaves the list 240 s later. The data written before the close arrive first, over
// several segments, and only the last of them carries the FIN.
TEST(TcpEngine, ActiveCloseAndTimeWait) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c;
        TcpSocket* l;
        Peer p = accept_from_peer(ifc, 80, 4000, &c, &l);
        tcp_close(l);
        Bytes d = counting(5000, 9);
        KCHECK(tcp_write(c, d.data(), 5000) == 5000);
        tcp_close(c);
        KCHECK(c->state == TCP_CLOSE_PENDING);
        Bytes stream;
        Seg fin;
        u32 start = p.ack;
        for (int i = 0; i < 40 && !fin.valid; i++) {
            Seg s = next_seg(ifc, 1000);
            KCHECK(s.valid);
            if (!s.data.empty() && s.seq == start + stream.size())
                stream.insert(stream.end(), s.data.begin(), s.data.end());
            if (s.flags & F) {
                KCHECK(s.seq + s.data.size() == start + 5000);
                fin = s;
            }
            p.ack = start + u32(stream.size());
            p.send(A);
        }
        KCHECK(fin.valid && stream == d);
        KCHECK(fin.seq + fin.data.size() == p.ack);
        p.ack++;
        p.send(A);
        KCHECK(c->state == TCP_FIN_WAIT_2);
        p.send(A | F);
        Seg ack = next_seg(ifc);
        KCHECK(ack.flags == A && ack.ack == p.seq && ack.seq == p.ack);
        KCHECK(c->state == TCP_TIME_WAIT && on_list(c));
        sleep_ticks(239000 * TICKS_PER_MS);
        KCHECK(tcp_allsocs != 0);
        sleep_ticks(1100 * TICKS_PER_MS);
        KCHECK(tcp_allsocs == 0);
        while (next_seg(ifc, 1).valid) {
        }
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Our FIN leaves as soon as it is due and every byte before it has been sent, in each way a
// close can come: an idle connection closed, the acknowledgement of the last data after a
// close, a close after the peer's FIN, and the peer's FIN with that acknowledgement.
TEST(TcpEngine, FinLeavesOnceTheDataAreOut) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        enum Way { Idle, LastDataAcked, AfterPeerFin, PeerFinWithAck };
        struct Case {
            Way way;
            u32 state; // after the FIN went
        } cases[] = {{Idle, TCP_FIN_WAIT_1},
                     {LastDataAcked, TCP_FIN_WAIT_1},
                     {AfterPeerFin, TCP_LAST_ACK},
                     {PeerFinWithAck, TCP_LAST_ACK}};
        u16 port = 4000;
        for (const Case& k : cases) {
            TcpSocket* c;
            TcpSocket* l;
            Peer p = accept_from_peer(ifc, 80, port++, &c, &l);
            tcp_close(l);
            u32 data_end = p.ack;
            if (k.way == LastDataAcked || k.way == PeerFinWithAck) {
                Bytes d = counting(3000, 5);
                KCHECK(tcp_write(c, d.data(), 3000) == 3000);
                // The last 148 bytes go once the first two segments are acknowledged.
                Bytes stream;
                for (Seg s = next_seg(ifc, 5); s.valid; s = next_seg(ifc, 5)) {
                    stream.insert(stream.end(), s.data.begin(), s.data.end());
                    if (stream.size() == 2 * TCP_MSS) {
                        p.ack += 2 * TCP_MSS;
                        p.send(A);
                    }
                }
                KCHECK(stream == d);
                data_end += 3000;
            }
            if (k.way == AfterPeerFin) {
                p.send(A | F);
                KCHECK(next_seg(ifc).ack == p.seq && c->state == TCP_CLOSE_WAIT);
            }
            u64 t0 = ticks_now();
            tcp_close(c);
            if (k.way == LastDataAcked || k.way == PeerFinWithAck) {
                KCHECK(c->state == TCP_CLOSE_PENDING && nothing_sent(ifc, 5));
                t0 = ticks_now();
                p.ack = data_end;
                p.send(k.way == PeerFinWithAck ? A | F : A);
            }
            Seg fin = next_seg(ifc, 1000);
            if (fin.valid && k.way == PeerFinWithAck && !(fin.flags & F)) {
                KCHECK(fin.ack == p.seq); // the peer's FIN acknowledged first
                fin = next_seg(ifc, 1000);
            }
            KCHECK(fin.valid && (fin.flags & F) && fin.seq == data_end && fin.data.empty());
            KCHECK(ms_between(t0, fin.at) <= 5 && c->state == k.state);
            p.ack = data_end + 1;
            if (k.way == Idle || k.way == LastDataAcked) {
                p.send(A | F);
                KCHECK(next_seg(ifc).ack == p.seq && c->state == TCP_TIME_WAIT);
            } else {
                p.send(A);
                KCHECK(!on_list(c));
            }
        }
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A reset ends a connection only at exactly receive next; one elsewhere in the window gets a
// challenge acknowledgement, one outside is ignored; a SYN on the connection gets a challenge
// acknowledgement too.
TEST(TcpEngine, BlindResetsAndSynsAreChallenged) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c;
        Peer p = accept_from_peer(ifc, 80, 4000, &c);
        struct Case {
            u8 flags;
            s32 seq_offset;
            bool challenge;
        } cases[] = {{R, 100, true}, {R, 1, true}, {R, 24511, true}, {R, 30000, false},
                     {R, -1, false}, {R | A, 5000, true}, {S, 0, true}, {S, 77777, true}};
        for (const Case& k : cases) {
            Peer blind = p;
            blind.seq += u32(k.seq_offset);
            blind.send(k.flags);
            Seg s = next_seg(ifc, 5);
            KCHECK(s.valid == k.challenge);
            if (s.valid) KCHECK(s.flags == A && s.ack == p.seq && s.seq == p.ack);
            KCHECK(c->state == TCP_ESTABLISHED);
        }
        KCHECK(tcp_write(c, "ok", 2) == 2);
        Seg d = next_seg(ifc);
        KCHECK((d.data == Bytes{'o', 'k'}));
        p.send(R);
        KCHECK(c->state == TCP_CLOSED && !on_list(c));
        KCHECK(!strcmp(word_ptr<const char>(c->close_reason), "Remote reset connection"));
        u8 b[4];
        KCHECK(tcp_read(c, b, 4, 0) == -1 && tcp_write(c, b, 1) == -1);
        tcp_close(c);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// 100 SYNs leave at most 8 half-open connections; those go at their give-up deadline, and a
// later SYN is served again.
TEST(TcpEngine, HalfOpenConnectionsAreLimited) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* l = tcp_open();
        KCHECK(tcp_bind(l, 80, 0) == 1 && tcp_listen(l) == 1);
        u32 answers = 0;
        for (u16 i = 0; i < 100; i++) {
            ip_input(buffer_of(ifc, tcp_packet(kPeer, kUs, u16(2000 + i), 80, 1, 0, S, 1000)));
            settle(1);
            for (Seg s = next_seg(ifc, 0); s.valid; s = next_seg(ifc, 0))
                answers += s.flags == (S | A);
        }
        auto half_open = [&] {
            u32 n = 0;
            for (TcpSocket* t = word_ptr<TcpSocket>(tcp_allsocs); t; t = word_ptr<TcpSocket>(t->next))
                n += t->state == TCP_SYN_RECEIVED;
            return n;
        };
        KCHECK(answers == 8 && half_open() == 8 && tcp_stats.syn_dropped == 92);
        sleep_ticks(14000 * TICKS_PER_MS);
        u32 resets = 0;
        for (Seg s = next_seg(ifc, 0); s.valid; s = next_seg(ifc, 0))
            resets += (s.flags & R) != 0;
        KCHECK(half_open() == 0 && resets == 8 && l->half_open == 0);
        KCHECK(word_ptr<TcpSocket>(tcp_allsocs) == l && l->next == 0);
        inject(ifc, tcp_packet(kPeer, kUs, 3000, 80, 1, 0, S, 1000));
        KCHECK(next_seg(ifc).flags == (S | A));
        // The last one finishes its close on its own once the listener went.
        tcp_close(l);
        sleep_ticks(5000 * TICKS_PER_MS);
        KCHECK(tcp_allsocs == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(TcpEngine, MalformedHeadersAreDropped) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c;
        Peer p = accept_from_peer(ifc, 80, 4000, &c);
        u32 next = c->rcv_next;
        struct Case {
            Bytes options;
            int offset_words;
        } cases[] = {
            {{}, 4},                    // below 20 bytes
            {{}, 15},                   // beyond the segment
            {{2, 8, 0, 0}, -1},         // an option running past the header
            {{1, 1, 1, 2}, -1},         // a length byte missing
            {{3, 1, 0, 0}, -1},         // length below 2
        };
        u32 bad = tcp_stats.bad_header;
        for (const Case& k : cases) {
            inject(ifc, tcp_packet(kPeer, kUs, 4000, 80, p.seq, p.ack, A, 1000, counting(8),
                                   k.options, k.offset_words));
            KCHECK(nothing_sent(ifc, 250) && c->rcv_next == next && c->rcv_count == 0);
        }
        KCHECK(tcp_stats.bad_header == bad + 5);
        Bytes broken = tcp_packet(kPeer, kUs, 4000, 80, p.seq, p.ack, A, 1000, counting(8));
        broken[broken.size() - 1] ^= 1;
        inject(ifc, broken);
        KCHECK(tcp_stats.bad_checksum == 1 && c->rcv_next == next);
        p.send(A, counting(8));
        KCHECK(c->rcv_next == next + 8);
        tcp_close(c);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Initial sequence numbers: the same connection's number follows the 4-microsecond clock,
// another connection's or another start's lies anywhere.
TEST(TcpEngine, InitialSequenceNumbers) {
    auto r = run_kernel([] {
        net();
        u32 a1 = tcp_isn(kUs, kPeer, 1025, 80);
        sleep_ticks(TICKS_PER_MS);
        u32 a2 = tcp_isn(kUs, kPeer, 1025, 80);
        KCHECK(a2 - a1 >= 240 && a2 - a1 <= 270);
        u32 far = 0;
        for (u16 port = 1026; port < 1034; port++) {
            u32 d = tcp_isn(kUs, kPeer, port, 80) - a2;
            far += d > 0x100000 && d < 0xFFF00000u;
        }
        KCHECK(far >= 7);
        tcp_secret_init();
        u32 d = tcp_isn(kUs, kPeer, 1025, 80) - a2;
        KCHECK(d > 0x100000 && d < 0xFFF00000u);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Port unreachable with threshold 0: the first slows the connection down, the second aborts it.
TEST(TcpEngine, IcmpErrorsSlowDownThenAbort) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c;
        Peer p = accept_from_peer(ifc, 80, 4000, &c);
        Bytes quoted = tcp_packet(kUs, kPeer, 80, 4000, 1, 1, A, 100);
        auto* q = reinterpret_cast<const IpHeader*>(quoted.data());
        u32 rto = c->rto;
        c->burst = 5;
        tcp_icmp_error(q, 1, "Port Unreachable");
        KCHECK(on_list(c) && c->burst == 1 && c->rto == rto * 4 && c->icmp_errors == 1);
        tcp_icmp_error(q, 1, "Port Unreachable");
        KCHECK(!on_list(c) && !strcmp(word_ptr<const char>(c->close_reason), "Port Unreachable"));
        Seg rst = next_seg(ifc);
        KCHECK(rst.flags == (R | A));
        tcp_close(c);
        (void)p;
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
