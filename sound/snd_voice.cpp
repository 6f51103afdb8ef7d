// Sample voices: the voices after the MIDI voices, on channel 16, started one-shot, looped or
// double-buffered, with their life cycle and settings (the groups, position markers and fades
// are in snd_voicegroup.cpp).
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_util.h"
#include "sound/snd_voice.h"

namespace {

constexpr u32 kMaxFrames = 0x100000;
constexpr u32 kMinLoop = 20;

void set_note_volume(SndMixer* m, SndVoice* v, s32 volume) {
    volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
    v->volume = volume;
    v->note_volume = ((m->effects_volume * volume) / 256 * m->master_volume) / 256;
}

void initial_gains(SndMixer* m, SndVoice* v) {
    if (m->stereo) {
        snd_stereoGains(v, &v->gain_left, &v->gain_right);
    } else {
        v->gain_left = v->gain_right = s32((s64(v->note_volume) * 4096) / 64);
    }
}

// The first free sample voice, cleared and in state 1, in one step under the monitor.
SndVoice* take_free_voice(SndMixer* m, s32* index) {
    u32 first = u32(m->song_voices), last = first + u32(m->sample_voices);
    for (u32 i = first; i < last && i < kSndVoices; i++) {
        SndVoice* v = &m->voices[i];
        if (v->state != SND_VOICE_FREE) continue;
        memset(v, 0, sizeof *v);
        snd_setVoiceState(v, SND_VOICE_SETUP);
        *index = s32(i);
        return v;
    }
    return nullptr;
}

void common_setup(SndMixer* m, SndVoice* v, void* data, u32 frames, u32 rate, s32 volume, s32 pan,
                  u32 user, u32 bits, u32 channels, SndVoiceDone done) {
    v->sample_start = ptr_word(data);
    v->sample_end = v->sample_start + frames;
    v->rate_ratio = 0x10000;
    v->pitch = rate / 22050;
    v->loop_counter = 0;
    v->sample_bits = u8(bits);
    v->sample_channels = u8(channels);
    v->effects_bypass = 1;
    v->instrument_key = -1;
    v->channel = s8(kSndSampleChannel);
    v->pan = s16(pan < -63 ? -63 : pan > 63 ? 63 : pan);
    v->sustain = 0;
    v->envelope_hold = 1;
    v->position_callbacks = 0;
    v->done = done;
    v->user = user;
    snd_flatEnvelope(&v->envelope);
    v->current_volume = 4096;
    v->volume_modulation = 4096;
    v->lfo_count = 0;
    v->release_countdown = 8;
    set_note_volume(m, v, volume);
    initial_gains(m, v);
}

} // namespace

SndVoice* snd_sampleVoiceAt(s32 voice) {
    SndMixer* m = snd_mixer;
    if (!m || voice < 0 || voice >= s32(m->song_voices) + s32(m->sample_voices) ||
        voice >= s32(kSndVoices))
        return nullptr;
    SndVoice* v = &m->voices[voice];
    return v->state == SND_VOICE_FREE ? nullptr : v;
}

s32 snd_startSampleVoice(void* data, u32 frames, u32 rate, u32 loop_start, u32 loop_end,
                         u32 loop_count, s32 volume, s32 pan, u32 user, u32 bits, u32 channels,
                         SndLoopAsk loop, SndVoiceDone done) {
    SndMixer* m = snd_mixer;
    if (!m || frames >= kMaxFrames || m->sample_voices <= 0) return -1;
    s32 index = -1;
    mon_enter(&m->monitor);
    SndVoice* v = take_free_voice(m, &index);
    mon_exit(&m->monitor);
    if (!v) return -1;
    common_setup(m, v, data, frames, rate, volume, pan, user, bits, channels, done);
    if (loop_start < loop_end && loop_end - loop_start > kMinLoop) {
        v->loop_start = v->sample_start + loop_start;
        v->loop_end = v->sample_start + loop_end;
        v->loop_limit = loop_count;
    }
    v->loop_ask = loop;
    return index;
}

s32 snd_startSample(const SndSample* s, u32 user, s32 volume, s32 pan, SndLoopAsk loop,
                    SndVoiceDone done, u32 start_frame) {
    if (!s || !s->data) return -1;
    s32 voice = snd_startSampleVoice(s->data, s->frames, s->rate, s->loop_start, s->loop_end,
                                     s->loop_count, volume, pan, user, s->bits, s->channels,
                                     loop, done);
    if (voice < 0) return voice;
    SndVoice* v = &snd_mixer->voices[voice];
    v->sample_record = ptr_word(s);
    v->position = (start_frame < s->frames ? start_frame : 0) << 12;
    return voice;
}

s32 snd_startBufferedVoice(void* first, void* second, u32 frames, u32 rate, u32 bits,
                           u32 channels, s32 volume, s32 pan, u32 user, SndRefill refill,
                           SndVoiceDone done) {
    SndMixer* m = snd_mixer;
    if (!m || frames >= kMaxFrames || m->sample_voices <= 0) return -1;
    s32 index = -1;
    mon_enter(&m->monitor);
    SndVoice* v = take_free_voice(m, &index);
    mon_exit(&m->monitor);
    if (!v) return -1;
    common_setup(m, v, first, frames, rate, volume, pan, user, bits, channels, done);
    v->loop_start = v->sample_start;
    v->loop_end = v->sample_end;
    v->half[0] = ptr_word(first);
    v->half[1] = ptr_word(second);
    v->refill = refill;
    v->release_countdown = 0x7FFF;
    return index;
}

s32 snd_setVoiceSyncGroup(s32 voice, u32 group) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v) return SND_NOT_READY;
    if (group == 0) return SND_BAD_PARAMETER;
    v->sync_group = group;
    return SND_OK;
}

s32 snd_armVoice(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v) return SND_NOT_READY;
    if (v->sync_group == 0) return SND_BAD_PARAMETER;
    snd_setVoiceState(v, SND_VOICE_ARMED);
    return SND_OK;
}

s32 snd_playVoice(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v) return SND_NOT_READY;
    v->start_time = snd_microseconds();
    snd_setVoiceState(v, SND_VOICE_PLAYING);
    return SND_OK;
}

void snd_finishVoice(s32 voice, u32 context) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    if (SndVoice* v = snd_sampleVoiceAt(voice)) {
        SndVoiceDone done = v->done;
        u32 user = v->user;
        v->done = nullptr;
        if (done) done(user, context);
        snd_setVoiceState(v, SND_VOICE_FREE);
    }
    mon_exit(&m->monitor);
}

void snd_finishVoiceOf(s32 voice, u32 user, u32 context) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (v && v->user == user) snd_finishVoice(voice, context);
    mon_exit(&m->monitor);
}

void snd_voiceStop(s32 voice) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    if (SndVoice* v = snd_sampleVoiceAt(voice)) {
        v->done = nullptr;
        snd_setVoiceState(v, SND_VOICE_FREE);
    }
    mon_exit(&m->monitor);
}

void snd_stopAllSampleVoices(u32 context) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    for (s32 i = m->song_voices; i < s32(m->song_voices) + m->sample_voices; i++)
        snd_finishVoice(i, context);
}

s32 snd_isVoiceFree(s32 voice) {
    return snd_sampleVoiceAt(voice) ? 0 : 1;
}

void snd_setVoiceRate(s32 voice, u32 rate) {
    if (SndVoice* v = snd_sampleVoiceAt(voice)) v->pitch = rate / 22050;
}

void snd_setVoiceExactRate(s32 voice, u32 rate) {
    if (SndVoice* v = snd_sampleVoiceAt(voice)) {
        v->pitch = rate / 22050;
        v->exact_rate = rate;
    }
}

u32 snd_getVoiceRate(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->pitch * 22050 : 22050u * 0x10000u;
}

void snd_setVoiceVolume(s32 voice, s32 volume) {
    if (SndVoice* v = snd_sampleVoiceAt(voice)) set_note_volume(snd_mixer, v, volume);
}

s32 snd_getVoiceVolume(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->volume : 0;
}

s32 snd_getVoiceEffectiveVolume(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    SndMixer* m = snd_mixer;
    if (!v || m->master_volume == 0 || m->effects_volume == 0) return 0;
    return ((v->note_volume * 256) / m->master_volume) * 256 / m->effects_volume;
}

void snd_setVoicePan(s32 voice, s32 pan) {
    if (SndVoice* v = snd_sampleVoiceAt(voice)) v->pan = s16(pan < -63 ? -63 : pan > 63 ? 63 : pan);
}

s32 snd_getVoicePan(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->pan : 0;
}

void snd_setVoiceLoop(s32 voice, u32 start, u32 end) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v || start >= end || end - start <= kMinLoop) return;
    v->loop_start = v->sample_start + start;
    v->loop_end = v->sample_start + end;
}

void snd_setVoiceFilterAmount(s32 voice, s32 amount) {
    if (SndVoice* v = snd_sampleVoiceAt(voice)) v->filter_amount = v->filter_set_amount = amount;
}
void snd_setVoiceFilterCutoff(s32 voice, s32 cutoff) {
    if (SndVoice* v = snd_sampleVoiceAt(voice)) v->filter_cutoff = v->filter_set_cutoff = cutoff;
}
void snd_setVoiceFilterResonance(s32 voice, s32 resonance) {
    if (SndVoice* v = snd_sampleVoiceAt(voice))
        v->filter_resonance = v->filter_set_resonance = resonance;
}
s32 snd_getVoiceFilterAmount(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->filter_amount : 0;
}
s32 snd_getVoiceFilterCutoff(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->filter_cutoff : 0;
}
s32 snd_getVoiceFilterResonance(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->filter_resonance : 0;
}

void snd_setVoiceReverb(s32 voice, bool on) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v) return;
    if (on) {
        v->effects_bypass = 0;
        v->reverb_send = u8(snd_reverbThreshold() + 25);
    } else {
        v->effects_bypass = 1;
        v->reverb_send = 0;
    }
}

void snd_setVoiceReverbLevel(s32 voice, s32 level) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v) return;
    if (level == 0) {
        snd_setVoiceReverb(voice, false);
        return;
    }
    v->effects_bypass = 0;
    v->reverb_send = u8(level < 0 ? 0 : level > 127 ? 127 : level);
}

s32 snd_getVoiceReverbLevel(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->reverb_send : 0;
}

s32 snd_isVoiceReverbOn(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v && !v->effects_bypass ? 1 : 0;
}

u32 snd_getVoicePosition(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->position >> 12 : 0;
}

void* snd_getVoiceStart(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? word_ptr<void>(v->sample_start) : nullptr;
}

u32 snd_getVoiceStartTime(s32 voice) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    return v ? v->start_time : 0;
}

void snd_setVoiceDoneCallback(s32 voice, SndVoiceDone done, u32 user) {
    if (SndVoice* v = snd_sampleVoiceAt(voice)) {
        v->done = done;
        v->user = user;
    }
}

void snd_setVoiceFade(s32 voice, s32 step, s32 minimum, s32 maximum, bool stop_at_end) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v) return;
    v->fade_volume = v->note_volume * 0x10000;
    v->fade_lower = s16(minimum * 4);
    v->fade_upper = s16(maximum * 4);
    v->fade_stop_at_end = stop_at_end ? 1 : 0;
    v->fade_step = step;
}

bool snd_voiceInfo(s32 voice, SndVoiceInfo* info) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v || v->channel != s8(kSndSampleChannel)) return false;
    *info = SndVoiceInfo{word_ptr<const SndSample>(v->sample_record), word_ptr<void>(v->user),
                         v->volume, v->loop_limit, v->state >= SND_VOICE_RELEASING};
    return true;
}

void snd_freeSample(SndSample* sample) {
    if (!sample) return;
    snd_free(sample->data);
    snd_free(sample);
}
