// Outgoing Object Push sessions. One lock word guards the sessions and every call into their
// protocol state; it comes before the service lock, which the done and progress callbacks take
// to find their client and post its events.
#include "bluetooth/obex/obex_push_client.h"

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_serial.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kSessions = 4;
volatile LockWord g_lock;
u32 g_sessions[kSessions]; // obex::Client

obex::Client* session(u32 id) {
    return id && id <= kSessions ? word_ptr<obex::Client>(g_sessions[id - 1]) : nullptr;
}

// The client's session number, looked up under the service lock.
u32 session_of(u32 cookie) {
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    u32 id = c ? c->service : 0;
    lock_release(&obex_service_lock);
    return id;
}

u32 event_of(u8 op) {
    switch (op) {
    case obex::CLIENT_PUT:
        return 0x20006;
    case obex::CLIENT_GET:
        return 0x20008;
    case obex::CLIENT_SETPATH:
        return 0x20004;
    case obex::CLIENT_ABORT:
        return 0x20007;
    default:
        return 0;
    }
}

void done(u32 cookie, u8 op, u8 response) {
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    if (c && (op == obex::CLIENT_CONNECT || op == obex::CLIENT_DISCONNECT)) {
        c->result = response == obex::RSP_OK ? 0 : -1;
        sem_signal(word_ptr<Semaphore>(c->sem));
    } else if (c) {
        if (c->op_queue >= 0 && event_of(op))
            obex_evq_post(c->op_queue, event_of(op), cookie, c->endpoint,
                          response == obex::RSP_OK ? 1 : 2, 0);
        c->endpoint = 0;
        c->progress = c->progress_high = 0;
        if (c->state == OBEX_CLIENT_RUNNING) c->state = OBEX_CLIENT_CONNECTED;
    }
    lock_release(&obex_service_lock);
}

void progress(u32 cookie, u32 count, u32 total) {
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    if (c && count > c->progress) {
        c->progress = count;
        if (count > c->progress_high) c->progress_high = count;
        if (c->op_queue >= 0)
            obex_evq_post(c->op_queue, 0x20009, cookie, c->endpoint, count, total);
    }
    lock_release(&obex_service_lock);
}

// Runs a request on the client's session under the session lock.
template <typename F> u32 request(u32 cookie, F f) {
    u32 id = session_of(cookie);
    lock_acquire(&g_lock);
    obex::Client* s = session(id);
    u32 r = s && s->cookie == cookie ? f(s) : OBEX_FAILED;
    lock_release(&g_lock);
    if (r == 0 && id) {
        lock_acquire(&obex_service_lock);
        ObexClient* c = obex_client_by_cookie(cookie, nullptr);
        if (c && c->state == OBEX_CLIENT_CONNECTED) c->state = OBEX_CLIENT_RUNNING;
        lock_release(&obex_service_lock);
    }
    return r ? OBEX_FAILED : 0;
}

} // namespace

u32 obex_client_open(ObexClient* c, u32 cookie, const obex::TransportOps* transport) {
    auto* s = static_cast<obex::Client*>(emalloc(sizeof(obex::Client)));
    if (!s) return 0;
    obex::client_init(s, transport, cookie, &obex_store_ops, nullptr, done, progress, cookie);
    lock_acquire(&g_lock);
    for (u32 i = 0; i < kSessions; i++) {
        if (g_sessions[i]) continue;
        g_sessions[i] = ptr_word(s);
        lock_release(&g_lock);
        c->service = i + 1;
        return i + 1;
    }
    lock_release(&g_lock);
    efree(s);
    return 0;
}

void obex_client_close(u32 id) {
    lock_acquire(&g_lock);
    obex::Client* s = session(id);
    if (s) g_sessions[id - 1] = 0;
    lock_release(&g_lock);
    if (!s) return;
    obex_irda_session_ended(id);
    obex::client_reset(s); // an operation in progress ends with response 0
    efree(s);
}

void obex_push_session_input(u32 id, const u8* data, u32 n) {
    lock_acquire(&g_lock);
    if (obex::Client* s = session(id)) obex::client_input(s, data, n);
    lock_release(&g_lock);
}

u32 obex_push_connect(u32 cookie) {
    return request(cookie, [](obex::Client* s) { return obex::client_connect(s, nullptr, 0); });
}

u32 obex_push_disconnect(u32 cookie) {
    return request(cookie, [](obex::Client* s) { return obex::client_disconnect(s); });
}

u32 obex_push_put(u32 cookie, const char* file, const char* name, const char* type) {
    return request(cookie, [=](obex::Client* s) { return obex::client_put(s, file, name, type); });
}

u32 obex_push_get(u32 cookie, const char* type, const char* name, const char* file) {
    return request(cookie, [=](obex::Client* s) { return obex::client_get(s, file, type, name); });
}

u32 obex_push_setpath(u32 cookie, u32 flag, const char* name) {
    return request(cookie,
                   [=](obex::Client* s) { return obex::client_setpath(s, flag ? 1 : 0, name); });
}

u32 push_abort(u32 cookie) {
    return request(cookie, [](obex::Client* s) { return obex::client_abort(s); });
}
