// PCM output streams, the engine's side: the stream's double-buffered voice and its swap of
// halves, the service after every slice (events, refills, stop and destruction), the volume
// fades and the played-frame estimate. All of it runs under the mixer monitor.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_stream.h"
#include "sound/snd_util.h"
#include "sound/snd_voice.h"

namespace {

bool voice_in_use(const SndStream* s) {
    return s->voice >= 0 && !snd_isVoiceFree(s->voice);
}

void send_event(u32 context, SndStream* s, s32 message, u32 position) {
    if (!s->fill) return;
    SndStreamInfo info = s->info;
    info.position = position;
    s->fill(context, message, &info);
}

void end_data(SndStream* s, u32 h) {
    s->end_of_data = 1;
    s->last_half = s8(h);
    snd_streamSilenceAfter(s, h);
}

// Fill from scratch: half A in full, then half B after its guard frames.
void fill_from_scratch(u32 context, SndStream* s) {
    u32 n = 0;
    s32 r = snd_streamRequest(context, s, 0, 0, s->capacity[0] - kSndGuardFrames, &n);
    s->last_result = r;
    if (n == 0 && r == 0) { // nothing yet: asked again after the next slice
        s->drained = 1;
        return;
    }
    s->delivered += n;
    if (n && n < kSndGuardFrames) {
        memset(s->half[0] + n * s->frame_bytes, s->bits == 8 ? 0x80 : 0,
               (kSndGuardFrames - n) * s->frame_bytes);
        n = kSndGuardFrames;
    }
    s->frames[0] = n;
    s->frames[1] = 0;
    s->drained = 0;
    if (r != 0) {
        end_data(s, 0);
    } else {
        snd_streamCopyGuard(s, 0, 1);
        u32 m = 0;
        r = snd_streamRequest(context, s, 1, kSndGuardFrames,
                              s->capacity[1] - 2 * kSndGuardFrames, &m);
        s->last_result = r;
        s->delivered += m;
        if (r != 0) {
            s->frames[1] = kSndGuardFrames + m;
            end_data(s, 1);
        } else {
            s->frames[1] = m ? kSndGuardFrames + m : 0;
            if (!m) s->drained = 1;
        }
    }
    s->state = SND_STREAM_A_PLAYING;
    if (s->end_of_data && s->frames[0] == 0) {
        s->state = SND_STREAM_STOP_PENDING | SND_STREAM_SERVICE;
        return;
    }
    if (!voice_in_use(s) && snd_streamPrepareVoice(s, 1)) snd_streamStartVoice(s);
}

// Half `playing` plays: the other one is refilled after its guard frames.
void refill_other(u32 context, SndStream* s, u32 playing) {
    u32 h = 1 - playing;
    if (s->end_of_data) return;
    snd_streamCopyGuard(s, playing, h);
    u32 n = 0;
    s32 r = snd_streamRequest(context, s, h, kSndGuardFrames,
                              s->capacity[h] - 2 * kSndGuardFrames, &n);
    s->last_result = r;
    if (r != 0) {
        s->frames[h] = kSndGuardFrames + n;
        end_data(s, h);
    } else {
        s->frames[h] = n ? kSndGuardFrames + n : 0;
    }
    if (n || r != 0) {
        s->delivered += n;
        if (n) s->fill_count++;
        if (s->drained && !voice_in_use(s) && snd_streamPrepareVoice(s, h + 1)) {
            s->state = u8(h + 1);
            snd_streamStartVoice(s);
        }
        s->drained = 0;
    } else {
        s->drained = 1;
    }
}

void destroy(u32 context, SndStream* s) {
    if (s->started) {
        if (s->voice >= 0) snd_voiceStop(s->voice);
        s->voice = -1;
        s->started = 0;
        s->end_of_data = 0;
    }
    SndStreamInfo info = s->info;
    info.data = s->buffer;
    info.length = s->buffer_bytes / s->frame_bytes;
    if (s->fill) s->fill(context, SND_STREAM_DESTROY, &info);
    s->fill = nullptr;
    s->user = 0;
    snd_streamUnlink(s);
    snd_free(s);
    snd_updateSongsActive();
}

// One stream's service; false when it was destroyed (the walk starts again).
bool serve(u32 context, SndStream* s) {
    if (s->start_pending && s->start_state != 6) {
        s->start_pending = 0;
        send_event(context, s, s->start_state < 2 ? SND_STREAM_AUDIBLE : SND_STREAM_AUDIBLE_AGAIN,
                   s->played_at_start);
        s->start_state = 2;
    }
    if (s->stop_pending) {
        s->stop_pending = 0;
        if (s->stop_reason != 6) {
            s32 message = SND_STREAM_DRY;
            if (s->last_result == kSndStreamEnd) {
                message = SND_STREAM_ENDED;
                s->start_state = 6;
            } else if (s->stop_reason == 4) {
                message = SND_STREAM_SILENT;
            }
            send_event(context, s, message, s->played_at_stop);
            s->stop_reason = s->end_of_data ? 6 : 5;
        }
    }
    u32 state = s->state & 0x7F;
    if (s->started && !s->paused && !s->end_of_data && !voice_in_use(s) && state != 0 &&
        state < SND_STREAM_STOP_PENDING) {
        s->voice = -1;
        s->state = SND_STREAM_FROM_SCRATCH;
        s->drained = 1;
        state = 0;
    }
    if (state == SND_STREAM_DESTROY_PENDING) {
        if (s->stop_reason != 6) return true;
        destroy(context, s);
        return false;
    }
    bool due = (s->state & SND_STREAM_SERVICE) || s->drained;
    if (!s->started || !due || s->paused) return true;
    // After the end of the data nothing more is asked for: a stream with nothing left to play
    // is stopped.
    if ((state == SND_STREAM_FROM_SCRATCH || state == SND_STREAM_DRAINED_AT_CREATE) &&
        s->end_of_data) {
        s->state = SND_STREAM_STOP_PENDING | SND_STREAM_SERVICE;
        state = SND_STREAM_STOP_PENDING;
    }
    if (!s->fill) return true;
    switch (state) {
    case SND_STREAM_FROM_SCRATCH:
    case SND_STREAM_DRAINED_AT_CREATE:
        s->state &= 0x7F;
        fill_from_scratch(context, s);
        break;
    case SND_STREAM_A_PLAYING:
    case SND_STREAM_B_PLAYING:
        s->state &= 0x7F;
        refill_other(context, s, state - 1);
        break;
    case SND_STREAM_STOP_PENDING:
        // The last half plays to its end before the stop.
        if (voice_in_use(s)) break;
        s->state &= 0x7F;
        snd_streamStop(context, s);
        break;
    default: break;
    }
    return true;
}

} // namespace

s32 snd_streamRequest(u32 context, SndStream* s, u32 h, u32 at, u32 room, u32* written) {
    *written = 0;
    if (!s->fill) return 15;
    SndStreamInfo info = s->info;
    info.data = s->half[h] + at * s->frame_bytes;
    info.length = room;
    info.position = s->delivered;
    s32 r = s->fill(context, SND_STREAM_DATA, &info);
    u32 n = info.length > room ? room : info.length;
    *written = n;
    return r;
}

u32 snd_streamPlayLength(const SndStream* s, u32 h) {
    u32 n = s->frames[h];
    if (s->last_half == s8(h)) return n;
    return n > kSndGuardFrames ? n - kSndGuardFrames : 0;
}

void snd_streamSilenceAfter(SndStream* s, u32 h) {
    memset(s->half[h] + s->frames[h] * s->frame_bytes, s->bits == 8 ? 0x80 : 0,
           kSndGuardFrames * s->frame_bytes);
}

// The last guard frames of half `from` (as far as it holds frames) start half `to`.
void snd_streamCopyGuard(SndStream* s, u32 from, u32 to) {
    u32 n = s->frames[from];
    if (n < kSndGuardFrames) return;
    memmove(s->half[to], s->half[from] + (n - kSndGuardFrames) * s->frame_bytes,
            kSndGuardFrames * s->frame_bytes);
}

bool snd_streamPrepareVoice(SndStream* s, u32 half) {
    s->prepared = 0;
    if (!voice_in_use(s) && s->start_mark >= 0) {
        s->discarded = s->delivered > s->played ? s->delivered - s->played : 0;
        s->start_mark = -1;
    }
    if (half == 0) half = s->saved_state;
    if (half != 1 && half != 2) return false;
    u32 h = half - 1;
    if (s->frames[h] == 0) return false;
    if (voice_in_use(s)) snd_voiceStop(s->voice);
    s32 voice = snd_startBufferedVoice(s->half[h], s->half[1 - h], snd_streamPlayLength(s, h),
                                       s->rate, s->bits, s->channels, s->volume, s->pan,
                                       ptr_word(s), snd_streamSwap, snd_streamVoiceEnded);
    if (voice < 0) return false;
    snd_setVoiceExactRate(voice, s->rate);
    if (s->reverb_on) snd_setVoiceReverb(voice, true);
    if (s->reverb_level) snd_setVoiceReverbLevel(voice, s->reverb_level);
    if (s->filter_amount) snd_setVoiceFilterAmount(voice, s->filter_amount);
    if (s->cutoff) snd_setVoiceFilterCutoff(voice, s->cutoff);
    if (s->resonance) snd_setVoiceFilterResonance(voice, s->resonance);
    s->voice = voice;
    s->prepared = 1;
    s->saved_state = u8(half);
    s->no_restart = 0;
    return true;
}

// The voice reached the end of its half: the size of the next one, 0 to end the voice. A half
// whose refill has not yet run is not played again: the voice ends and the stream fills from
// scratch.
void snd_streamSwap(u32 user, u32, u32* frames) {
    auto* s = word_ptr<SndStream>(user);
    if ((s->state & 0x7F) == SND_STREAM_FROM_SCRATCH) s->state = SND_STREAM_A_PLAYING;
    s->consumed += *frames;
    u32 state = s->state & 0x7F;
    u32 next = 0;
    if (state == SND_STREAM_A_PLAYING || state == SND_STREAM_B_PLAYING) {
        u32 finished = state - 1, h = 1 - finished;
        bool stale = (s->state & SND_STREAM_SERVICE) != 0;
        if (!stale && s->frames[h]) next = snd_streamPlayLength(s, h);
        if (!s->end_of_data) {
            s->state = u8((h + 1) | SND_STREAM_SERVICE);
        } else {
            if (stale || s->last_half == s8(finished)) next = 0;
            s->state = SND_STREAM_STOP_PENDING | SND_STREAM_SERVICE;
        }
        if (next) s->saved_state = u8(h + 1);
    } else if (state == SND_STREAM_STOP_PENDING) {
        s->end_of_data = 1;
    }
    *frames = next;
}

void snd_streamVoiceEnded(u32 user, u32) {
    auto* s = word_ptr<SndStream>(user);
    if (snd_streamFind(s)) s->voice = -1;
}

void snd_streamService(u32 context) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    for (SndStream* s = snd_streams; s;) {
        SndStream* next = s->next;
        s = serve(context, s) ? next : snd_streams;
    }
    mon_exit(&m->monitor);
}

void snd_streamFadeStep() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    for (SndStream* s = snd_streams; s; s = s->next) {
        if (!s->started || s->paused || s->fade_step == 0) continue;
        s->fade_current -= s->fade_step;
        s32 volume = s->fade_current / 65536;
        if (volume > s->fade_upper) {
            volume = s->fade_upper;
            s->fade_step = 0;
        } else if (volume < s->fade_lower) {
            volume = s->fade_lower;
            s->fade_step = 0;
        }
        s->volume = s16(volume);
        if (s->voice >= 0) snd_setVoiceVolume(s->voice, volume);
        if (s->fade_step == 0 && s->fade_stop) snd_streamStop(m->thread_context, s);
    }
    mon_exit(&m->monitor);
}

void snd_streamTrackPlayed() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    u32 hz = snd_sampleRate(m->rate_code);
    u64 device = snd_outputFrameCount();
    for (SndStream* s = snd_streams; s; s = s->next) {
        if (s->factor_rate != hz && hz) {
            s->factor = u32((u64(s->rate) * 256) / hz);
            s->factor_rate = hz;
        }
        u64 current = snd_streamPosition(s);
        if (current > s->delivered) current = s->delivered;
        if (s->audible) {
            if (s->played >= current) {
                s->audible = 0;
                s->stop_pending = 1;
                s->played_at_stop = u32(s->played);
            } else if (device > s->audible_start) {
                u64 p = s->played_at_start + (((device - s->audible_start) * s->factor) >> 24);
                s->played = p < current ? p : current;
            }
        } else if (current > s->last_consumed) {
            s->audible_start = device + m->smoothed_latency;
            s->start_pending = 1;
            s->played_at_start = u32(s->played);
            s->audible = 1;
        }
        s->last_consumed = current;
    }
    mon_exit(&m->monitor);
}

bool snd_streamActive() {
    return snd_streams != nullptr;
}
