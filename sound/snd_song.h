// The song record as far as the engine's song slots use it; the song loader and the sequencer
// fill the rest.
#pragma once

#include "sound/snd_engine.h"

struct SndTrack {
    u8 muted;
    u8 soloed;
    u8 marker_active; // the loop marker's copy of the track state
    u8 active;
    u32 marker_read;
    u32 marker_delta;
    u32 position; // read pointer into the track data
};

struct SndChannelFlags {
    u8 muted;
    u8 soloed;
    u8 transpose;
    u8 pad;
};

struct SndSong {
    u32 midi_data; // the song's MIDI data, null for a live song
    u32 midi_length;
    u8 paused;
    u8 mode; // 1 playing
    u8 finished;
    u8 tracks_active;
    u8 in_step; // inside its own sequencing step
    u8 loop_marker_seen;
    u8 loop_marker_count;
    u8 velocity_curve;
    SndSongDone done;
    u32 loop_counter;
    u32 loop_limit;
    u32 reverb_type;
    s16 midi_voices;
    s16 mix_level;
    s16 sample_voices;
    s16 volume;
    SndTrack tracks[kSndTracks];
    SndChannelFlags channels[kSndChannels];
    u32 instruments[kSndInstruments];
};

constexpr u8 kSndSongPlaying = 1;
