// The stack's OBEX connections: one protocol server per transport connection, its bytes carried
// by the transport's operations. One lock word guards the table and every call into a
// connection's protocol state; it comes before the service lock when both are held.
#include <cstring>

#include "bluetooth/obex/obex_service.h"
#include "ruda/port/mem/heap.h"

namespace {

volatile LockWord g_lock;
u32 g_servers[OBEX_CONNECTIONS]; // obex::Server

void* heap_alloc(u32 n) {
    return emalloc(n);
}

void heap_free(void* p) {
    efree(p);
}

} // namespace

const obex::MemOps obex_heap_mem = {heap_alloc, heap_free};

void obex_connection_lock() {
    lock_acquire(&g_lock);
}

void obex_connection_unlock() {
    lock_release(&g_lock);
}

obex::Server* obex_connection_server(u32 id) {
    if (id == 0 || id > OBEX_CONNECTIONS) return nullptr;
    return word_ptr<obex::Server>(g_servers[id - 1]);
}

u32 obex_connection_open(const obex::TransportOps* ops, u32 transport_cookie) {
    auto* s = static_cast<obex::Server*>(emalloc(sizeof(obex::Server)));
    if (!s) return 0;
    obex::server_init(s, ops, transport_cookie, &obex_store_ops, nullptr, &obex_heap_mem);
    obex_connection_lock();
    for (u32 i = 0; i < OBEX_CONNECTIONS; i++) {
        if (g_servers[i]) continue;
        g_servers[i] = ptr_word(s);
        obex_connection_unlock();
        return i + 1;
    }
    obex_connection_unlock();
    efree(s);
    return 0;
}

void obex_connection_close(u32 id) {
    obex_connection_lock();
    obex::Server* s = obex_connection_server(id);
    if (s) {
        obex::server_reset(s);
        g_servers[id - 1] = 0;
    }
    obex_connection_unlock();
    if (s) efree(s);
}

void obex_connection_receive(u32 id, const u8* data, u32 n) {
    obex_connection_lock();
    obex::Server* s = obex_connection_server(id);
    if (s) obex::server_input(s, data, n);
    obex_connection_unlock();
}
