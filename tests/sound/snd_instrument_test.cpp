// Instruments and their samples: the tag limits and the default vibrato, bounds of "INST"
// resources, format 1 samples, shared samples and their release, the amplitude hook; notes:
// pitch and octave folding, key splits, short loops, the voice choice with its drop rule and
// drum retrigger, the sustain pedal, kills and unloads; envelopes and LFOs slice by slice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/cpu.h"
#include "sim/testing/harness.h"
#include "sound/snd_instrument.h"
#include "sound/snd_notes.h"
#include "sound/snd_resfile.h"
#include "tests/sound/engine_fixture.h"
#include "tests/sound/instrument_bank.h"
#include "tests/sound/irez_builder.h"

using namespace sim::testing;
using namespace ibank;

namespace {

void expect_ok(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

std::vector<s16> tone(u32 frames, s16 base) {
    std::vector<s16> v(frames);
    for (u32 i = 0; i < frames; i++)
        v[i] = s16(base + s16(i % 100) * 10);
    return v;
}

// A bank with samples 1 (5000 frames, root 60, loop 100-4900), 2 (root 72), 3 (a loop of 10
// frames) and the given instruments.
SndResFile* open_bank(const std::vector<irez::Entry>& instruments) {
    std::vector<irez::Entry> e = {
        {"snd ", 1, "", sample16(tone(5000, 0), 22050, 60, 100, 4900)},
        {"snd ", 2, "", sample16(tone(1000, 5), 44100, 72)},
        {"snd ", 3, "", sample16(tone(1000, 9), 22050, 60, 500, 510)},
    };
    e.insert(e.end(), instruments.begin(), instruments.end());
    return irez::open_memory(irez::build(e));
}

SndSong* new_song() {
    auto* s = static_cast<SndSong*>(snd_alloc(sizeof(SndSong)));
    s->velocity_curve = 4;
    return s;
}

std::string lfos(u32 n) {
    std::string s;
    for (u32 i = 0; i < n; i++)
        s += lfo("VOLU", "SINE", 100000, 0, 100);
    return s;
}

std::string curves(u32 n) {
    std::string s;
    for (u32 i = 0; i < n; i++)
        s += "CURV" + curve("VOLU", "NVOL", {{0, 0}, {127, 256}});
    return s;
}

} // namespace

TEST(SndInstrument, TagLimitsAndTheDefaultVibrato) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        KCHECK(open_bank({}));
        struct Case {
            std::string tags;
            u32 count;
            u32 lfos, curves;
        };
        const Case cases[] = {
            {"", 0, 1, 1},                    // the vibrato alone
            {lfos(4) + curves(3), 7, 5, 4},   // room for it
            {lfos(5), 5, 5, 0},               // five LFOs: none
            {lfos(6), 6, 6, 0},               // six: none
            {"DMOD", 1, 0, 0},                // asked away
            {lfos(2) + lfos(5), 7, 0, 0},     // a seventh ends the parse
            {curves(2) + curves(3), 5, 0, 4}, // a fifth curve: four stay
            {"LPGF" + be32(3000) + be32(20) + be32(100), 1, 1, 1},
            {"xyzw" + lfos(1), 2, 2, 1},                     // unknown tags carry no data
            {"adsr" + stages({{4096, 0, "last"}}), 1, 1, 1}, // codes in any case
        };
        for (const Case& c : cases) {
            std::string r = instrument(1, 0, 0, 0, {}, c.tags, c.count);
            SndInstrument* in =
                snd_buildInstrument(9, reinterpret_cast<const u8*>(r.data()), u32(r.size()));
            KCHECK(in);
            KCHECK(in->lfo_count == c.lfos && in->curve_count == c.curves);
            if (c.lfos == 1 && c.curves == 1) {
                const SndLfo& l = in->lfos[0];
                KCHECK(l.destination == snd_type("PITC") && l.waveform == snd_type("SINE"));
                KCHECK(l.period == 180000 && l.depth == 64 && l.steady_depth == 0);
                KCHECK(in->curves[0].source == snd_type("MODW") && in->curves[0].value[1] == 256);
            }
            snd_freeInstrument(in);
        }
        std::string f = instrument(1, 0, 0, 0, {}, "LPGF" + be32(3000) + be32(20) + be32(100), 1);
        SndInstrument* in =
            snd_buildInstrument(9, reinterpret_cast<const u8*>(f.data()), u32(f.size()));
        KCHECK(in && in->cutoff == 3000 && in->resonance == 20 && in->amount == 100);
        snd_freeInstrument(in);
        // A ninth envelope stage ends the parse: one stage, no vibrato.
        std::vector<Stage> nine(9, Stage{100, 1000, "----"});
        std::string r = instrument(1, 0, 0, 0, {}, adsr(nine), 1);
        in = snd_buildInstrument(9, reinterpret_cast<const u8*>(r.data()), u32(r.size()));
        KCHECK(in && in->lfo_count == 0 && in->curve_count == 0);
        KCHECK(in->envelope.stage_flag[0] == snd_type("LAST"));
        snd_freeInstrument(in);
        return 0;
    }));
}

TEST(SndInstrument, ResourcesRunningPastTheirLengthBuildNothing) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        KCHECK(open_bank({}));
        std::string good = instrument(1, 0, 0, 0, {}, adsr({{4096, 1000, "LAST"}}) + lfos(1), 2);
        std::string split = instrument(1, 0, 0, 0, {{0, 60, 1}, {61, 127, 2}});
        // Every cut short of the whole resource fails: a tag, its stages or the split table
        // run past the end.
        for (u32 n = 0; n < good.size(); n++) {
            const u8* p = reinterpret_cast<const u8*>(good.data());
            if (n >= 14 && n < 14 + 2) continue; // the marker not yet found: no extended data
            SndInstrument* in = snd_buildInstrument(9, p, n);
            if (n < 16) {
                KCHECK(!in || n >= 14);
            } else {
                KCHECK(!in);
            }
            snd_freeInstrument(in);
        }
        for (u32 n = 0; n < split.size(); n++)
            KCHECK(!snd_buildInstrument(9, reinterpret_cast<const u8*>(split.data()), n));
        // A split count beyond the table.
        std::string big = split;
        big[12] = 0x7F;
        KCHECK(!snd_buildInstrument(9, reinterpret_cast<const u8*>(big.data()), u32(big.size())));
        // No such sample: no instrument.
        std::string none = instrument(77, 0);
        KCHECK(!snd_buildInstrument(9, reinterpret_cast<const u8*>(none.data()), u32(none.size())));
        return 0;
    }));
}

TEST(SndInstrument, Format1SampleAndSharedSamples) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        std::string pcm(300, '\0');
        for (u32 i = 0; i < pcm.size(); i++)
            pcm[i] = char(128 + (i % 50));
        KCHECK(irez::open_memory(irez::build({
            {"snd ", 5, "", sample8_format1(pcm, 11025u << 16, 67)},
            {"snd ", 6, "", be16(4) + std::string(100, '\0')},
            {"INST", 1, "", instrument(5, 0)},
            {"INST", 2, "", instrument(5, 0)},
            {"INST", 3, "", instrument(6, 0)},
        })));
        SndInstrument* a = snd_buildInstrument(1, nullptr, 0);
        KCHECK(a && a->bits == 8 && a->channels == 1 && a->frames == 300);
        KCHECK(a->rate == 11025u << 16 && a->sample_root == 67);
        KCHECK(memcmp(a->data, pcm.data(), 300) == 0);
        KCHECK(!snd_buildInstrument(3, nullptr, 0)); // format 4 is no sample
        SndInstrument* b = snd_buildInstrument(2, nullptr, 0);
        KCHECK(b && b->data == a->data);
        s32 slot = snd_sampleCacheIndex(a->data);
        KCHECK(slot >= 0 && snd_sampleEntryAt(slot)->references == 2);
        snd_freeInstrument(a);
        KCHECK(snd_sampleCacheIndex(b->data) == slot && snd_sampleEntryAt(slot)->references == 1);
        snd_freeInstrument(b);
        KCHECK(snd_sampleEntryAt(slot) == nullptr);
        // With caching off each instrument has a sample of its own.
        snd_setSampleCaching(nullptr, false);
        a = snd_buildInstrument(1, nullptr, 0);
        b = snd_buildInstrument(2, nullptr, 0);
        KCHECK(a && b && a->data != b->data);
        snd_freeInstrument(a);
        snd_freeInstrument(b);
        snd_setSampleCaching(nullptr, true);
        return 0;
    }));
}

TEST(SndInstrument, AmplitudeHookRescalesACopy) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        std::string pcm = {char(0), char(64), char(128), char(192), char(255)};
        pcm += std::string(100, char(128));
        KCHECK(irez::open_memory(irez::build({
            {"snd ", 5, "", sample8_format1(pcm, 11025u << 16, 60)},
            {"INST", 1, "", instrument(5, 0)},
            {"INST", 2, "", instrument(5, 0, 0, 0x10, {}, "", 0, 1, 2)},
        })));
        SndInstrument* plain = snd_buildInstrument(1, nullptr, 0);
        SndInstrument* half = snd_buildInstrument(2, nullptr, 0);
        KCHECK(plain && half && plain->data != half->data);
        const u8* h = static_cast<const u8*>(half->data);
        // (128 - i) / 2 rounded half away from zero, less 128.
        const u8 want[5] = {u8(64 - 128), u8(32 - 128), u8(0 - 128), u8(-32 - 128), u8(-64 - 128)};
        for (u32 i = 0; i < 5; i++)
            KCHECK(h[i] == want[i]);
        KCHECK(memcmp(plain->data, pcm.data(), 5) == 0);
        KCHECK(snd_sampleEntryAt(snd_sampleCacheIndex(half->data))->id == -5);
        snd_freeInstrument(plain);
        snd_freeInstrument(half);
        return 0;
    }));
}

TEST(SndNotes, PitchSplitsLoopsAndFolding) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        KCHECK(open_bank({
            {"INST", 1, "", instrument(1, 0)},
            {"INST", 2, "", instrument(0, 0, 0, 0, {{0, 59, 1}, {60, 127, 2}})},
            {"INST", 3, "", instrument(3, 0)},
            {"INST", 4, "", instrument(2, 0, 8)}, // the sample's own rate
            {"INST", 5, "", instrument(1, 127)},
        }));
        SndSong* song = new_song();
        for (s32 id = 1; id <= 5; id++)
            KCHECK(snd_loadInstrument(song, id) == SND_OK);
        SndMixer* m = snd_mixer;
        struct Case {
            s32 key, note;
            u32 pitch;
            s32 sample;
            bool loop;
        };
        const Case cases[] = {
            {1, 60, 0x10000, 1, true},
            {1, 72, 0x20000, 1, true},
            {1, 48, 0x8000, 1, true},
            {1, 0, 2048, 1, true},
            {5, 0, 683, 1, true},       // 127 below the root: folded up to
                                        // -19 semitones
            {2, 50, 36781, 1, true},    // the low split, root 60: 10 semitones down
            {2, 84, 0x20000, 2, false}, // the high split, root 72: an octave up
            {3, 60, 0x10000, 3, false}, // a loop of 10 frames is none
            {4, 72, 0x20000, 2, false}, // 44100 Hz at its root
        };
        for (const Case& c : cases) {
            snd_startNote(song, c.key, 0, 0, c.note, 100);
            SndVoice& v = m->voices[0];
            KCHECK(v.state == SND_VOICE_PLAYING);
            SndInstrument* in = snd_songInstrument(song, c.key);
            const SndInstrument* play =
                in->has_splits ? snd_instrumentSplits(in)[c.sample == 1 ? 0 : 1].sub : in;
            KCHECK(v.sample_start == ptr_word(play->data));
            KCHECK(play->sample_id == c.sample);
            u32 d = v.pitch > c.pitch ? v.pitch - c.pitch : c.pitch - v.pitch;
            KCHECK(d <= c.pitch / 200);
            KCHECK((v.loop_end != 0) == c.loop);
            snd_killAllNotes();
            KCHECK(v.state == SND_VOICE_FREE);
        }
        snd_unloadSongInstruments(song);
        for (s32 id = 1; id <= 5; id++)
            KCHECK(!snd_songHasInstrument(song, id));
        return 0;
    }));
}

TEST(SndNotes, VoiceChoiceDropRuleAndRetrigger) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        KCHECK(open_bank({{"INST", 1, "", instrument(1, 0)}}));
        SndSong* song = new_song();
        KCHECK(snd_loadInstrument(song, 1) == SND_OK);
        SndMixer* m = snd_mixer;
        u32 n = u32(m->song_voices);
        for (u32 i = 0; i < n; i++)
            snd_startNote(song, 1, 1, 0, s32(30 + i), 127);
        for (u32 i = 0; i < n; i++)
            KCHECK(m->voices[i].state == SND_VOICE_PLAYING && m->voices[i].note == 30 + i);
        s32 loud = m->voices[0].note_volume;
        // A note of an eighth of their volume or less finds no voice: dropped.
        snd_startNote(song, 1, 2, 0, 100, 16);
        for (u32 i = 0; i < n; i++)
            KCHECK(m->voices[i].channel == 1);
        // One voice much quieter than the new note (below an eighth) is taken.
        m->voices[7].note_volume = loud / 9 - 1;
        snd_startNote(song, 1, 2, 0, 100, 127);
        KCHECK(m->voices[7].channel == 2 && m->voices[7].note == 100);
        // A drum retrigger: a copy of the same key and channel whose sustain has decayed to an
        // eighth is taken before a quieter voice of another channel.
        m->voices[3].note_volume = 1;
        m->voices[12].envelope.sustain_scale = 0x1800;
        snd_startNote(song, 1, 1, 0, 99, 127);
        KCHECK(m->voices[12].note == 99 && m->voices[3].note == 33);
        // A releasing voice goes before a playing one.
        m->voices[20].state = SND_VOICE_RELEASING;
        snd_startNote(song, 1, 3, 0, 98, 127);
        KCHECK(m->voices[20].note == 98 && m->voices[20].state == SND_VOICE_PLAYING);
        // Sample voices are not song voices: kills leave them.
        m->voices[n].state = SND_VOICE_PLAYING;
        snd_killAllNotes();
        for (u32 i = 0; i < n; i++)
            KCHECK(m->voices[i].state == SND_VOICE_FREE);
        KCHECK(m->voices[n].state == SND_VOICE_PLAYING);
        m->voices[n].state = SND_VOICE_FREE;
        return 0;
    }));
}

TEST(SndNotes, ReleaseSustainPedalAndUnload) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        KCHECK(open_bank({{"INST", 1, "", instrument(1, 0)}}));
        SndSong* song = new_song();
        KCHECK(snd_loadInstrument(song, 1) == SND_OK);
        SndMixer* m = snd_mixer;
        song->channel_state[4].sustain = 1;
        snd_startNote(song, 1, 4, 0, 60, 100);
        snd_startNote(song, 1, 5, 0, 60, 100);
        snd_releaseNote(song, 4, 60);
        KCHECK(m->voices[0].state == SND_VOICE_PLAYING && m->voices[0].sustain == 2);
        snd_releaseNote(song, 5, 61);
        KCHECK(m->voices[1].state == SND_VOICE_PLAYING);
        snd_releaseNote(song, 5, 60);
        KCHECK(m->voices[1].state == SND_VOICE_RELEASING);
        // Without envelope a released note lasts its countdown of 8 slices, then ends.
        u32 slices = 0;
        static u8 out[4096];
        while (m->voices[1].state != SND_VOICE_FREE && slices < 50) {
            snd_mixSlice(0, out, 2048, 512);
            slices++;
        }
        KCHECK(slices == 9);
        KCHECK(m->voices[0].state == SND_VOICE_PLAYING);
        // Unloading the instrument stops its sounding voice first.
        SndInstrument* in = snd_songInstrument(song, 1);
        in->in_use = 1;
        KCHECK(snd_unloadInstrument(song, 1) == SND_SONG_BUSY);
        in->in_use = 0;
        KCHECK(snd_unloadInstrument(song, 1) == SND_OK);
        KCHECK(m->voices[0].state == SND_VOICE_FREE && m->voices[0].sample_start == 0);
        KCHECK(!snd_songHasInstrument(song, 1));
        // A song without program changes plays instrument 0.
        KCHECK(irez::open_memory(irez::build({{"INST", 0, "", instrument(1, 0)}})));
        s16 list[kSndInstruments];
        // One note on channel 0 and the end of the track, in a format-0 file.
        static const u8 file[] = {'M', 'T', 'h', 'd',  0,   0,   0, 6,    0,    0,  0, 1,
                                  0,   96,  'M', 'T',  'r', 'k', 0, 0,    0,    12, 0, 0x90,
                                  60,  100, 96,  0x80, 60,  0,   0, 0xFF, 0x2F, 0};
        void* data = snd_alloc(sizeof file);
        memcpy(data, file, sizeof file);
        song->midi_data = ptr_word(data);
        song->midi_length = sizeof file;
        KCHECK(snd_loadSongInstruments(song, list, true) == SND_OK);
        KCHECK(list[0] == 0 && list[1] == -1 && snd_songHasInstrument(song, 0));
        KCHECK(song->needed == nullptr);
        snd_unloadSongInstruments(song);
        return 0;
    }));
}

TEST(SndEnvelope, StagesSustainsAndRelease) {
    expect_ok(run_kernel([] {
        SndEnvelope e{};
        e.sustain_scale = 0x10000;
        e.stage_level[0] = 4096, e.stage_time[0] = 110000, e.stage_flag[0] = 0;
        e.stage_level[1] = 2048, e.stage_time[1] = 110000, e.stage_flag[1] = snd_type("SUST");
        e.stage_level[2] = 0, e.stage_time[2] = 55000, e.stage_flag[2] = snd_type("LAST");
        // Attack: 10 slices of 11000 microseconds to full level.
        for (int i = 1; i < 10; i++) {
            snd_envelopeStep(&e, true);
            s32 want = 4096 * i / 10;
            KCHECK(e.level >= want - 2 && e.level <= want + 2);
        }
        snd_envelopeStep(&e, true);
        KCHECK(e.level == 4096 && e.stage == 1);
        for (int i = 0; i < 30; i++)
            snd_envelopeStep(&e, true);
        KCHECK(e.level == 2048 && e.mode == snd_type("SUST") && e.stage == 1);
        // Release: on to the stage after the sustain, down to 0 in 5 slices.
        for (int i = 0; i < 5; i++)
            snd_envelopeStep(&e, false);
        KCHECK(e.mode == snd_type("LAST") && e.level == 0 && e.stage == 2);
        // A first stage flagged "SUST" ramps to its level while held; note off goes on to the
        // stage after it.
        SndEnvelope f{};
        f.sustain_scale = 0x10000;
        f.stage_level[0] = 3000, f.stage_time[0] = 110000, f.stage_flag[0] = snd_type("SUST");
        f.stage_level[1] = 0, f.stage_time[1] = 22000, f.stage_flag[1] = snd_type("LAST");
        snd_envelopeStep(&f, true);
        KCHECK(f.level > 250 && f.level < 350);
        for (int i = 0; i < 20; i++)
            snd_envelopeStep(&f, true);
        KCHECK(f.level == 3000 && f.stage == 0);
        snd_envelopeStep(&f, false);
        KCHECK(f.stage == 1 && f.level > 1450 && f.level < 1550);
        // Decaying sustains: -1 decays, -20 to -50 hold, levels below -50 are microseconds;
        // one beyond the decay table decays by its last entry.
        struct Case {
            s32 level;
            bool decays;
        };
        for (Case c : {Case{-1, true}, Case{-19, true}, Case{-20, false}, Case{-50, false},
                       Case{-2000000, true}, Case{-400000000, true}}) {
            SndEnvelope d{};
            d.sustain_scale = 0x10000;
            d.stage_level[0] = c.level, d.stage_flag[0] = snd_type("SUST");
            for (int i = 0; i < 20; i++)
                snd_envelopeStep(&d, true);
            KCHECK((d.sustain_scale < 0x10000) == c.decays);
            KCHECK(d.sustain_scale > 0);
        }
        KCHECK(snd_decayFactor(400000000) == 65504 && snd_decayFactor(0) == 0x10000);
        KCHECK(snd_semitoneRatio(60) == 0x10000 && snd_semitoneRatio(0) == 2048);
        KCHECK(snd_semitoneRatio(72) == 131072 && snd_semitoneRatio(-24) == 512);
        KCHECK(snd_fineRatio(0) == 65536 && snd_fineRatio(1) == 65566 &&
               snd_fineRatio(127) == 69402);
        return 0;
    }));
}

TEST(SndVoiceControl, LfosFoldingAndLoopCounts) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        KCHECK(open_bank(
            {{"INST", 1, "", instrument(1, 0, 0, 0, {}, "DMOD", 1)},
             {"INST", 2, "", instrument(1, 0, 0, 0, {}, lfo("VOLU", "SINE", 0, 2048, 900), 1)},
             {"INST", 3, "", instrument(1, 0, 0, 0, {}, lfo("VOLU", "SQUA", 100, 0, 900), 1)}}));
        SndSong* song = new_song();
        KCHECK(snd_loadInstrument(song, 1) == SND_OK && snd_loadInstrument(song, 2) == SND_OK);
        KCHECK(snd_loadInstrument(song, 3) == SND_OK);
        // A period too short for the phase's resolution keeps phase 0 (the square's low half).
        snd_fillRoutineTable(snd_mixer->stereo);
        snd_startNote(song, 3, 0, 0, 60, 100);
        snd_processVoice(&snd_mixer->voices[0], 0);
        KCHECK(snd_mixer->voices[0].lfos[0].phase == 0);
        KCHECK(snd_mixer->voices[0].volume_modulation == 4096 - 900);
        snd_killAllNotes();
        SndMixer* m = snd_mixer;
        snd_fillRoutineTable(m->stereo);
        // An LFO of period 0 gives its steady depth only.
        snd_startNote(song, 2, 0, 0, 60, 100);
        SndVoice& v = m->voices[0];
        snd_processVoice(&v, 0);
        KCHECK(v.volume_modulation == 4096 + 2048 && v.current_volume == 6144);
        snd_killAllNotes();
        // A pitch bend far below folds up by octaves.
        snd_startNote(song, 1, 0, 0, 60, 100);
        v.pitch_bend = -90 * 256;
        snd_processVoice(&v, 0);
        KCHECK(v.pitch == snd_semitoneRatio(-18)); // -30 semitones, an octave up
        // A loop limit of 3: three passes, then on to the end.
        v.pitch_bend = 0;
        v.last_pitch = 1;
        v.loop_limit = 3;
        v.position = 4500 << 12;
        u32 passes_seen = 0, slices = 0;
        while (v.state == SND_VOICE_PLAYING && slices < 400) {
            u32 before = v.loop_counter;
            memset(m->dry, 0, sizeof m->dry);
            snd_processVoice(&v, 0);
            passes_seen += v.loop_counter - before;
            slices++;
        }
        KCHECK(passes_seen == 3 && v.state == SND_VOICE_FREE);
        return 0;
    }));
}
