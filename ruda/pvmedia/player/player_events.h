// A player's events as the handle queues them on its engine thread and one Java thread drains
// them: a fixed pool of 128 records (an event finding none free is dropped), a pending list in
// arrival order and a semaphore counting what is pending. A reader whose wait is interrupted
// gets event 2 with 0 and ends the stream for good: later events are dropped.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct Semaphore;

constexpr u32 PLAYER_EVENT_RECORDS = 128;

// Event codes.
enum : u32 {
    PLAYER_EVENT_END = 2,          // the stream ends; the wall-clock time in ms, 0 when interrupted
    PLAYER_EVENT_END_OF_MEDIA = 5, // then 6, both with the clip duration
    PLAYER_EVENT_END_OF_MEDIA_2 = 6,
    PLAYER_EVENT_ERROR = 7,
    PLAYER_EVENT_STARTED = 12,
    PLAYER_EVENT_PAUSED = 13,
    PLAYER_EVENT_STOP_TIME = 14,
};

struct PlayerEventRecord {
    PlayerEventRecord* next;
    PlayerEventRecord* prev;
    u32 code;
    u64 value;
};

struct PlayerEvent {
    u32 code;
    u64 value;
};

struct PlayerEvents {
    PlayerEventRecord* pool;                   // null when it could not be had
    PlayerEventRecord free_head, pending_head; // circular list heads
    LockWord free_lock, pending_lock;
    Semaphore* semaphore; // null once the reader was interrupted
};

// The pool and the semaphore; false (nothing kept) when either cannot be had.
bool player_events_init(PlayerEvents* e);
// Frees the pool and the semaphore; no reader may wait any more.
void player_events_destroy(PlayerEvents* e);
// Engine thread: queues an event, or drops it when the stream has ended or no record is free.
void player_events_queue(PlayerEvents* e, u32 code, u64 value);
// Blocks for the next event; {2, 0} when the wait was interrupted or the stream has ended.
PlayerEvent player_events_next(PlayerEvents* e);
