// A test peer thread serving a network peer channel as the Java peer does: it records every
// request, approves all of them (unless told to refuse one operation), and answers host lookups
// with a table of addresses.
#pragma once

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"
#include "ruda/pvmedia/net/peer.h"
#include "tests/threads/kernel_fixture.h"

namespace mediatest {

struct PeerLog {
    s32 op, arg1, arg2, arg3;
};

inline PeerChannel g_channel;
inline PeerLog g_log[256];
inline volatile u32 g_asked;
inline volatile s32 g_refuse_op = -1;
inline volatile u32 g_refusal = 0x80A70000u;
inline u32 g_lookup_addresses[8];
inline volatile u32 g_lookup_count;
inline char g_last_name[300];

inline u32 peer_body(u32) {
    PeerChannel* c = &g_channel;
    u32* array = static_cast<u32*>(emallocz(4 * 9));
    for (;;) {
        if (sem_wait(word_ptr<Semaphore>(c->request)) != 0) return 0;
        u32 i = g_asked;
        if (i < 256) g_log[i] = {c->operation, c->arg1, c->arg2, c->arg3};
        g_asked = i + 1;
        c->result = c->operation == g_refuse_op ? s32(g_refusal) : 0;
        if (c->operation == PEER_NET_LOOKUP) {
            const char* name = word_ptr<const char>(c->name);
            u32 n = 0;
            while (name[n] && n < sizeof g_last_name - 1) {
                g_last_name[n] = name[n];
                n++;
            }
            g_last_name[n] = 0;
            array[0] = g_lookup_count;
            for (u32 k = 0; k < g_lookup_count; k++) array[1 + k] = g_lookup_addresses[k];
            c->answer = ptr_word(array);
        }
        sem_signal(word_ptr<Semaphore>(c->reply));
    }
}

// The channel's semaphores and its peer thread (priority 15).
inline KernelThread* start_peer() {
    g_channel = {};
    g_channel.request = ptr_word(sem_create());
    g_channel.reply = ptr_word(sem_create());
    return kt::spawn(peer_body, 0, 15);
}

// How many requests of an operation the peer has seen.
inline u32 asked(s32 op) {
    u32 n = 0;
    for (u32 i = 0; i < g_asked && i < 256; i++) n += g_log[i].op == op;
    return n;
}

} // namespace mediatest
