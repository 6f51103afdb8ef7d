// The audio output thread: sleeps on the mixer monitor while nothing plays, then fills the
// playback audio queue's buffers with whole slices until the engine falls idle; held while the
// camera takes a still picture.
#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/time/timer.h"
#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"

u8 snd_outputHold;

namespace {

constexpr s32 kPriority = 19;
constexpr u64 kHoldSleep = 130000; // 20 ms
constexpr u64 kRetrySleep = 19500; // 3 ms

LockWord hold_lock;
KernelThread* output_thread;
u32 output_rate, output_channels, output_bits, bytes_per_slice;

u32 output_thread_body(u32 context) {
    AudioQueue* q = aq_playback_queue();
    SndMixer* m = snd_mixer;
    for (;;) {
        mon_enter(&m->monitor);
        while (!snd_anyVoiceActive())
            mon_wait(&m->monitor, -1);
        mon_exit(&m->monitor);
        aq_set_rate(output_rate);
        audioDeviceOpen();
        for (;;) {
            while (snd_outputHeld())
                sleep_ticks(kHoldSleep);
            u32 size = 0;
            AudioBuffer* b = aq_get_empty(q, &size);
            if (!b || ptr_word(b) == AQ_CLOSED) break;
            if (size == 0 || size > AQ_BUFFER_BYTES) size = AQ_BUFFER_BYTES;
            u32 written = snd_fillBuffer(context, b->data, size);
            if (written == 0) {
                aq_return_empty(q, b);
                break;
            }
            aq_put_full(q, b, written);
            snd_updateOutputClock();
            snd_streamTrackPlayed();
        }
        aq_end(q);
        audioDeviceClose();
    }
}

} // namespace

// Whole slices from the buffer's start while another whole slice fits.
u32 snd_fillBuffer(u32 context, u8* buffer, u32 size) {
    SndMixer* m = snd_mixer;
    if (!m || bytes_per_slice == 0) return 0;
    u32 at = 0;
    mon_enter(&m->monitor);
    while (at + bytes_per_slice <= size) {
        if (snd_mixSlice(context, buffer + at, bytes_per_slice, u32(m->output_frames))) {
            at += bytes_per_slice;
            continue;
        }
        if (at || !snd_anyVoiceActive()) break;
        mon_exit(&m->monitor);
        sleep_ticks(kRetrySleep);
        mon_enter(&m->monitor);
    }
    mon_exit(&m->monitor);
    return at;
}

s32 snd_outputStart(u32 context, u32 rate_hz, u32 channels, u32 bits) {
    output_rate = rate_hz;
    output_channels = channels;
    output_bits = bits;
    bytes_per_slice = snd_outputFramesPerSlice() * (bits == 16 ? 2 : 1) * channels;
    if (output_thread) return 0;
    KernelThread* t = thr_create(audio_group(), output_thread_body, context);
    if (!t || is_error_ptr(t)) return -1;
    output_thread = t;
    thr_set_priority(t, kPriority);
    return 0;
}

u32 snd_outputBytesPerSlice() {
    return bytes_per_slice;
}

u64 snd_outputFrameCount() {
    return eac_playedFrames();
}

void snd_setOutputHold(bool on) {
    lock_acquire(&hold_lock);
    snd_outputHold = on ? 1 : 0;
    lock_release(&hold_lock);
}

bool snd_outputHeld() {
    lock_acquire(&hold_lock);
    bool held = snd_outputHold != 0;
    lock_release(&hold_lock);
    return held;
}
