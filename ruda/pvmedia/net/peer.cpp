#include "ruda/pvmedia/net/peer.h"

#include <cstring>

#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/pvmedia/media_threads.h"

namespace {

LockWord g_net_lock; // one network request at a time

// Signal the peer, wait for its answer: false when the wait was interrupted.
bool exchange(PeerChannel* c) {
    sem_signal_noyield(word_ptr<Semaphore>(c->request));
    return sem_wait(word_ptr<Semaphore>(c->reply)) == 0;
}

u32 net_call_locked(s32 operation, s32 arg1, s32 arg2, s32 arg3, const char* name) {
    PeerChannel* c = media_net_channel();
    if (!c || !c->request || !c->reply) return PEER_E_INTERRUPTED;
    c->operation = operation;
    if (operation == PEER_NET_LOOKUP) {
        u32 length = name ? u32(strnlen(name, PEER_HOST_NAME_MAX + 1)) : 0;
        if (length > PEER_HOST_NAME_MAX) return PEER_E_TOO_LONG;
        u32 hold = 0;
        u32 text = media_peer_new_name(name ? name : "", length, &hold);
        if (!text) return PEER_E_NO_MEMORY;
        c->name = text;
        c->answer = 0;
        bool answered = exchange(c);
        c->name = 0;
        media_peer_free_name(hold);
        if (!answered) return PEER_E_INTERRUPTED;
        if (c->result != 0) return u32(c->result);
        u32 count = media_peer_array_count(c->answer);
        if (count == 0) return PEER_E_NO_ROUTE;
        MediaThreadEntry* e = media_thread_current();
        if (!e) return PEER_E_NO_MEMORY;
        memcpy(e->host_name, name, length);
        e->host_name[length] = 0;
        e->address_count = count < MEDIA_HOST_ADDRESSES ? count : MEDIA_HOST_ADDRESSES;
        for (u32 i = 0; i < e->address_count; i++)
            e->addresses[i] = media_peer_array_word(c->answer, i);
        return 0;
    }
    c->arg1 = arg1;
    c->arg2 = arg2;
    c->arg3 = arg3;
    if (!exchange(c)) return PEER_E_INTERRUPTED;
    return u32(c->result);
}

} // namespace

u32 media_file_peer_call(PeerChannel* c) {
    if (!c || !c->request || !c->reply) return PEER_E_INTERRUPTED;
    if (!exchange(c)) return PEER_E_INTERRUPTED;
    return c->answer;
}

u32 media_net_peer_call(s32 operation, s32 arg1, s32 arg2, s32 arg3, const char* name) {
    lock_acquire(&g_net_lock);
    u32 r = net_call_locked(operation, arg1, arg2, arg3, name);
    lock_release(&g_net_lock);
    return r;
}
