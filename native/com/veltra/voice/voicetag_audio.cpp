// The recogniser thread and the audio input of a listening run: PCM capture from the capture
// queue handed to the recogniser 100 samples at a time until the run's time-out, then silence.
#include "native/com/veltra/voice/voicetag_natives.h"
#include "native/com/veltra/audio/capture_route.h"
#include "native/voicetag_entry.h"

#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr s32 kRecogniserPriority = 25;
constexpr u64 kTicksPerMs = 6500;

Semaphore* start_sem;
Semaphore* done_sem;

struct AudioInput {
    AudioQueue* queue;
    AudioBuffer* buffer;
    u32 left, at; // samples
    u32 received; // bytes
    bool ended, stopped;
    Semaphore* sem;
    KernelTimer* timer;
} input;

// Stops the capture once and waits for its thread to end, so that the next run can start one.
void stop_capture() {
    if (input.stopped) return;
    input.stopped = true;
    aq_stop(input.queue);
    for (u32 i = 0; i < 200 && eac_capture_running; i++)
        sleep_ticks(10 * kTicksPerMs);
}

void release_buffer() {
    if (input.buffer) aq_release(input.queue, input.buffer);
    input.buffer = nullptr;
    input.left = 0;
}

u32 audio_open(void* argument) {
    const auto* request = static_cast<const VtRequest*>(argument);
    memset(&input, 0, sizeof input);
    input.queue = aq_capture_queue();
    Semaphore* s = sem_create();
    input.sem = is_error_ptr(s) ? nullptr : s;
    KernelTimer* t = input.sem ? timer_create(input.sem) : nullptr;
    input.timer = t && !is_error_ptr(t) ? t : nullptr;
    if (input.timer) timer_start(input.timer, u64(request->seconds) * 1000 * kTicksPerMs);
    return 1;
}

u32 audio_read(s16* block) {
    bool timed_out = !input.timer || timer_has_fired(input.timer);
    while (!timed_out && !input.ended && input.left == 0) {
        release_buffer();
        if (aq_wait_full(input.queue) != 0) {
            stop_capture();
            input.ended = true;
            return 0;
        }
        u32 length = 0;
        AudioBuffer* b = aq_get_full(input.queue, &length);
        if (!b || is_error_ptr(b)) continue;
        input.buffer = b;
        input.received += length;
        input.left = length / 2;
        input.at = 0;
        timed_out = !input.timer || timer_has_fired(input.timer);
    }
    if (timed_out || input.ended) {
        release_buffer();
        stop_capture();
        memset(block, 0, VT_BLOCK_SAMPLES * 2);
        return 1;
    }
    u32 n = input.left < VT_BLOCK_SAMPLES ? input.left : VT_BLOCK_SAMPLES;
    memcpy(block, input.buffer->data + input.at * 2, n * 2);
    if (n < VT_BLOCK_SAMPLES) memset(block + n, 0, (VT_BLOCK_SAMPLES - n) * 2);
    input.at += n;
    input.left -= n;
    if (input.left == 0) release_buffer();
    return 1;
}

void audio_close() {
    if (input.timer) timer_destroy(input.timer);
    input.timer = nullptr;
    if (input.sem) sem_signal(input.sem);
    release_buffer();
    if (!input.ended) stop_capture();
    if (input.sem) sem_destroy(input.sem);
    input.sem = nullptr;
}

VoiceTagRecord* current_tag;

u32 first_tag(u8* out) {
    current_tag = voicetag_list;
    if (!current_tag) return 0;
    memcpy(out, current_tag->template_block, VT_TEMPLATE_BYTES);
    return 1;
}

u32 next_tag(u8* out) {
    if (current_tag) current_tag = current_tag->next;
    if (!current_tag) return 0;
    memcpy(out, current_tag->template_block, VT_TEMPLATE_BYTES);
    return 1;
}

u32 tag_identity() {
    return current_tag ? ptr_word(current_tag->name) : ~0u;
}

u32 template_ready(const u8* t) {
    memcpy(voicetag_trained, t, VT_TEMPLATE_BYTES);
    return 1;
}

u32 recogniser_thread(u32) {
    for (;;) {
        sem_wait(start_sem);
        if (voicetag_capture_start() != 0) {
            voicetag_listening.status = 5;
        } else {
            voicetag_listening.status = voicetag_status_of(vt_listen(voicetag_alternate));
        }
        voicetag_capture_done();
        sem_signal(done_sem);
    }
    return 0;
}

bool route_taken; // whether the capture asked for the capture route

} // namespace

s32 voicetag_capture_start() {
    route_taken = capture_route_take();
    return pcm_capture_start();
}

void voicetag_capture_done() {
    if (!route_taken) return;
    route_taken = false;
    capture_route_give_back();
}

const VtPlatform voicetag_platform = {audio_open, audio_read,   audio_close,   first_tag,
                                      next_tag,   tag_identity, template_ready};
VoiceListening voicetag_listening;
u8 voicetag_alternate;
u8 voicetag_trained[VT_TEMPLATE_BYTES];

s32 voicetag_status_of(u32 r) {
    switch (r) {
    case VT_HEARD:
        return 0;
    case VT_TOO_SOFT:
    case VT_FADED:
        return 1;
    case VT_TOO_SOON:
        return 2;
    case VT_TOO_NOISY:
        return 3;
    case VT_TOO_LONG:
        return 4;
    default:
        return 5;
    }
}

void voicetag_run_listening() {
    sem_signal_noyield(start_sem);
    sem_wait(done_sem);
    if (voicetag_listening.status == 0) voicetag_alternate ^= 1;
}

// The kernel's init routine: the recogniser thread, waiting for its first run.
void voicetag_thread_init() {
    start_sem = sem_create();
    done_sem = sem_create();
    voicetag_listening.status = 0;
    KernelThread* t = thr_create(nullptr, recogniser_thread, 0);
    if (is_error_ptr(t)) {
        kprintf("voice tags: no recogniser thread\n");
        return;
    }
    thr_set_priority(t, kRecogniserPriority);
}
