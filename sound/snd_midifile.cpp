// Standard MIDI files: finding a song's MIDI data, taking its header and track chunks, the
// song's tempo and tick step, and songs' creation and freeing.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_instrument.h"
#include "sound/snd_midi.h"
#include "sound/snd_notes.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

// "MThd" and "MTrk" must start within this many bytes.
constexpr u32 kSearchWindow = 2996;

u32 be32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

// The first offset of a four-byte tag starting below `window` whose four bytes lie within
// [from, end), or -1.
s64 find_tag(const u8* data, u32 from, u32 end, u32 window, const char* tag) {
    for (u64 i = from; i < u64(from) + window && i + 4 <= end; i++)
        if (memcmp(data + i, tag, 4) == 0) return s64(i);
    return -1;
}

} // namespace

bool snd_readVarLength(const u8** p, const u8* end, u32* value) {
    const u8* q = *p;
    u32 v = 0;
    for (int i = 0; i < 4; i++) {
        if (q >= end) return false;
        u8 b = *q++;
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            *p = q;
            *value = v;
            return true;
        }
    }
    return false;
}

// The step follows the tempo itself, with a 16-bit fraction carried from slice to slice:
// rounding the quarter note to whole slices first would play a song up to a slice per quarter
// note fast (2.5% at 250000 us).
void snd_recomputeTickStep(SndSong* s) {
    if (s->mode == kSndSongPrescan) {
        s->tick_step = 0x7FFF;
        s->tick_fraction = 0;
        return;
    }
    if (s->division == 0 || s->tempo == 0) return;
    u64 fixed = u64(s->division) * 64 * kSndSliceMicros * s->tempo_scale / s->tempo;
    if (fixed > (u64(0x7FFFFFFF) << 16)) fixed = u64(0x7FFFFFFF) << 16;
    s->tick_step = u32(fixed >> 16);
    s->tick_fraction = u32(fixed & 0xFFFF);
    if (s->tick_step == 0 && s->tick_fraction == 0) s->tick_step = 1;
}

void snd_setSongTempo(SndSong* s, u32 tempo) {
    if (!s || tempo == 0) return;
    s->tempo = tempo;
    s->quarter_slices = tempo / kSndSliceMicros;
    snd_recomputeTickStep(s);
}

u32 snd_getSongTempo(const SndSong* s) {
    return s ? s->tempo : 0;
}

void snd_setSongTempoScale(SndSong* s, u32 scale) {
    if (!s) return;
    s->tempo_scale = scale;
    snd_recomputeTickStep(s);
}

void snd_setSongBpm(SndSong* s, u32 bpm) {
    if (s && bpm >= 1 && bpm <= 499) snd_setSongTempo(s, 60000000 / bpm);
}

u32 snd_getSongBpm(const SndSong* s) {
    return s && s->tempo ? 60000000 / s->tempo : 0;
}

void snd_setSongTempoPercent(SndSong* s, u32 field) {
    if (!s) return;
    if (field == 0) field = 16667;
    u32 percent = field * 100 / 16667;
    if (percent < 25) percent = 25;
    if (percent > 300) percent = 300;
    s->tempo_scale = percent * 0x10000 / 100;
    snd_recomputeTickStep(s);
}

void snd_resetMidiState(SndSong* s) {
    s->reset = 1;
    snd_resetChannels(s, -1, true);
    for (SndChannelState& ch : s->channel_state) {
        if (ch.program_at_load >= 0) {
            ch.program = ch.program_at_load;
            if (ch.saved_bank >= 0) ch.bank = u8(ch.saved_bank);
        }
    }
    if (snd_songUsesStereoSamples(s))
        for (SndChannelState& ch : s->channel_state)
            ch.pan = 64;
    if (s->default_program < 0) {
        s->channel_state[9].program = 0;
        s->channel_state[9].bank = 0;
    } else if (s->default_program > 0) {
        s->channel_state[9].program = s->default_program;
    }
    if (s->tempo_scale == 0) s->tempo_scale = 0x10000;
    s->position_ticks = s->position_us = 0;
    s->tempo = 500000;
    s->quarter_slices = 500000 / kSndSliceMicros;
    s->division = 60;
    snd_recomputeTickStep(s);
    for (SndTrack& t : s->tracks) {
        t.position = t.start = t.length = 0;
        t.active = 0;
        t.delta = 0;
        t.ticks = 0;
        t.running = 0;
    }
    s->track_count = 0;
}

s32 snd_parseMidiFile(SndSong* s) {
    if (!s) return SND_NULL_SONG;
    snd_resetMidiState(s);
    const u8* data = word_ptr<const u8>(s->midi_data);
    u32 n = s->midi_length;
    if (!data) return SND_BAD_MIDI_FILE;
    s64 head = find_tag(data, 0, n, kSearchWindow, "MThd");
    if (head < 0 || u64(head) + 14 > n) return SND_BAD_MIDI_FILE;
    const u8* h = data + head;
    u32 format = u32(h[8]) << 8 | h[9];
    u32 tracks = u32(h[10]) << 8 | h[11];
    u32 division = u32(h[12]) << 8 | h[13];
    if (format > 1) return SND_BAD_MIDI_FILE;
    s->division = division;
    snd_recomputeTickStep(s);
    s->time_numerator = 4;
    s->time_denominator = 2;
    s64 first = find_tag(data, u32(head), n, kSearchWindow, "MTrk");
    if (first < 0) return SND_BAD_MIDI_FILE;
    u64 at = u64(first);
    u32 found = 0;
    while (found < kSndTracks && at + 8 <= n && memcmp(data + at, "MTrk", 4) == 0) {
        u32 length = be32(data + at + 4);
        // A chunk claiming more than the file holds is cut at the file's end.
        u64 room = n - (at + 8);
        SndTrack& t = s->tracks[found++];
        t.ticks = 0;
        t.active = 1;
        t.length = length > room ? u32(room) : length;
        t.delta = 0;
        t.running = 0;
        t.start = t.position = ptr_word(data + at + 8);
        at += u64(length) + 8;
    }
    s->track_count = found;
    if (found != tracks) {
        for (SndTrack& t : s->tracks) {
            t.active = 0;
            t.position = 0;
        }
        return SND_BAD_MIDI_FILE;
    }
    return SND_OK;
}

s32 snd_parseSongMidi(SndSong* song) {
    return snd_parseMidiFile(song);
}

// --- Songs ---------------------------------------------------------------------------------------

SndSong* snd_createSong(u32 id, void* data, u32 length) {
    if (!data) return nullptr;
    auto* s = static_cast<SndSong*>(snd_alloc(sizeof(SndSong)));
    if (!s) return nullptr;
    memset(s, 0, sizeof *s);
    s->id = id;
    s->midi_data = ptr_word(data);
    s->midi_length = length;
    s->owns_data = 1;
    snd_initHandlers(s);
    for (s16& m : s->mapping)
        m = -1;
    for (SndChannelState& ch : s->channel_state) {
        ch.program_at_load = -1;
        ch.saved_bank = -1;
    }
    s->default_program = -1;
    s->honour_programs = 1;
    s->ignore_missing = 1;
    s->volume = 127;
    s->midi_voices = 24;
    s->mix_level = 8;
    s->sample_voices = 4;
    s->velocity_curve = 0;
    snd_setSongTempoPercent(s, 0);
    snd_resetMidiState(s);
    for (u32 c = 0; c < kSndChannels; c++)
        s->channels[c].transpose = c != 9;
    return s;
}

SndSong* snd_createLiveSong(u32 reference, u32 id) {
    auto* s = static_cast<SndSong*>(snd_alloc(sizeof(SndSong)));
    if (!s) return nullptr;
    memset(s, 0, sizeof *s);
    s->reference = reference;
    snd_initHandlers(s);
    for (s16& m : s->mapping)
        m = -1;
    for (SndChannelState& ch : s->channel_state) {
        ch.program_at_load = -1;
        ch.saved_bank = -1;
    }
    s->default_program = -1;
    snd_resetMidiState(s);
    s->id = id;
    s32 midi = 0, mix = 0, sample = 0;
    snd_getVoiceLimits(&midi, &mix, &sample);
    s->midi_voices = s16(midi);
    s->mix_level = s16(mix);
    s->sample_voices = s16(sample);
    s->reverb_type = snd_mixer ? snd_mixer->reverb_type : 0;
    s->honour_programs = 1;
    s->volume = 127;
    snd_setSongTempoPercent(s, 0);
    for (u32 c = 0; c < kSndChannels; c++)
        s->channels[c].transpose = c != 9;
    return s;
}

s32 snd_freeSong(SndSong* s) {
    if (!s) return SND_OK;
    snd_stopSong(s, 0);
    snd_killSongNotes(s);
    if (s->in_step) return SND_SONG_BUSY;
    s->paused = 1;
    snd_dropQueuedEvents(s);
    void* data = word_ptr<void>(s->midi_data);
    s->midi_data = 0;
    snd_unloadSongInstruments(s);
    if (s->owns_data && data) snd_free(data);
    if (s->controllers) snd_free(s->controllers);
    snd_freeHandlers(s);
    snd_free(s);
    return SND_OK;
}
