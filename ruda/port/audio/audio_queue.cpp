// The playback and capture audio queues. Semaphores are signalled without a thread switch: the
// EAC threads that signal them must not be preempted while they feed the DMA.
#include "ruda/port/audio/audio_queue.h"

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"

namespace {

constexpr const char* kModule = "ruda/port/audio";
constexpr u32 kMapAttributes = 3;

AudioQueue playback_queue, capture_queue;
ThreadGroup* audio_thread_group;

Semaphore* sem(u32 w) {
    return word_ptr<Semaphore>(w);
}
AudioBuffer* buf(u32 w) {
    return word_ptr<AudioBuffer>(w);
}

void list_append(AudioList* l, AudioBuffer* b) {
    lock_acquire(&l->lock);
    b->next = 0;
    if (l->tail)
        buf(l->tail)->next = ptr_word(b);
    else
        l->head = ptr_word(b);
    l->tail = ptr_word(b);
    l->count++;
    lock_release(&l->lock);
}

AudioBuffer* list_take(AudioList* l) {
    lock_acquire(&l->lock);
    AudioBuffer* b = buf(l->head);
    if (b) {
        l->head = b->next;
        if (!l->head) l->tail = 0;
        l->count--;
        b->next = 0;
    }
    lock_release(&l->lock);
    return b;
}

bool list_empty(AudioList* l) {
    lock_acquire(&l->lock);
    bool empty = l->head == 0;
    lock_release(&l->lock);
    return empty;
}

void queue_init(AudioQueue* q) {
    memset(q, 0, sizeof *q);
    q->free_list.semaphore = ptr_word(sem_create());
    q->full_list.semaphore = ptr_word(sem_create());
    AudioBuffer* b = aq_alloc(AQ_BUFFERS);
    if (!b) {
        // Without its buffers the queue can never run: every producer sees it closed and
        // never blocks for a buffer.
        kprintf("%s: no memory for the audio buffers\n", "audio_init");
        q->state = AQ_SHUT;
        sem_set_count(sem(q->free_list.semaphore), 0x7FFFFFFF);
    }
    for (u32 i = 0; b && i < AQ_BUFFERS; i++) {
        b[i].guard = AQ_GUARD;
        b[i].length = AQ_BUFFER_BYTES;
        b[i].held = 1;
        b[i].stamp = 0;
        aq_release(q, &b[i]);
    }
    q->producer_done = ptr_word(sem_create());
    q->consumer_done = ptr_word(sem_create());
    if (b) q->state = AQ_IDLE;
}

void empty_group_end(u32) {}

} // namespace

AudioBuffer* aq_alloc(u32 count) {
    u32 size = (count * sizeof(AudioBuffer) + 4095) & ~4095u;
    u32 pa = vm_allocphys(size);
    if (is_error(pa)) return nullptr;
    u32 va = vmem_map_physical(0, pa, size, kMapAttributes);
    if (is_error(va)) {
        vm_freephys(pa, size);
        return nullptr;
    }
    return word_ptr<AudioBuffer>(va);
}

void audio_init() {
    ThreadGroup* g = group_create(group_current());
    if (!is_error_ptr(g)) {
        g->name = ptr_word("audio");
        group_set_end_callback(g, empty_group_end, 0);
        audio_thread_group = g;
    }
    queue_init(&playback_queue);
    queue_init(&capture_queue);
}

ThreadGroup* audio_group() {
    return audio_thread_group;
}

AudioQueue* aq_playback_queue() {
    return &playback_queue;
}
AudioQueue* aq_capture_queue() {
    return &capture_queue;
}
void aq_set_rate(u32 rate) {
    playback_queue.rate = rate;
}
u32 aq_get_rate() {
    return playback_queue.rate;
}

AudioBuffer* aq_get_empty(AudioQueue* q, u32* length) {
    sem_wait(sem(q->free_list.semaphore)); // an interrupted wait goes on to the checks
    lock_acquire(&q->state_lock);
    switch (q->state) {
    case AQ_SHUT:
        lock_release(&q->state_lock);
        return word_ptr<AudioBuffer>(AQ_CLOSED);
    case AQ_IDLE:
        q->state = AQ_STARTED;
        break;
    default:
        if (list_empty(&q->free_list)) {
            lock_release(&q->state_lock);
            return nullptr;
        }
    }
    lock_release(&q->state_lock);
    AudioBuffer* b = list_take(&q->free_list);
    if (!b) return nullptr;
    b->held = 1;
    *length = AQ_BUFFER_BYTES;
    return b;
}

void aq_return_empty(AudioQueue* q, AudioBuffer* b) {
    b->held = 0;
    list_append(&q->free_list, b);
    sem_signal_noyield(sem(q->free_list.semaphore));
}

void aq_put_full(AudioQueue* q, AudioBuffer* b, u32 length) {
    lock_acquire(&q->state_lock);
    if (q->state == AQ_STARTED) q->state = AQ_RUNNING;
    lock_release(&q->state_lock);
    b->length = length;
    b->stamp = time_now_ms();
    list_append(&q->full_list, b);
    sem_signal_noyield(sem(q->full_list.semaphore));
}

void aq_end(AudioQueue* q) {
    lock_acquire(&q->state_lock);
    if (q->state == AQ_RUNNING)
        q->state = AQ_SHUT;
    else if (q->state == AQ_STARTED)
        q->state = AQ_IDLE;
    bool closed = q->state == AQ_SHUT;
    lock_release(&q->state_lock);
    if (!closed) return;
    sem_signal_noyield(sem(q->producer_done));
    sem_signal_noyield(sem(q->full_list.semaphore));
    sem_wait(sem(q->consumer_done));
}

u32 aq_wait_full(AudioQueue* q) {
    sem_wait(sem(q->full_list.semaphore));
    if (!list_empty(&q->full_list)) return 0;
    lock_acquire(&q->state_lock);
    bool closed = q->state == AQ_SHUT;
    lock_release(&q->state_lock);
    return closed ? AQ_CLOSED : 0;
}

AudioBuffer* aq_get_full_ts(AudioQueue* q, u32* length, u64* stamp) {
    AudioBuffer* b = list_take(&q->full_list);
    if (!b) panic(kModule, 208, "AQ empty queue");
    list_append(&q->in_use, b);
    *length = b->length;
    if (stamp) *stamp = b->stamp;
    return b;
}

AudioBuffer* aq_get_full(AudioQueue* q, u32* length) {
    return aq_get_full_ts(q, length, nullptr);
}

// Buffers are released in the order they were taken, so the in-use list's head is the one.
void aq_release(AudioQueue* q, AudioBuffer* b) {
    AudioBuffer* head = list_take(&q->in_use);
    if (head) b = head;
    b->held = 0;
    list_append(&q->free_list, b);
    sem_signal_noyield(sem(q->free_list.semaphore));
}

u32 aq_read_full(AudioQueue* q, u8* out, u32 want) {
    u32 have = 0;
    while (have < want && aq_wait_full(q) == 0) {
        u32 length = 0;
        AudioBuffer* b = aq_get_full(q, &length);
        if (!b || is_error_ptr(b)) continue;
        u32 n = length < want - have ? length : want - have;
        memcpy(out + have, b->data, n);
        have += n;
        aq_release(q, b);
    }
    return have;
}

void aq_stop(AudioQueue* q) {
    lock_acquire(&q->state_lock);
    u32 old = q->state;
    q->state = AQ_SHUT;
    lock_release(&q->state_lock);
    while (AudioBuffer* b = list_take(&q->in_use)) {
        b->held = 0;
        list_append(&q->free_list, b);
        sem_signal_noyield(sem(q->free_list.semaphore));
    }
    if (old != AQ_SHUT) {
        sem_signal_noyield(sem(q->free_list.semaphore));
        sem_wait(sem(q->full_list.semaphore));
    }
    for (;;) {
        lock_acquire(&q->free_list.lock);
        bool all_back = q->free_list.count >= AQ_BUFFERS;
        lock_release(&q->free_list.lock);
        if (all_back) break;
        if (aq_wait_full(q) == AQ_CLOSED) break;
        u32 length;
        aq_release(q, aq_get_full(q, &length));
    }
    sem_wait(sem(q->producer_done));
    lock_acquire(&q->state_lock);
    q->state = AQ_IDLE;
    lock_release(&q->state_lock);
    sem_signal_noyield(sem(q->consumer_done));
}

Semaphore* aq_full_semaphore(AudioQueue* q) {
    return sem(q->full_list.semaphore);
}
Semaphore* aq_free_semaphore(AudioQueue* q) {
    return sem(q->free_list.semaphore);
}
