// The engine's clocks (played frames from the device, the smoothed latency, the engine time),
// the activity flags that wake the output thread, and the voice status snapshot.
#include <cstring>

#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"

namespace {

// Under the mixer lock: anything to mix (or to start)? A fall to idle clears the
// reverberation memory.
bool compute_active(SndMixer* m) {
    lock_acquire(&m->lock);
    bool active = m->songs_active || m->keep_running;
    // An armed voice counts too: its group starts only in a slice.
    for (u32 i = 0; i < kSndVoices && !active; i++)
        active = m->voices[i].state >= SND_VOICE_ARMED;
    if (!active) active = snd_streamActive();
    if (m->last_active && !active) snd_reverbClear();
    m->last_active = active;
    lock_release(&m->lock);
    return active;
}

// Under the monitor: stores the flag and wakes the output thread on a rise.
void store_active(SndMixer* m) {
    bool active = compute_active(m);
    if (active == (m->voices_active != 0)) return;
    m->voices_active = active;
    if (active) mon_notify(&m->monitor, 1);
}

} // namespace

void snd_updateOutputClock() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    lock_acquire(&m->clock_lock);
    u64 count = snd_outputFrameCount();
    if (count != m->last_device_count) {
        m->played_frames += count - m->last_device_count;
        m->last_device_count = count;
        u64 latency = m->mixed_frames - m->played_frames;
        if (m->smoothed_latency == 0)
            m->smoothed_latency = latency;
        else
            m->smoothed_latency = ((m->smoothed_latency * 16 - m->smoothed_latency) + latency) >> 4;
    }
    lock_release(&m->clock_lock);
}

u64 snd_playedMicroseconds() {
    SndMixer* m = snd_mixer;
    if (!m) return 0;
    return m->played_frames * 1000000 / snd_sampleRate(m->rate_code);
}

u32 snd_playedFrames() {
    return snd_mixer ? u32(snd_mixer->played_frames) : 0;
}

u32 snd_engineTime() {
    return snd_mixer ? snd_mixer->engine_time : 0;
}

void snd_setUserReference(u32 value) {
    if (snd_mixer) snd_mixer->user_reference = value;
}

u32 snd_getUserReference() {
    return snd_mixer ? snd_mixer->user_reference : 0;
}

u32 snd_getOutputBytesPerSlice() {
    return snd_outputBytesPerSlice();
}

void snd_getVoiceStatus(SndVoiceStatus* s) {
    memset(s, 0, sizeof *s);
    SndMixer* m = snd_mixer;
    if (!m) return;
    s->midi_voices = m->song_voices;
    s->sample_voices = m->sample_voices;
    s->mix_level = m->mix_level;
    for (u32 i = 0; i < kSndVoices; i++) {
        const SndVoice& v = m->voices[i];
        if (v.state == SND_VOICE_FREE) continue;
        SndVoiceStatusEntry& e = s->voices[s->in_use++];
        e.index = s32(i);
        e.sample_voice = v.channel == s8(kSndSampleChannel);
        e.key = v.instrument_key;
        e.note_volume = v.note_volume;
        e.volume = v.current_volume;
        e.channel = v.channel;
        e.note = v.note;
        e.song = v.song;
    }
}

void snd_setVoiceState(SndVoice* voice, u32 state) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    voice->state = state;
    store_active(m);
    mon_exit(&m->monitor);
}

bool snd_anyVoiceActive() {
    SndMixer* m = snd_mixer;
    if (!m) return false;
    bool active = compute_active(m);
    m->voices_active = active;
    return active;
}

void snd_updateSongsActive() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    bool songs = false;
    for (u32 s : m->songs)
        songs = songs || s != 0;
    if (songs != (m->songs_active != 0)) {
        mon_enter(&m->monitor);
        m->songs_active = songs;
        if (songs) mon_notify(&m->monitor, 1);
        mon_exit(&m->monitor);
    }
    mon_enter(&m->monitor);
    store_active(m);
    mon_exit(&m->monitor);
}
