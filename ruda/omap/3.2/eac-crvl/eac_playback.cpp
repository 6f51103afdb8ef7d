// The playback thread: drains the playback audio queue into the EAC playback data register on
// two linked DMA channels, switching the route to the voice rate while the queue runs at
// 8000 Hz, and counts the samples played.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/port/audio/audio_queue.h"

namespace {

EacChannel channels[2];
u32 next_channel;
u32 transfer_bytes; // the transfer length in use for the running stream
volatile u64 played_samples;

// The voice-rate flag follows the queue's rate; a change re-applies the route.
void voice_rate(bool on) {
    lock_acquire(&eac_state.lock);
    bool changed = (eac_state.voice_rate != 0) != on;
    eac_state.voice_rate = on ? 1 : 0;
    if (changed) eac_state.dirty = 1;
    lock_release(&eac_state.lock);
    if (changed) eac_apply_route(1);
}

// Waits for the transfer on c, gives its buffer back and counts its samples.
void finish(EacChannel* c) {
    if (!c->buffer) return;
    eac_channel_wait(c);
    auto* b = static_cast<AudioBuffer*>(c->buffer);
    played_samples += b->length / 4;
    c->buffer = nullptr;
    aq_release(aq_playback_queue(), b);
}

void play(AudioBuffer* b, u32 length) {
    if (transfer_bytes == 0) transfer_bytes = length & ~3u;
    u32 bytes = length & ~3u;
    if (bytes < transfer_bytes) {
        memset(b->data + bytes, 0, transfer_bytes - bytes); // padded with silence
        bytes = transfer_bytes;
    }
    if (bytes == 0) bytes = 4;
    b->length = length;
    EacChannel* c = &channels[next_channel];
    EacChannel* other = &channels[1 - next_channel];
    finish(c);
    eac_channel_program(c, b, bytes, true);
    eac_channel_follow(c, other);
    next_channel = 1 - next_channel;
    // With both buffers in transfers, the older one must come back before the producer can
    // fill another.
    finish(other);
}

u32 playback_thread(u32) {
    AudioQueue* q = aq_playback_queue();
    for (;;) {
        if (aq_wait_full(q) == AQ_CLOSED) {
            finish(&channels[next_channel]);
            finish(&channels[1 - next_channel]);
            aq_stop(q);
            transfer_bytes = 0;
            voice_rate(false);
            continue;
        }
        u32 length = 0;
        AudioBuffer* b = aq_get_full(q, &length);
        if (aq_get_rate() == 8000) voice_rate(true);
        play(b, length);
    }
}

} // namespace

void eac_playback_start() {
    eac_channel_take(&channels[0], true);
    eac_channel_take(&channels[1], true);
    KernelThread* t = thr_create(nullptr, playback_thread, 0);
    if (is_error_ptr(t)) panic("ruda/omap/3.2/eac-crvl", __LINE__, "cannot start audio playback");
    thr_set_priority(t, EAC_PRIORITY);
}

// Samples of the transfers finished and of the one running.
u64 eac_play_position() {
    u64 n = played_samples;
    for (const EacChannel& c : channels) {
        if (!c.buffer) continue;
        if (eac_channel_running(&c)) n += eac_channel_progress(&c);
    }
    return n;
}

u64 eac_playedFrames() {
    lock_acquire(&eac_state.lock);
    u64 n = eac_play_position();
    lock_release(&eac_state.lock);
    return n;
}
