// OBEX over Bluetooth: registration of a server's RFCOMM channel and service record, the
// RFCOMM layer's server events, and the transport's send, connect and disconnect.
#include "bluetooth/obex/obex_bluetooth.h"

#include <cstring>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_push_client.h"
#include "ruda/port/mem/heap.h"

namespace {

const ObexRfcommOps* g_rfcomm;

const u8 kPushFormats[] = {0xFF};
const u8 kSyncStores[] = {0x01, 0x03};
const ObexBtRecord kRecords[3] = {
    {1, kPushFormats, sizeof kPushFormats, 0},
    {2, nullptr, 0, 7},
    {8, kSyncStores, sizeof kSyncStores, 7},
};

bool wait_unlocked(u32 sem) {
    sem_wait_prepare(word_ptr<Semaphore>(sem));
    lock_release(&obex_service_lock);
    u32 interrupted = sem_wait_complete();
    lock_acquire(&obex_service_lock);
    return !interrupted;
}

ObexClient* by_handle(ObexServer* s, u16 handle) {
    for (ObexClient* c = word_ptr<ObexClient>(s->first_client); c;
         c = word_ptr<ObexClient>(c->next))
        if (c->rfcomm == handle) return c;
    return nullptr;
}

// The send may wait for room on the link, so it is made with the service lock left.
u32 bt_send(u32 cookie, const u8* data, u32 n) {
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    bool linked = c && g_rfcomm;
    u16 handle = linked ? c->rfcomm : 0;
    lock_release(&obex_service_lock);
    u32 sent = linked ? g_rfcomm->send(handle, data, n) : 0;
    return sent ? obex::SEND_OK : obex::SEND_FAILED;
}

void incoming_link(ObexServer* s, const ObexRfcommEvent* e) {
    ObexClient* c = s->kind ? obex_client_new(s) : nullptr;
    bool ok = c != nullptr;
    if (c) {
        c->rfcomm = e->handle;
        if (e->address) memcpy(c->remote, e->address, 6);
        lock_release(&obex_service_lock);
        u32 conn = obex_connection_open(&obex_bt_transport, obex_cookie(s, c));
        obex_connection_lock();
        lock_acquire(&obex_service_lock);
        c = obex_client_find(e->server_id, c->id);
        ok = c && conn;
        if (c) c->connection = u16(conn);
        ok = ok && obex_service_start(s, c) == 0; // a failed start removes the client
        obex_connection_unlock();
        if (!ok && conn) {
            lock_release(&obex_service_lock);
            obex_connection_close(conn);
            lock_acquire(&obex_service_lock);
            c = obex_client_find(e->server_id, c ? c->id : 0);
            if (c) obex_client_remove(s, c);
        }
    }
    if (ok && g_rfcomm->accept(e->handle, 1) == 0) {
        c->state = OBEX_CLIENT_CONNECTED;
        return;
    }
    g_rfcomm->accept(e->handle, 0);
}

void link_lost(ObexServer* s, ObexClient* c) {
    if (c->state == OBEX_CLIENT_UNLINKING) { // this side's disconnect completes
        c->result = 0;
        sem_signal(word_ptr<Semaphore>(c->sem));
        return;
    }
    if (s->kind < OBEX_KIND_PUSH || s->kind > OBEX_KIND_SYNC) return;
    obex_evq_post(s->java_queue, s->kind << 16 | 2, obex_cookie(s, c), 0, 0, 0);
    u32 conn = c->connection, session = c->service;
    obex_client_remove(s, c); // closing the connection ends its services
    lock_release(&obex_service_lock);
    if (conn) obex_connection_close(conn);
    if (session) obex_client_close(session);
    lock_acquire(&obex_service_lock);
}

} // namespace

const obex::TransportOps obex_bt_transport = {bt_send};

void obex_bt_drop_link(u16 handle) {
    if (g_rfcomm && handle) g_rfcomm->disconnect(handle);
}

void obex_bt_set_rfcomm(const ObexRfcommOps* ops) {
    g_rfcomm = ops;
}

const ObexBtRecord* obex_bt_record(u32 kind) {
    return kind >= OBEX_KIND_PUSH && kind <= OBEX_KIND_SYNC ? &kRecords[kind - OBEX_KIND_PUSH]
                                                            : nullptr;
}

u32 obex_bt_register(ObexServer* s) {
    const ObexBtRecord* rec = obex_bt_record(s->kind);
    if (!g_rfcomm || !rec) return OBEX_FAILED;
    u32 id = s->id, sem = s->sem;
    if (g_rfcomm->server_channel(id, rec->security)) return OBEX_FAILED;
    if (!wait_unlocked(sem) || !(s = obex_server_by_id(id)) || s->channel == 0xFFFF)
        return OBEX_FAILED;
    if (g_rfcomm->register_record(id, s->channel, rec->service_class, rec->extra,
                                  rec->extra_length))
        return OBEX_FAILED;
    if (!wait_unlocked(sem) || !(s = obex_server_by_id(id)) || s->kind == 0) return OBEX_FAILED;
    return 0;
}

void obex_bt_event(const ObexRfcommEvent* e) {
    lock_acquire(&obex_service_lock);
    ObexServer* s = obex_server_by_id(e->server_id);
    ObexClient* c = s ? by_handle(s, e->handle) : nullptr;
    if (!s && e->kind == 5 && g_rfcomm) g_rfcomm->accept(e->handle, 0); // no such server
    switch (s ? e->kind : 0) {
    case 1:
        s->channel = e->failed ? 0xFFFF : e->channel;
        sem_signal(word_ptr<Semaphore>(s->sem));
        break;
    case 3:
        if (!c && e->client_id) c = obex_client_find(e->server_id, e->client_id);
        if (!c) break;
        c->rfcomm = e->handle;
        c->result = e->failed ? -1 : 0;
        c->state = e->failed ? OBEX_CLIENT_CREATED : OBEX_CLIENT_CONNECTED;
        sem_signal(word_ptr<Semaphore>(c->sem));
        break;
    case 5:
        incoming_link(s, e);
        break;
    case 6:
        if (c) link_lost(s, c);
        break;
    case 7:
        if (c) {
            u32 conn = c->connection, session = c->service;
            lock_release(&obex_service_lock);
            if (session)
                obex_push_session_input(session, e->data, e->length); // an outgoing session
            else
                obex_connection_receive(conn, e->data, e->length);
            return;
        }
        break;
    case 8:
        if (e->failed) s->kind = 0;
        sem_signal(word_ptr<Semaphore>(s->sem));
        break;
    default:
        break; // 4: sends complete at once here
    }
    lock_release(&obex_service_lock);
}

u32 obex_bt_connect(u32 cookie, const char* address) {
    if (!address || !*address) return OBEX_FAILED;
    lock_acquire(&obex_service_lock);
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    if (!c || !g_rfcomm) {
        if (c) c->result = -1;
        lock_release(&obex_service_lock);
        return OBEX_FAILED;
    }
    // The address text: twelve hexadecimal digits, most significant first.
    u8 addr[6] = {};
    for (u32 i = 0; i < 12; i++) {
        char ch = address[i];
        u32 v = ch >= '0' && ch <= '9'   ? u32(ch - '0')
                : ch >= 'A' && ch <= 'F' ? u32(ch - 'A' + 10)
                : ch >= 'a' && ch <= 'f' ? u32(ch - 'a' + 10)
                                         : 16;
        if (v == 16) {
            lock_release(&obex_service_lock);
            return OBEX_FAILED;
        }
        addr[5 - i / 2] |= u8(i & 1 ? v : v << 4);
    }
    memcpy(c->remote, addr, 6);
    c->state = OBEX_CLIENT_LINKING;
    u16 channel = s->channel;
    lock_release(&obex_service_lock);
    u32 r = g_rfcomm->connect(cookie, channel, s->kind == OBEX_KIND_PUSH ? 1 : 0, addr);
    if (r == 0) return 0;
    lock_acquire(&obex_service_lock);
    c = obex_client_by_cookie(cookie, nullptr);
    if (c) {
        c->state = OBEX_CLIENT_CREATED;
        c->result = -1;
        sem_signal(word_ptr<Semaphore>(c->sem));
    }
    lock_release(&obex_service_lock);
    return 3;
}

u32 obex_bt_disconnect(u32 cookie, u32) {
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    u16 handle = c ? c->rfcomm : 0;
    if (c) c->state = OBEX_CLIENT_UNLINKING;
    lock_release(&obex_service_lock);
    if (!c || !g_rfcomm || g_rfcomm->disconnect(handle)) {
        lock_acquire(&obex_service_lock);
        c = obex_client_by_cookie(cookie, nullptr);
        if (c) c->result = -1;
        lock_release(&obex_service_lock);
        return 3;
    }
    return 0;
}

s32 obex_bt_remote_name(const u8* address, char* text, u32 size) {
    return g_rfcomm && g_rfcomm->remote_name ? g_rfcomm->remote_name(address, text, size) : -1;
}
