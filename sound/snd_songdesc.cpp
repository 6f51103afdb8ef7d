// Song descriptions (short type 0, long type 1, type 2 recognised only), the lookup of a song's
// MIDI data in the resource files, and loading a song from a description. Every read of a
// description stays within the size it comes with.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_instrument.h"
#include "sound/snd_midi.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

u32 be16(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}

void put16(u8* p, u32 v) {
    p[0] = u8(v >> 8);
    p[1] = u8(v);
}

const char* const kTextTags[] = {"TITL", "PERF", "COMP", "COPD", "COPL", "LICC", "LUSE",
                                 "LDOM", "LTRM", "EXPD", "NOTE", "INDX", "GENR", "SUBG"};

bool is_text_tag(const u8* p) {
    for (const char* t : kTextTags)
        if (memcmp(p, t, 4) == 0) return true;
    return false;
}

// Whether a type-1 description's items lie within `size`.
bool items_fit(const u8* d, u32 size) {
    u32 count = be16(d + 48), at = 50;
    bool scrambled = d[7] != 0;
    for (u32 i = 0; i < count; i++) {
        if (at + 4 > size) return false;
        const u8* tag = d + at;
        at += 4;
        if (is_text_tag(tag)) {
            u32 room = size - at;
            u32 n = scrambled
                        ? snd_scrambledStringLength(reinterpret_cast<const char*>(d + at), room)
                        : u32(strnlen(reinterpret_cast<const char*>(d + at), room));
            if (n >= room) return false; // no terminator within the description
            at += n + 1;
        } else if (memcmp(tag, "RMAP", 4) == 0) {
            if (at + 2 > size) return false;
            u32 n = be16(d + at) * 2u;
            if (at + 2 + n > size) return false;
            at += 2 + n;
        } else if (memcmp(tag, "VELC", 4) == 0) {
            if (at + 256 > size) return false;
            at += 256;
        }
    }
    return true;
}

} // namespace

void* snd_makeSongDescription(u32 type, s32 id, s32 midi_voices, s32 mix_level, s32 sample_voices,
                              u32 reverb) {
    if (type > 2) return nullptr;
    u32 size = type == 0 ? 22 : 50;
    auto* d = static_cast<u8*>(snd_alloc(size));
    if (!d) return nullptr;
    memset(d, 0, size);
    put16(d, u32(id));
    d[3] = u8(reverb);
    d[6] = u8(type);
    if (type == 0) {
        d[8] = u8(sample_voices);
        d[9] = u8(midi_voices);
        put16(d + 10, u32(mix_level));
        d[12] = 4;
        d[13] = 5;
        d[14] = 0xFF;
        d[15] = 0x80;
    } else if (type == 1) {
        put16(d + 10, u32(sample_voices));
        put16(d + 12, u32(midi_voices));
        put16(d + 14, u32(mix_level));
    } else {
        put16(d + 8, u32(sample_voices));
        put16(d + 10, u32(midi_voices));
        put16(d + 12, u32(mix_level));
    }
    return d;
}

s32 snd_checkSongDescription(const void* description, u32 size) {
    const auto* d = static_cast<const u8*>(description);
    if (!d || size < 7) return SND_BAD_PARAMETER;
    switch (d[6]) {
    case 0: {
        if (size < 18) return SND_BAD_PARAMETER;
        u64 at = 18 + u64(be16(d + 16)) * 4;
        for (int t = 0; t < 4; t++) {
            if (at + 1 > size) return SND_BAD_PARAMETER;
            at += 1 + u64(d[at]);
        }
        return at <= size ? SND_OK : SND_BAD_PARAMETER;
    }
    case 1:
        return size >= 50 && items_fit(d, size) ? SND_OK : SND_BAD_PARAMETER;
    case 2:
        return size >= 14 ? SND_OK : SND_BAD_PARAMETER;
    default:
        return SND_BAD_PARAMETER;
    }
}

s32 snd_songMidiId(const void* description) {
    const auto* d = static_cast<const u8*>(description);
    return d && d[6] <= 2 ? s32(be16(d)) : -1;
}

s32 snd_songDescriptionType(const void* description) {
    const auto* d = static_cast<const u8*>(description);
    return d && d[6] <= 2 ? d[6] : -1;
}

s32 snd_songDescriptionVolume(const void* description) {
    const auto* d = static_cast<const u8*>(description);
    if (!d || d[6] > 2) return -1;
    if (d[6] != 1) return 127;
    u32 v = be16(d + 16);
    return v ? s32(v) : 127;
}

s32 snd_applySongDescription(const void* description, u32 size, u32 id, SndSong* s) {
    if (!s) return SND_NULL_SONG;
    s32 r = snd_checkSongDescription(description, size);
    if (r != SND_OK) return r;
    const auto* d = static_cast<const u8*>(description);
    if (d[6] == 0) {
        s->id = id;
        s->transpose = s8(d[7]);
        s->honour_programs = (d[12] & 4) != 0;
        s->default_program = s8(d[14]);
        s->reverb_type = d[3];
        s->midi_voices = d[9];
        s->mix_level = s16(be16(d + 10));
        s->sample_voices = d[8];
        s->ignore_missing = (d[15] & 0x80) != 0;
        snd_setSongTempoPercent(s, be16(d + 4));
        s->volume = 127;
        if (!(d[12] & 4)) {
            u32 n = d[12] & 8 ? 65 : 17;
            for (u32 i = 0; i < n; i++)
                s->mapping[i] = s16(i);
        }
        u32 m = be16(d + 16);
        for (u32 i = 0; i < m; i++) {
            u32 from = be16(d + 18 + 4 * i) & 0x2FF, to = be16(d + 20 + 4 * i);
            if (from < kSndInstruments) s->mapping[from] = s16(to < kSndInstruments ? to : 0);
        }
    } else if (d[6] == 1) {
        s->id = id;
        s->transpose = s8(be16(d + 8));
        s->honour_programs = 1;
        s->default_program = -1;
        s->reverb_type = d[3];
        s->sample_voices = s16(be16(d + 10));
        s->midi_voices = s16(be16(d + 12));
        s->mix_level = s16(be16(d + 14));
        s->ignore_missing = 1;
        snd_setSongTempoPercent(s, be16(d + 4));
        s->volume = s16(snd_songDescriptionVolume(d));
    }
    return SND_OK;
}

void* snd_findMidiResource(s32 id, u32* length, u32* type) {
    u32 n = 0;
    if (void* e = snd_getResource(snd_type("ecmi"), id, &n)) {
        snd_descramble(e, n);
        void* out = snd_decompress(e, n, true);
        snd_free(e);
        if (out) *length = snd_blockSize(out), *type = snd_type("ecmi");
        return out;
    }
    if (void* e = snd_getResource(snd_type("emid"), id, &n)) {
        snd_descramble(e, n);
        *length = n, *type = snd_type("emid");
        return e;
    }
    if (void* c = snd_getResource(snd_type("cmid"), id, &n)) {
        void* out = snd_decompress(c, n, true);
        snd_free(c);
        if (out) *length = snd_blockSize(out), *type = snd_type("cmid");
        return out;
    }
    const u32 plain[] = {snd_type("Midi"), snd_type("MIDI")};
    for (u32 t : plain)
        if (void* p = snd_getResource(t, id, &n)) {
            *length = n, *type = t;
            return p;
        }
    return nullptr;
}

SndSong* snd_loadSong(u32 reference, u32 id, const void* description, u32 size, void* data,
                      u32 length, s16* list, bool load, bool skip_missing, s32* error) {
    *error = SND_DEVICE_ERROR;
    if (!description) return nullptr;
    s32 type = snd_songDescriptionType(description);
    if (type == 1 && data) {
        *error = SND_BAD_PARAMETER;
        return nullptr;
    }
    if (type != 0 && type != 1) return nullptr;
    if (snd_checkSongDescription(description, size) != SND_OK) {
        *error = SND_BAD_PARAMETER;
        return nullptr;
    }
    bool found = !data;
    if (!data) {
        u32 t = 0;
        data = snd_findMidiResource(snd_songMidiId(description), &length, &t);
    }
    SndSong* s = snd_createSong(id, data, length);
    if (!s) {
        if (found && data) snd_free(data);
        return nullptr;
    }
    s->owns_data = found;
    s->reference = reference;
    snd_applySongDescription(description, size, id, s);
    s->ignore_missing = skip_missing;
    *error = snd_loadSongInstruments(s, list, load);
    if (*error != SND_OK) {
        s->owns_data = found;
        snd_freeSong(s);
        return nullptr;
    }
    return s;
}
