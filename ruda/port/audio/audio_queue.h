// The two audio queues between the threads that make and use PCM data: the playback queue
// (filled by the sound engine and the media adapters, drained by the EAC playback thread) and
// the capture queue (filled by the EAC capture thread, drained by voice tags and recording).
// Each owns two physically contiguous buffers that move between a free, a full and an in-use
// list; a producer and a consumer close a queue together (aq_end and aq_stop).
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct Semaphore;

constexpr u32 AQ_BUFFER_BYTES = 8192;
constexpr u32 AQ_BUFFERS = 2;
constexpr u32 AQ_GUARD = 0xDEADBEEFu;
constexpr u32 AQ_CLOSED = 0x80D00000u;

struct AudioBuffer {
    u8 data[AQ_BUFFER_BYTES];
    u32 guard;
    u32 next;   // AudioBuffer, link in the list that holds the buffer
    u32 length; // bytes of valid data
    u32 held;   // 1 while a producer holds it
    u64 stamp;  // time_now_ms when it was queued full
};
static_assert(sizeof(AudioBuffer) == 8216);

struct AudioList {
    u32 semaphore; // Semaphore counting the list's buffers (0 for the in-use list)
    LockWord lock;
    u32 head, tail; // AudioBuffer
    u32 count;
};

enum AudioQueueState : u32 { AQ_IDLE = 0, AQ_STARTED = 1, AQ_RUNNING = 2, AQ_SHUT = 3 };

struct AudioQueue {
    u32 state;
    AudioList free_list, full_list, in_use;
    LockWord state_lock;
    u32 producer_done; // Semaphore
    u32 consumer_done; // Semaphore
    u32 rate;          // playback queue: the producer's rate in Hz
};
static_assert(sizeof(AudioQueue) == 80);

void audio_init();

AudioQueue* aq_playback_queue();
AudioQueue* aq_capture_queue();
void aq_set_rate(u32 rate);
u32 aq_get_rate();

// Producer side.
AudioBuffer* aq_get_empty(AudioQueue* q, u32* length); // null, or AQ_CLOSED as a pointer
void aq_return_empty(AudioQueue* q, AudioBuffer* b);
void aq_put_full(AudioQueue* q, AudioBuffer* b, u32 length);
void aq_end(AudioQueue* q);

// Consumer side.
u32 aq_wait_full(AudioQueue* q); // 0 or AQ_CLOSED
AudioBuffer* aq_get_full(AudioQueue* q, u32* length);
AudioBuffer* aq_get_full_ts(AudioQueue* q, u32* length, u64* stamp);
void aq_release(AudioQueue* q, AudioBuffer* b);
void aq_stop(AudioQueue* q);
// Copies the bytes of full buffers into out until it holds `want` bytes or the queue closes;
// answers how many it holds.
u32 aq_read_full(AudioQueue* q, u8* out, u32 want);

Semaphore* aq_full_semaphore(AudioQueue* q);
Semaphore* aq_free_semaphore(AudioQueue* q);

// Physically contiguous, kernel-mapped memory for count buffers, or null.
AudioBuffer* aq_alloc(u32 count);

// The "audio" thread group, in which the EAC threads run.
struct ThreadGroup;
ThreadGroup* audio_group();
