// Message queues: bounded queues of caller-owned items, built from a lock word and two
// semaphores. An item's first two words are its {next, previous} links.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"

constexpr u32 ERR_QUEUE_CLOSED = 0x801f0000u;

struct MsgQueue {
    u32 first, last; // circular list; both point at the queue itself when empty
    LockWord lock;
    u32 items; // Semaphore counting queued items; 0 once closed
    u32 space; // Semaphore counting free places; 0 once closed
};

using MsgRelease = void (*)(void* item);

u32 msgq_init(MsgQueue* q, u32 capacity); // 0 or an ErrorCode
u32 msgq_put(MsgQueue* q, void* item);    // 0 or an error
u32 msgq_put_head(MsgQueue* q, void* item);
void* msgq_get(MsgQueue* q); // the item, or 0 when interrupted or closed
void* msgq_get_tail(MsgQueue* q);
u32 msgq_prepare_get(MsgQueue* q); // 1 when open (registered on the items semaphore), else 0
void* msgq_complete_get(MsgQueue* q);
void* msgq_complete_get_tail(MsgQueue* q);
bool msgq_is_empty(MsgQueue* q);
void msgq_close(MsgQueue* q, MsgRelease release);
