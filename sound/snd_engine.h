// The sound engine's central records: the mixer with its 72 voices, the error codes, the rate
// table, and the calls of the engine's control layer, mixer, output thread and mix routines.
#pragma once

#include "kits/sound/snd.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/port/types.h"

// Error codes of every engine operation.
enum : s32 {
    SND_OK = 0,
    SND_BAD_PARAMETER = 1,
    SND_DEVICE_ERROR = 2,
    SND_BAD_INSTRUMENT = 4,
    SND_BAD_MIDI_FILE = 5,
    SND_NULL_SONG = 9,
    SND_SONG_BUSY = 10,
    SND_TOO_MANY_SONGS = 12,
    SND_NOT_READY = 15,
    SND_FORMAT_UNSUPPORTED = 26,
};

constexpr u32 kSndVoices = 72;
constexpr u32 kSndSongSlots = 16;
constexpr u32 kSndInstruments = 768;
constexpr u32 kSndTracks = 65;
constexpr u32 kSndChannels = 17;
constexpr u32 kSndSampleChannel = 16;
constexpr u32 kSndMaxMixFrames = 576;
constexpr u32 kSndSliceMicros = 11610;
constexpr u32 kSndEventQueue = 256;

// Voice states; a voice sounds (is active) in states 3 and 4.
enum : u32 {
    SND_VOICE_FREE = 0,
    SND_VOICE_SETUP = 1,
    SND_VOICE_ARMED = 2,
    SND_VOICE_RELEASING = 3,
    SND_VOICE_PLAYING = 4,
};

struct SndSong;

// An envelope: up to eight stages, each moving the level linearly to its stage level over its
// time; flags "SUST" (hold while the note is held), "LAST" (the envelope ends here) and "RELS"
// (release starts here). Mode: 0 running, "SUST", "RELS" after release began, "LAST" finished.
constexpr u32 kSndEnvelopeStages = 8;
struct SndEnvelope {
    u32 elapsed; // microseconds in the current stage
    s32 level;   // 4096 = full
    s32 start_level;
    s32 sustain_scale; // 16.16, decays during a decaying sustain
    s32 stage_level[kSndEnvelopeStages];
    s32 stage_time[kSndEnvelopeStages];
    u32 stage_flag[kSndEnvelopeStages];
    u32 mode;
    u8 stage;
    u8 pad[3];
};
static_assert(sizeof(SndEnvelope) == 120);

// A low-frequency oscillator: depths scaled by its own envelope, a period in microseconds (0:
// only the steady depth), a destination and a waveform (four-character codes).
struct SndLfo {
    s32 steady_depth;
    s32 depth;
    s32 period;
    u32 reserved0;
    u32 elapsed;
    s32 phase; // 0 to 0xFFFF
    u32 destination;
    u32 waveform;
    u32 reserved1;
    SndEnvelope envelope;
};
static_assert(sizeof(SndLfo) == 156);

constexpr u32 kSndLfos = 6;
constexpr u32 kSndFilterTaps = 128;

struct SndVoice {
    u32 state;
    u32 sync_group;
    s16 release_countdown;
    s16 pad0;
    u32 start_time;
    u32 instrument; // pointer
    u32 song;       // SndSong
    // Sample start is an address; end and loop points are that address plus a frame offset.
    u32 sample_start;
    u32 sample_end;
    u32 position; // 20.12 frames from the sample start
    u32 pitch;    // 16.16, 1.0 = 22050 Hz
    u32 rate_ratio;
    u32 loop_start;
    u32 loop_end; // 0: no loop
    u32 loop_limit;
    u32 user;
    u32 half[2];
    SndRefill refill;
    SndLoopAsk loop_ask;
    SndVoiceDone done;
    s16 source_frames;
    u8 note;
    u8 song_transpose;
    s16 semitone;
    s16 instrument_key;
    s8 channel;
    u8 track;
    u16 pad1;
    s32 note_volume;
    s16 current_volume;
    s16 envelope_copy;
    s16 velocity;
    s16 pitch_bend;
    s16 mod_wheel;
    s16 mod_wheel_last;
    s16 last_pitch;
    s16 pan; // -63 to 63, positive towards the left
    u32 loop_counter;
    u8 sample_bits;
    u8 sample_channels;
    u8 sustain;
    u8 envelope_hold;
    u8 effects_bypass;
    u8 reverb_send;
    u8 in_processing;
    u8 fade_stop_at_end;
    s32 fade_step;
    s32 fade_volume; // 16.16
    s16 fade_upper;
    s16 fade_lower;
    u32 position_callbacks;
    s32 pan_modulation;
    SndEnvelope envelope;
    s32 volume_modulation; // 4096 = unity
    s16 lfo_count;
    s16 chorus_send;
    SndLfo lfos[kSndLfos];
    s32 gain_left;
    s32 gain_right;
    // The low-pass filter.
    s16 filter_line[kSndFilterTaps];
    u32 filter_write;
    s32 filter_last;
    s32 filter_smoothed;
    s32 filter_amount;
    s32 filter_cutoff;
    s32 filter_resonance;
    s32 filter_set_amount;
    s32 filter_set_cutoff;
    s32 filter_set_resonance;
    // The sample voice's own: its sample record and its volume as set (0 to 127).
    u32 sample_record;
    s32 volume;
    // A stream's voice: its rate as given (16.16 Hz; 0 for the others) and the part of its
    // exact output step that the 20.12 step cannot hold, gathered in 1/65536 of a step unit
    // (without it a 16 kHz stream plays 54 ppm slow at 44.1 kHz).
    u32 exact_rate;
    u32 step_carry;
};

using SndMixRoutine = void (*)(SndVoice* voice, u32 loop, u32 context);

struct SndMixer {
    u32 mode;
    u32 rate_code;
    u32 reverb_type;
    u32 cleared_word;
    u8 bytes_per_frame;
    u8 configured;
    s16 master_volume;
    s16 effects_volume;
    s16 pad0;
    s32 note_scale;
    s16 song_voices;
    s16 mix_level;
    s16 sample_voices;
    s16 output_frames;
    u16 mix_frames;
    u16 pad1;
    u32 mix_frames32;
    u32 mix_frames_half;
    u32 mix_frames_quarter;
    u32 mix_frames_sixteenth;
    u8 out16;
    u8 stereo;
    u8 suspended;
    u8 voices_active;
    u8 keep_running;
    u8 stereo_option;
    u8 songs_active;
    u8 event_hold;
    u8 holding;
    u8 resync;
    u8 queued_events;
    u8 last_active;
    LockWord lock; // the active-state bookkeeping
    LockWord clock_lock;
    u32 instrument_cache[kSndInstruments];
    u32 instrument_loading;
    SndVoice voices[kSndVoices];
    s32 dry[kSndMaxMixFrames * 2];
    s32 reverb_send[kSndMaxMixFrames];
    s32 chorus_send[kSndMaxMixFrames];
    u32 songs[kSndSongSlots]; // SndSong
    SndMixRoutine routines[8];
    u8 events[kSndEventQueue * 12];
    u32 event_head, event_tail;
    u32 engine_time;
    u32 slice_count;
    u64 played_frames;
    u64 mixed_frames;
    u64 last_device_count;
    u64 smoothed_latency;
    u32 reverb_memory;
    u32 reverb_bytes;
    u32 reverb_write;
    s32 reverb_state[4];
    u32 user_reference;
    Monitor monitor;
    u32 thread_context;
};

// The one mixer, null until snd_setup made it.
extern SndMixer* snd_mixer;

// Rate codes.
struct SndRate {
    u32 hz;
    u32 output_frames;
    u32 mix_frames;
};
SndRate snd_rateOf(u32 code);
u32 snd_sampleRate(u32 code);

// Control (engine set-up, voice budget, volumes).
s32 snd_setup(u32 thread_argument, u32 rate_code, u32 mode, u32 flags, s32 midi_voices,
              s32 mix_level, s32 sample_voices);
s32 snd_reconfigure(u32 thread_argument, u32 rate_code, u32 mode, u32 flags);
u32 snd_startOutput(u32 thread_argument);
void snd_getVoiceLimits(s32* midi, s32* mix, s32* sample);
s32 snd_setVoiceLimits(s32 midi_voices, s32 mix_level, s32 sample_voices);
void snd_setMasterVolume(s32 volume);
s32 snd_getMasterVolume();
void snd_setEffectsVolume(s32 volume);
s32 snd_getEffectsVolume();
bool snd_voiceLimitsValid(s32 midi_voices, s32 mix_level, s32 sample_voices);

// Clocks.
u64 snd_playedMicroseconds();
u32 snd_playedFrames();
u32 snd_engineTime();
void snd_setUserReference(u32 value);
u32 snd_getUserReference();
u32 snd_getOutputBytesPerSlice();

struct SndVoiceStatusEntry {
    s32 index;
    s32 sample_voice;
    s32 key;
    s32 note_volume;
    s32 volume;
    s32 channel;
    s32 note;
    u32 song;
};
struct SndVoiceStatus {
    s32 midi_voices, sample_voices, mix_level;
    s32 in_use;
    SndVoiceStatusEntry voices[kSndVoices];
};
void snd_getVoiceStatus(SndVoiceStatus* status);

// Activity.
void snd_setVoiceState(SndVoice* voice, u32 state);
bool snd_anyVoiceActive();
void snd_updateSongsActive();

// Songs.
using SndSongDone = void (*)(SndSong* song, u32 context);
s32 snd_startSong(SndSong* song, SndSongDone done, bool use_song_reverb, bool use_song_voices);
s32 snd_startLiveSong(SndSong* song, bool load_channel_instruments);
s32 snd_stopSong(SndSong* song, u32 context);
s32 snd_pauseSong(SndSong* song);
s32 snd_resumeSong(SndSong* song);
s32 snd_setSongDoneCallback(SndSong* song, SndSongDone done);
void snd_holdAllSongs();
void snd_releaseAllSongs();

// The mixer and the output thread.
bool snd_mixSlice(u32 context, void* output, u32 bytes_per_slice, u32 frames_per_slice);
s32 snd_outputStart(u32 context, u32 rate_hz, u32 channels, u32 bits);
u32 snd_outputBytesPerSlice();
u64 snd_outputFrameCount();
u32 snd_outputFramesPerSlice();
u32 snd_sliceMicros();
void snd_setOutputHold(bool on);
bool snd_outputHeld();
void snd_updateNoteScale();
void snd_convertStereo16(void* output);
void snd_convertMono16(void* output);
u32 snd_outputStep(u32 pitch);
// Adds to a voice's position what its 20.12 step (`step`, used for this slice) fell short of its
// exact rate; nothing for a voice without one, or whose pitch changed since it was given.
void snd_carryStepRemainder(SndVoice* voice, u32 step);
// A stream's voice: its rate (16.16 Hz) is kept exactly, beside the pitch step made from it.
void snd_setVoiceExactRate(s32 voice, u32 rate);
void snd_voiceDone(SndVoice* voice, u32 context);
bool snd_voiceRefill(SndRefill refill, SndVoice* voice);
void snd_fillRoutineTable(bool stereo);
// One output-thread step on the given buffer: the slices written, in bytes (for tests and
// the off-line renderer).
u32 snd_fillBuffer(u32 context, u8* buffer, u32 size);

// Mix routine slots.
enum : u32 {
    SND_MIX8 = 0,
    SND_MIX8_FAST,
    SND_MIX16,
    SND_MIX16_FAST,
    SND_MIX_LPF8,
    SND_MIX_LPF8_FAST,
    SND_MIX_LPF16,
    SND_MIX_LPF16_FAST,
};
extern const SndMixRoutine kSndMonoRoutines[8];
extern const SndMixRoutine kSndStereoRoutines[8];

// Envelopes: without stages (full level at once, its one stage "LAST"), or replaced by one final
// stage at level 0 (a voice released with it falls silent within a slice). One slice's step;
// sustaining while the note is held.
void snd_flatEnvelope(SndEnvelope* envelope);
void snd_finalEnvelope(SndEnvelope* envelope);
void snd_envelopeStep(SndEnvelope* envelope, bool sustaining);

// The voice's frame offsets.
inline u32 snd_voiceFrames(const SndVoice* v) {
    return v->sample_end - v->sample_start;
}
