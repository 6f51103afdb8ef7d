// TCP sockets without a peer: binding and the automatic-port rule, loopback pairs (data both
// ways, no packets, the close of one end and its wake-ups), reads with time-outs, writes into a
// full buffer, accept time-outs.
#include <gtest/gtest.h>

#include "tests/ip/tcp_fixture.h"

using namespace tcptest;
using sim::testing::run_kernel;

namespace {

TcpSocket* volatile g_socket;
volatile s32 g_result = 12345;
volatile u64 g_done_at;

u32 blocking_reader(u32) {
    u8 b[16];
    g_result = tcp_read(g_socket, b, sizeof b, -1);
    g_done_at = ticks_now();
    return 0;
}

u32 closer(u32 socket) {
    sleep_ticks(30 * TICKS_PER_MS);
    tcp_close(word_ptr<TcpSocket>(socket));
    return 0;
}

} // namespace

TEST(TcpSocket, BindAndAutomaticPorts) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        (void)ifc;
        TcpSocket* a = tcp_open();
        TcpSocket* b = tcp_open();
        KCHECK(tcp_bind(a, 80, 0) == 1 && a->state == TCP_BOUND);
        KCHECK(tcp_bind(b, 80, 0) == TCP_E_ADDRESS_IN_USE && b->state == TCP_CLOSED);
        KCHECK(tcp_bind(b, 80, 0x0A000009) == TCP_E_CANNOT_ASSIGN);
        KCHECK(tcp_bind(b, 80, kUs) == 1); // another local address
        // Automatic ports: in range and different from every active socket's.
        std::vector<TcpSocket*> autos;
        for (int i = 0; i < 40; i++) {
            TcpSocket* s = tcp_open();
            KCHECK(s && tcp_bind(s, 0, 0) == 1);
            KCHECK(s->local_port >= 1025 && s->local_port <= 32767);
            for (TcpSocket* t : autos)
                KCHECK(t->local_port != s->local_port);
            autos.push_back(s);
        }
        for (TcpSocket* s : autos)
            tcp_close(s);
        tcp_close(a);
        tcp_close(b);
        KCHECK(tcp_allsocs == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(TcpSocket, LoopbackPairCarriesDataWithoutPackets) {
    auto r = run_kernel([] {
        NetworkIf* ifc = net();
        TcpSocket* c = tcp_open();
        KCHECK(tcp_connect(c, IP_LOOPBACK, 7000) == u32(-1)); // no listener
        tcp_close(c);
        TcpSocket* l = tcp_open();
        KCHECK(tcp_bind(l, 7000, 0) == 1 && tcp_listen(l) == 1);
        for (u32 address : {IP_LOOPBACK, kUs, 0u}) {
            c = tcp_open();
            KCHECK(tcp_connect(c, address, 7000) == 1);
            KCHECK(tcp_status(c) == 0 && c->loopback == 1);
            TcpSocket* a = tcp_accept(l, 0);
            KCHECK(a && a->loopback && a->remote_port == c->local_port);
            Bytes d = counting(30000, 3);
            // Writes go straight into the peer's receive buffer, which holds 24,512 bytes.
            KCHECK(tcp_write(c, d.data(), 30000) == s32(TCP_BUFFER));
            tcp_setnonblock(c, TCP_NONBLOCK);
            KCHECK(tcp_write(c, d.data(), 10) == 0); // full
            Bytes got(30000);
            KCHECK(tcp_read(a, got.data(), 30000, 0) == s32(TCP_BUFFER));
            KCHECK(tcp_write(c, d.data() + TCP_BUFFER, 30000 - s32(TCP_BUFFER)) ==
                   30000 - s32(TCP_BUFFER));
            KCHECK(tcp_read(a, got.data() + TCP_BUFFER, 30000, 0) == 30000 - s32(TCP_BUFFER));
            KCHECK(got == d);
            KCHECK(tcp_write(a, "back", 4) == 4);
            u8 b4[8];
            KCHECK(tcp_read(c, b4, 8, 0) == 4 && !memcmp(b4, "back", 4));
            KCHECK(tcp_read(c, b4, 0, 0) == -2);
            KCHECK(tcp_read(c, b4, 8, 0) == 0); // nothing, no wait
            // Shutting the write side: the peer reads end of stream.
            tcp_shutdown(c, 2);
            KCHECK(c->state == TCP_FIN_WAIT_1 && a->state == TCP_CLOSE_WAIT);
            KCHECK(tcp_read(a, b4, 8, 0) == -1);
            KCHECK(tcp_write(c, b4, 1) == -1);
            tcp_close(a);
            KCHECK(tcp_read(c, b4, 8, 0) == -1);
            tcp_close(c);
        }
        KCHECK(nothing_sent(ifc, 5));
        tcp_close(l);
        KCHECK(tcp_allsocs == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Closing one end wakes a read blocked on the other with "operation interrupted"; later reads
// there get the buffered bytes and then end of stream.
TEST(TcpSocket, LoopbackCloseWakesBlockedReader) {
    auto r = run_kernel([] {
        net();
        TcpSocket* l = tcp_open();
        KCHECK(tcp_bind(l, 7001, 0) == 1 && tcp_listen(l) == 1);
        TcpSocket* c = tcp_open();
        KCHECK(tcp_connect(c, IP_LOOPBACK, 7001) == 1);
        TcpSocket* a = tcp_accept(l, 0);
        g_socket = a;
        kt::spawn(blocking_reader, 0, 12);
        settle(5);
        KCHECK(g_result == 12345); // still waiting
        g_socket = c;
        KCHECK(tcp_write(c, "xyz", 3) == 3);
        settle(5);
        KCHECK(g_result == 3);
        g_result = 12345;
        g_socket = a;
        kt::spawn(blocking_reader, 0, 12);
        settle(5);
        KCHECK(tcp_write(a, "ab", 2) == 2); // into c's buffer, unread when c goes
        kt::spawn(closer, ptr_word(c), 11);
        settle(60);
        KCHECK(g_result == s32(TCP_E_INTERRUPTED));
        u8 b[8];
        KCHECK(tcp_read(a, b, 8, 0) == -1);
        KCHECK(tcp_write(a, b, 1) == -1);
        tcp_close(a);
        tcp_close(l);
        KCHECK(tcp_allsocs == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A loopback connection nobody accepted goes with its listener; the connecting end reads end
// of stream.
TEST(TcpSocket, ListenerCloseEndsUnacceptedLoopback) {
    auto r = run_kernel([] {
        net();
        TcpSocket* l = tcp_open();
        KCHECK(tcp_bind(l, 7002, 0) == 1 && tcp_listen(l) == 1);
        TcpSocket* c = tcp_open();
        KCHECK(tcp_connect(c, IP_LOOPBACK, 7002) == 1);
        KCHECK(tcp_write(c, "q", 1) == 1);
        tcp_close(l);
        u8 b[4];
        KCHECK(tcp_read(c, b, 4, 0) == -1);
        KCHECK(tcp_write(c, b, 1) == -1);
        tcp_close(c);
        KCHECK(tcp_allsocs == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(TcpSocket, TimeoutsOfReadAndAccept) {
    auto r = run_kernel([] {
        net();
        TcpSocket* l = tcp_open();
        KCHECK(tcp_bind(l, 7003, 0) == 1 && tcp_listen(l) == 1);
        u64 t0 = ticks_now();
        KCHECK(tcp_accept(l, 300) == nullptr);
        u64 waited = ms_between(t0, ticks_now());
        KCHECK(waited >= 300 && waited < 320);
        tcp_setnonblock(l, TCP_NONBLOCK);
        KCHECK(tcp_accept(l, 0) == nullptr);
        TcpSocket* c = tcp_open();
        KCHECK(tcp_connect(c, IP_LOOPBACK, 7003) == 1);
        TcpSocket* a = tcp_accept(l, 0);
        KCHECK(a != nullptr);
        u8 b[4];
        t0 = ticks_now();
        KCHECK(tcp_read(a, b, 4, 500) == 0);
        waited = ms_between(t0, ticks_now());
        KCHECK(waited >= 500 && waited < 520);
        tcp_close(a);
        tcp_close(c);
        tcp_close(l);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
