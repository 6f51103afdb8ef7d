// Server and client records with their identifiers, under the OBEX service lock.
#include "bluetooth/obex/obex_service.h"
#include "ruda/port/mem/heap.h"

volatile LockWord obex_service_lock;
u32 obex_server_count, obex_client_count;

namespace {

u32 g_first_server; // ObexServer
u16 g_next_server_id = 1, g_next_client_id = 1;

u16 next_id(u16* counter) {
    u16 id = *counter;
    *counter = u16(id + 1 >= OBEX_ID_LIMIT ? 1 : id + 1);
    return id;
}

Semaphore* new_sem() {
    Semaphore* s = sem_create();
    return is_error_ptr(s) ? nullptr : s;
}

} // namespace

ObexServer* obex_server_new(u32 kind, u32 transport, u32 java_served) {
    auto* s = static_cast<ObexServer*>(emallocz(sizeof(ObexServer)));
    if (!s) return nullptr;
    Semaphore* sem = new_sem();
    if (!sem) {
        efree(s);
        return nullptr;
    }
    s->sem = ptr_word(sem);
    s->id = next_id(&g_next_server_id);
    s->kind = kind;
    s->transport = transport;
    s->java_served = java_served ? 1 : 0;
    s->java_queue = kind == OBEX_KIND_PUSH ? -1 : 0;
    s->channel = 0xFFFF;
    s->next = g_first_server;
    g_first_server = ptr_word(s);
    obex_server_count++;
    return s;
}

ObexClient* obex_client_new(ObexServer* s) {
    auto* c = static_cast<ObexClient*>(emallocz(sizeof(ObexClient)));
    if (!c) return nullptr;
    Semaphore* sem = new_sem();
    if (!sem) {
        efree(c);
        return nullptr;
    }
    c->sem = ptr_word(sem);
    c->id = next_id(&g_next_client_id);
    c->state = OBEX_CLIENT_CREATED;
    c->op_queue = -1;
    c->java_queue = -1;
    c->next = s->first_client; // newest first
    s->first_client = ptr_word(c);
    obex_client_count++;
    return c;
}

void obex_client_remove(ObexServer* s, ObexClient* c) {
    for (u32* link = &s->first_client; *link; link = &word_ptr<ObexClient>(*link)->next) {
        if (*link != ptr_word(c)) continue;
        *link = c->next;
        sem_destroy(word_ptr<Semaphore>(c->sem));
        efree(c);
        obex_client_count--;
        return;
    }
}

void obex_server_remove(ObexServer* s) {
    while (s->first_client)
        obex_client_remove(s, word_ptr<ObexClient>(s->first_client));
    for (u32* link = &g_first_server; *link; link = &word_ptr<ObexServer>(*link)->next) {
        if (*link != ptr_word(s)) continue;
        *link = s->next;
        sem_destroy(word_ptr<Semaphore>(s->sem));
        efree(s);
        obex_server_count--;
        return;
    }
}

ObexServer* obex_server_first() {
    return word_ptr<ObexServer>(g_first_server);
}

ObexServer* obex_server_by_id(u32 id) {
    for (ObexServer* s = obex_server_first(); s; s = word_ptr<ObexServer>(s->next))
        if (s->id == id) return s;
    return nullptr;
}

ObexServer* obex_server_find(u32 kind, u32 transport) {
    for (ObexServer* s = obex_server_first(); s; s = word_ptr<ObexServer>(s->next))
        if (s->kind == kind && s->transport == transport) return s;
    return nullptr;
}

ObexServer* obex_server_by_transport(u32 transport) {
    for (ObexServer* s = obex_server_first(); s; s = word_ptr<ObexServer>(s->next))
        if (s->transport == transport) return s;
    return nullptr;
}

ObexClient* obex_client_find(u32 server_id, u32 client_id) {
    ObexServer* s = obex_server_by_id(server_id);
    if (!s) return nullptr;
    for (ObexClient* c = word_ptr<ObexClient>(s->first_client); c;
         c = word_ptr<ObexClient>(c->next))
        if (c->id == client_id) return c;
    return nullptr;
}

ObexClient* obex_client_by_cookie(u32 cookie, ObexServer** server) {
    ObexServer* s = obex_server_by_id(cookie >> 16);
    if (server) *server = s;
    return s ? obex_client_find(cookie >> 16, cookie & 0xFFFF) : nullptr;
}

void obex_records_reset() {
    while (g_first_server)
        obex_server_remove(obex_server_first());
    g_next_server_id = g_next_client_id = 1;
}
