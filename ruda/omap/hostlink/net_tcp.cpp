// The host port's TCP commands on the handset's stack: "tcp-echo PORT" (every connection's bytes
// sent back), "tcp-sink PORT" (counted and discarded), "tcp-send ADDR PORT BYTES" (a connection
// that sends BYTES of the pattern byte i = i mod 251 and closes), and the TCP lines of "show".
#include <cstdlib>
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/omap/hostlink/net_tcp.h"
#include "ruda/port/print/print.h"

namespace {

constexpr s32 kServicePriority = 12;
constexpr u32 kServices = 8, kChunk = 4096;

// One service or sender, for "show".
struct Service {
    u32 kind; // 0 free, 1 echo, 2 sink, 3 send
    u32 port, address;
    u32 connections;
    u32 bytes, total; // bytes moved; send: bytes asked for
    TcpSocket* listener;
    s32 result; // send: 1 running, 0 done, < 0 the failing step's result
};
Service g_services[kServices];
const char* const kKinds[] = {"-", "echo", "sink", "send"};

struct Connection {
    Service* service;
    TcpSocket* socket;
};
Connection g_connections[16];

// Writes all of n bytes; false when the connection failed.
bool write_all(TcpSocket* s, const u8* p, s32 n) {
    while (n > 0) {
        s32 w = tcp_write(s, p, n);
        if (w <= 0) return false;
        p += w, n -= w;
    }
    return true;
}

u32 connection_thread(u32 arg) {
    auto* c = word_ptr<Connection>(arg);
    Service* sv = c->service;
    TcpSocket* s = c->socket;
    static u8 bufs[16][kChunk];
    u8* buf = bufs[c - g_connections];
    for (;;) {
        s32 n = tcp_read(s, buf, s32(kChunk), -1);
        if (n < 0) break;
        if (n == 0) continue;
        sv->bytes += u32(n);
        if (sv->kind == 1 && !write_all(s, buf, n)) break;
    }
    tcp_close(s);
    c->socket = nullptr;
    return 0;
}

u32 accept_thread(u32 arg) {
    auto* sv = word_ptr<Service>(arg);
    for (;;) {
        TcpSocket* s = tcp_accept(sv->listener, -1);
        if (!s) continue;
        Connection* c = nullptr;
        for (Connection& k : g_connections)
            if (!k.socket) {
                c = &k;
                break;
            }
        KernelThread* t = c ? thr_create(tcpip_group, connection_thread, ptr_word(c)) : nullptr;
        if (!t || is_error_ptr(t)) {
            tcp_close(s);
            continue;
        }
        c->service = sv;
        c->socket = s;
        sv->connections++;
        thr_set_priority(t, kServicePriority);
    }
}

u32 send_thread(u32 arg) {
    auto* sv = word_ptr<Service>(arg);
    static u8 pattern[kChunk * 2];
    for (u32 i = 0; i < sizeof pattern; i++)
        pattern[i] = u8(i % 251);
    TcpSocket* s = tcp_open();
    if (!s) {
        sv->result = -1;
        return 0;
    }
    u32 r = tcp_connect(s, sv->address, sv->port);
    if (r != 1) {
        sv->result = s32(r) < 0 ? s32(r) : -1;
        tcp_close(s);
        return 0;
    }
    sv->connections = 1;
    while (sv->bytes < sv->total) {
        // Chunks start where the pattern does: the offset within 251 carries on.
        u32 at = sv->bytes % 251;
        u32 n = sv->total - sv->bytes < kChunk ? sv->total - sv->bytes : kChunk;
        s32 w = tcp_write(s, pattern + at, s32(n));
        if (w <= 0) {
            sv->result = -2;
            break;
        }
        sv->bytes += u32(w);
    }
    if (sv->result == 1) sv->result = 0;
    tcp_close(s);
    return 0;
}

Service* free_service() {
    for (Service& s : g_services)
        if (!s.kind) return &s;
    return nullptr;
}

} // namespace

void net_tcp_serve(u32 kind, u32 port, char* answer, u32 size) {
    const char* name = kKinds[kind];
    Service* sv = free_service();
    TcpSocket* l = sv ? tcp_open() : nullptr;
    if (!l) {
        ksnprintf(answer, int(size), "error net tcp-%s: no socket", name);
        return;
    }
    u32 r = tcp_bind(l, port, 0);
    if (r != 1) {
        tcp_close(l);
        ksnprintf(answer, int(size), "error net tcp-%s: port %ud: %s", name, port,
                  r == TCP_E_ADDRESS_IN_USE ? "in use" : "cannot bind");
        return;
    }
    tcp_listen(l);
    *sv = {kind, port, 0, 0, 0, 0, l, 1};
    KernelThread* t = thr_create(tcpip_group, accept_thread, ptr_word(sv));
    if (!t || is_error_ptr(t)) {
        tcp_close(l);
        sv->kind = 0;
        ksnprintf(answer, int(size), "error net tcp-%s: no thread", name);
        return;
    }
    thr_set_priority(t, kServicePriority);
    ksnprintf(answer, int(size), "ok tcp-%s %ud", name, port);
}

void net_tcp_send(u32 address, u32 port, u32 bytes, char* answer, u32 size) {
    Service* sv = free_service();
    if (!sv) {
        ksnprintf(answer, int(size), "error net tcp-send: too many");
        return;
    }
    *sv = {3, port, address, 0, 0, bytes, nullptr, 1};
    KernelThread* t = thr_create(tcpip_group, send_thread, ptr_word(sv));
    if (!t || is_error_ptr(t)) {
        sv->kind = 0;
        ksnprintf(answer, int(size), "error net tcp-send: no thread");
        return;
    }
    thr_set_priority(t, kServicePriority);
    ksnprintf(answer, int(size), "ok tcp-send %I:%ud %ud", address, port, bytes);
}

int net_tcp_show(char* answer, u32 size) {
    int at = ksnprintf(answer, int(size),
                       " | tcp received=%ud bad_checksum=%ud no_socket=%ud bad_header=%ud "
                       "syn_dropped=%ud challenge_acks=%ud",
                       tcp_stats.received, tcp_stats.bad_checksum, tcp_stats.no_socket,
                       tcp_stats.bad_header, tcp_stats.syn_dropped, tcp_stats.challenge_acks);
    for (const Service& s : g_services) {
        if (!s.kind || at >= int(size)) continue;
        at += ksnprintf(answer + at, int(size) - at, " | %s %I:%ud connections=%ud bytes=%ud",
                        kKinds[s.kind], s.address, s.port, s.connections, s.bytes);
        if (s.kind == 3 && at < int(size))
            at += ksnprintf(answer + at, int(size) - at, " of %ud %s", s.total,
                            s.result == 1 ? "running" : s.result == 0 ? "done" : "failed");
    }
    mon_enter(&tcp_lock);
    for (TcpSocket* s = word_ptr<TcpSocket>(tcp_allsocs); s && at < int(size);
         s = word_ptr<TcpSocket>(s->next))
        at += ksnprintf(answer + at, int(size) - at,
                        " | socket %I:%ud-%I:%ud state=%ud unread=%ud queued=%ud rto_ms=%ud",
                        s->local_address, s->local_port, s->remote_address, s->remote_port,
                        s->state, s->rcv_count, s->queued, s->rto / 6500);
    mon_exit(&tcp_lock);
    return at;
}
