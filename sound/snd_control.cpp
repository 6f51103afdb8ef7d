// The engine's control layer: set-up and reconfiguration of the output format, the voice budget,
// the master and effects volumes.
#include <cstring>

#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"
#include "sound/snd_util.h"

namespace {

const SndRate kRates[8] = {
    {8000, 96, 96},   {22000, 256, 128}, {11000, 128, 128}, {22000, 256, 256},
    {44100, 512, 256}, {24000, 288, 288}, {44100, 512, 512}, {48000, 576, 576},
};

void store_rate(SndMixer* m, u32 code) {
    SndRate r = snd_rateOf(code);
    m->rate_code = code;
    m->output_frames = s16(r.output_frames);
    m->mix_frames = u16(r.mix_frames);
    m->mix_frames32 = r.mix_frames;
    m->mix_frames_half = r.mix_frames / 2;
    m->mix_frames_quarter = r.mix_frames / 4;
    m->mix_frames_sixteenth = r.mix_frames / 16;
}

// The output width and channels from the flags and the device's capabilities.
s32 choose_format(SndMixer* m, u32 flags) {
    bool has16 = eac_supports_16bit(), has8 = eac_supports_8bit();
    bool out16 = (flags & 1) ? has16 : !has8;
    s32 result = (out16 ? has16 : has8) ? SND_OK : SND_FORMAT_UNSUPPORTED;
    m->out16 = out16;
    m->stereo = (flags & 2) && eac_supports_stereo();
    m->stereo_option = (flags & 8) && m->stereo;
    return result;
}

void store_budget(SndMixer* m, s32 midi, s32 mix, s32 sample) {
    m->song_voices = s16(midi);
    m->mix_level = s16(mix);
    m->sample_voices = s16(sample);
}

bool budget_valid(s32 midi, s32 mix, s32 sample, bool check_mix) {
    if (midi < 0 || sample < 0 || mix <= 0) return false;
    s32 total = midi + sample;
    if (total < 1 || total > s32(kSndVoices)) return false;
    if (check_mix && (mix <= 72 ? mix : mix / 100) > total) return false;
    return true;
}

} // namespace

SndRate snd_rateOf(u32 code) {
    return code < 8 ? kRates[code] : SndRate{44100, 512, 512};
}

u32 snd_sampleRate(u32 code) {
    return snd_rateOf(code).hz;
}

bool snd_voiceLimitsValid(s32 midi, s32 mix, s32 sample) {
    return budget_valid(midi, mix, sample, true);
}

s32 snd_setup(u32 thread_argument, u32 rate_code, u32 mode, u32 flags, s32 midi_voices,
              s32 mix_level, s32 sample_voices) {
    if (mode > 2 || !budget_valid(midi_voices, mix_level, sample_voices, true))
        return SND_BAD_PARAMETER;
    if (!snd_mixer) snd_mixer = static_cast<SndMixer*>(snd_alloc(sizeof(SndMixer)));
    SndMixer* m = snd_mixer;
    if (!m) return SND_DEVICE_ERROR;
    m->voices_active = 0;
    for (SndVoice& v : m->voices)
        v.state = SND_VOICE_FREE;
    m->mode = mode;
    m->master_volume = 256;
    m->effects_volume = 768;
    m->configured = 1;
    m->cleared_word = 0;
    store_rate(m, rate_code);
    s32 result = choose_format(m, flags);
    store_budget(m, midi_voices, mix_level, sample_voices);
    m->reverb_type = 0;
    m->reverb_memory = 0;
    m->reverb_bytes = 0;
    if (!(flags & 4)) snd_reverbAllocate();
    snd_setReverbType(4);
    snd_releaseAllNotes();
    snd_updateNoteScale();
    memset(m->instrument_cache, 0, sizeof m->instrument_cache);
    m->instrument_loading = 0;
    if (result == SND_OK) {
        m->resync = 0;
        m->engine_time = snd_microseconds();
        m->event_hold = 0;
        snd_emptyEventQueue();
        m->bytes_per_frame = u8(1 << (m->out16 ? 1 : 0) << (m->stereo ? 1 : 0));
    }
    snd_startOutput(thread_argument);
    return result;
}

s32 snd_reconfigure(u32 thread_argument, u32 rate_code, u32 mode, u32 flags) {
    SndMixer* m = snd_mixer;
    if (!m) return SND_NOT_READY;
    if (rate_code > 7 || mode > 2) return SND_BAD_PARAMETER;
    s32 result = choose_format(m, flags);
    if (flags & 4) {
        snd_reverbFree();
    } else {
        snd_reverbAllocate();
    }
    snd_setReverbType(m->reverb_type);
    store_rate(m, rate_code);
    m->mode = mode;
    m->bytes_per_frame = u8(1 << (m->out16 ? 1 : 0) << (m->stereo ? 1 : 0));
    snd_updateNoteScale();
    if (m->suspended) return result;
    return snd_startOutput(thread_argument) ? result : SND_DEVICE_ERROR;
}

u32 snd_startOutput(u32 thread_argument) {
    SndMixer* m = snd_mixer;
    if (!m) return 0;
    m->thread_context = thread_argument;
    return snd_outputStart(thread_argument, snd_sampleRate(m->rate_code), m->stereo ? 2 : 1,
                           m->out16 ? 16 : 8) == 0
               ? 1
               : 0;
}

void snd_getVoiceLimits(s32* midi, s32* mix, s32* sample) {
    SndMixer* m = snd_mixer;
    if (midi) *midi = m ? m->song_voices : 0;
    if (mix) *mix = m ? m->mix_level : 0;
    if (sample) *sample = m ? m->sample_voices : 0;
}

s32 snd_setVoiceLimits(s32 midi_voices, s32 mix_level, s32 sample_voices) {
    if (!budget_valid(midi_voices, mix_level, sample_voices, false)) return SND_BAD_PARAMETER;
    SndMixer* m = snd_mixer;
    if (!m) return SND_NOT_READY;
    if (m->song_voices != midi_voices || m->mix_level != mix_level ||
        m->sample_voices != sample_voices) {
        store_budget(m, midi_voices, mix_level, sample_voices);
        snd_updateNoteScale();
    }
    return SND_OK;
}

void snd_setMasterVolume(s32 volume) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    m->master_volume = s16(volume);
    snd_updateNoteScale();
    snd_reapplyStreamVolumes();
    snd_setEffectsVolume(m->effects_volume);
    snd_reapplySongVolumes();
}

s32 snd_getMasterVolume() {
    return snd_mixer ? snd_mixer->master_volume : 256;
}

// Every sample voice's note volume follows; a volume that comes to nothing releases them.
void snd_setEffectsVolume(s32 volume) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    volume = volume < 0 ? 0 : volume > 1280 ? 1280 : volume;
    m->effects_volume = s16(volume);
    mon_enter(&m->monitor);
    for (SndVoice& v : m->voices) {
        if (v.state == SND_VOICE_FREE || v.channel != s8(kSndSampleChannel)) continue;
        if (volume * 127 / 256 == 0) {
            snd_setVoiceState(&v, SND_VOICE_RELEASING);
            v.release_countdown = 0;
            snd_finalEnvelope(&v.envelope);
            v.envelope_copy = 0;
        }
        v.note_volume = ((v.volume * m->master_volume) / 256 * volume) / 256;
    }
    mon_exit(&m->monitor);
}

s32 snd_getEffectsVolume() {
    return snd_mixer ? snd_mixer->effects_volume : 256;
}
