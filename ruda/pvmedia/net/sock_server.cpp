// The socket server's thread and its pass over the pending operations.
#include "ruda/pvmedia/net/sock_server.h"

#include <cstring>

#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/media_sock.h"

namespace {

struct Finished {
    MediaSockRequest* request;
    u32 kind;
};

void complete(MediaSockOperation* o, s32 status, s32 error) {
    o->pending = 0;
    o->cancel = 0;
    o->started = 0;
    o->result.status = status;
    o->result.error = error;
}

void mark(MediaSockServer* s, s32 number, bool read, bool write, bool error) {
    u64 bit = 1ull << number;
    if (read) s->read_set |= bit;
    if (write) s->write_set |= bit;
    if (error) s->error_set |= bit;
}

// One step of an operation. true when it must wait (its socket is marked in the sets).
bool step(MediaSockServer* s, MediaSockRequest* r, u32 kind, u32* moved) {
    MediaSockOperation* o = &r->op[kind];
    if (s->state != MSOCK_RUNNING) {
        complete(o, MSOCK_FAILED, s->error ? s->error : MSOCK_E_NOT_RUNNING);
        return false;
    }
    if (o->cancel) {
        complete(o, MSOCK_CANCELLED, 0);
        return false;
    }
    s32 n = r->socket;
    if (n < 0 || u32(n) >= MEDIA_SOCKETS) { // outside the 64-bit sets
        complete(o, MSOCK_FAILED, s32(MEDIA_E_BAD_SOCKET));
        return false;
    }
    MediaSockStatus st;
    switch (kind) {
    case MSOCK_CONNECT: {
        if (!o->started) {
            u8 in_progress = 0;
            media_sock_connect(&st, n, o->address, o->port, &in_progress);
            if (!in_progress) {
                if (st.ok)
                    complete(o, MSOCK_DONE, 0); // a UDP connect
                else
                    complete(o, MSOCK_FAILED, st.error);
                return false;
            }
            o->started = 1;
        } else {
            u8 connected = 0, failed = 0;
            media_sock_connect_status(&st, n, &connected, &failed);
            if (!st.ok || failed) {
                complete(o, MSOCK_FAILED, st.error);
                return false;
            }
            if (connected) {
                complete(o, MSOCK_DONE, 0);
                return false;
            }
        }
        mark(s, n, false, true, true);
        return true;
    }
    case MSOCK_ACCEPT: {
        s32 remote = -1;
        media_sock_accept(&st, n, &remote);
        if (st.ok) {
            MediaSockStatus nb;
            media_sock_set_nonblocking(&nb, remote);
            o->result.socket = remote;
            complete(o, MSOCK_DONE, 0);
            return false;
        }
        if (u32(st.error) != MEDIA_E_WOULD_BLOCK) {
            complete(o, MSOCK_FAILED, st.error);
            return false;
        }
        mark(s, n, true, false, false);
        return true;
    }
    case MSOCK_SEND: {
        s32 count = 0;
        u8 would_block = 0;
        media_sock_send(&st, n, o->buffer + o->done, o->length - o->done, &count, &would_block);
        if (st.ok) {
            o->done += u32(count);
            *moved += u32(count);
            if (o->done >= o->length) {
                o->result.bytes = o->done;
                complete(o, MSOCK_DONE, 0);
                return false;
            }
        } else if (!would_block) {
            o->result.bytes = o->done;
            complete(o, MSOCK_FAILED, st.error);
            return false;
        }
        mark(s, n, false, true, true);
        return true;
    }
    case MSOCK_SENDTO: {
        s32 count = 0;
        media_sock_sendto(&st, n, o->buffer + o->done, o->length - o->done, o->address, o->port,
                          &count);
        if (!st.ok || count == 0) {
            complete(o, MSOCK_FAILED, st.ok ? -1 : st.error);
            return false;
        }
        o->done += u32(count);
        *moved += u32(count);
        if (o->done >= o->length) {
            o->result.bytes = o->done;
            complete(o, MSOCK_DONE, 0);
            return false;
        }
        mark(s, n, false, true, true);
        return true;
    }
    case MSOCK_RECV:
    case MSOCK_RECVFROM: {
        s32 count = 0;
        u8 would_block = 0;
        u32 from = 0;
        u16 from_port = 0;
        media_sock_recv(&st, n, o->buffer, o->length, &count, &from, &from_port, &would_block);
        if (st.ok) {
            *moved += u32(count);
            o->result.bytes = u32(count);
            o->result.address = from;
            o->result.port = from_port;
            complete(o, MSOCK_DONE, 0);
            return false;
        }
        if (!would_block) {
            complete(o, MSOCK_FAILED, st.error);
            return false;
        }
        mark(s, n, true, false, true);
        return true;
    }
    case MSOCK_SHUTDOWN:
        media_sock_shutdown(&st, n, o->how);
        complete(o, st.ok ? MSOCK_DONE : MSOCK_FAILED, st.error);
        return false;
    }
    return false;
}

constexpr u32 kMaxFinished = 64;

// One pass over the active requests. Returns the number of operations still pending; sets
// *wait when select is wanted, *highest to the highest socket marked, *moved to the bytes and
// *ended to the operations it completed.
u32 pass(MediaSockServer* s, bool* wait, s32* highest, u32* moved, u32* ended) {
    Finished finished[kMaxFinished];
    u32 nfinished = 0, pending = 0;
    *wait = false;
    *highest = -1;
    *moved = 0;
    oscl_mutex_lock(&s->queue_lock);
    s->passes++;
    for (MediaSockRequest* r = s->first; r; r = r->next) {
        bool needs = false;
        for (u32 k = 0; k < MSOCK_KINDS; k++) {
            if (!r->op[k].pending) continue;
            if (nfinished == kMaxFinished) { // the rest waits for the next pass
                pending++;
                continue;
            }
            if (step(s, r, k, moved)) {
                needs = true;
                pending++;
            } else {
                finished[nfinished++] = {r, k};
            }
        }
        if (needs) {
            *wait = true;
            if (r->socket > *highest) *highest = r->socket;
        } else if (r->socket >= 0 && u32(r->socket) < MEDIA_SOCKETS) {
            u64 bit = ~(1ull << r->socket);
            s->read_set &= bit;
            s->write_set &= bit;
            s->error_set &= bit;
        }
    }
    oscl_mutex_unlock(&s->queue_lock);
    *ended = nfinished;
    for (u32 i = 0; i < nfinished; i++) {
        MediaSockRequest* r = finished[i].request;
        if (r->on_done) r->on_done(r, finished[i].kind, r->op[finished[i].kind].result);
    }
    return pending;
}

u32 server_thread(u32 argument) {
    auto* s = reinterpret_cast<MediaSockServer*>(uptr(argument));
    s->stop = 0;
    s->error = 0;
    oscl_mutex_create(&s->queue_lock);
    oscl_sem_create(&s->queue_sem, 0);
    s->state = MSOCK_RUNNING;
    oscl_sem_signal(&s->start_sem);
    s->read_set = s->write_set = s->error_set = 0;
    u32 pending = 0;
    bool was_ready = false; // the last select found a ready socket
    while (!s->stop) {
        if (pending == 0) oscl_sem_wait(&s->queue_sem);
        if (s->stop) break;
        bool wait = false;
        s32 highest = -1;
        u32 moved = 0, ended = 0;
        pending = pass(s, &wait, &highest, &moved, &ended);
        // A pass that moved nothing pauses 10 ms, unless select is about to wait for its
        // sockets anyway. A select that found a socket ready is followed by the next pass at
        // once; should that pass still find nothing to do, it pauses, so a socket that stays
        // ready without letting its operation advance cannot make the loop spin.
        bool idle = moved == 0 && ended == 0;
        if (moved == 0 && (!wait || (idle && was_ready))) oscl_thread_sleep(10);
        was_ready = false;
        if (wait) {
            MediaSockStatus st;
            s32 ready = 0;
            u64 rs = s->read_set, ws = s->write_set, es = s->error_set;
            s->selects++;
            media_sock_select(&st, u32(highest + 1), &rs, &ws, &es, 0, 10000, &ready);
            if (!st.ok) {
                s->error = st.error;
                s->state = MSOCK_SELECT_FAILED;
                break;
            }
            was_ready = ready > 0;
        }
    }
    if (s->state == MSOCK_RUNNING) s->state = MSOCK_IDLE;
    bool wait;
    s32 highest;
    u32 moved, ended;
    pass(s, &wait, &highest, &moved, &ended); // completes what is left as failed
    oscl_sem_close(&s->queue_sem);
    oscl_mutex_close(&s->queue_lock);
    s->read_set = s->write_set = s->error_set = 0;
    bool stopped = s->stop;
    if (stopped) {
        s->stop = 0;
        oscl_sem_signal(&s->stopped_sem);
    }
    return 0;
}

} // namespace

s32 media_sock_server_connect(MediaSockServer* s) {
    if (s->state == MSOCK_RUNNING) return MSOCK_ALREADY_RUNNING;
    s->state = MSOCK_IDLE;
    s->error = 0;
    s->first = nullptr;
    s->count = 0;
    if (!s->start_sem.created && oscl_sem_create(&s->start_sem, 0) != OSCL_OK)
        return MSOCK_ALREADY_RUNNING;
    if (!s->stopped_sem.created && oscl_sem_create(&s->stopped_sem, 0) != OSCL_OK)
        return MSOCK_ALREADY_RUNNING;
    s->thread = {};
    if (oscl_thread_create(&s->thread, server_thread, 1024, u32(reinterpret_cast<uptr>(s)),
                           OSCL_START_RUNNING) != OSCL_OK) {
        media_sock_server_close(s);
        return MSOCK_ALREADY_RUNNING;
    }
    oscl_sem_wait(&s->start_sem);
    if (s->state == MSOCK_RUNNING) return 0;
    media_sock_server_close(s);
    return MSOCK_ALREADY_RUNNING;
}

void media_sock_server_close(MediaSockServer* s) {
    if (s->state == MSOCK_RUNNING) {
        s->stop = 1;
        oscl_sem_signal(&s->queue_sem);
        oscl_sem_wait(&s->stopped_sem);
    }
    // The thread has ended (stopped here, or by a select failure): its record is joined.
    if (s->thread.created) oscl_thread_terminate(&s->thread);
    oscl_sem_close(&s->start_sem);
    oscl_sem_close(&s->stopped_sem);
}

s32 media_sock_open(MediaSockRequest* r, MediaSockServer* s, u32 protocol) {
    memset(r, 0, sizeof *r - sizeof r->on_done - sizeof r->user);
    r->socket = -1;
    MediaSockStatus st;
    s32 number = -1;
    media_sock_create(&st, &number, 0, protocol);
    if (!st.ok) return st.error;
    MediaSockStatus nb;
    media_sock_set_nonblocking(&nb, number);
    if (!nb.ok) {
        media_sock_close(&st, number);
        return nb.error;
    }
    r->socket = number;
    r->open = 1;
    r->server = s;
    oscl_mutex_lock(&s->queue_lock);
    r->next = s->first;
    s->first = r;
    s->count++;
    oscl_mutex_unlock(&s->queue_lock);
    return 0;
}

s32 media_sock_bind_text(MediaSockRequest* r, u16 port, const char* dotted) {
    MediaSockStatus st;
    media_sock_bind(&st, r->socket, media_inet_addr(dotted), port);
    return st.ok ? 0 : st.error;
}

s32 media_sock_listen_on(MediaSockRequest* r) {
    MediaSockStatus st;
    media_sock_listen(&st, r->socket);
    return st.ok ? 0 : st.error;
}

s32 media_sock_close_request(MediaSockRequest* r) {
    MediaSockServer* s = r->server;
    if (s && s->queue_lock.created) {
        oscl_mutex_lock(&s->queue_lock);
        for (MediaSockRequest** at = &s->first; *at; at = &(*at)->next) {
            if (*at == r) {
                *at = r->next;
                s->count--;
                break;
            }
        }
        oscl_mutex_unlock(&s->queue_lock);
    }
    s32 error = 0;
    if (r->open) {
        MediaSockStatus st;
        media_sock_close(&st, r->socket);
        error = st.ok ? 0 : st.error;
    }
    r->open = 0;
    r->server = nullptr;
    return error;
}

void media_sock_begin(MediaSockRequest* r, u32 kind, u8* buffer, u32 length, u32 address,
                      u16 port, u32 how) {
    MediaSockServer* s = r->server;
    MediaSockOperation* o = &r->op[kind];
    if (!s || s->state != MSOCK_RUNNING) { // a server that does not run fails it at once
        MediaSockCompletion c{MSOCK_FAILED, s && s->error ? s->error : MSOCK_E_NOT_RUNNING, 0, 0,
                              0, -1};
        o->result = c;
        if (r->on_done) r->on_done(r, kind, c);
        return;
    }
    oscl_mutex_lock(&s->queue_lock);
    *o = {};
    o->pending = 1;
    o->buffer = buffer;
    o->length = length;
    o->address = address;
    o->port = port;
    o->how = how;
    o->result.socket = -1;
    oscl_mutex_unlock(&s->queue_lock);
    oscl_sem_signal(&s->queue_sem);
}

void media_sock_cancel(MediaSockRequest* r, u32 kind) {
    MediaSockServer* s = r->server;
    if (!s || !s->queue_lock.created) return;
    oscl_mutex_lock(&s->queue_lock);
    if (r->op[kind].pending) r->op[kind].cancel = 1;
    oscl_mutex_unlock(&s->queue_lock);
    oscl_sem_signal(&s->queue_sem);
}

s32 media_sock_host_request(const char* name, char buffer[20]) {
    memset(buffer, 0, 20);
    MediaSockStatus st;
    MediaThreadEntry* entry = nullptr;
    media_gethostbyname(&st, name, &entry);
    if (!st.ok) return MSOCK_HOST_FAILED;
    const char* text = media_addr_text(&st, entry);
    if (!st.ok || !text) return MSOCK_HOST_FAILED;
    strncpy(buffer, text, 19);
    return 0;
}
