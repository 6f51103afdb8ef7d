// libFuzzer target: any bytes as a song's MIDI data are taken as a file or refused; a taken
// file is stepped for a bounded number of slices silently, while prescanning and while playing
// (loop markers, controllers, tempo changes), without reading past the data. The same bytes as
// a song description are applied or refused within their size, and its information texts are
// read within it.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/port/power/vibrator.h"
#include "sound/snd_hooks.h"
#include "sound/snd_instrument.h"
#include "sound/snd_midi.h"
#include "sound/snd_notes.h"
#include "sound/snd_util.h"

// The engine around the sequencer: no mixer and no voices; notes are only counted.
SndMixer* snd_mixer;
static u32 g_notes;
bool snd_songUsesStereoSamples(const SndSong*) {
    return false;
}
void snd_markNeeded(SndSong*, s32 instrument, s32 note, bool) {
    if (instrument < 0 || instrument >= s32(kSndInstruments) || note < -1 || note > 127) abort();
}
void snd_startNote(SndSong*, s32 key, s32 channel, s32, s32, s32 velocity) {
    if (key < 0 || key >= s32(kSndInstruments) || channel < 0 || channel > 15 || velocity > 127)
        abort();
    g_notes++;
}
void snd_releaseNote(SndSong*, s32, s32) {}
void snd_killSongNotes(SndSong*) {}
void snd_releaseSongNotes(SndSong*) {}
void snd_releaseChannelNotes(SndSong*, s32) {}
void snd_stopNotes(SndSong*, s32, bool) {}
void snd_setReverbType(u32) {}
s32 snd_reverbThreshold() {
    return 127;
}
void snd_setVoiceState(SndVoice*, u32) {}
void snd_finalEnvelope(SndEnvelope*) {}
void snd_unloadSongInstruments(SndSong*) {}
s32 snd_stopSong(SndSong*, u32) {
    return SND_OK;
}
s32 snd_pauseSong(SndSong* s) {
    s->paused = 1;
    return SND_OK;
}
s32 snd_resumeSong(SndSong* s) {
    s->paused = 0;
    return SND_OK;
}
u32 vibrate(u32) {
    return 0;
}
u32 vibrate_stop() {
    return 0;
}
u32 mon_enter(volatile Monitor*) {
    return 0;
}
u32 mon_exit(volatile Monitor*) {
    return 0;
}
u64 time_raw_ms() {
    return 0;
}
void snd_getVoiceLimits(s32* midi, s32* mix, s32* sample) {
    *midi = *mix = *sample = 0;
}

namespace {

constexpr size_t kMax = 1 << 16;
constexpr size_t kPage = 4096;

// The input ends where a page without access begins, below 4 GB.
u8* guarded_copy(const uint8_t* bytes, size_t size) {
    static u8* area = nullptr;
    if (!area) {
        void* p = mmap(nullptr, kMax + kPage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p == MAP_FAILED) abort();
        area = static_cast<u8*>(p);
        mprotect(area + kMax, kPage, PROT_NONE);
    }
    u8* at = area + kMax - size;
    memcpy(at, bytes, size);
    return at;
}

// The texts the playing song reports lie inside the data; the controllers are MIDI numbers.
const u8* g_data;
size_t g_size;
void check_meta(SndSong*, u32, u32 type, const u8* text, u32 length, s32 track) {
    if (type > 7 || text < g_data || text + length > g_data + g_size || track < 0 ||
        track >= s32(kSndTracks))
        abort();
}
void check_controller(SndSong*, u32, s32 channel, s32 track, s32 controller, s32 value) {
    if (channel < 0 || channel > 15 || track < 0 || track >= s32(kSndTracks) || controller != 7 ||
        value < 0 || value > 127)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > kMax) return 0;
    u8* data = guarded_copy(bytes, size);
    auto* s = static_cast<SndSong*>(snd_alloc(sizeof(SndSong)));
    if (!s) abort();
    memset(s, 0, sizeof *s);
    snd_initHandlers(s);
    s->midi_data = ptr_word(data);
    s->midi_length = u32(size);
    s->default_program = -1;
    s->honour_programs = size & 1;
    s->volume = 127;
    g_data = data;
    g_size = size;
    snd_setSongMetaCallback(s, check_meta, 0);
    if (snd_setSongControllerCallback(s, 0, check_controller, 7) != SND_OK) abort();
    const u8 modes[] = {kSndSongSilent, kSndSongPrescan, kSndSongPlaying};
    for (u8 mode : modes) {
        s->mode = mode;
        s->loop_marker_seen = 0;
        s->loop_marker_count = 255;
        s->finished = 0;
        if (snd_parseMidiFile(s) != SND_OK) break;
        if (s->track_count > kSndTracks) abort();
        s->tracks_active = 1;
        for (u32 i = 0; i < 400 && s->tracks_active && !s->finished; i++)
            snd_stepSong(s);
        for (const SndTrack& t : s->tracks) {
            const u8* p = word_ptr<const u8>(t.position);
            if (t.position && (p < data || p > data + size)) abort();
        }
    }
    for (s16& m : s->mapping)
        m = -1;
    if (snd_applySongDescription(data, u32(size), 1, s) == SND_OK)
        for (s16 m : s->mapping)
            if (m >= s16(kSndInstruments)) abort();
    // Its information texts, each into a block of the length it reports.
    for (s32 index = 0; index <= 14; index++) {
        u32 n = snd_songInfoLength(data, u32(size), index);
        if (n == 0 || n > size + 1) abort();
        auto* text = static_cast<char*>(snd_alloc(n));
        if (!text) abort();
        snd_songInfoText(data, u32(size), index, text);
        if (strnlen(text, n) >= n) abort(); // a stored NUL may end it early
        snd_free(text);
    }
    snd_freeSongInfoSummary(snd_songInfoSummary(data, u32(size)));
    snd_free(s->controllers);
    snd_free(s);
    return 0;
}
// Embedded instruments and samples lie inside the data (samples are copies of it).
s32 snd_loadInstrumentFrom(SndSong*, s32 id, const u8* resource, u32 length) {
    if (id < 0 || id >= s32(kSndInstruments) || resource < g_data ||
        resource + length > g_data + g_size)
        abort();
    return SND_OK;
}
s32 snd_replaceSample(SndSong*, s32, u8* resource, u32 length) {
    if (!resource || length > snd_blockSize(resource)) abort();
    return SND_OK;
}
// Descriptions call nothing of the resource files here.
void* snd_getResource(u32, s32, u32*) {
    return nullptr;
}
s32 snd_loadSongInstruments(SndSong*, s16*, bool) {
    return SND_OK;
}

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
