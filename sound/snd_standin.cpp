// Stand-ins for the engine's later parts: voice processing without envelopes (a sample voice
// plays at full level through the routine its format and end call for), centre-weighted pan
// gains, sample voices over the mixer's voice records, PCM streams driven one buffer at a time
// by snd_streamPump (not mixed), and no sequencer, note release of songs, MIDI parsing or
// reverberation beyond what the core's calls need.
#include <cstring>

#include "kits/sound/snd.h"
#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_util.h"

// --- Voice processing and gains ------------------------------------------------------------

void snd_processVoice(SndVoice* v, u32 context) {
    SndMixer* m = snd_mixer;
    if (v->state != SND_VOICE_PLAYING && v->state != SND_VOICE_RELEASING) return;
    if (v->state == SND_VOICE_RELEASING && v->release_countdown-- <= 0) {
        snd_setVoiceState(v, SND_VOICE_FREE);
        snd_voiceDone(v, context);
        return;
    }
    v->current_volume = 4096;
    u32 frames = snd_voiceFrames(v);
    bool loop = v->loop_end != 0 && (v->loop_limit == 0 || v->loop_counter < v->loop_limit);
    u32 limit = loop ? (v->loop_end - v->sample_start) << 12 : (frames ? frames - 1 : 0) << 12;
    u64 reach = u64(v->position) + u64(snd_outputStep(v->pitch)) * m->mix_frames + 4096;
    bool fast = reach < limit;
    bool filtered = v->filter_amount != 0 && v->sample_channels == 1;
    u32 slot = (v->sample_bits == 16 ? SND_MIX16 : SND_MIX8) + (fast ? 1 : 0) + (filtered ? 4 : 0);
    m->routines[slot](v, loop ? 1 : 0, context);
}

void snd_stereoGains(const SndVoice* v, s32* left, s32* right) {
    s32 target = s32((s64(v->note_volume) * v->current_volume) >> 6);
    s32 p = v->pan < -63 ? -63 : v->pan > 63 ? 63 : v->pan;
    *left = p >= 0 ? target : target * (63 + p) / 63;
    *right = p <= 0 ? target : target * (63 - p) / 63;
}

// --- Sequencer, notes, songs, reverberation ----------------------------------------------------

void snd_sequencerStep(u32) {}

void snd_emptyEventQueue() {
    if (snd_mixer) snd_mixer->event_head = snd_mixer->event_tail = 0;
}

void snd_sampleVoiceService(u32) {}

namespace {

void release_where(bool (*match)(const SndVoice&, const SndSong*), const SndSong* song,
                   u32 state) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    for (SndVoice& v : m->voices) {
        if (v.state == SND_VOICE_FREE || !match(v, song)) continue;
        v.release_countdown = 8;
        snd_setVoiceState(&v, state);
    }
    mon_exit(&m->monitor);
}

bool song_note(const SndVoice& v, const SndSong*) {
    return v.song != 0;
}

bool of_song(const SndVoice& v, const SndSong* s) {
    return v.song == ptr_word(s);
}

} // namespace

void snd_releaseAllNotes() {
    release_where(song_note, nullptr, SND_VOICE_RELEASING);
}

void snd_killSongNotes(SndSong* song) {
    release_where(of_song, song, SND_VOICE_FREE);
}

void snd_releaseSongNotes(SndSong* song) {
    release_where(of_song, song, SND_VOICE_RELEASING);
}

void snd_reapplySongVolumes() {}

s32 snd_parseSongMidi(SndSong* song) {
    return song->midi_data ? SND_OK : SND_BAD_MIDI_FILE;
}

s32 snd_loadSongInstrument(SndSong*, u32 instrument) {
    return instrument < kSndInstruments ? SND_OK : SND_BAD_INSTRUMENT;
}

void snd_reverbAllocate() {}

void snd_reverbFree() {
    if (snd_mixer) {
        snd_free(word_ptr(snd_mixer->reverb_memory));
        snd_mixer->reverb_memory = 0;
        snd_mixer->reverb_bytes = 0;
        snd_mixer->reverb_type = 0;
    }
}

void snd_setReverbType(u32 type) {
    if (snd_mixer) snd_mixer->reverb_type = snd_mixer->reverb_memory ? type : 0;
}

bool snd_reverbInPlace() {
    return false;
}

void snd_runReverb() {}

void snd_reverbClear() {
    SndMixer* m = snd_mixer;
    if (m && m->reverb_memory) memset(word_ptr(m->reverb_memory), 0, m->reverb_bytes);
}

// --- Sample voices -----------------------------------------------------------------------------

namespace {

struct SampleVoiceOwner {
    void* user;
    SndVoiceEnd end;
};
SampleVoiceOwner owners[kSndVoices];

SndVoice* sample_voice(s32 voice) {
    SndMixer* m = snd_mixer;
    if (!m || voice < 0 || voice >= s32(kSndVoices)) return nullptr;
    SndVoice* v = &m->voices[voice];
    return v->state != SND_VOICE_FREE && v->channel == s8(kSndSampleChannel) ? v : nullptr;
}

void sample_done(u32 index, u32) {
    if (index >= kSndVoices) return;
    SampleVoiceOwner o = owners[index];
    owners[index] = {};
    if (o.end) o.end(o.user);
}

// At each pass of the loop: keep looping until the count is reached (0 loops for ever).
bool sample_loop_ask(SndVoice* v) {
    if (v->loop_limit == 0) return true;
    return ++v->loop_counter < v->loop_limit;
}

} // namespace

s32 snd_sampleVoiceNew(SndSample* s, void* user, s32 volume, SndVoiceEnd end) {
    SndMixer* m = snd_mixer;
    if (!m || !s || !s->data || s->frames == 0 || (s->bits != 8 && s->bits != 16) ||
        (s->channels != 1 && s->channels != 2) || s->frames > 0xFFFFF)
        return -1;
    mon_enter(&m->monitor);
    u32 first = u32(m->song_voices), last = first + u32(m->sample_voices);
    for (u32 i = first; i < last && i < kSndVoices; i++) {
        SndVoice* v = &m->voices[i];
        if (v->state != SND_VOICE_FREE) continue;
        memset(v, 0, sizeof *v);
        v->state = SND_VOICE_SETUP;
        v->channel = s8(kSndSampleChannel);
        v->instrument_key = -1;
        v->sample_start = ptr_word(s->data);
        v->sample_end = v->sample_start + s->frames;
        if (s->loop_end > s->loop_start && s->loop_end <= s->frames) {
            v->loop_start = v->sample_start + s->loop_start;
            v->loop_end = v->sample_start + s->loop_end;
        }
        v->sample_bits = u8(s->bits);
        v->sample_channels = u8(s->channels);
        v->rate_ratio = snd_fixDiv(s->rate, 22050u << 16);
        v->pitch = v->rate_ratio;
        v->volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
        v->note_volume = ((m->effects_volume * v->volume) / 256 * m->master_volume) / 256;
        v->current_volume = 4096;
        v->volume_modulation = 4096;
        v->loop_limit = 1;
        v->loop_ask = sample_loop_ask;
        v->user = i;
        v->done = sample_done;
        v->sample_record = ptr_word(s);
        v->release_countdown = 8;
        owners[i] = {user, end};
        mon_exit(&m->monitor);
        return s32(i);
    }
    mon_exit(&m->monitor);
    return -1;
}

s32 snd_voiceSetLoopCount(s32 voice, u32 loops) {
    SndVoice* v = sample_voice(voice);
    if (!v) return SND_NOT_READY;
    v->loop_limit = loops;
    return SND_OK;
}

s32 snd_voiceStart(s32 voice) {
    SndVoice* v = sample_voice(voice);
    if (!v) return SND_NOT_READY;
    v->start_time = snd_microseconds();
    snd_setVoiceState(v, SND_VOICE_PLAYING);
    return SND_OK;
}

// Ends the voice now and tells its owner.
void snd_voiceEnd(s32 voice) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    if (SndVoice* v = sample_voice(voice)) {
        snd_setVoiceState(v, SND_VOICE_FREE);
        snd_voiceDone(v, m->thread_context);
    }
    mon_exit(&m->monitor);
}

void snd_voiceEndOwned(s32 voice, const void* user) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    SndVoice* v = sample_voice(voice);
    if (v && owners[voice].user == user) {
        snd_setVoiceState(v, SND_VOICE_FREE);
        snd_voiceDone(v, m->thread_context);
    }
    mon_exit(&m->monitor);
}

void snd_voiceStop(s32 voice) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    if (SndVoice* v = sample_voice(voice)) {
        snd_setVoiceState(v, SND_VOICE_FREE);
        owners[voice] = {};
    }
    mon_exit(&m->monitor);
}

void snd_freeSample(SndSample* sample) {
    if (!sample) return;
    snd_free(sample->data);
    snd_free(sample);
}

bool snd_voiceInfo(s32 voice, SndVoiceInfo* info) {
    SndVoice* v = sample_voice(voice);
    if (!v) return false;
    *info = SndVoiceInfo{word_ptr<SndSample>(v->sample_record), owners[voice].user, v->volume,
                         v->loop_limit, true, v->state >= SND_VOICE_RELEASING};
    return true;
}

// --- PCM streams (driven by snd_streamPump, not mixed) -----------------------------------------

namespace {
u32 live_streams;
}

struct SndStream {
    void* user;
    SndFill fill;
    u32 frames_per_buffer;
    u32 rate;
    u32 bits;
    u32 channels;
    s32 volume;
    bool running;
    SndStreamBuffer buffer;
};

void snd_streamFades() {}
void snd_streamService(u32) {}
bool snd_streamsActive() {
    return false;
}
void snd_streamsUpdatePositions() {}
void snd_reapplyStreamVolumes() {}

SndStream* snd_streamCreate(u32, void* user, SndFill fill, u32 frames_per_buffer, u32 rate_16_16,
                            u32 bits, u32 channels) {
    if (!fill || frames_per_buffer == 0) return nullptr;
    auto* s = static_cast<SndStream*>(snd_alloc(sizeof(SndStream)));
    if (!s) return nullptr;
    *s = SndStream{user, fill, frames_per_buffer, rate_16_16, bits, channels, 127, false, {}};
    live_streams++;
    return s;
}

void snd_streamStart(SndStream* s) {
    if (!s || s->running) return;
    if (s->fill(s->user, &s->buffer, kSndMsgAllocate, s) != 0) return;
    s->running = true;
}

// Stopping tells the owner (which frees its buffer) and frees the stream record.
void snd_streamStop(SndStream* s) {
    if (!s) return;
    if (s->running) {
        s->running = false;
        s->fill(s->user, &s->buffer, kSndMsgStopped, s);
    }
    live_streams--;
    snd_free(s);
}

void snd_streamSetVolume(SndStream* s, s32 volume) {
    if (s) s->volume = volume;
}

s32 snd_streamVolume(const SndStream* s) {
    return s ? s->volume : -1;
}

u32 snd_streamCount() {
    return live_streams;
}

s32 snd_streamPump(SndStream* s, void* out, u32 room, u32* bytes) {
    *bytes = 0;
    if (!s || !s->running) return -1;
    s32 answer = s->fill(s->user, &s->buffer, kSndMsgFill, s);
    u32 n = s->buffer.frames * s->channels * s->bits / 8;
    if (n > s->buffer.bytes) n = s->buffer.bytes;
    if (n > room) n = room;
    if (s->buffer.data) memcpy(out, s->buffer.data, n);
    *bytes = n;
    if (answer == kSndAnswerEnd) snd_streamStop(s);
    return answer;
}
