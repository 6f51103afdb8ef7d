// The engine-wide sample cache: samples loaded from the open resource files by id, kept in the
// mixer's 768 cache slots with reference counts, shared by id while caching is on.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_instrument.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kEntryTag = snd_type("INST");
constexpr u32 kShortestLoop = 20;

bool caching = true;

SndSampleEntry* slot_entry(SndMixer* m, u32 i) {
    return word_ptr<SndSampleEntry>(m->instrument_cache[i]);
}

// The sample resource of an id: "csnd" expanded with its delta method, "esnd" descrambled,
// else "snd " as stored; a block of the caller's.
u8* fetch(s32 id, u32* length) {
    u32 n = 0;
    if (void* c = snd_getResource(snd_type("csnd"), id, &n)) {
        void* out = snd_decompress(c, n, false);
        snd_free(c);
        if (!out) return nullptr;
        *length = snd_blockSize(out);
        return static_cast<u8*>(out);
    }
    if (void* e = snd_getResource(snd_type("esnd"), id, &n)) {
        snd_descramble(e, n);
        *length = n;
        return static_cast<u8*>(e);
    }
    void* s = snd_getResource(snd_type("snd "), id, &n);
    *length = n;
    return static_cast<u8*>(s);
}

// A parsed sample into a new entry in the first free slot, count 1: the entry, or null (the
// sample's blocks freed) when the cache is full.
SndSampleEntry* cache(SndMixer* m, SndSampleEntry* e) {
    for (u32 i = 0; i < kSndInstruments; i++) {
        if (m->instrument_cache[i]) continue;
        auto* slot = static_cast<SndSampleEntry*>(snd_alloc(sizeof(SndSampleEntry)));
        if (!slot) break;
        *slot = *e;
        m->instrument_cache[i] = ptr_word(slot);
        return slot;
    }
    snd_free(e->owner);
    return nullptr;
}

void* get(s32 id, SndSampleEntry* entry, bool share) {
    SndMixer* m = snd_mixer;
    if (!m) return nullptr;
    if (share && caching) {
        for (u32 i = 0; i < kSndInstruments; i++) {
            SndSampleEntry* e = slot_entry(m, i);
            if (!e || e->id != id) continue;
            e->references++;
            *entry = *e;
            return e->data;
        }
    }
    SndSampleEntry loaded;
    if (!snd_loadSample(id, nullptr, 0, &loaded)) return nullptr;
    SndSampleEntry* e = cache(m, &loaded);
    if (!e) return nullptr;
    *entry = *e;
    return e->data;
}

} // namespace

void* snd_loadSample(s32 id, u8* resource, u32 length, SndSampleEntry* entry) {
    memset(entry, 0, sizeof *entry);
    bool fetched = !resource;
    if (fetched) resource = fetch(id, &length);
    if (!resource) return nullptr;
    SndSampleInfo info;
    void* data = snd_parseSample(resource, length, &info);
    // Data left coded (the engine header's "ima4", "alaw" and "ulaw") would play as noise.
    if (data && (info.codec == snd_type("ima4") || info.codec == snd_type("alaw") ||
                 info.codec == snd_type("ulaw"))) {
        if (info.owner != resource) snd_free(info.owner);
        data = nullptr;
    }
    if (!data || info.frames == 0) {
        if (fetched) snd_free(resource);
        return nullptr;
    }
    void* owner = info.owner;
    if (owner == resource && !fetched) {
        // The caller keeps its resource: the cache holds a copy of its own.
        u8* copy = static_cast<u8*>(snd_alloc(length));
        if (!copy) return nullptr;
        memcpy(copy, resource, length);
        data = copy + (static_cast<u8*>(data) - resource);
        owner = copy;
    } else if (fetched && owner != resource) {
        snd_free(resource);
    }
    if (info.loop_end < info.loop_start || info.loop_end > info.frames ||
        info.loop_end - info.loop_start < kShortestLoop)
        info.loop_start = info.loop_end = 0;
    *entry = SndSampleEntry{kEntryTag,
                            info.rate,
                            info.bytes,
                            info.frames,
                            info.loop_start,
                            info.loop_end,
                            info.bits,
                            u8(info.channels),
                            info.root_key,
                            id,
                            1,
                            data,
                            owner};
    return data;
}

void* snd_getSample(s32 id, SndSampleEntry* entry) {
    return get(id, entry, true);
}

void* snd_getSampleCopy(s32 id, SndSampleEntry* entry) {
    return get(id, entry, false);
}

SndSampleEntry* snd_sampleEntryAt(s32 slot) {
    SndMixer* m = snd_mixer;
    if (!m || slot < 0 || slot >= s32(kSndInstruments)) return nullptr;
    return slot_entry(m, u32(slot));
}

s32 snd_sampleCacheIndex(const void* data) {
    SndMixer* m = snd_mixer;
    if (!m || !data) return -1;
    for (u32 i = 0; i < kSndInstruments; i++) {
        SndSampleEntry* e = slot_entry(m, i);
        if (e && e->data == data) return s32(i);
    }
    return -1;
}

void snd_releaseSample(void* data) {
    s32 i = snd_sampleCacheIndex(data);
    if (i < 0) return;
    SndSampleEntry* e = slot_entry(snd_mixer, u32(i));
    if (e->references > 1) {
        e->references--;
        return;
    }
    snd_mixer->instrument_cache[i] = 0;
    snd_free(e->owner);
    snd_free(e);
}

s32 snd_replaceSample(SndSong*, s32 id, u8* resource, u32 length) {
    SndMixer* m = snd_mixer;
    if (!m) return SND_NOT_READY;
    SndSampleEntry loaded;
    if (!resource || !snd_loadSample(id, resource, length, &loaded)) return SND_BAD_PARAMETER;
    // The cached sample of that id stops being shared; voices and instruments that hold it keep
    // it until their release.
    for (u32 i = 0; i < kSndInstruments; i++) {
        SndSampleEntry* e = slot_entry(m, i);
        if (e && e->id == id) e->id = -id - 0x10000;
    }
    return cache(m, &loaded) ? SND_OK : SND_BAD_PARAMETER;
}

void snd_setSampleCaching(SndSong* song, bool on) {
    caching = on;
    if (song) song->no_sample_caching = on ? 0 : 1;
}

bool snd_getSampleCaching(SndSong* song) {
    return song ? !song->no_sample_caching : caching;
}
