// One slice of the mix: synchronized starts, every voice into the 32-bit accumulators, the
// per-slice steps of the sequencer, sample voices and streams, and the conversion to 16-bit PCM.
#include <cstring>

#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"
#include "sound/snd_util.h"

SndMixer* snd_mixer;

namespace {

inline s32 clip16(s32 word) {
    s32 v = word >> 9;
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}

// Whether any of n accumulator words leaves the 16-bit range after the shift.
inline bool needs_clip(const s32* w, u32 n) {
    s32 bits = 0;
    for (u32 i = 0; i < n; i++) {
        s32 v = w[i] >> 9;
        bits |= (v + 32768) & ~0xFFFF;
    }
    return bits != 0;
}

void synchronized_start(SndMixer* m) {
    SndVoice* armed[kSndVoices];
    u32 count = 0, group = 0;
    bool found = false;
    for (SndVoice& v : m->voices) {
        if (v.state != SND_VOICE_ARMED) continue;
        if (!found) {
            group = v.sync_group;
            found = true;
        }
        if (v.sync_group == group) armed[count++] = &v;
    }
    if (!count) return;
    u32 now = snd_microseconds();
    for (u32 i = 0; i < count; i++) {
        armed[i]->start_time = now;
        snd_setVoiceState(armed[i], SND_VOICE_PLAYING);
        armed[i]->sync_group = 0;
    }
}

void render(SndMixer* m, u32 context, int bypass) {
    for (SndVoice& v : m->voices) {
        if (v.state == SND_VOICE_FREE) continue;
        if (bypass >= 0 && (v.effects_bypass != 0) != (bypass != 0)) continue;
        snd_processVoice(&v, context);
    }
}

} // namespace

void snd_fillRoutineTable(bool stereo) {
    memcpy(snd_mixer->routines, stereo ? kSndStereoRoutines : kSndMonoRoutines,
           sizeof snd_mixer->routines);
}

bool snd_mixSlice(u32 context, void* output, u32, u32) {
    SndMixer* m = snd_mixer;
    if (!m || m->suspended || (!m->voices_active && !m->keep_running)) return false;
    m->engine_time += kSndSliceMicros;
    m->slice_count++;
    snd_fillRoutineTable(m->stereo);
    u32 frames = m->mix_frames;
    memset(m->dry, 0, frames * (m->stereo ? 2 : 1) * sizeof(s32));
    if (!snd_reverbInPlace()) memset(m->reverb_send, 0, frames * sizeof(s32));
    memset(m->chorus_send, 0, frames * sizeof(s32));
    synchronized_start(m);
    if (snd_reverbInPlace()) {
        render(m, context, 0);
        snd_runReverb();
        render(m, context, 1);
    } else {
        render(m, context, -1);
        snd_runReverb();
    }
    snd_sequencerStep(context);
    snd_sampleVoiceService(context);
    snd_streamFadeStep();
    if (m->out16) {
        if (m->stereo) snd_convertStereo16(output);
        else snd_convertMono16(output);
    }
    m->mixed_frames += u32(m->output_frames);
    snd_streamService(context);
    return true;
}

// Left word in the upper half of each 32-bit frame; rate codes 1 and 4 write each frame twice.
void snd_convertStereo16(void* output) {
    SndMixer* m = snd_mixer;
    auto* out = static_cast<u32*>(output);
    bool twice = m->rate_code == 1 || m->rate_code == 4;
    const s32* w = m->dry;
    for (u32 g = 0; g < m->mix_frames_quarter; g++, w += 8) {
        u32 f[4];
        if (needs_clip(w, 8)) {
            for (int i = 0; i < 4; i++)
                f[i] = u32(clip16(w[2 * i])) << 16 | (u32(clip16(w[2 * i + 1])) & 0xFFFF);
        } else {
            for (int i = 0; i < 4; i++)
                f[i] = u32(w[2 * i] >> 9) << 16 | (u32(w[2 * i + 1] >> 9) & 0xFFFF);
        }
        for (int i = 0; i < 4; i++) {
            *out++ = f[i];
            if (twice) *out++ = f[i];
        }
    }
}

void snd_convertMono16(void* output) {
    SndMixer* m = snd_mixer;
    auto* out = static_cast<s16*>(output);
    bool twice = m->rate_code == 1 || m->rate_code == 4;
    const s32* w = m->dry;
    for (u32 g = 0; g < m->mix_frames_quarter; g++, w += 4) {
        bool clip = needs_clip(w, 4);
        for (int i = 0; i < 4; i++) {
            s16 v = s16(clip ? clip16(w[i]) : w[i] >> 9);
            *out++ = v;
            if (twice) *out++ = v;
        }
    }
}

void snd_updateNoteScale() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    s32 n = m->song_voices + m->sample_voices;
    s32 l = m->mix_level;
    if (n <= 0 || l <= 0) {
        m->note_scale = 0;
        return;
    }
    s32 q = l <= 72 ? (n * 4096) / (16 * l) : (n * 409600) / (16 * l);
    m->note_scale = ((m->master_volume * q) & ~0xFF) / (16 * n);
}

// A 16.16 step relative to 22050 Hz as the 20.12 step per output frame.
u32 snd_outputStep(u32 pitch) {
    SndMixer* m = snd_mixer;
    switch (m ? m->rate_code : 8) {
    case 0: return snd_fixDiv(pitch, 381300);
    case 1:
    case 2: return pitch >> 3;
    case 3:
    case 4: return pitch >> 4;
    case 5: return snd_fixDiv(pitch, 1143901);
    case 6: return pitch >> 5;
    case 7: return snd_fixDiv(pitch, 2287802);
    default: return pitch;
    }
}

void snd_carryStepRemainder(SndVoice* v, u32 step) {
    SndMixer* m = snd_mixer;
    if (!m || v->exact_rate == 0 || v->pitch != v->exact_rate / 22050) return;
    if (v->state != SND_VOICE_PLAYING && v->state != SND_VOICE_RELEASING) return;
    // The mixer's own frame rate: the device's, halved where each mixed frame is sent twice.
    SndRate r = snd_rateOf(m->rate_code);
    u64 per_second = u64(r.hz) * r.mix_frames;
    if (per_second == 0 || r.output_frames == 0) return;
    // The exact step in 1/65536 of a 20.12 unit: rate (16.16) x 4096 / mixed frames a second.
    s64 exact = s64((u64(v->exact_rate) << 12) * r.output_frames / per_second);
    s64 carry = s64(v->step_carry) + (exact - (s64(step) << 16)) * s64(m->mix_frames);
    if (carry < 0) carry = 0; // a step that runs ahead is left as it is
    v->position += u32(u64(carry) >> 16);
    v->step_carry = u32(u64(carry) & 0xFFFF);
}

void snd_voiceDone(SndVoice* voice, u32 context) {
    if (voice->done) voice->done(voice->user, context);
}

// The swap of a double-buffered voice to its other half; false when the callback has no more.
bool snd_voiceRefill(SndRefill refill, SndVoice* v) {
    u32 frames = snd_voiceFrames(v);
    u32 current = v->sample_start;
    refill(v->user, current, &frames);
    if (frames == 0) {
        snd_voiceDone(v, snd_mixer ? snd_mixer->thread_context : 0);
        snd_setVoiceState(v, SND_VOICE_FREE);
        return false;
    }
    u32 other = current == v->half[0] ? v->half[1] : v->half[0];
    v->sample_start = v->loop_start = other;
    v->sample_end = v->loop_end = other + frames;
    snd_setVoiceState(v, SND_VOICE_PLAYING);
    v->release_countdown = 0x7FFF;
    return true;
}

u32 snd_sliceMicros() {
    return kSndSliceMicros;
}

u32 snd_outputFramesPerSlice() {
    return snd_mixer ? u32(snd_mixer->output_frames) : 0;
}
