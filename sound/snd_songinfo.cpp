// The information texts of song descriptions (a short description's four texts, a long one's
// text items, scrambled or not), each found within the description's size, and the other
// readers of a description.
#include <cstring>

#include "sound/snd_midi.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

u32 be16(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}

// The tags of the text indexes 1 to 13.
const char* const kIndexTags[] = {"TITL", "PERF", "COMP", "COPD", "LICC", "LUSE", "LDOM",
                                  "LTRM", "EXPD", "NOTE", "INDX", "GENR", "SUBG"};
const char* const kOtherTextTag = "COPL";

struct Text {
    const u8* at;
    u32 length; // stored bytes, without a terminator
    bool scrambled;
};

bool is_text_tag(const u8* tag) {
    for (const char* t : kIndexTags)
        if (memcmp(tag, t, 4) == 0) return true;
    return memcmp(tag, kOtherTextTag, 4) == 0;
}

// A short description's texts in order: rights notice, composer, title, licensee.
bool short_text(const u8* d, u32 size, s32 index, Text* out) {
    s32 slot = index == 4 ? 0 : index == 3 ? 1 : index == 1 ? 2 : index == 5 ? 3 : -1;
    if (slot < 0 || size < 18) return false;
    u64 at = 18 + u64(be16(d + 16)) * 4;
    for (s32 t = 0; t <= slot; t++) {
        if (at + 1 > size) return false;
        u32 n = d[at];
        if (at + 1 + n > size) return false;
        if (t == slot) *out = {d + at + 1, n, false};
        at += 1 + n;
    }
    return true;
}

bool long_text(const u8* d, u32 size, s32 index, Text* out) {
    if (index < 1 || index > 13 || size < 50) return false;
    const char* want = kIndexTags[index - 1];
    bool scrambled = d[7] != 0;
    u32 count = be16(d + 48), at = 50;
    for (u32 i = 0; i < count; i++) {
        if (at + 4 > size) return false;
        const u8* tag = d + at;
        at += 4;
        if (is_text_tag(tag)) {
            u32 room = size - at;
            auto* text = reinterpret_cast<const char*>(d + at);
            u32 n = scrambled ? snd_scrambledStringLength(text, room) : u32(strnlen(text, room));
            if (n >= room) return false; // no terminator within the description
            if (memcmp(tag, want, 4) == 0) {
                *out = {d + at, n, scrambled};
                return true;
            }
            at += n + 1;
        } else if (memcmp(tag, "RMAP", 4) == 0) {
            if (at + 2 > size) return false;
            at += 2 + be16(d + at) * 2u;
        } else if (memcmp(tag, "VELC", 4) == 0) {
            at += 256;
        }
    }
    return false;
}

bool find_text(const void* description, u32 size, s32 index, Text* out) {
    const auto* d = static_cast<const u8*>(description);
    if (!d || size < 7) return false;
    if (d[6] == 0) return short_text(d, size, index, out);
    if (d[6] == 1) return long_text(d, size, index, out);
    return false;
}

} // namespace

u32 snd_songInfoLength(const void* description, u32 size, s32 index) {
    Text t;
    return find_text(description, size, index, &t) ? t.length + 1 : 1;
}

void snd_songInfoText(const void* description, u32 size, s32 index, char* buffer) {
    if (!buffer) return;
    Text t;
    buffer[0] = 0;
    if (!find_text(description, size, index, &t)) return;
    if (t.scrambled) {
        // The stored bytes up to the one that descrambles to the terminator.
        snd_descrambleString(buffer, reinterpret_cast<const char*>(t.at), t.length + 1, 0);
        return;
    }
    memcpy(buffer, t.at, t.length);
    buffer[t.length] = 0;
}

s32 snd_songDescriptionReverb(const void* description) {
    const auto* d = static_cast<const u8*>(description);
    return d && d[6] <= 1 ? d[3] : 0;
}

void snd_setSongDescriptionVolume(void* description, s32 volume) {
    auto* d = static_cast<u8*>(description);
    if (!d || d[6] != 1) return;
    d[16] = u8(u32(volume) >> 8);
    d[17] = u8(volume);
}

bool snd_isMidiCompressed(const void* description) {
    s32 type = snd_songDescriptionType(description);
    if (type != 0 && type != 1) return false;
    u32 length = 0, found = 0;
    void* data = snd_findMidiResource(snd_songMidiId(description), &length, &found);
    if (data) snd_free(data);
    return data && (found == snd_type("ecmi") || found == snd_type("cmid"));
}

SndSongInfoSummary* snd_songInfoSummary(const void* description, u32 size) {
    if (snd_checkSongDescription(description, size) != SND_OK) return nullptr;
    const auto* d = static_cast<const u8*>(description);
    auto* s = static_cast<SndSongInfoSummary*>(snd_alloc(sizeof(SndSongInfoSummary)));
    if (!s) return nullptr;
    memset(s, 0, sizeof *s);
    s->type = d[6];
    s->midi_id = s16(be16(d));
    s->reverb = u8(snd_songDescriptionReverb(d));
    s->volume = s16(snd_songDescriptionVolume(d));
    if (d[6] == 0) {
        s->sample_voices = d[8];
        s->midi_voices = d[9];
        s->mix_level = s16(be16(d + 10));
        s->flag = d[12] >> 7;
    } else if (d[6] == 1) {
        s->sample_voices = s16(be16(d + 10));
        s->midi_voices = s16(be16(d + 12));
        s->mix_level = s16(be16(d + 14));
        s->flag = d[18];
    } else {
        s->sample_voices = s16(be16(d + 8));
        s->midi_voices = s16(be16(d + 10));
        s->mix_level = s16(be16(d + 12));
    }
    for (s32 i = 1; i <= 13; i++) {
        u32 n = snd_songInfoLength(d, size, i);
        auto* text = static_cast<char*>(snd_alloc(n));
        if (text) snd_songInfoText(d, size, i, text);
        s->texts[i - 1] = text;
    }
    return s;
}

void snd_freeSongInfoSummary(SndSongInfoSummary* summary) {
    if (!summary) return;
    for (char* t : summary->texts)
        if (t) snd_free(t);
    snd_free(summary);
}
