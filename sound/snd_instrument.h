// Instruments and the engine-wide sample cache: the records built from "INST" and "snd "
// resources, the loading and unloading of a song's instruments, and the pre-scan that finds
// which instruments a song needs.
#pragma once

#include "sound/snd_engine.h"
#include "sound/snd_sample.h"
#include "sound/snd_song.h"

// A cached sample, in one of the mixer's 768 instrument-cache slots. A copy whose samples were
// rescaled keeps its id negated, so that it is never shared by id.
struct SndSampleEntry {
    u32 tag; // "INST"
    u32 rate;
    u32 bytes;
    u32 frames;
    u32 loop_start;
    u32 loop_end;
    u8 bits;
    u8 channels;
    u16 root_key;
    s32 id;
    u32 references;
    void* data;
    void* owner;
};

// A note-time or modulation-wheel curve: up to four points (key x, value y; 256 = 1.0), the
// key after the last point 127.
constexpr u32 kSndCurves = 4;
constexpr u32 kSndCurvePoints = 4;
struct SndCurve {
    s16 value[kSndCurvePoints];
    u8 key[kSndCurvePoints + 1];
    u8 pad[3];
    u32 source;
    u32 destination;
    u16 points;
    u16 pad1;
};

constexpr u32 kSndInstrumentLfos = 6;
constexpr u32 kSndMaxSplits = 128;

struct SndInstrument;

struct SndSplit {
    u8 low_key;
    u8 high_key;
    s16 root_adjust;
    s16 volume_percent;
    SndInstrument* sub;
};

// One instrument: one sample, or one sub-instrument per key split (the splits follow the
// record). A sub-instrument shares its parent's envelope, LFOs, curves, filter and flags.
struct SndInstrument {
    u32 word;
    s16 root_key; // 0: none
    u8 hook;
    s16 root_adjust;
    s16 volume_percent;
    u8 no_loop;
    u8 fixed_pitch;
    u8 has_splits;
    u8 reserved_flag;
    u8 rescale;
    u8 extended;
    u8 hold;
    u8 use_rate;
    u8 in_use; // a voice of it is being processed
    u8 modifier;
    u8 bypass;
    u8 references;
    u8 lfo_count;
    u8 curve_count;
    u8 pan; // signed, -63 to 63 (positive towards the left); 0: the channel's
    s32 cutoff;
    s32 resonance;
    s32 amount;
    SndLfo lfos[kSndInstrumentLfos];
    SndEnvelope envelope;
    SndCurve curves[kSndCurves];
    s16 sample_id;
    u16 split_count;
    // The sample part of a one-sample instrument.
    s16 sample_root;
    u8 bits;
    u8 channels;
    u32 bytes;
    u32 frames;
    u32 loop_start;
    u32 loop_end;
    u32 rate; // 16.16 Hz
    void* data;
};

// The split table of a split instrument.
inline SndSplit* snd_instrumentSplits(SndInstrument* i) {
    return reinterpret_cast<SndSplit*>(i + 1);
}

// One key split entry of an "INST" resource, its 16-bit fields in the host's order.
struct SndKeySplit {
    u8 low_key;
    u8 high_key;
    s16 sample_id;
    s16 root_adjust;
    s16 volume_percent;
};

// Samples. A sample is fetched by id as "csnd" (expanded), "esnd" (descrambled) or "snd ".
void* snd_loadSample(s32 id, u8* resource, u32 length, SndSampleEntry* entry);
void* snd_getSample(s32 id, SndSampleEntry* entry);
// As snd_getSample, never shared: a copy of its own (to be rescaled in place).
void* snd_getSampleCopy(s32 id, SndSampleEntry* entry);
void snd_releaseSample(void* data);
s32 snd_replaceSample(SndSong* song, s32 id, u8* resource, u32 length);
s32 snd_sampleCacheIndex(const void* data);
SndSampleEntry* snd_sampleEntryAt(s32 slot);
void snd_setSampleCaching(SndSong* song, bool on);
bool snd_getSampleCaching(SndSong* song);

// Instruments. `length` is the resource's; with no resource the "INST" of that id is fetched.
SndInstrument* snd_buildInstrument(s32 id, const u8* resource, u32 length);
void snd_freeInstrument(SndInstrument* instrument);
// The tag defaults, then the extended data's tags: false when the data runs past the resource
// (the instrument is then not built).
bool snd_parseInstrumentTags(const u8* resource, SndInstrument* instrument, u32 length);
bool snd_readKeySplit(const u8* resource, u32 length, u32 index, SndKeySplit* entry);
// The curve's value at an input (256 = 1.0); the input itself when no point matches.
s32 snd_curveValue(const SndCurve* curve, s32 input);

// A song's instruments.
s32 snd_loadInstrument(SndSong* song, s32 id);
s32 snd_loadInstrumentFrom(SndSong* song, s32 id, const u8* resource, u32 length);
s32 snd_unloadInstrument(SndSong* song, s32 id);
void snd_unloadSongInstruments(SndSong* song);
s32 snd_aliasInstrument(SndSong* song, s32 source, s32 target);
bool snd_songHasInstrument(const SndSong* song, s32 id);
bool snd_songUsesStereoSamples(const SndSong* song);
SndInstrument* snd_songInstrument(const SndSong* song, s32 id);

// The pre-scan: which instruments the song needs (the list, if given, of kSndInstruments
// entries, -1 after the last), loaded when asked.
s32 snd_loadSongInstruments(SndSong* song, s16* list, bool load);

// The needed-notes map (768 instruments x 128 notes), present during the pre-scan; note -1
// means every note.
void snd_markNeeded(SndSong* song, s32 instrument, s32 note, bool on);
bool snd_isNeeded(const SndSong* song, s32 instrument, s32 note);
void snd_setNeededNotes(SndSong* song, s32 instrument, const u8 notes[128]);
void snd_getNeededNotes(const SndSong* song, s32 instrument, u8 notes[128]);
bool snd_anyNeeded(const SndSong* song, s32 instrument, s32 first, s32 last);
