// Stand-ins for the engine's later parts: voice processing without envelopes (a sample voice
// plays at full level through the routine its format and end call for, with the loop count
// kept), centre-weighted pan gains, and no sequencer, note release of songs or MIDI parsing
// beyond what the core's calls need.
#include <cstring>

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
    u32 step = snd_outputStep(v->pitch);
    // Loop control: within one slice of the loop end the pass is counted; a voice that has
    // made its count leaves the loop and plays to its end.
    if (v->loop_end && !v->refill) {
        u32 end = v->loop_end - v->sample_start;
        u32 slice = u32((u64(step) * m->mix_frames) >> 12) + 1;
        if (end < slice || end - slice < (v->position >> 12)) {
            if (v->loop_limit != 0 && v->loop_counter >= v->loop_limit) {
                v->loop_start = v->loop_end = 0;
            } else if (!v->in_processing) {
                v->loop_counter++;
                v->in_processing = 1;
            }
        } else {
            v->in_processing = 0;
        }
    }
    bool loop = v->loop_end != 0;
    u32 limit = loop ? (v->loop_end - v->sample_start) << 12 : (frames ? frames - 1 : 0) << 12;
    u64 reach = u64(v->position) + u64(step) * m->mix_frames + 4096;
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
