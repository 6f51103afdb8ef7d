// The sound engine's control layer and mixer: set-up rules, the eight rate codes, the voice
// budget and volumes, the clocks, the 16 song slots, the conversion with saturation and doubled
// frames, the mix routines' ends, loops, refills, ramps and filter limits, synchronized starts,
// and the output thread's whole slices.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kits/sound/snd.h"
#include "sim/testing/harness.h"
#include "sound/snd_song.h"
#include "sound/snd_util.h"
#include "tests/sound/engine_fixture.h"

using namespace sim::testing;

namespace {

void expect_ok(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SndControl, SetupRulesAndRateCodes) {
    expect_ok(run_kernel([] {
        kt::boot(false);
        // Without a mixer.
        KCHECK(snd_getMasterVolume() == 256 && snd_getEffectsVolume() == 256);
        KCHECK(snd_reconfigure(0, 6, 2, 7) == SND_NOT_READY);
        KCHECK(snd_setVoiceLimits(10, 6, 10) == SND_NOT_READY);
        KCHECK(snd_outputFramesPerSlice() == 0);
        struct Setup {
            u32 mode;
            s32 midi, mix, sample;
            s32 result;
        };
        const Setup setups[] = {
            {2, 40, 6, 33, SND_BAD_PARAMETER},
            {3, 40, 6, 32, SND_BAD_PARAMETER},
            {2, 1, 250, 1, SND_OK},
            {2, 1, 350, 1, SND_BAD_PARAMETER},
            {2, 2, 3, 0, SND_BAD_PARAMETER},
            {2, 0, 6, 0, SND_BAD_PARAMETER},
            {2, 40, 6, 32, SND_OK},
        };
        for (const Setup& s : setups)
            KCHECK(snd_setup(0, 6, s.mode, 7, s.midi, s.mix, s.sample) == s.result);
        SndMixer* m = snd_mixer;
        mon_enter(&m->monitor);
        KCHECK(m->master_volume == 256 && m->effects_volume == 768 && m->out16 && m->stereo);
        KCHECK(m->bytes_per_frame == 4 && m->song_voices == 40 && m->sample_voices == 32);
        KCHECK(snd_getOutputBytesPerSlice() == 2048);
        struct Rate {
            u32 hz, out, mix;
        };
        const Rate rates[9] = {{8000, 96, 96},    {22000, 256, 128}, {11000, 128, 128},
                               {22000, 256, 256}, {44100, 512, 256}, {24000, 288, 288},
                               {44100, 512, 512}, {48000, 576, 576}, {44100, 512, 512}};
        for (u32 code = 0; code < 9; code++) {
            KCHECK(snd_sampleRate(code) == rates[code].hz);
            if (code < 8) {
                KCHECK(snd_reconfigure(0, code, 1, 3) == SND_OK);
                KCHECK(m->rate_code == code && m->output_frames == s16(rates[code].out));
                KCHECK(m->mix_frames == rates[code].mix &&
                       m->mix_frames_quarter == rates[code].mix / 4);
                KCHECK(snd_outputBytesPerSlice() == rates[code].out * 4);
            }
        }
        KCHECK(snd_reconfigure(0, 8, 1, 3) == SND_BAD_PARAMETER);
        KCHECK(snd_reconfigure(0, 6, 3, 3) == SND_BAD_PARAMETER);
        KCHECK(snd_reconfigure(0, 6, 2, 1) == SND_OK && !m->stereo && m->bytes_per_frame == 2);
        KCHECK(snd_reconfigure(0, 6, 2, 7 | 8) == SND_OK && m->stereo_option);
        // The voice budget.
        struct Limits {
            s32 midi, mix, sample, result;
        };
        const Limits limits[] = {{0, 6, 0, SND_BAD_PARAMETER},   {72, 1, 0, SND_OK},
                                 {-1, 6, 10, SND_BAD_PARAMETER}, {40, 0, 10, SND_BAD_PARAMETER},
                                 {40, 6, 33, SND_BAD_PARAMETER}, {2, 60, 2, SND_OK}};
        for (const Limits& l : limits)
            KCHECK(snd_setVoiceLimits(l.midi, l.mix, l.sample) == l.result);
        s32 a, b, c;
        snd_getVoiceLimits(&a, &b, &c);
        KCHECK(a == 2 && b == 60 && c == 2);
        // The note-volume scale: 4 voices, mix level 60, master 256.
        KCHECK(m->note_scale == ((256 * ((4 * 4096) / (16 * 60))) & ~0xFF) / (16 * 4));
        snd_setUserReference(77);
        KCHECK(snd_getUserReference() == 77);
        return 0;
    }));
}

TEST(SndControl, EffectsVolumeClampsAndReleases) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static s16 data[64];
        static SndSample sample{16, 1, 64, 0, 0, 22050u << 16, 60, 128, data};
        s32 v = snd_startSample(&sample, 0, 100, 0, nullptr, nullptr, 0);
        KCHECK(v == 40); // the first sample voice follows the 40 song voices
        KCHECK(snd_playVoice(v) == SND_OK);
        SndVoice* voice = &snd_mixer->voices[v];
        KCHECK(voice->note_volume == ((768 * 100) / 256 * 256) / 256);
        snd_setEffectsVolume(2000);
        KCHECK(snd_getEffectsVolume() == 1280 && voice->state == SND_VOICE_PLAYING);
        KCHECK(voice->note_volume == ((100 * 256) / 256 * 1280) / 256);
        snd_setMasterVolume(128);
        KCHECK(snd_getMasterVolume() == 128 &&
               voice->note_volume == ((100 * 128) / 256 * 1280) / 256);
        snd_setEffectsVolume(-5);
        KCHECK(snd_getEffectsVolume() == 0 && voice->state == SND_VOICE_RELEASING);
        KCHECK(voice->release_countdown == 0 && voice->note_volume == 0);
        // Released at once: the next slice ends it.
        static u8 out[4096];
        KCHECK(snd_mixSlice(0, out, 2048, 512));
        KCHECK(voice->state == SND_VOICE_FREE);
        return 0;
    }));
}

TEST(SndClock, UnchangedDeviceCountChangesNothing) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndMixer* m = snd_mixer;
        m->mixed_frames = 1024;
        snd_updateOutputClock();
        u64 played = m->played_frames, latency = m->smoothed_latency, last = m->last_device_count;
        snd_updateOutputClock();
        KCHECK(m->played_frames == played && m->smoothed_latency == latency &&
               m->last_device_count == last);
        KCHECK(snd_playedMicroseconds() == played * 1000000 / 44100);
        return 0;
    }));
}

SndSong songs[18];
u32 done_count[18];

void song_done(SndSong* s, u32) {
    done_count[s - songs]++;
}

TEST(SndSongs, SixteenSlots) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        // A format-0 file whose one track only ends.
        static const u8 midi[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                  96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
        for (SndSong& s : songs) {
            s.midi_data = ptr_word(midi);
            s.midi_length = sizeof midi;
            s.midi_voices = 2;
            s.mix_level = 6;
            s.sample_voices = 4;
        }
        for (int i = 0; i < 16; i++)
            KCHECK(snd_startSong(&songs[i], song_done, false, false) == SND_OK);
        KCHECK(snd_mixer->songs_active && snd_mixer->voices_active);
        KCHECK(snd_startSong(&songs[16], song_done, false, false) == SND_TOO_MANY_SONGS);
        for (u32 i = 0; i < 16; i++)
            KCHECK(snd_mixer->songs[i] == ptr_word(&songs[i]));
        // Started again while in slot 0: restarted in slot 0, its channels reset.
        songs[0].channels[3].muted = 1;
        KCHECK(snd_startSong(&songs[0], song_done, false, false) == SND_OK);
        KCHECK(snd_mixer->songs[0] == ptr_word(&songs[0]) && !songs[0].channels[3].muted);
        KCHECK(songs[0].channels[0].transpose && !songs[0].channels[9].transpose);
        // Stopping runs the done callback once and frees the slot.
        KCHECK(snd_stopSong(&songs[5], 0) == SND_OK && done_count[5] == 1 && !snd_mixer->songs[5]);
        KCHECK(snd_stopSong(&songs[5], 0) == SND_OK && done_count[5] == 1);
        // A song whose MIDI data does not parse is not put into a slot.
        songs[17].midi_data = 0;
        KCHECK(snd_startSong(&songs[17], song_done, false, false) == SND_BAD_MIDI_FILE);
        KCHECK(!snd_mixer->songs[5]);
        KCHECK(snd_startSong(nullptr, nullptr, false, false) == SND_NULL_SONG);
        // Song voices: 2 + 4 asked beside 15 songs of 2 are cut to 72 - 4.
        songs[16].midi_voices = 40;
        KCHECK(snd_startSong(&songs[16], song_done, false, true) == SND_OK);
        KCHECK(songs[16].midi_voices == 68 && snd_mixer->song_voices == 68);
        KCHECK(snd_pauseSong(&songs[1]) == SND_OK && songs[1].paused);
        KCHECK(snd_resumeSong(&songs[1]) == SND_OK && !songs[1].paused);
        snd_holdAllSongs();
        KCHECK(snd_mixer->holding);
        snd_releaseAllSongs();
        KCHECK(!snd_mixer->holding);
        // All songs at once; each done callback once.
        KCHECK(snd_stopSong(nullptr, 0) == SND_OK);
        for (u32 i = 0; i < 16; i++)
            KCHECK(!snd_mixer->songs[i]);
        for (int i = 0; i < 17; i++)
            KCHECK(done_count[i] == 1);
        KCHECK(!snd_mixer->songs_active && !snd_mixer->voices_active);
        // A live song takes a free slot and solos its tracks.
        KCHECK(snd_startLiveSong(&songs[17], true) == SND_OK && songs[17].tracks[0].soloed);
        return 0;
    }));
}

TEST(SndMixer, ConversionSaturatesAndDoublesFrames) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndMixer* m = snd_mixer;
        const s32 words[8] = {1 << 24,    -(1 << 24),  (1 << 24) - 1, -(1 << 24) - 512,
                              512 * 1000, -512 * 1000, 0x7FFFFFFF,    s32(0x80000000u)};
        const s16 expect[8] = {32767, -32768, 32767, -32768, 1000, -1000, 32767, -32768};
        memset(m->dry, 0, sizeof m->dry);
        memcpy(m->dry, words, sizeof words);
        static u32 out[1152];
        snd_convertStereo16(out);
        for (int i = 0; i < 4; i++) {
            KCHECK(s16(out[i] >> 16) == expect[2 * i] && s16(out[i]) == expect[2 * i + 1]);
        }
        // A group within range is taken as it is.
        m->dry[8] = 512 * 7;
        m->dry[9] = -512 * 9;
        snd_convertStereo16(out);
        KCHECK(s16(out[4] >> 16) == 7 && s16(out[4]) == -9);
        // Rate code 4: 256 mixed frames become 512 output frames, each written twice.
        KCHECK(snd_reconfigure(0, 4, 2, 7) == SND_OK);
        for (u32 i = 0; i < 512; i++)
            m->dry[i] = s32(i) * 512;
        memset(out, 0xEE, sizeof out);
        snd_convertStereo16(out);
        for (u32 f = 0; f < 512; f++) {
            u32 mixed = f / 2;
            KCHECK(s16(out[f] >> 16) == s16(2 * mixed) && s16(out[f]) == s16(2 * mixed + 1));
        }
        KCHECK(out[512] == 0xEEEEEEEEu);
        KCHECK(snd_reconfigure(0, 4, 2, 1) == SND_OK);
        static s16 mono[1024];
        snd_convertMono16(mono);
        for (u32 f = 0; f < 512; f++)
            KCHECK(mono[f] == s16(f / 2));
        return 0;
    }));
}

// A voice on the sample channel playing data directly (no sample voice record).
SndVoice* test_voice(u32 index, const void* data, u32 frames, u32 bits, u32 channels) {
    SndVoice* v = &snd_mixer->voices[index];
    memset(v, 0, sizeof *v);
    v->channel = s8(kSndSampleChannel);
    v->sample_start = ptr_word(data);
    v->sample_end = v->sample_start + frames;
    v->sample_bits = u8(bits);
    v->sample_channels = u8(channels);
    v->pitch = 1 << 16;
    v->note_volume = 2048;
    v->current_volume = 4096;
    v->state = SND_VOICE_PLAYING;
    return v;
}

u32 voice_done_calls;
void count_done(u32, u32) {
    voice_done_calls++;
}

u32 refill_calls;
u32 refill_answer;
void refill(u32, u32, u32* frames) {
    refill_calls++;
    *frames = refill_answer;
}

TEST(SndMixer, EndsLoopsRefillsAndRamps) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine(3, 1); // 22000 Hz, 16-bit mono: one source frame per mixed frame
        SndMixer* m = snd_mixer;
        snd_fillRoutineTable(false);
        static s16 ramp[1000];
        for (int i = 0; i < 1000; i++)
            ramp[i] = s16(i * 8);
        // A one-shot of 101 frames ends after frame 99 (the last with a successor): the rest of
        // the slice gets nothing, and the done callback runs once.
        SndVoice* v = test_voice(50, ramp, 101, 16, 1);
        v->done = count_done;
        v->gain_left = 131072;
        v->note_volume = 2048; // target = 2048 * 4096 >> 6 = 131072
        memset(m->dry, 0, sizeof m->dry);
        m->routines[SND_MIX16](v, 0, 0);
        KCHECK(v->state == SND_VOICE_FREE && voice_done_calls == 1);
        for (u32 i = 0; i < 100; i++)
            KCHECK(m->dry[i] >> 9 == ramp[i]);
        for (u32 i = 100; i < 256; i++)
            KCHECK(m->dry[i] == 0);
        // A loop of 3 frames at step 4 wraps several times within one slice.
        v = test_voice(50, ramp, 100, 16, 1);
        v->loop_start = v->sample_start + 10;
        v->loop_end = v->sample_start + 13;
        v->pitch = 4 << 16;
        v->gain_left = 131072;
        memset(m->dry, 0, sizeof m->dry);
        m->routines[SND_MIX16](v, 1, 0);
        KCHECK(v->state == SND_VOICE_PLAYING);
        u32 pos = 0;
        for (u32 i = 0; i < 256; i++) {
            while (pos >= 13)
                pos -= 3;
            KCHECK(m->dry[i] >> 9 == ramp[pos]);
            pos += 4;
        }
        // A loop of length 0, or one ending past the sample, plays as no loop.
        for (u32 end : {10u, 200u}) {
            v = test_voice(50, ramp, 100, 16, 1);
            v->loop_start = v->sample_start + 10;
            v->loop_end = v->sample_start + end;
            m->routines[SND_MIX16](v, 1, 0);
            KCHECK(v->state == SND_VOICE_FREE);
        }
        // A double-buffered voice whose refill gives 0 frames ends in that slice.
        static s16 halves[2][64];
        v = test_voice(50, halves[0], 64, 16, 1);
        v->half[0] = ptr_word(halves[0]);
        v->half[1] = ptr_word(halves[1]);
        v->loop_start = v->sample_start;
        v->loop_end = v->sample_end;
        v->refill = refill;
        v->done = count_done;
        refill_answer = 64;
        m->routines[SND_MIX16](v, 1, 0);
        KCHECK(refill_calls == 3 &&
               v->state == SND_VOICE_PLAYING); // 256 frames over 64-frame halves
        KCHECK(v->sample_start == ptr_word(halves[1]) && v->release_countdown == 0x7FFF);
        refill_answer = 0;
        voice_done_calls = 0;
        m->routines[SND_MIX16](v, 1, 0);
        KCHECK(v->state == SND_VOICE_FREE && voice_done_calls == 1 && refill_calls == 4);
        // An 8-bit sample of 128 adds nothing; -32768 at gain 131072 converts to -32768.
        static u8 silence8[300];
        memset(silence8, 128, sizeof silence8);
        v = test_voice(50, silence8, 300, 8, 1);
        v->gain_left = 131072;
        memset(m->dry, 0, sizeof m->dry);
        m->routines[SND_MIX8_FAST](v, 0, 0);
        for (u32 i = 0; i < 256; i++)
            KCHECK(m->dry[i] == 0);
        static s16 low[300];
        for (s16& s : low)
            s = -32768;
        v = test_voice(50, low, 300, 16, 1);
        v->gain_left = 131072;
        m->routines[SND_MIX16_FAST](v, 0, 0);
        static s16 out[256];
        snd_convertMono16(out);
        KCHECK(out[0] == -32768 && out[255] == -32768);
        // A ramp from 0 reaches its target within the division's rounding at the last group.
        v = test_voice(50, low, 300, 16, 1);
        v->gain_left = 0;
        v->note_volume = 1000; // target 64000
        m->routines[SND_MIX16_FAST](v, 0, 0);
        KCHECK(v->gain_left <= 64000 && v->gain_left > 64000 - 16 * 64);
        // Filter values out of range are clamped and stored clamped.
        v = test_voice(50, low, 300, 16, 1);
        v->filter_amount = 999;
        v->filter_cutoff = 10;
        v->filter_resonance = 1000;
        m->routines[SND_MIX_LPF16](v, 0, 0);
        KCHECK(v->filter_amount == 255 && v->filter_cutoff == 512 && v->filter_resonance == 256);
        v->filter_amount = -999;
        v->filter_cutoff = 0x9000;
        m->routines[SND_MIX_LPF16_FAST](v, 0, 0);
        KCHECK(v->filter_amount == -255 && v->filter_cutoff == 0x7F00);
        return 0;
    }));
}

TEST(SndMixer, SynchronizedStartsByGroup) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndMixer* m = snd_mixer;
        static s16 data[4096];
        for (u32 i : {41u, 42u, 43u}) {
            SndVoice* v = test_voice(i, data, 4096, 16, 1);
            v->state = SND_VOICE_ARMED;
            v->sync_group = i == 43 ? 9 : 5;
        }
        m->voices_active = 1; // as a playing voice would have set it
        static u8 out[2048];
        KCHECK(snd_mixSlice(0, out, 2048, 512));
        KCHECK(m->voices[41].state == SND_VOICE_PLAYING &&
               m->voices[42].state == SND_VOICE_PLAYING);
        KCHECK(m->voices[41].start_time == m->voices[42].start_time);
        KCHECK(m->voices[41].sync_group == 0 && m->voices[43].state == SND_VOICE_ARMED);
        KCHECK(snd_mixSlice(0, out, 2048, 512));
        KCHECK(m->voices[43].state == SND_VOICE_PLAYING);
        return 0;
    }));
}

// Whole slices fill a buffer while another fits: at rate code 5 (1152 bytes a slice) an 8192-byte
// buffer takes 7 slices; the engine time and frames mixed advance per slice that sounded.
TEST(SndOutput, WholeSlicesInsideTheBuffer) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine(5, 3);
        SndMixer* m = snd_mixer;
        static s16 data[100000];
        SndVoice* v = test_voice(45, data, 100000, 16, 1);
        snd_setVoiceState(v, SND_VOICE_PLAYING);
        static u8 buffer[8192 + 64];
        memset(buffer, 0xA5, sizeof buffer);
        u32 time = m->engine_time;
        KCHECK(snd_fillBuffer(0, buffer, 8192) == 7 * 1152);
        KCHECK(buffer[7 * 1152] == 0xA5 && buffer[8192] == 0xA5);
        KCHECK(m->engine_time == time + 7 * 11610 && m->mixed_frames == 7 * 288);
        KCHECK(snd_reconfigure(0, 6, 2, 3) == SND_OK);
        KCHECK(snd_fillBuffer(0, buffer, 8192) == 8192);
        // Idle: nothing written.
        snd_setVoiceState(v, SND_VOICE_FREE);
        KCHECK(snd_fillBuffer(0, buffer, 8192) == 0 && !m->voices_active);
        return 0;
    }));
}

// Golden signals: a 16-bit mono sine played at pitch steps 1.0, 0.5 and 1.5 at rate codes 0, 3,
// 6 and 7, rendered slice by slice, against the numpy model of the interpolation and the gain
// ramp (tests/sound/snd_model.py).
TEST(SndMixer, GoldenSinesAgainstTheModel) {
    const u32 codes[] = {0, 3, 6, 7};
    const u32 pitches[] = {0x10000, 0x8000, 0x18000};
    const u32 slices = 40;
    for (u32 code : codes) {
        for (u32 pitch : pitches) {
            static u32 c, p;
            static std::string path;
            c = code;
            p = pitch;
            path = "/tmp/snd_golden_" + std::to_string(getpid()) + "_" + std::to_string(code) +
                   "_" + std::to_string(pitch) + ".raw";
            RunResult r = run_kernel([] {
                snd_test::boot_engine(c, 3);
                static s16 sine[2001];
                for (int n = 0; n < 2001; n++)
                    sine[n] = s16(std::lround(30000 * std::sin(2 * M_PI * n / 50)));
                static SndSample sample{16, 1, 2001, 50, 1950, 22050u << 16, 60, 4002, sine};
                s32 v = snd_startSample(&sample, 0, 127, 0, nullptr, nullptr, 0);
                KCHECK(v >= 0);
                snd_mixer->voices[v].pitch = p;
                KCHECK(snd_playVoice(v) == SND_OK);
                FILE* f = fopen(path.c_str(), "wb");
                KCHECK(f);
                u32 bytes = snd_outputBytesPerSlice();
                static u8 out[4096];
                for (u32 i = 0; i < slices; i++) {
                    KCHECK(snd_mixSlice(0, out, bytes, snd_outputFramesPerSlice()));
                    KCHECK(fwrite(out, 1, bytes, f) == bytes);
                }
                fclose(f);
                return 0;
            });
            ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
            std::string cmd = std::string(DEBIAN_PYTHON3 " ") + SOUND_TEST_DIR +
                              "/snd_model.py golden " + std::to_string(code) + " " +
                              std::to_string(pitch) + " " + std::to_string(slices) + " " + path +
                              " 2>&1";
            FILE* py = popen(cmd.c_str(), "r");
            std::string said;
            char line[256];
            while (py && fgets(line, sizeof line, py))
                said += line;
            int status = py ? pclose(py) : -1;
            unlink(path.c_str());
            EXPECT_EQ(status, 0) << "rate code " << code << ", pitch " << pitch << ": " << said;
        }
    }
}

} // namespace
