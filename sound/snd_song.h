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

// A MIDI channel's state as the notes read it (the controllers set it).
struct SndChannelState {
    u8 volume;
    u8 expression;
    u8 pan; // 0 to 127, 64 the centre
    u8 reverb;
    u8 chorus;
    u8 sustain; // the pedal is down
    u8 mod_wheel;
    u8 percussion;
    s16 pitch_bend; // 1/256 semitones
    s16 program;
    s16 program_at_load;
    s16 saved_bank;
    s16 saved_program;
    u16 bank_select;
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
    u32 instruments[kSndInstruments]; // SndInstrument, by slot
    s16 loaded_id[kSndInstruments];   // the instrument loaded for each slot (its remap)
    u8* needed;                       // the needed-notes map while the pre-scan runs
    u8 no_sample_caching;             // samples are not shared through the cache
    u8 ignore_missing;                // instruments that cannot be built are skipped
    s8 transpose;
    u8 pad1;
    s16 default_program; // channel 9's program: 0 none, -1 not percussion
    SndChannelState channel_state[kSndChannels];
};

constexpr u8 kSndSongPlaying = 1;
