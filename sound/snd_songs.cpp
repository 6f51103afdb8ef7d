// The 16 song slots: starting, stopping, pausing and resuming songs, and the engine-wide hold of
// MIDI processing.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"

namespace {

SndSong* slot_song(SndMixer* m, u32 i) {
    return word_ptr<SndSong>(m->songs[i]);
}

// Tracks and channels as at the song's start; a live song's tracks are all soloed.
void reset_song(SndSong* s, bool live) {
    s->loop_counter = 0;
    s->loop_limit = 0;
    for (SndTrack& t : s->tracks) {
        t.muted = 0;
        t.soloed = live ? 1 : 0;
        t.marker_read = 0;
        t.marker_delta = 0;
        t.marker_active = 0;
    }
    s->loop_marker_seen = 0;
    s->loop_marker_count = 255;
    for (u32 c = 0; c < kSndChannels; c++) {
        s->channels[c].muted = 0;
        s->channels[c].soloed = 0;
        s->channels[c].transpose = c != 9;
    }
    s->velocity_curve = 0;
}

void stop_one(SndMixer* m, SndSong* song, u32 context) {
    snd_releaseSongNotes(song);
    for (u32& slot : m->songs)
        if (slot == ptr_word(song)) slot = 0;
    for (SndTrack& t : song->tracks) {
        t.position = 0;
        t.active = 0;
    }
    SndSongDone done = song->done;
    song->done = nullptr;
    if (done) done(song, context);
    snd_updateSongsActive();
}

} // namespace

s32 snd_startSong(SndSong* song, SndSongDone done, bool use_song_reverb, bool use_song_voices) {
    SndMixer* m = snd_mixer;
    if (!m) return SND_NOT_READY;
    if (!song) return SND_NULL_SONG;
    song->paused = 0;
    s32 slot = -1;
    for (u32 i = 0; i < kSndSongSlots; i++) {
        SndSong* s = slot_song(m, i);
        if (s && s != song) continue;
        if (s == song) {
            m->songs[i] = 0;
            snd_killSongNotes(song);
        }
        slot = s32(i);
        break;
    }
    if (slot < 0) {
        snd_updateSongsActive();
        return SND_TOO_MANY_SONGS;
    }
    song->mode = kSndSongPlaying;
    song->done = done;
    s32 r = snd_parseSongMidi(song);
    if (r != SND_OK) {
        snd_updateSongsActive();
        return r;
    }
    song->tracks_active = 1;
    song->finished = 0;
    reset_song(song, false);
    if (use_song_reverb) snd_setReverbType(song->reverb_type);
    if (use_song_voices) {
        s32 others = 0;
        for (u32 i = 0; i < kSndSongSlots; i++) {
            SndSong* s = slot_song(m, i);
            if (s && s != song) others += s->midi_voices;
        }
        if (song->midi_voices + song->sample_voices + others > s32(kSndVoices))
            song->midi_voices = s16(s32(kSndVoices) - song->sample_voices);
    }
    if (use_song_voices || use_song_reverb)
        snd_setVoiceLimits(song->midi_voices, song->mix_level, song->sample_voices);
    m->songs[slot] = ptr_word(song);
    snd_updateSongsActive();
    return SND_OK;
}

s32 snd_startLiveSong(SndSong* song, bool load_channel_instruments) {
    SndMixer* m = snd_mixer;
    if (!m) return SND_NOT_READY;
    if (!song) return SND_NULL_SONG;
    s32 slot = -1;
    for (u32 i = 0; i < kSndSongSlots && slot < 0; i++)
        if (!m->songs[i]) slot = s32(i);
    if (slot < 0) return SND_TOO_MANY_SONGS;
    if (load_channel_instruments)
        for (u32 i = 0; i < kSndInstruments; i++)
            snd_loadSongInstrument(song, i);
    song->mode = kSndSongPlaying;
    song->finished = 0;
    song->tracks_active = 0;
    s32 r = snd_setVoiceLimits(song->midi_voices, song->mix_level, song->sample_voices);
    snd_setReverbType(song->reverb_type);
    reset_song(song, true);
    m->songs[slot] = ptr_word(song);
    snd_updateSongsActive();
    return r;
}

s32 snd_stopSong(SndSong* song, u32 context) {
    SndMixer* m = snd_mixer;
    if (!m) return SND_NOT_READY;
    if (song) {
        stop_one(m, song, context);
        return SND_OK;
    }
    for (u32 i = 0; i < kSndSongSlots; i++)
        if (SndSong* s = slot_song(m, i)) stop_one(m, s, context);
    m->suspended = 0;
    m->event_hold = 0;
    return SND_OK;
}

s32 snd_pauseSong(SndSong* song) {
    if (!song) return SND_NULL_SONG;
    if (!song->paused) {
        song->paused = 1;
        snd_releaseSongNotes(song);
    }
    return SND_OK;
}

s32 snd_resumeSong(SndSong* song) {
    if (!song) return SND_NULL_SONG;
    song->paused = 0;
    return SND_OK;
}

s32 snd_setSongDoneCallback(SndSong* song, SndSongDone done) {
    if (!song) return SND_NULL_SONG;
    song->done = done;
    return SND_OK;
}

void snd_holdAllSongs() {
    SndMixer* m = snd_mixer;
    if (!m || m->suspended || m->holding) return;
    m->holding = 1;
    snd_releaseAllNotes();
}

void snd_releaseAllSongs() {
    SndMixer* m = snd_mixer;
    if (m && !m->suspended && m->holding) m->holding = 0;
}
