// Numbered event queues that hand the service's asynchronous results to Java threads: the
// Bluetooth set and the OBEX set, guarded by one lock word.
#pragma once

#include "ruda/port/types.h"

struct Semaphore;
struct KernelThread;

struct BtEvent {
    u32 next, prev; // links of the queue's event list
    u32 code;       // T
    u32 a, b, c, d; // D: a kernel heap block that the reader frees
};

struct EventQueue {
    u32 next; // EventQueue, in the set
    s32 id;
    u32 owner;  // KernelThread that created it
    u32 count;  // events queued
    u32 sem;    // Semaphore: events no reader has claimed yet
    u32 head_next, head_prev; // the event list's head
};

struct EventQueueSet {
    u32 first; // EventQueue
    s32 next_id;
    u32 count;
};

constexpr u32 EVQ_MAX_EVENTS = 32;
constexpr s32 EVQ_ID_LIMIT = 0x7FFF;

extern EventQueueSet bt_evq_set, obex_evq_set;

void evq_lock();
void evq_unlock();
s32 evq_create(EventQueueSet* set);
void evq_destroy(EventQueueSet* set, s32 id); // the caller holds the lock
u32 evq_post(EventQueueSet* set, s32 id, u32 t, u32 a, u32 b, u32 c, u32 d);
u32 evq_get(EventQueueSet* set, s32 id, BtEvent* out);
EventQueue* evq_find(EventQueueSet* set, s32 id);

s32 bt_evq_create();
void bt_evq_destroy(s32 id);
u32 bt_evq_post(s32 id, u32 t, u32 a, u32 b, u32 c, u32 d);
u32 bt_evq_get(s32 id, BtEvent* out);
s32 obex_evq_create();
void obex_evq_destroy(s32 id);
u32 obex_evq_post(s32 id, u32 t, u32 a, u32 b, u32 c, u32 d);
u32 obex_evq_get(s32 id, BtEvent* out);
void bt_evq_reset();
void obex_evq_reset();
