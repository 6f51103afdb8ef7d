// Peer channels, the media socket calls and the socket server on the kernel's loopback
// sockets, with a test peer thread serving the network channel.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/ip/sock.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/addr_cache.h"
#include "ruda/pvmedia/net/media_sock.h"
#include "ruda/pvmedia/net/sock_server.h"
#include "tests/ip/ip_fixture.h"
#include "tests/media/media_peer.h"

using namespace mediatest;
using sim::testing::run_kernel;

namespace {

constexpr u32 kLo = IP_LOOPBACK;

void register_self() {
    start_peer();
    KCHECK(media_thread_register_channels(thr_current(), nullptr, &g_channel));
}

// A file peer: answers each request with its operation and first argument combined, or stops
// answering (its wait interrupted) when told.
PeerChannel g_file;
u32 file_peer(u32) {
    for (;;) {
        if (sem_wait(word_ptr<Semaphore>(g_file.request)) != 0) return 0;
        g_file.answer = u32(g_file.operation * 1000 + g_file.arg1);
        sem_signal(word_ptr<Semaphore>(g_file.reply));
    }
}

volatile u32 g_file_result;
u32 file_caller(u32) {
    g_file_result = media_file_peer_call(&g_file);
    return 0;
}

volatile u32 g_unregistered_result;

u32 unregistered_body(u32) {
    g_unregistered_result = media_net_peer_call(PEER_NET_BIND, 1, 2, 3);
    return 0;
}

TEST(MediaNet, HandshakesAndHostLookup) {
    auto r = run_kernel([] {
        iptest::boot();
        // Without a registry entry (or semaphores) neither handshake reaches a peer.
        PeerChannel empty{};
        KCHECK(media_file_peer_call(&empty) == PEER_E_INTERRUPTED);
        KCHECK(media_net_peer_call(PEER_NET_BIND, 0, 0, 0) == PEER_E_INTERRUPTED);
        register_self();
        kt::spawn(unregistered_body, 0, 12); // a thread of its own: not an alias
        thr_yield();
        KCHECK(g_unregistered_result == PEER_E_INTERRUPTED && g_asked == 0);
        // The file handshake: the peer's answer; an interrupted wait is 0x80800000.
        g_file.request = ptr_word(sem_create());
        g_file.reply = ptr_word(sem_create());
        KernelThread* fp = kt::spawn(file_peer, 0, 14);
        g_file.operation = 4;
        g_file.arg1 = 17;
        KCHECK(media_file_peer_call(&g_file) == 4017);
        thr_interrupt(fp); // the peer is gone: a caller waits until interrupted
        thr_yield();
        KernelThread* caller = kt::spawn(file_caller, 0, 12);
        thr_yield();
        thr_interrupt(caller);
        thr_yield();
        KCHECK(g_file_result == PEER_E_INTERRUPTED);
        // A bind is asked about with its arguments.
        KCHECK(media_net_peer_call(PEER_NET_BIND, 7, s32(kLo), 5004) == 0);
        KCHECK(g_asked == 1 && g_log[0].op == PEER_NET_BIND && g_log[0].arg1 == 7 &&
               u32(g_log[0].arg2) == kLo && g_log[0].arg3 == 5004);
        // A lookup answered with six addresses keeps the first four.
        for (u32 i = 0; i < 6; i++) g_lookup_addresses[i] = 0x0A000001u + i;
        g_lookup_count = 6;
        MediaSockStatus st;
        MediaThreadEntry* e = nullptr;
        media_gethostbyname(&st, "media.example", &e);
        KCHECK(st.ok && st.error == 0 && e == media_thread_current());
        KCHECK(strcmp(g_last_name, "media.example") == 0 && strcmp(e->host_name, "media.example") == 0);
        KCHECK(e->address_count == 4 && e->addresses[0] == 0x0A000001u && e->addresses[3] == 0x0A000004u);
        const char* text = media_addr_text(&st, e);
        KCHECK(st.ok && text && strcmp(text, "10.0.0.1") == 0);
        char buffer[20];
        memset(buffer, 'x', sizeof buffer);
        KCHECK(media_sock_host_request("media.example", buffer) == 0 && strcmp(buffer, "10.0.0.1") == 0);
        KCHECK(buffer[19] == 0);
        // One address: kept alone.
        g_lookup_addresses[0] = 0xC0A80105u;
        g_lookup_count = 1;
        media_gethostbyname(&st, "one", &e);
        KCHECK(st.ok && e->address_count == 1 && e->addresses[0] == 0xC0A80105u);
        // No addresses: no route; the entry keeps the last lookup.
        g_lookup_count = 0;
        media_gethostbyname(&st, "none", &e);
        KCHECK(!st.ok && u32(st.error) == PEER_E_NO_ROUTE && strcmp(e->host_name, "one") == 0);
        KCHECK(media_sock_host_request("none", buffer) == MSOCK_HOST_FAILED && buffer[0] == 0);
        // A name of 256 bytes is refused before the peer is asked; 255 is taken.
        char longest[300];
        memset(longest, 'a', sizeof longest);
        longest[256] = 0;
        u32 before = g_asked;
        g_lookup_count = 1;
        media_gethostbyname(&st, longest, &e);
        KCHECK(!st.ok && u32(st.error) == PEER_E_TOO_LONG && g_asked == before);
        longest[255] = 0;
        media_gethostbyname(&st, longest, &e);
        KCHECK(st.ok && strlen(e->host_name) == 255 && g_asked == before + 1);
        // A refusal is the result.
        g_refuse_op = PEER_NET_LOOKUP;
        media_gethostbyname(&st, "refused", &e);
        KCHECK(!st.ok && u32(st.error) == g_refusal);
        g_refuse_op = -1;
        KCHECK(media_inet_addr("10.1.2.3") == 0x0A010203u && media_inet_addr("10.1.2") == 0);
        KCHECK(media_inet_addr("host") == 0 && media_inet_addr(nullptr) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

s32 udp_socket(u16 port) {
    MediaSockStatus st;
    s32 n = -1;
    media_sock_create(&st, &n, 0, 17);
    KCHECK(st.ok && n >= 0);
    media_sock_set_nonblocking(&st, n);
    media_sock_bind(&st, n, kLo, port);
    KCHECK(st.ok);
    return n;
}

TEST(MediaNet, UdpEndpointsAreAskedAboutOnceUntilEvicted) {
    auto r = run_kernel([] {
        iptest::boot();
        register_self();
        MediaSockStatus st;
        s32 bad = -1;
        media_sock_create(&st, &bad, 1, 17); // flags must be 0
        KCHECK(!st.ok && st.error == -1 && bad == -1);
        s32 rx = udp_socket(7000);
        s32 tx[5];
        for (u32 i = 0; i < 5; i++) tx[i] = udp_socket(u16(7100 + i));
        u8 data[32], got[64];
        for (u32 i = 0; i < sizeof data; i++) data[i] = u8(i * 7);
        s32 count = 0;
        u32 from = 0;
        u16 from_port = 0;
        u8 would_block = 0;
        // Nothing queued: would block.
        media_sock_recv(&st, rx, got, sizeof got, &count, &from, &from_port, &would_block);
        KCHECK(!st.ok && would_block && u32(st.error) == MEDIA_E_WOULD_BLOCK);
        auto send_from = [&](u32 i) {
            MediaSockStatus s2;
            s32 c = 0;
            media_sock_sendto(&s2, tx[i], data, sizeof data, kLo, 7000, &c);
            KCHECK(s2.ok && c == s32(sizeof data));
            u8 wb = 0;
            media_sock_recv(&s2, rx, got, sizeof got, &c, &from, &from_port, &wb);
            KCHECK(s2.ok && c == s32(sizeof data) && memcmp(got, data, sizeof data) == 0);
            KCHECK(from == kLo && from_port == 7100 + i);
        };
        send_from(0);
        KCHECK(asked(PEER_NET_DELIVER) == 1 && asked(PEER_NET_CONNECT) == 1);
        send_from(0); // cached both ways
        KCHECK(asked(PEER_NET_DELIVER) == 1 && asked(PEER_NET_CONNECT) == 1);
        for (u32 i = 1; i < 5; i++) send_from(i); // four others push sender 0 out
        KCHECK(asked(PEER_NET_DELIVER) == 5);
        send_from(4);
        KCHECK(asked(PEER_NET_DELIVER) == 5);
        send_from(0);
        KCHECK(asked(PEER_NET_DELIVER) == 6);
        // A refused sender: the datagram is taken off the queue and reported as the refusal.
        g_refuse_op = PEER_NET_DELIVER;
        MediaSockStatus s3;
        s32 c = 0;
        s32 stranger = udp_socket(7300);
        media_sock_sendto(&s3, stranger, data, sizeof data, kLo, 7000, &c);
        KCHECK(s3.ok);
        media_sock_recv(&s3, rx, got, sizeof got, &c, &from, &from_port, &would_block);
        KCHECK(!s3.ok && u32(s3.error) == g_refusal);
        // A refused destination is never sent to.
        g_refuse_op = PEER_NET_CONNECT;
        s32 fresh = udp_socket(7200);
        media_sock_sendto(&s3, fresh, data, sizeof data, kLo, 7000, &c);
        KCHECK(!s3.ok && u32(s3.error) == g_refusal && c == 0);
        g_refuse_op = -1;
        // Closing asks the peer and frees the slot; a closed or invalid number is refused.
        u32 closes = asked(PEER_NET_CLOSE);
        media_sock_close(&s3, fresh);
        KCHECK(s3.ok && asked(PEER_NET_CLOSE) == closes + 1);
        media_sock_close(&s3, fresh);
        KCHECK(!s3.ok && u32(s3.error) == MEDIA_E_BAD_SOCKET);
        media_sock_recv(&s3, 64, got, sizeof got, &c, &from, &from_port, &would_block);
        KCHECK(!s3.ok && u32(s3.error) == MEDIA_E_BAD_SOCKET);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The socket server on loopback TCP.
struct Done {
    volatile u32 n;
    volatile u32 of_kind[MSOCK_KINDS];
    u32 seen[MSOCK_KINDS];
    MediaSockCompletion last[MSOCK_KINDS];
    Semaphore* sem;
};
Done g_done;

void on_done(MediaSockRequest*, u32 kind, const MediaSockCompletion& c) {
    g_done.last[kind] = c;
    g_done.n = g_done.n + 1;
    g_done.of_kind[kind] = g_done.of_kind[kind] + 1;
    sem_signal_noyield(g_done.sem);
}

// Waits for the next completion of an operation kind.
void wait_done(u32 kind) {
    u32 want = ++g_done.seen[kind];
    while (g_done.of_kind[kind] < want) KCHECK(sem_wait(g_done.sem) == 0);
}

constexpr u32 kBytes = 200000;

TEST(MediaNet, SocketServerMovesDataCancelsAndFailsAfterASelectFailure) {
    auto r = run_kernel([] {
        iptest::boot();
        register_self();
        g_done.sem = sem_create();
        MediaSockServer server{};
        KCHECK(media_sock_server_connect(&server) == 0 && server.state == MSOCK_RUNNING);
        KCHECK(media_sock_server_connect(&server) == MSOCK_ALREADY_RUNNING);
        MediaSockRequest listener{}, client{}, accepted{};
        listener.on_done = client.on_done = accepted.on_done = on_done;
        KCHECK(media_sock_open(&listener, &server, 6) == 0);
        KCHECK(media_sock_bind_text(&listener, 8554, "127.0.0.1") == 0);
        KCHECK(media_sock_listen_on(&listener) == 0);
        KCHECK(asked(PEER_NET_BIND) == 1 && g_log[0].arg3 == 8554 && u32(g_log[0].arg2) == kLo);
        media_sock_begin(&listener, MSOCK_ACCEPT);
        KCHECK(media_sock_open(&client, &server, 6) == 0);
        // The connect call itself never reports success.
        MediaSockStatus st;
        u8 in_progress = 0;
        TcpSocket* probe_socket = tcp_open();
        tcp_setnonblock(probe_socket, 1);
        media_sock_connect(&st, probe_socket->slot, kLo, 8554, &in_progress);
        KCHECK(!st.ok && in_progress && u32(st.error) == MEDIA_E_IN_PROGRESS);
        tcp_close(probe_socket);
        media_sock_begin(&client, MSOCK_CONNECT, nullptr, 0, kLo, 8554);
        wait_done(MSOCK_CONNECT);
        wait_done(MSOCK_ACCEPT);
        KCHECK(g_done.last[MSOCK_CONNECT].status == MSOCK_DONE);
        KCHECK(g_done.last[MSOCK_ACCEPT].status == MSOCK_DONE && g_done.last[MSOCK_ACCEPT].socket >= 0);
        KCHECK(asked(PEER_NET_CONNECT) >= 2 && asked(PEER_NET_DELIVER) == 1);
        accepted.socket = g_done.last[MSOCK_ACCEPT].socket;
        accepted.open = 1;
        accepted.server = &server;
        oscl_mutex_lock(&server.queue_lock);
        accepted.next = server.first;
        server.first = &accepted;
        oscl_mutex_unlock(&server.queue_lock);
        // A send larger than the socket's buffers goes in parts while the other end reads.
        static u8 out[kBytes], in[kBytes];
        for (u32 i = 0; i < kBytes; i++) out[i] = u8(i % 251);
        media_sock_begin(&client, MSOCK_SEND, out, kBytes);
        u32 got = 0;
        while (got < kBytes) {
            media_sock_begin(&accepted, MSOCK_RECV, in + got, kBytes - got);
            wait_done(MSOCK_RECV);
            if (g_done.last[MSOCK_RECV].status != MSOCK_DONE) break;
            got += g_done.last[MSOCK_RECV].bytes;
        }
        wait_done(MSOCK_SEND);
        KCHECK(got == kBytes && memcmp(in, out, kBytes) == 0);
        KCHECK(g_done.last[MSOCK_SEND].status == MSOCK_DONE && g_done.last[MSOCK_SEND].bytes == kBytes);
        // A receive that waits in select completes as soon as its data comes: the pass after a
        // select that found the socket ready follows at once, without the idle pause.
        media_sock_begin(&accepted, MSOCK_RECV, in, 100);
        u32 waiting = server.selects;
        while (server.selects == waiting) iptest::settle(1);
        u64 sent_at = ticks_now();
        KCHECK(tcp_write(word_ptr<TcpSocket>(sock_table[client.socket]), "ping", 4) == 4);
        wait_done(MSOCK_RECV);
        u64 latency = ticks_now() - sent_at;
        KCHECK(g_done.last[MSOCK_RECV].status == MSOCK_DONE && g_done.last[MSOCK_RECV].bytes == 4);
        KCHECK(memcmp(in, "ping", 4) == 0);
        if (latency >= 2 * TICKS_PER_MS)
            sim::testing::fail("receive completed %u us after its data", u32(latency * 1000 / TICKS_PER_MS));
        // A pending receive cancelled: -1 on the next pass.
        media_sock_begin(&accepted, MSOCK_RECV, in, 100);
        iptest::settle(30);
        media_sock_cancel(&accepted, MSOCK_RECV);
        wait_done(MSOCK_RECV);
        KCHECK(g_done.last[MSOCK_RECV].status == MSOCK_CANCELLED);
        // A socket number outside the sets fails its operation.
        MediaSockRequest wild{};
        wild.on_done = on_done;
        wild.socket = 70;
        wild.open = 0;
        wild.server = &server;
        oscl_mutex_lock(&server.queue_lock);
        wild.next = server.first;
        server.first = &wild;
        oscl_mutex_unlock(&server.queue_lock);
        media_sock_begin(&wild, MSOCK_RECV, in, 10);
        wait_done(MSOCK_RECV);
        KCHECK(g_done.last[MSOCK_RECV].status == MSOCK_FAILED && u32(g_done.last[MSOCK_RECV].error) == MEDIA_E_BAD_SOCKET);
        media_sock_close_request(&wild);
        // A select that fails (its thread interrupted while it waits) stops the server; the
        // pending receive and later requests fail with its error.
        media_sock_begin(&accepted, MSOCK_RECV, in, 100);
        u32 selects = server.selects;
        while (server.selects == selects) iptest::settle(1);
        thr_interrupt(server.thread.thread);
        wait_done(MSOCK_RECV);
        KCHECK(server.state == MSOCK_SELECT_FAILED && u32(server.error) == SOCK_E_INTERRUPTED);
        KCHECK(g_done.last[MSOCK_RECV].status == MSOCK_FAILED && u32(g_done.last[MSOCK_RECV].error) == SOCK_E_INTERRUPTED);
        media_sock_begin(&client, MSOCK_SEND, out, 10);
        KCHECK(g_done.last[MSOCK_SEND].status == MSOCK_FAILED && u32(g_done.last[MSOCK_SEND].error) == SOCK_E_INTERRUPTED);
        for (MediaSockRequest* q : {&accepted, &client, &listener}) KCHECK(media_sock_close_request(q) == 0);
        media_sock_server_close(&server);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaNet, ServerStopsAndFailsWhatIsLeft) {
    auto r = run_kernel([] {
        iptest::boot();
        register_self();
        g_done.sem = sem_create();
        g_done.n = 0;
        MediaSockServer server{};
        KCHECK(media_sock_server_connect(&server) == 0);
        MediaSockRequest u{};
        u.on_done = on_done;
        KCHECK(media_sock_open(&u, &server, 17) == 0);
        KCHECK(media_sock_bind_text(&u, 9000, "127.0.0.1") == 0);
        static u8 b[64];
        media_sock_begin(&u, MSOCK_RECVFROM, b, sizeof b);
        iptest::settle(30);
        KCHECK(g_done.n == 0);
        media_sock_server_close(&server);
        KCHECK(g_done.n == 1 && g_done.last[MSOCK_RECVFROM].status == MSOCK_FAILED);
        KCHECK(g_done.last[MSOCK_RECVFROM].error == MSOCK_E_NOT_RUNNING && server.state == MSOCK_IDLE);
        KCHECK(media_sock_close_request(&u) == 0);
        // Connecting again starts a new thread.
        KCHECK(media_sock_server_connect(&server) == 0 && server.state == MSOCK_RUNNING);
        media_sock_server_close(&server);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
