// The resources a MIDI file embeds in a sequencer-specific meta event, taken while the song is
// prescanned: instruments become the song's own, samples replace the engine's, and a song
// description is applied to the song. Every count and length stays within the event's data.
#include <cstring>

#include "sound/snd_instrument.h"
#include "sound/snd_midi.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kMaxCount = 2304;

u32 be32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

// The sample resource's bytes as the cache takes them: expanded, descrambled or as stored, in a
// block of the caller's (null when it cannot be made).
u8* sample_bytes(u32 type, const u8* data, u32 length, u32* out) {
    if (type == snd_type("csnd")) {
        void* expanded = snd_decompress(data, length, false);
        *out = expanded ? snd_blockSize(expanded) : 0;
        return static_cast<u8*>(expanded);
    }
    auto* copy = static_cast<u8*>(snd_alloc(length ? length : 1));
    if (!copy) return nullptr;
    memcpy(copy, data, length);
    if (type == snd_type("esnd")) snd_descramble(copy, length);
    *out = length;
    return copy;
}

void use(SndSong* s, u32 type, s32 id, const u8* data, u32 length) {
    if (type == snd_type("INST")) {
        if (id < 0 || id >= s32(kSndInstruments)) return;
        snd_markNeeded(s, id, -1, true);
        snd_loadInstrumentFrom(s, id, data, length);
        snd_markNeeded(s, id, -1, false);
    } else if (type == snd_type("SONG")) {
        snd_applySongDescription(data, length, s->id, s);
    } else {
        u32 n = 0;
        u8* bytes = sample_bytes(type, data, length, &n);
        if (!bytes) return;
        snd_replaceSample(s, id, bytes, n);
        snd_free(bytes);
    }
}

bool known_type(u32 type) {
    return type == snd_type("INST") || type == snd_type("SONG") || type == snd_type("csnd") ||
           type == snd_type("esnd") || type == snd_type("snd ");
}

} // namespace

void snd_readEmbeddedResources(SndSong* s, const u8* p, u32 n) {
    const u8* end = p + n;
    if (n < 4) return;
    u32 blocks = be32(p);
    p += 4;
    if (blocks >= kMaxCount) return;
    for (u32 b = 0; b < blocks; b++) {
        if (end - p < 4) return;
        const u8* tag = p;
        p += 4;
        if (!memcmp(tag, "CACH", 4) || !memcmp(tag, "FLUS", 4)) continue;
        if (memcmp(tag, "DATA", 4) != 0 || end - p < 4) return;
        u32 count = be32(p);
        p += 4;
        if (count >= kMaxCount) return;
        for (u32 r = 0; r < count; r++) {
            if (end - p < 9) return; // type, id and the name's length
            u32 type = be32(p);
            s32 id = s32(be32(p + 4));
            u32 name = p[8];
            p += 9;
            if (!known_type(type) || u32(end - p) < name + 4) return;
            p += name;
            u32 length = be32(p);
            p += 4;
            if (length > u32(end - p)) return;
            use(s, type, id, p, length);
            p += length;
        }
    }
}
