// The kit's TCP port over a media socket server: one server thread and one socket request per
// connection. Completions land on the server thread, which records them and signals the
// connection's semaphore; the kit's thread waits on it with a time-out. A receive stays
// pending between calls into the connection's own buffer, so no byte the server has taken is
// lost when a wait ends first.
#include <cstring>

#include "kits/mediakit/kit_alloc.h"
#include "kits/mediakit/oscl.h"
#include "ruda/pvmedia/net/media_sock.h"
#include "ruda/pvmedia/net/sock_server.h"

struct OsclTcp {
    MediaSockServer server;
    MediaSockRequest request;
    OsclSem done;
    volatile u32 completed[MSOCK_KINDS];
    u32 seen[MSOCK_KINDS];
    MediaSockCompletion last[MSOCK_KINDS];
    bool receiving, ended;
    u32 have, at; // bytes in rx, the first not handed out
    u8 rx[4096];
};

namespace {

void on_done(MediaSockRequest* r, u32 kind, const MediaSockCompletion& c) {
    auto* t = static_cast<OsclTcp*>(r->user);
    t->last[kind] = c;
    t->completed[kind] = t->completed[kind] + 1;
    oscl_sem_signal(&t->done);
}

// Waits until an operation of kind completes, at most ms: false on the time-out.
bool wait_for(OsclTcp* t, u32 kind, u32 ms) {
    u64 until = oscl_time_now_ms() + ms;
    while (t->completed[kind] == t->seen[kind]) {
        u64 now = oscl_time_now_ms();
        if (now >= until) return false;
        oscl_sem_timed_wait(&t->done, u32(until - now));
    }
    t->seen[kind] = t->completed[kind];
    return true;
}

void release(OsclTcp* t) {
    // The server's last pass cancels what is pending; after it no completion can come.
    media_sock_server_close(&t->server);
    media_sock_close_request(&t->request);
    oscl_sem_close(&t->done);
    kit_delete_block(t);
}

} // namespace

OsclTcp* oscl_tcp_connect(u32 address, u16 port, u32 wait_ms, s32* error) {
    *error = OSCL_NO_RESOURCES;
    auto* t = static_cast<OsclTcp*>(kit_new_block(sizeof(OsclTcp)));
    if (!t) return nullptr;
    memset(t, 0, sizeof *t);
    if (oscl_sem_create(&t->done, 0) != OSCL_OK) {
        kit_delete_block(t);
        return nullptr;
    }
    if (media_sock_server_connect(&t->server) != 0) {
        release(t);
        return nullptr;
    }
    t->request.on_done = on_done;
    t->request.user = t;
    s32 e = media_sock_open(&t->request, &t->server, 6);
    if (e != 0) {
        *error = e;
        release(t);
        return nullptr;
    }
    media_sock_begin(&t->request, MSOCK_CONNECT, nullptr, 0, address, port);
    if (!wait_for(t, MSOCK_CONNECT, wait_ms)) {
        *error = OSCL_TIMED_OUT;
        release(t);
        return nullptr;
    }
    if (t->last[MSOCK_CONNECT].status != MSOCK_DONE) {
        *error = t->last[MSOCK_CONNECT].error ? t->last[MSOCK_CONNECT].error : OSCL_TCP_FAILED;
        release(t);
        return nullptr;
    }
    *error = OSCL_OK;
    return t;
}

u32 oscl_tcp_resolve(const char* host) {
    if (u32 a = media_inet_addr(host)) return a;
    char text[20];
    if (media_sock_host_request(host, text) != 0) return 0;
    return media_inet_addr(text);
}

s32 oscl_tcp_send(OsclTcp* t, const void* data, u32 length, u32 wait_ms) {
    if (length == 0) return OSCL_OK;
    media_sock_begin(&t->request, MSOCK_SEND, static_cast<u8*>(const_cast<void*>(data)), length);
    if (!wait_for(t, MSOCK_SEND, wait_ms)) {
        // The caller's buffer may not stay with the server.
        media_sock_cancel(&t->request, MSOCK_SEND);
        wait_for(t, MSOCK_SEND, 1000);
        return OSCL_TIMED_OUT;
    }
    const MediaSockCompletion& c = t->last[MSOCK_SEND];
    return c.status == MSOCK_DONE && c.bytes == length ? s32(OSCL_OK) : s32(OSCL_TCP_FAILED);
}

s32 oscl_tcp_recv(OsclTcp* t, void* buffer, u32 size, u32 wait_ms) {
    if (t->at == t->have) {
        if (t->ended) return OSCL_TCP_CLOSED;
        if (!t->receiving) {
            t->receiving = true;
            media_sock_begin(&t->request, MSOCK_RECV, t->rx, sizeof t->rx);
        }
        if (!wait_for(t, MSOCK_RECV, wait_ms)) return 0;
        t->receiving = false;
        const MediaSockCompletion& c = t->last[MSOCK_RECV];
        if (c.status != MSOCK_DONE) {
            t->ended = true;
            return OSCL_TCP_FAILED;
        }
        if (c.bytes == 0) {
            t->ended = true;
            return OSCL_TCP_CLOSED;
        }
        t->have = c.bytes;
        t->at = 0;
    }
    u32 n = t->have - t->at < size ? t->have - t->at : size;
    memcpy(buffer, t->rx + t->at, n);
    t->at += n;
    return s32(n);
}

void oscl_tcp_close(OsclTcp* t) {
    if (t) release(t);
}
