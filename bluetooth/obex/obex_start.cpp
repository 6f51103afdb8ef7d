// The OBEX side's start, server creation per transport, and what Java does with clients:
// accepting them, their names, the outgoing Object Push connection and its end.
#include <cstring>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_bluetooth.h"
#include "bluetooth/obex/obex_rfcomm.h"
#include "bluetooth/obex/obex_java_store.h"
#include "bluetooth/obex/obex_push_client.h"
#include "bluetooth/obex/obex_serial.h"

namespace {

bool g_started;
u32 g_status;

// Waits on a record's semaphore with the service lock released; false when interrupted.
bool wait_unlocked(u32 sem) {
    sem_wait_prepare(word_ptr<Semaphore>(sem));
    lock_release(&obex_service_lock);
    u32 interrupted = sem_wait_complete();
    lock_acquire(&obex_service_lock);
    return !interrupted;
}

// The Object Push session over a client's outgoing link (the service lock held, released while
// waiting): the protocol's client side joined to the link and its Connect answered with success.
// Over IrDA the service thread routes the port's bytes to the session while it is joined.
bool session_start(u32 cookie) {
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    if (!c) return false;
    bool irda = s->transport == OBEX_TRANSPORT_IRDA;
    if (!irda && s->transport != OBEX_TRANSPORT_BT) return false;
    u32 id = obex_client_open(c, cookie, irda ? &obex_irda_transport : &obex_bt_transport);
    if (!id) return false;
    if (irda) obex_irda_session_join(id, cookie);
    u32 sem = c->sem;
    c->result = -1;
    lock_release(&obex_service_lock);
    u32 r = obex_push_connect(cookie);
    lock_acquire(&obex_service_lock);
    if (r || !wait_unlocked(sem)) return false;
    c = obex_client_by_cookie(cookie, nullptr);
    if (!c || c->result != 0) return false;
    c->state = OBEX_CLIENT_CONNECTED;
    return true;
}

// Removes a client whose connect failed, with its session and link (the service lock held).
void drop_client(ObexServer* s, ObexClient* c) {
    u32 session = c->service;
    u16 handle = c->rfcomm;
    bool bt = s->transport == OBEX_TRANSPORT_BT;
    bool irda_link = s->transport == OBEX_TRANSPORT_IRDA && c->state == OBEX_CLIENT_CONNECTED;
    obex_client_remove(s, c);
    lock_release(&obex_service_lock);
    if (session) obex_client_close(session);
    if (bt) obex_bt_drop_link(handle);
    if (irda_link) obex_irda_drop_link();
    lock_acquire(&obex_service_lock);
}

} // namespace

u32 obex_start() {
    if (g_started) return g_status;
    obex_evq_reset();
    g_started = true;
    // The protocol runs on each transport's own thread: nothing of the Bluetooth stack is needed
    // for the serial transports, and the Bluetooth transport registers its servers itself.
    obex_fs_init();
    obex_rfcomm_install(); // when the Bluetooth stack runs; "obex start bt" tries again
    g_status = 0;
    return 0;
}

ObexServer* obex_server_create(s32 queue, u32 kind, u32 transport, u32 java_served) {
    if (kind < OBEX_KIND_PUSH || kind > OBEX_KIND_SYNC) return nullptr;
    lock_acquire(&obex_service_lock);
    ObexServer* s = obex_server_new(kind, transport, java_served);
    if (!s) {
        lock_release(&obex_service_lock);
        return nullptr;
    }
    s->java_queue = queue;
    u32 r = 0;
    switch (transport) {
    case OBEX_TRANSPORT_BT: {
        u32 id = s->id;
        r = obex_bt_register(s);
        s = obex_server_by_id(id); // looked up again after the waits
        if (!s) r = OBEX_FAILED;
        break;
    }
    case OBEX_TRANSPORT_IRDA:
        obex_irda_server_added(s);
        break;
    case OBEX_TRANSPORT_USB:
        obex_usb_server_added(s);
        break;
    default:
        r = OBEX_FAILED;
        break;
    }
    if (r && s) {
        obex_server_remove(s);
        s = nullptr;
    }
    lock_release(&obex_service_lock);
    return s;
}

ObexServer* obex_push_server_create(u32 transport, u32 java_served) {
    return obex_server_create(-1, OBEX_KIND_PUSH, transport, java_served);
}

ObexServer* obex_ft_server_create(u32 transport, u32 java_served) {
    return obex_server_create(0, OBEX_KIND_FT, transport, java_served);
}

ObexServer* obex_sync_server_create(u32 transport, u32 java_served) {
    return obex_server_create(0, OBEX_KIND_SYNC, transport, java_served);
}

u32 obex_client_accept(s32 queue, u32 cookie, u32 accept) {
    lock_acquire(&obex_service_lock);
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    if (!c || s->kind < OBEX_KIND_PUSH || s->kind > OBEX_KIND_SYNC) {
        lock_release(&obex_service_lock);
        return OBEX_FAILED;
    }
    c->java_queue = queue;
    s->java_queue = queue;
    obex_set_kind_queue(s->kind, queue);
    u32 r = obex_service_respond(cookie, accept);
    lock_release(&obex_service_lock);
    return r;
}

s32 obex_client_name(u32 cookie, char* text, u32 size) {
    if (!text || !size) return -1;
    lock_acquire(&obex_service_lock);
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    bool ok = c && s->transport == OBEX_TRANSPORT_BT &&
              (c->state == OBEX_CLIENT_CONNECTED || c->state == OBEX_CLIENT_RUNNING);
    u8 remote[8];
    if (ok) memcpy(remote, c->remote, sizeof remote);
    lock_release(&obex_service_lock);
    return ok ? obex_bt_remote_name(remote, text, size) : -1;
}

s32 obex_client_connect(s32 queue, u32 kind, u32 transport, const char* address) {
    lock_acquire(&obex_service_lock);
    ObexServer* s = obex_server_find(kind, transport);
    if (!s || (transport == OBEX_TRANSPORT_BT && (!address || !*address))) {
        lock_release(&obex_service_lock);
        return -1;
    }
    s->java_queue = queue;
    obex_set_kind_queue(kind, queue);
    ObexClient* c = obex_client_new(s);
    if (!c) {
        lock_release(&obex_service_lock);
        return -1;
    }
    c->java_queue = queue;
    u32 cookie = obex_cookie(s, c), sem = c->sem;
    lock_release(&obex_service_lock);
    u32 r = transport == OBEX_TRANSPORT_IRDA ? obx_tp_irda_connect(cookie)
                                             : obex_bt_connect(cookie, address);
    lock_acquire(&obex_service_lock);
    bool ok = r == 0 && wait_unlocked(sem);
    c = obex_client_by_cookie(cookie, &s);
    ok = ok && c && c->result == 0;
    ok = ok && session_start(cookie);
    c = obex_client_by_cookie(cookie, &s);
    if (!ok && c) drop_client(s, c);
    lock_release(&obex_service_lock);
    return ok ? s32(cookie) : -1;
}

u32 obex_client_disconnect(u32 cookie, u32 argument) {
    lock_acquire(&obex_service_lock);
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    if (!c || s->kind != OBEX_KIND_PUSH) {
        lock_release(&obex_service_lock);
        return OBEX_FAILED;
    }
    u32 sem = c->sem;
    if (c->service) { // the session's Disconnect first; a peer that does not answer is left
        lock_release(&obex_service_lock);
        u32 sent = obex_push_disconnect(cookie);
        lock_acquire(&obex_service_lock);
        if (sent == 0 && !wait_unlocked(sem)) {
            lock_release(&obex_service_lock);
            return OBEX_FAILED;
        }
        c = obex_client_by_cookie(cookie, &s);
        if (!c) {
            lock_release(&obex_service_lock);
            return OBEX_GONE;
        }
    }
    c->state = OBEX_CLIENT_UNLINKING;
    lock_release(&obex_service_lock);
    u32 r = s->transport == OBEX_TRANSPORT_IRDA ? obx_tp_irda_disconnect(cookie)
                                                : obex_bt_disconnect(cookie, argument);
    lock_acquire(&obex_service_lock);
    if (r == 0 && !wait_unlocked(sem)) r = OBEX_FAILED;
    c = obex_client_by_cookie(cookie, &s);
    u32 session = 0;
    if (c && r == 0 && c->result == 0) {
        session = c->service;
        obex_client_remove(s, c);
    } else if (c && r == 0) {
        r = u32(u8(c->result));
    }
    lock_release(&obex_service_lock);
    if (session) obex_client_close(session);
    return r;
}
