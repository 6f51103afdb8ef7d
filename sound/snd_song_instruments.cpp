// A song's instruments: loading, replacing, aliasing and unloading them by slot, the
// needed-notes map, and the pre-scan that loads the instruments a song's notes need.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_instrument.h"
#include "sound/snd_notes.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kMapBytes = kSndInstruments * 128 / 8;

bool valid_id(s32 id) {
    return id >= 0 && id < s32(kSndInstruments);
}

SndInstrument* slot_of(const SndSong* song, s32 id) {
    return word_ptr<SndInstrument>(song->instruments[id]);
}

// Voices playing the instrument stop at once, so that none plays its freed samples (the
// caller holds the mixer monitor).
void stop_voices_of(SndInstrument* in) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    for (SndVoice& v : m->voices) {
        if (v.state == SND_VOICE_FREE || v.instrument != ptr_word(in)) continue;
        snd_setVoiceState(&v, SND_VOICE_FREE);
        snd_clearVoice(&v);
    }
}

bool needed_bit(const SndSong* song, s32 instrument, s32 note) {
    if (!song || !song->needed || !valid_id(instrument) || note < 0 || note > 127) return false;
    return snd_testBit(song->needed, u32(instrument) * 128 + u32(note));
}

} // namespace

SndInstrument* snd_songInstrument(const SndSong* song, s32 id) {
    return song && valid_id(id) ? slot_of(song, id) : nullptr;
}

s32 snd_loadInstrument(SndSong* song, s32 id) {
    if (!song) return SND_NOT_READY;
    if (!valid_id(id)) return SND_BAD_PARAMETER;
    if (SndInstrument* in = slot_of(song, id)) {
        if (in->references < 255) in->references++;
    } else {
        SndInstrument* built = snd_buildInstrument(id, nullptr, 0);
        if (!built) return SND_BAD_INSTRUMENT;
        built->references = 1;
        song->instruments[id] = ptr_word(built);
    }
    song->loaded_id[id] = s16(id);
    return SND_OK;
}

s32 snd_loadInstrumentFrom(SndSong* song, s32 id, const u8* resource, u32 length) {
    if (!song) return SND_NOT_READY;
    if (!valid_id(id) || !resource) return SND_BAD_PARAMETER;
    while (slot_of(song, id))
        if (snd_unloadInstrument(song, id) != SND_OK) return SND_SONG_BUSY;
    SndInstrument* built = snd_buildInstrument(id, resource, length);
    if (!built) return SND_BAD_INSTRUMENT;
    built->references = 1;
    song->instruments[id] = ptr_word(built);
    song->loaded_id[id] = s16(id);
    return SND_OK;
}

s32 snd_loadSongInstrument(SndSong* song, u32 instrument) {
    return snd_loadInstrument(song, s32(instrument));
}

s32 snd_unloadInstrument(SndSong* song, s32 id) {
    if (!song) return SND_NOT_READY;
    if (!valid_id(id)) return SND_BAD_PARAMETER;
    // Under the mixer monitor, so that no slice processes or starts a voice of it meanwhile.
    SndMixer* m = snd_mixer;
    if (m) mon_enter(&m->monitor);
    s32 r = SND_OK;
    SndInstrument* in = slot_of(song, id);
    if (!in) {
    } else if (in->in_use) {
        r = SND_SONG_BUSY;
    } else if (in->references > 1) {
        in->references--;
    } else {
        stop_voices_of(in);
        for (u32& slot : song->instruments)
            if (slot == ptr_word(in)) slot = 0;
        snd_freeInstrument(in);
    }
    if (m) mon_exit(&m->monitor);
    return r;
}

void snd_unloadSongInstruments(SndSong* song) {
    if (!song) return;
    for (s32 id = 0; id < s32(kSndInstruments); id++)
        while (slot_of(song, id) && snd_unloadInstrument(song, id) == SND_OK) {
        }
}

s32 snd_aliasInstrument(SndSong* song, s32 source, s32 target) {
    if (!song || !valid_id(source) || !valid_id(target)) return SND_BAD_INSTRUMENT;
    SndInstrument* in = slot_of(song, source);
    if (!in) return SND_BAD_INSTRUMENT;
    if (source == target) return SND_OK;
    if (slot_of(song, target) == in) return SND_OK;
    if (slot_of(song, target)) snd_unloadInstrument(song, target);
    if (slot_of(song, target)) return SND_BAD_INSTRUMENT;
    if (in->references < 255) in->references++;
    song->instruments[target] = ptr_word(in);
    song->loaded_id[target] = s16(source);
    return SND_OK;
}

bool snd_songHasInstrument(const SndSong* song, s32 id) {
    return snd_songInstrument(song, id) != nullptr;
}

bool snd_songUsesStereoSamples(const SndSong* song) {
    if (!song) return false;
    for (u32 slot : song->instruments) {
        auto* in = word_ptr<SndInstrument>(slot);
        if (!in) continue;
        if (!in->has_splits && in->channels == 2) return true;
        if (in->has_splits)
            for (u32 i = 0; i < in->split_count; i++)
                if (SndInstrument* s = snd_instrumentSplits(in)[i].sub; s && s->channels == 2)
                    return true;
    }
    return false;
}

// --- The needed-notes map ----------------------------------------------------------------------

void snd_markNeeded(SndSong* song, s32 instrument, s32 note, bool on) {
    if (!song || !song->needed || !valid_id(instrument) || note > 127) return;
    s32 first = note < 0 ? 0 : note, last = note < 0 ? 127 : note;
    for (s32 n = first; n <= last; n++) {
        u32 bit = u32(instrument) * 128 + u32(n);
        if (on)
            snd_setBit(song->needed, bit);
        else
            snd_clearBit(song->needed, bit);
    }
}

bool snd_isNeeded(const SndSong* song, s32 instrument, s32 note) {
    if (note < 0) return snd_anyNeeded(song, instrument, 0, 127);
    return needed_bit(song, instrument, note);
}

void snd_setNeededNotes(SndSong* song, s32 instrument, const u8 notes[128]) {
    for (s32 n = 0; n < 128; n++)
        snd_markNeeded(song, instrument, n, notes[n] != 0);
}

void snd_getNeededNotes(const SndSong* song, s32 instrument, u8 notes[128]) {
    for (s32 n = 0; n < 128; n++)
        notes[n] = needed_bit(song, instrument, n) ? 1 : 0;
}

bool snd_anyNeeded(const SndSong* song, s32 instrument, s32 first, s32 last) {
    for (s32 n = first < 0 ? 0 : first; n <= last && n < 128; n++)
        if (needed_bit(song, instrument, n)) return true;
    return false;
}

// --- The pre-scan --------------------------------------------------------------------------------

s32 snd_loadSongInstruments(SndSong* song, s16* list, bool load) {
    if (!song) return SND_NULL_SONG;
    song->needed = static_cast<u8*>(snd_alloc(kMapBytes));
    if (!song->needed) return SND_NOT_READY;
    for (s32 i = 0; i < s32(kSndInstruments); i++)
        song->loaded_id[i] = s16(i);
    if (list)
        for (u32 i = 0; i < kSndInstruments; i++)
            list[i] = -1;
    for (u32 c = 0; c < kSndChannels; c++) {
        SndChannelState& ch = song->channel_state[c];
        ch.percussion = c == 9;
        ch.saved_bank = ch.saved_program = -1;
        ch.program_at_load = -1;
        ch.bank_select = 0x7900;
    }
    s32 r = snd_parseSongMidi(song);
    if (r == SND_OK) {
        if (song->default_program == -1) {
            song->channel_state[9].percussion = 0;
            song->channel_state[9].bank_select = 0x7800;
        } else if (song->default_program != 0) {
            song->channel_state[9].program_at_load = song->default_program;
            snd_markNeeded(song, song->default_program, 60, true);
        }
        r = snd_prescanSong(song);
    }
    if (r == SND_OK) {
        bool any_program = false;
        for (const SndChannelState& ch : song->channel_state)
            any_program |= !ch.percussion && ch.program_at_load >= 0;
        if (!any_program) {
            for (SndChannelState& ch : song->channel_state)
                ch.program = ch.program_at_load = 0;
            snd_markNeeded(song, 0, -1, true);
        }
    }
    u32 listed = 0;
    for (s32 k = 0; r == SND_OK && k < s32(kSndInstruments); k++) {
        if (!snd_anyNeeded(song, k, 0, 127)) continue;
        s32 n = k;
        if (list) list[listed++] = s16(n);
        if (!load) continue;
        s32 got = snd_loadInstrument(song, n);
        if (got != SND_OK && n > 128) {
            n = n % 128 + 128 * ((n / 128) & 1);
            got = snd_loadInstrument(song, n);
        }
        if (got != SND_OK) {
            if (song->ignore_missing) continue;
            r = got;
            break;
        }
        if (n != k) snd_aliasInstrument(song, n, k);
    }
    if (r != SND_OK) snd_unloadSongInstruments(song);
    snd_free(song->needed);
    song->needed = nullptr;
    return r;
}
