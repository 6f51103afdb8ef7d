// Tones and DTMF pairs: the sampling of a tone, the looping sample it hands to the sound engine,
// and DTMF pairs that a DTMF decoder recognises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "ruda/port/sound/tone.h"
#include "sim/testing/harness.h"
#include "tests/sound/engine_fixture.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

struct ShapeCase {
    u32 hz, ms;
    u32 played_hz, period, rate, duration_ms;
};

TEST(Tone, ShapeClampsAndChoosesThePeriod) {
    const ShapeCase cases[] = {
        {10, 1000, 20, 360, 7200, 1000},      // below the range: played at 20 Hz
        {20000, 1000, 11025, 4, 44100, 1000}, // above: 11025 Hz, 4 samples per period
        {440, 1000, 440, 74, 32560, 1000},    // 32768 / 440
        {122, 500, 122, 360, 43920, 500},     // still a full-table period
        {123, 500, 123, 266, 32718, 500},     // first frequency with 32768 / f
        {5999, 200, 5999, 5, 29995, 200},
        {6000, 200, 6000, 7, 42000, 200}, // 44100 / f above 5999 Hz
        {1000, 10, 1000, 32, 32000, 11},  // 10 ms or less becomes 11 ms
        {1000, 0, 1000, 32, 32000, 11},
    };
    for (const ShapeCase& c : cases) {
        ToneShape s = tone_shape(c.hz, c.ms);
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(s.frequency, c.played_hz);
        EXPECT_EQ(s.period, c.period);
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(s.duration_ms, c.duration_ms);
        EXPECT_EQ(s.periods_per_loop, 1024 / c.period);
        u32 periods = u32(u64(c.rate) * c.duration_ms / 1000 / c.period);
        u32 loops = periods / (1024 / c.period);
        EXPECT_EQ(s.loop_count, loops ? loops : 1u);
    }
}

TEST(Tone, SineTableIsRoundedSine) {
    for (int d = 0; d < 360; d++)
        EXPECT_EQ(kSineTable[d], s16(std::lround(32767.0 * std::sin(d * M_PI / 180.0)))) << d;
}

// A tone's voice holds a looping sample: K + 2 copies of one period, looped over the middle K,
// at the tone's rate; the voice's end releases the tone and calls its completion once.
TEST(Tone, VoiceSampleLoopsWholePeriods) {
    RunResult r = run_kernel([] {
        snd_test::boot_engine();
        static int completions;
        static KernelTone* done_tone;
        KernelTone* t = tone_create(440, 1000, 90, 7, [](KernelTone* x) {
            completions++;
            done_tone = x;
        });
        KCHECK(t && t->voice >= 0);
        SndVoiceInfo v;
        KCHECK(snd_voiceInfo(t->voice, &v) && v.started && v.user == t && v.volume == 90);
        const SndSample* s = v.sample;
        KCHECK(s->bits == 16 && s->channels == 1 && s->root_key == 60);
        KCHECK(s->rate == (32560u << 16) && s->loop_start == 74 && s->loop_end == 74 * 14);
        KCHECK(s->size == 2 * 74 * 15 && s->frames == 74 * 15);
        const s16* d = static_cast<const s16*>(s->data);
        for (u32 i = 0; i < s->frames; i++)
            KCHECK(d[i] == kSineTable[((i % 74) * 360) / 74]);
        KCHECK(v.loops == 32560 / 74 / 13 && t->loop_count == v.loops);
        s32 voice = t->voice;
        snd_finishVoice(voice, 0);
        KCHECK(completions == 1 && done_tone == t);
        KCHECK(!snd_voiceInfo(voice, &v));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The engine's sample voices (32 at start-up) are shared by the tones.
TEST(Tone, NoFreeVoiceGivesNullAndKeepsTheOthers) {
    RunResult r = run_kernel([] {
        snd_test::boot_engine();
        KernelTone* tones[32];
        for (auto& t : tones)
            KCHECK((t = tone_create(1000, 100, 50, 0, nullptr)) != nullptr);
        KCHECK(tone_create(1000, 100, 50, 0, nullptr) == nullptr);
        for (auto* t : tones)
            snd_finishVoice(t->voice, 0);
        KCHECK(tone_create(1000, 100, 50, 0, nullptr) != nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Dtmf, IndexOfEveryCharacter) {
    const char* keys = "123A456B789C*0#D";
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(dtmf_index(keys[i]), i);
    for (int c : {int('x'), int('a'), int('d'), int(' '), 0, 0x131, -1})
        EXPECT_EQ(dtmf_index(c), -1) << c;
}

// Plays one looping voice from its sample, resampled to `rate` with linear interpolation.
float voice_at(const SndSample* s, double t) {
    const s16* d = static_cast<const s16*>(s->data);
    double f = t * double(s->rate >> 16);
    auto frame = [&](u64 i) {
        if (i >= s->loop_end) i = s->loop_start + (i - s->loop_end) % (s->loop_end - s->loop_start);
        return float(d[i]);
    };
    u64 i = u64(f);
    float a = frame(i), b = frame(i + 1), w = float(f - double(i));
    return a + (b - a) * w;
}

std::string run_multimon(const std::string& path) {
    std::string cmd = "multimon-ng -q -c -a DTMF -t raw " + path + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string text;
    char line[256];
    while (p && fgets(line, sizeof line, p))
        text += line;
    if (p) pclose(p);
    return text;
}

// Every key is played as its pair, decoded by multimon-ng from the mixed voices at 22050 Hz;
// 'x' plays nothing and dtmf_stop ends both voices.
TEST(Dtmf, PairsDecodeAsTheirKeys) {
    std::string path = "/tmp/dtmf_pairs_" + std::to_string(getpid()) + ".raw";
    RunResult r = run_kernel([&] {
        snd_test::boot_engine();
        FILE* f = fopen(path.c_str(), "wb");
        KCHECK(f);
        const char* keys = "x123A456B789C*0#D";
        const int rate = 22050;
        for (const char* k = keys; *k; k++) {
            dtmf_start_char(*k, 100);
            KernelTone* row = dtmf_row_tone();
            KernelTone* col = dtmf_column_tone();
            if (*k == 'x') {
                KCHECK(!row && !col);
                continue;
            }
            KCHECK(row && col);
            SndVoiceInfo rv, cv;
            KCHECK(snd_voiceInfo(row->voice, &rv) && snd_voiceInfo(col->voice, &cv));
            for (int n = 0; n < rate / 5; n++) { // 200 ms of the pair
                double t = double(n) / rate;
                s16 v = s16((voice_at(rv.sample, t) + voice_at(cv.sample, t)) * 0.4f);
                fwrite(&v, 2, 1, f);
            }
            s16 silence[rate / 10] = {};
            fwrite(silence, 2, rate / 10, f);
            s32 rvoice = row->voice, cvoice = col->voice;
            dtmf_stop();
            KCHECK(!dtmf_row_tone() && !dtmf_column_tone());
            KCHECK(!snd_voiceInfo(rvoice, &rv) && !snd_voiceInfo(cvoice, &cv));
        }
        fclose(f);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string decoded = run_multimon(path);
    unlink(path.c_str());
    std::string expected;
    for (const char* k = "123A456B789C*0#D"; *k; k++)
        expected += std::string("DTMF: ") + *k + "\n";
    EXPECT_EQ(decoded, expected);
}

TEST(Dtmf, DPairAndToneEndingOnItsOwn) {
    RunResult r = run_kernel([] {
        snd_test::boot_engine();
        dtmf_start_d(60);
        KernelTone* row = dtmf_row_tone();
        KernelTone* col = dtmf_column_tone();
        KCHECK(row && col);
        SndVoiceInfo v;
        KCHECK(snd_voiceInfo(row->voice, &v) &&
               (v.sample->rate >> 16) / v.sample->loop_start == 941);
        KCHECK(snd_voiceInfo(col->voice, &v) &&
               (v.sample->rate >> 16) / v.sample->loop_start == 1633);
        // The row tone runs out by itself: only it leaves the pair.
        snd_finishVoice(row->voice, 0);
        KCHECK(!dtmf_row_tone() && dtmf_column_tone() == col);
        dtmf_stop();
        KCHECK(!dtmf_column_tone());
        dtmf_stop(); // nothing playing: nothing to do
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
