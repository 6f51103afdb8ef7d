// Notes of songs: the velocity curves, note start and stop with the choice of a voice, and the
// tables of the voices' pitch, filter and sustain control.
#pragma once

#include "sound/snd_song.h"

// The song's velocity curve at a velocity (taken modulo 128): 0 to 255. The song's selector
// picks one of five curves: 1, 2, 3, 4 (linear, twice the velocity) or any other value; a null
// song uses the last.
u32 snd_velocityCurve(const SndSong* song, u32 velocity);

// A note of the song's instrument slot `key` on a channel: nothing happens when no instrument
// or split matches or no voice can be had.
void snd_startNote(SndSong* song, s32 key, s32 channel, s32 track, s32 note, s32 velocity);
// Releases the song's sounding notes of that channel and note (held on while the channel's
// sustain pedal is down).
void snd_releaseNote(SndSong* song, s32 channel, s32 note);
// Stops the matching notes of the song voices (a null song: every song; channel -1: every
// channel), at once or within a slice.
void snd_stopNotes(SndSong* song, s32 channel, bool immediate);
void snd_releaseChannelNotes(SndSong* song, s32 channel);
void snd_killAllNotes();
// Clears every field of a voice but its state.
void snd_clearVoice(SndVoice* voice);

// The channel's note volume for a velocity volume, and its pan (-63 to 63, positive towards
// the left), as the channel's controllers set them.
s32 snd_channelNoteVolume(const SndSong* song, s32 channel, s32 volume);
s32 snd_channelPan(const SndSong* song, s32 channel);

// Pitch: 16.16 ratios of semitone indexes -24 to 143 (60 is 1.0; others are limited to that
// range) and of 1/128 semitones (entry i = 2^(i / 1536)).
u32 snd_semitoneRatio(s32 index);
u32 snd_fineRatio(u32 index);
// The filter's key tracking by semitone (0 outside the table).
s32 snd_keyTrack(s32 index);
// Decaying sustains: the decay time (microseconds) of a negative stage level (0: no decay), and
// the per-slice 16.16 factor of a decay time (the last entry for times beyond the table).
u32 snd_decayTime(s32 level);
u32 snd_decayFactor(u32 time);
