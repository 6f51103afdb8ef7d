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
    u32 start;    // the track's first event
    u32 length;   // the chunk's length from its first event
    s32 delta;    // the delta accumulator, 1/64 ticks
    u32 ticks;    // ticks read so far
    u8 running;   // running status
    u8 pad[3];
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
    u8 bank;
    u8 channel_mode;                         // 0 to 3
    u8 bend_range;                           // semitones
    u8 parameter;                            // 0 none, 1 NRPN, 2 RPN
    u8 nrpn_lsb, nrpn_msb, rpn_lsb, rpn_msb; // 255 not set
};

// Callbacks a song makes while it plays (on the output thread): its position after every step,
// its text-like meta events, and the controllers watched one by one.
using SndSongPosition = void (*)(SndSong* song, u32 user, u32 micros, u32 ticks);
using SndSongMeta = void (*)(SndSong* song, u32 user, u32 type, const u8* data, u32 length,
                             s32 track);
using SndSongController = void (*)(SndSong* song, u32 user, s32 channel, s32 track, s32 controller,
                                   s32 value);
constexpr u32 kSndControllers = 128;
struct SndControllerTable {
    SndSongController callback[kSndControllers];
    u32 user[kSndControllers];
};

// A node of a song's MIDI handler chain: the channel events of a playing song go to each node
// in turn (track -1 for events from outside), the silence operation when the song is quietened.
struct SndMidiHandler {
    u32 client; // 0: the engine's own synthesiser
    void (*program)(SndSong* song, s32 channel, s32 track, s32 program);
    void (*note_off)(SndSong* song, s32 channel, s32 track, s32 note, s32 velocity);
    void (*note_on)(SndSong* song, s32 channel, s32 track, s32 note, s32 velocity);
    void (*pitch_bend)(SndSong* song, s32 channel, s32 track, s32 msb, s32 lsb);
    void (*controller)(SndSong* song, s32 channel, s32 track, s32 controller, s32 value);
    void (*silence)(SndSong* song);
    SndMidiHandler* next;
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
    // Timing.
    u32 tempo;          // microseconds per quarter note
    u32 quarter_slices; // slices per quarter note
    u32 tick_step;      // 1/64 ticks per slice
    u32 tick_fraction;  // and its fraction (of 65536)
    u32 tick_carry;     // the fractions carried so far
    u32 step_now;       // this slice's step
    u32 division;       // ticks per quarter note
    u32 position_ticks; // 1/64 ticks
    u32 position_us;
    u32 tempo_scale; // 16.16
    u32 track_count;
    u32 marker_ticks, marker_us;    // the position at the loop start marker
    u32 rights_text, rights_length; // the file's first rights notice (meta event 2)
    u32 name_text, name_length;     // and its first track name (meta event 3)
    u8 time_numerator, time_denominator;
    u8 reset; // the MIDI state was reset (all-notes-off then releases the song's notes)
    u8 honour_programs;
    u8 loop_flag;
    u8 owns_data;
    s8 pan; // -63 to 63
    u8 pad2;
    u32 id;
    u32 reference;
    s32 notes_sounding, notes_held; // while scanning
    s16 mapping[kSndInstruments];   // -1 none
    u32 user_value;
    SndSongPosition position_callback;
    u32 position_user;
    SndSongMeta meta_callback;
    u32 meta_user;
    SndControllerTable* controllers; // made on first use
    // A volume fade: the 16.16 volume moves by -step a slice between the bounds.
    s32 fade_volume;
    s32 fade_step;
    s16 fade_min, fade_max;
    u8 fading;
    u8 fade_stop; // the song stops when the fade ends
    u8 pad3[2];
    // The handler chain; a song starts with its own synthesiser node in it.
    SndMidiHandler* handlers;
    SndMidiHandler* current_handler; // the node being called
    SndMidiHandler synth_node;
};

// Song modes besides playing: scanning for instruments, and the silent run of duration and seek.
constexpr u8 kSndSongPrescan = 2;
constexpr u8 kSndSongSilent = 3;

constexpr u8 kSndSongPlaying = 1;
