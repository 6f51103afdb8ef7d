// Stand-ins for the engine's later parts: channel volumes and pans that leave notes as they are,
// centre-weighted pan gains, and no sequencer, pre-scan or MIDI parsing beyond what the core's
// calls need.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_notes.h"
#include "sound/snd_util.h"

// --- Gains of channels ----------------------------------------------------------------------

// The channel's controllers leave a song note's volume as it is; sound effects follow the
// effects volume.
s32 snd_channelNoteVolume(const SndSong*, s32 channel, s32 volume) {
    if (channel == s32(kSndSampleChannel) && snd_mixer)
        return volume * snd_mixer->effects_volume / 256;
    return volume;
}

s32 snd_channelPan(const SndSong*, s32) {
    return 0;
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

void snd_reapplySongVolumes() {}

s32 snd_parseSongMidi(SndSong* song) {
    return song->midi_data ? SND_OK : SND_BAD_MIDI_FILE;
}

// The sequencer's pre-scan of a song's notes: nothing is marked.
s32 snd_prescanSong(SndSong*) {
    return SND_OK;
}
