// PCM output streams, sample voices and reverberation on the engine set up as at start-up (the
// test mixes the slices itself with the mixer monitor held, and serves the streams after each
// slice as the output thread does): the callback messages a client sees, the data it wrote as
// the mix plays it, loops, sync groups, fades and the delay-line taps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/thread.h"
#include "sim/testing/harness.h"
#include "sound/snd_hooks.h"
#include "sound/snd_stream.h"
#include "sound/snd_voice.h"
#include "tests/sound/engine_fixture.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

void expect_ok(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A client of one stream: 16-bit mono frames from `data`, at most `per_request` frames per data
// request, the answer 20 with the last frames; every message is logged.
struct Client {
    const s16* data;
    u32 frames;
    u32 at;
    u32 per_request;
    u32 requests;
    u32 requests_after_end;
    bool ended;
    bool hold; // answer no frames (and 0) while set
    std::vector<s32> log;
};
Client g_client;

s32 client_fill(u32, s32 message, SndStreamInfo* info) {
    Client& c = g_client;
    c.log.push_back(message);
    switch (message) {
    case SND_STREAM_CREATE:
        info->data = snd_alloc(info->length * 2);
        return info->data ? 0 : 2;
    case SND_STREAM_DESTROY:
        snd_free(info->data);
        return 0;
    case SND_STREAM_DATA: {
        c.requests++;
        if (c.ended) c.requests_after_end++;
        u32 n = 0;
        if (!c.hold) {
            n = info->length < c.per_request ? info->length : c.per_request;
            if (n > c.frames - c.at) n = c.frames - c.at;
            memcpy(info->data, c.data + c.at, n * 2);
            c.at += n;
        }
        info->length = n;
        if (c.at >= c.frames && !c.hold) {
            c.ended = true;
            return kSndStreamEnd;
        }
        return 0;
    }
    default:
        return message >= 1 && message <= 10 ? 0 : kSndStreamUnsupported;
    }
}

u32 count(const std::vector<s32>& log, s32 message) {
    u32 n = 0;
    for (s32 m : log)
        n += m == message;
    return n;
}

// One slice mixed, the played-frame estimate and the service, as on the output thread; the
// left channel of the slice (stereo output) is appended to *out.
void slice(std::vector<s32>* out = nullptr) {
    static u32 words[576];
    snd_mixSlice(0, words, snd_outputBytesPerSlice(), snd_outputFramesPerSlice());
    snd_streamTrackPlayed();
    if (out)
        for (u32 i = 0; i < snd_outputFramesPerSlice(); i++)
            out->push_back(s16(words[i] >> 16));
}

// Where the data d starts in the mixed frames out: the first frame after the silence before it,
// with all of d following.
u32 sound_start(const std::vector<s32>& out, const std::vector<s16>& d) {
    u32 first = 0;
    while (first < out.size() && out[first] == 0)
        first++;
    KCHECK(first + d.size() <= out.size());
    return first;
}

// The frames of d that the mixed frames from out[first] on miss by more than 2, at the gain of
// the first frame; *first_bad the first of them.
u32 frames_off(const std::vector<s32>& out, const std::vector<s16>& d, u32 first, u32* first_bad) {
    double gain = double(out[first]) / d[0];
    u32 bad = 0;
    for (u32 i = 0; i < d.size(); i++) {
        double want = d[i] * gain;
        if (out[first + i] < want - 2 || out[first + i] > want + 2) {
            if (!bad) *first_bad = i;
            bad++;
        }
    }
    return bad;
}

// A ramp of distinct values, so that a repeated or missing frame shows.
std::vector<s16> ramp(u32 n) {
    std::vector<s16> d(n);
    for (u32 i = 0; i < n; i++)
        d[i] = s16(-5000 + s32((i * 7) % 10000));
    return d;
}

SndStream* start_client(const std::vector<s16>& d, u32 per_request, u32 bytes = 4000,
                        u32 rate = 44100) {
    g_client = Client{d.data(), u32(d.size()), 0, per_request, 0, 0, false, false, {}};
    SndStream* s = snd_streamCreate(0, 7, client_fill, bytes, rate << 16, 16, 1);
    KCHECK(s && snd_streamIsValid(s) && snd_streamCreateResult(s) == 0);
    return s;
}

// At 44100 Hz into 44100 Hz output a stream plays its frames one for one: the mix holds every
// frame once, in order, each the frame times one gain (the data as written, no gap or repeat
// at the swaps of the halves), and its last frame before the end (no truncated tail).
TEST(SndStream, PlaysEveryFrameOnceAcrossTheHalves) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(20000);
        // 2000 bytes is the kernel sound player's buffer: at 44100 Hz its halves would be
        // shorter than a slice.
        const u32 cases[][2] = {{4000, 5000}, {4000, 700}, {2000, 5000}, {2000, 700}};
        for (const auto& c : cases) {
            u32 bytes = c[0], per_request = c[1];
            SndStream* s = start_client(d, per_request, bytes);
            KCHECK(snd_streamStart(s) == SND_OK);
            std::vector<s32> out;
            for (u32 i = 0; i < 400 && snd_streamIsValid(s); i++)
                slice(&out);
            KCHECK(!snd_streamIsValid(s) && snd_streamCount() == 0);
            // The first non-zero frame starts the data; the gain is the ratio there.
            u32 first = 0;
            while (first < out.size() && out[first] == 0)
                first++;
            KCHECK(first + d.size() <= out.size());
            double gain = double(out[first]) / d[0];
            u32 bad = 0;
            for (u32 i = 0; i < d.size(); i++) {
                double want = d[i] * gain;
                if (out[first + i] < want - 2 || out[first + i] > want + 2) bad++;
            }
            if (bad) fail((std::to_string(bad) + " frames differ with " +
                           std::to_string(per_request) + " frames a request into " +
                           std::to_string(bytes) + " bytes").c_str());
            for (u32 i = first + u32(d.size()) + 1; i < out.size(); i++)
                KCHECK(out[i] == 0);
            KCHECK(count(g_client.log, SND_STREAM_ENDED) == 1);
            KCHECK(count(g_client.log, SND_STREAM_DESTROY) == 1);
            KCHECK(g_client.requests_after_end == 0);
        }
        return 0;
    }));
}

// A stream whose rate the mix's 20.12 step cannot hold exactly still plays at its own rate:
// over 400 slices (4.6 s at 44100 Hz) a tone's last rising zero crossing lies where its first
// and its period say, within half a frame (54 ppm slow would put a 16 kHz stream 11 frames
// late), and the tone is heard at its frequency.
TEST(SndStream, PlaysAtItsOwnRateWhenTheStepIsInexact) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        const u32 cases[][2] = {{8000, 500}, {16000, 1000}, {32000, 1000}, {11025, 441}};
        for (const auto& c : cases) {
            u32 rate = c[0], hz = c[1], period = rate / hz;
            static std::vector<s16> d;
            d.assign(rate * 5, 0);
            for (u32 i = 0; i < d.size(); i++)
                d[i] = s16(12000 * __builtin_sin(6.283185307179586 * (i % period) / period));
            SndStream* s = start_client(d, 5000, 8000, rate);
            KCHECK(snd_streamStart(s) == SND_OK);
            std::vector<s32> out;
            for (u32 i = 0; i < 400; i++)
                slice(&out);
            snd_streamStop(0, s);
            for (u32 i = 0; i < 20 && snd_streamIsValid(s); i++)
                slice();
            std::vector<double> up; // rising zero crossings, in output frames
            for (u32 i = 1; i < out.size(); i++)
                if (out[i - 1] < 0 && out[i] >= 0)
                    up.push_back(i - 1 + double(out[i - 1]) / (out[i - 1] - out[i]));
            KCHECK(up.size() > 100);
            double each = 44100.0 / hz;
            // The first crossings after the start, and the last one of the tone.
            double first = up[2], last = up.back();
            double periods = __builtin_round((last - first) / each);
            double late = last - first - periods * each;
            if (late > 0.5 || late < -0.5)
                fail((std::to_string(rate) + " Hz: the tone's last crossing is " +
                      std::to_string(late) + " frames from where its period puts it")
                         .c_str());
        }
        return 0;
    }));
}

// The end of data: message 8 once, never 7 or 10, and no data request after the answer 20.
TEST(SndStream, EndOfDataEndsWithMessage8Only) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(3000);
        SndStream* s = start_client(d, 1000);
        KCHECK(snd_streamStart(s) == SND_OK);
        for (u32 i = 0; i < 50 && snd_streamIsValid(s); i++)
            slice();
        KCHECK(!snd_streamIsValid(s));
        const std::vector<s32>& log = g_client.log;
        KCHECK(count(log, SND_STREAM_ENDED) == 1 && count(log, SND_STREAM_SILENT) == 0 &&
               count(log, SND_STREAM_DRY) == 0 && count(log, SND_STREAM_AUDIBLE) == 1);
        KCHECK(log.front() == SND_STREAM_CREATE && log.back() == SND_STREAM_DESTROY);
        KCHECK(g_client.requests_after_end == 0);
        return 0;
    }));
}

// A stream whose first requests bring nothing is drained (state 5): it starts silently and
// plays once the data comes.
TEST(SndStream, DrainedAtCreateStartsSilentlyAndPlaysWhenDataComes) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(5000);
        g_client = Client{d.data(), u32(d.size()), 0, 1000, 0, 0, false, true, {}};
        SndStream* s = snd_streamCreate(0, 7, client_fill, 4000, 44100u << 16, 16, 1);
        KCHECK(s && s->state == SND_STREAM_DRAINED_AT_CREATE && s->drained);
        KCHECK(snd_streamStart(s) == SND_OK && s->voice < 0);
        std::vector<s32> out;
        for (int i = 0; i < 3; i++)
            slice(&out);
        for (s32 v : out)
            KCHECK(v == 0);
        g_client.hold = false;
        out.clear();
        for (int i = 0; i < 3; i++)
            slice(&out);
        u32 loud = 0;
        for (s32 v : out)
            loud += v != 0;
        KCHECK(loud > 900 && s->voice >= 0);
        snd_streamStop(0, s);
        slice();
        KCHECK(!snd_streamIsValid(s));
        return 0;
    }));
}

// A refill of a started stream that ran dry plays what the refill brought, followed by the
// rest: every frame once, none skipped by the service's own fill. A stopped stream is not
// refilled.
TEST(SndStream, RefillOfADryStreamPlaysTheRefilledFramesFirst) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(6000);
        g_client = Client{d.data(), u32(d.size()), 0, 1500, 0, 0, false, true, {}};
        SndStream* s = snd_streamCreate(0, 7, client_fill, 4000, 44100u << 16, 16, 1);
        KCHECK(s && snd_streamStart(s) == SND_OK);
        std::vector<s32> out;
        slice(&out);
        slice(&out);
        g_client.hold = false;
        KCHECK(snd_streamRefill(0, s) == SND_OK && g_client.at == s->frames[0] && s->voice >= 0);
        for (u32 i = 0; i < 100 && snd_streamIsValid(s); i++)
            slice(&out);
        KCHECK(!snd_streamIsValid(s));
        u32 first = sound_start(out, d);
        u32 first_bad = 0;
        if (frames_off(out, d, first, &first_bad))
            fail(("frame " + std::to_string(first_bad) + " differs").c_str());
        KCHECK(count(g_client.log, SND_STREAM_ENDED) == 1);

        g_client = Client{d.data(), u32(d.size()), 0, 1500, 0, 0, false, false, {}};
        s = snd_streamCreate(0, 7, client_fill, 4000, 44100u << 16, 16, 1);
        KCHECK(s && snd_streamStart(s) == SND_OK);
        slice();
        snd_streamStop(0, s);
        KCHECK(snd_streamRefill(0, s) == 15);
        slice();
        slice();
        KCHECK(!snd_streamIsValid(s) && snd_streamCount() == 0);
        return 0;
    }));
}

TEST(SndStream, PauseGivesMessage7AndResumeMessage6) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(40000);
        SndStream* s = start_client(d, 4000);
        KCHECK(snd_streamStart(s) == SND_OK);
        slice();
        slice();
        KCHECK(count(g_client.log, SND_STREAM_AUDIBLE) == 1);
        snd_streamPause(s);
        std::vector<s32> out;
        slice(&out);
        slice(&out);
        KCHECK(count(g_client.log, SND_STREAM_SILENT) == 1);
        for (s32 v : out)
            KCHECK(v == 0);
        snd_streamResume(s);
        out.clear();
        slice(&out);
        slice(&out);
        KCHECK(count(g_client.log, SND_STREAM_AUDIBLE) == 2 && out.back() != 0);
        snd_streamStop(0, s);
        slice();
        slice();
        KCHECK(!snd_streamIsValid(s) && count(g_client.log, SND_STREAM_SILENT) == 2);
        return 0;
    }));
}

// A stream paused inside a half goes on from the frame it stopped at: what plays before the
// pause and after the resume is every frame once, in order, whether the pause comes early or
// late in a half, just after a swap or in the last half of the data (which then still plays to
// its end); the stream's position stands still over the pause.
TEST(SndStream, ResumeGoesOnFromThePausedFrame) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        // Never 0, so the start of the sound shows.
        static std::vector<s16> d(20000);
        for (u32 i = 0; i < d.size(); i++)
            d[i] = s16(1000 + (i * 7) % 10000);
        for (u32 before : {1u, 2u, 3u, 4u, 5u, 7u, 9u, 36u, 37u, 38u, 39u}) {
            SndStream* s = start_client(d, 5000);
            KCHECK(snd_streamStart(s) == SND_OK);
            std::vector<s32> out, paused;
            for (u32 i = 0; i < before; i++)
                slice(&out);
            snd_streamPause(s);
            u64 at_pause = snd_streamPosition(s);
            slice(&paused);
            slice(&paused);
            for (s32 v : paused)
                KCHECK(v == 0);
            if (snd_streamPosition(s) != at_pause)
                fail("position %llu at the pause after %u slices, %llu paused",
                     (unsigned long long)at_pause, before,
                     (unsigned long long)snd_streamPosition(s));
            snd_streamResume(s);
            for (u32 i = 0; i < 400 && snd_streamIsValid(s); i++)
                slice(&out);
            KCHECK(!snd_streamIsValid(s));
            u32 first = sound_start(out, d);
            u32 first_bad = 0, bad = frames_off(out, d, first, &first_bad);
            if (bad)
                fail("paused after %u slices: %u frames differ from frame %u on", before, bad,
                     first_bad);
            for (u32 i = first + u32(d.size()) + 1; i < out.size(); i++)
                KCHECK(out[i] == 0);
        }
        return 0;
    }));
}

// Stopping a stream that never delivered a frame destroys it without a stop event.
TEST(SndStream, StopWithoutDataDestroysWithoutEvents) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(100);
        g_client = Client{d.data(), u32(d.size()), 0, 100, 0, 0, false, true, {}};
        SndStream* s = snd_streamCreate(0, 7, client_fill, 4000, 44100u << 16, 16, 1);
        KCHECK(s);
        snd_streamStop(0, s);
        KCHECK(snd_streamIsValid(s)); // destroyed by the next service
        slice();
        KCHECK(!snd_streamIsValid(s) && snd_streamCount() == 0);
        const std::vector<s32>& log = g_client.log;
        KCHECK(count(log, SND_STREAM_SILENT) + count(log, SND_STREAM_ENDED) +
                   count(log, SND_STREAM_DRY) == 0);
        KCHECK(log.back() == SND_STREAM_DESTROY);
        // Every later call finds no stream.
        KCHECK(snd_streamStart(s) == 1 && snd_streamGetVolume(s) == 0 &&
               snd_streamRefill(0, s) == 15);
        return 0;
    }));
}

TEST(SndStream, FadeWithStopAtEndDestroysAtTheBound) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(200000);
        SndStream* s = start_client(d, 4000);
        KCHECK(snd_streamStart(s) == SND_OK);
        snd_streamFade(s, 20 << 16, 60, 127, true); // 127 down by 20 a slice to 60
        slice();
        KCHECK(snd_streamGetVolume(s) == 107);
        slice();
        slice();
        KCHECK(snd_streamGetVolume(s) == 67 && snd_streamIsValid(s));
        slice(); // 47 is below the bound: 60, the end of the fade and the stop
        slice();
        KCHECK(!snd_streamIsValid(s));
        return 0;
    }));
}

// The played-frame factor follows the output rate.
TEST(SndStream, OutputRateChangeRecomputesTheFactor) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(100000);
        SndStream* s = start_client(d, 4000, 4000, 22050);
        KCHECK(snd_streamStart(s) == SND_OK);
        slice();
        KCHECK(s->factor_rate == 44100 && s->factor == (1u << 23));
        KCHECK(snd_reconfigure(0, 7, 2, 7) == SND_OK);
        slice();
        KCHECK(s->factor_rate == 48000 && s->factor == u32((u64(22050) << 24) / 48000));
        snd_streamSetRate(s, 11025u << 16);
        slice();
        KCHECK(s->factor == u32((u64(11025) << 24) / 48000) && snd_streamGetRate(s) == 11025u << 16);
        snd_streamStop(0, s);
        slice();
        return 0;
    }));
}

// A client failing its create message or its first data request after frames gets null, and
// nothing stays linked.
TEST(SndStream, ClientFailuresAtCreationGiveNull) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static int destroyed;
        auto no_memory = [](u32, s32 m, SndStreamInfo*) -> s32 { return m == 1 ? 2 : 0; };
        KCHECK(!snd_streamCreate(0, 0, no_memory, 4000, 8000u << 16, 16, 1));
        static s16 buffer[3000];
        auto bad_data = [](u32, s32 m, SndStreamInfo* i) -> s32 {
            if (m == 1) i->data = buffer;
            if (m == 2) destroyed++;
            if (m != 3) return 0;
            i->length = 10;
            return 5;
        };
        KCHECK(!snd_streamCreate(0, 0, bad_data, 4000, 8000u << 16, 16, 1) && destroyed == 1);
        KCHECK(!snd_streamCreate(0, 0, nullptr, 4000, 8000u << 16, 16, 1));
        KCHECK(!snd_streamCreate(0, 0, bad_data, 4000, 8000u << 16, 12, 1));
        KCHECK(!snd_streamCreate(0, 0, bad_data, 4000, 8000u << 16, 16, 3));
        KCHECK(snd_streamCount() == 0);
        return 0;
    }));
}

// Two streams of a group start in the same slice, at the same engine time.
TEST(SndStream, GroupStartsItsMembersTogether) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static std::vector<s16> d = ramp(100000);
        SndStream* a = start_client(d, 4000);
        SndStream* b = start_client(d, 4000);
        SndStreamGroup* g = snd_streamGroupAdd(snd_streamGroupNew(a, 0), snd_streamGroupNew(b, 0));
        KCHECK(g && g->next && snd_streamGroupStream(g) == a);
        KCHECK(snd_streamGroupStart(g) == SND_OK);
        KCHECK(snd_mixer->voices[a->voice].state == SND_VOICE_ARMED &&
               snd_mixer->voices[b->voice].state == SND_VOICE_ARMED);
        slice();
        SndVoice& va = snd_mixer->voices[a->voice];
        SndVoice& vb = snd_mixer->voices[b->voice];
        KCHECK(va.state == SND_VOICE_PLAYING && vb.state == SND_VOICE_PLAYING &&
               va.start_time == vb.start_time && va.position == vb.position);
        snd_streamGroupStop(g);
        snd_streamGroupFree(g);
        slice();
        KCHECK(snd_streamCount() == 0);
        return 0;
    }));
}

// --- sample voices ------------------------------------------------------------------------------

s16 g_data[4000];
SndSample g_sample{16, 1, 4000, 0, 0, 22050u << 16, 60, 8000, g_data};

TEST(SndVoice, LoopPointsNeedMoreThan20Frames) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        struct Case {
            u32 start, end;
            bool taken;
        };
        const Case cases[] = {{100, 121, true}, {100, 120, false}, {121, 100, false}, {0, 0, false}};
        for (const Case& c : cases) {
            s32 v = snd_startSampleVoice(g_data, 4000, 22050u << 16, c.start, c.end, 0, 100, 0, 0,
                                         16, 1, nullptr, nullptr);
            KCHECK(v >= 0);
            SndVoice& r = snd_mixer->voices[v];
            KCHECK((r.loop_end != 0) == c.taken);
            if (c.taken) KCHECK(r.loop_start == ptr_word(g_data) + c.start);
            snd_voiceStop(v);
            // The same rule for a later change of the loop.
            v = snd_startSampleVoice(g_data, 4000, 22050u << 16, 0, 0, 0, 100, 0, 0, 16, 1,
                                     nullptr, nullptr);
            snd_setVoiceLoop(v, c.start, c.end);
            KCHECK((snd_mixer->voices[v].loop_end != 0) == c.taken);
            snd_voiceStop(v);
        }
        KCHECK(snd_startSampleVoice(g_data, 0x100000, 22050u << 16, 0, 0, 0, 1, 0, 0, 16, 1,
                                    nullptr, nullptr) == -1);
        // A start frame beyond the sample plays from its first frame.
        s32 v = snd_startSample(&g_sample, 0, 100, 0, nullptr, nullptr, 5000);
        KCHECK(snd_getVoicePosition(v) == 0);
        snd_voiceStop(v);
        v = snd_startSample(&g_sample, 0, 100, 0, nullptr, nullptr, 300);
        KCHECK(snd_getVoicePosition(v) == 300);
        snd_voiceStop(v);
        return 0;
    }));
}

// Two threads taking sample voices at once never get the same voice: all 32 are handed out
// once each, and the 33rd start finds none.
namespace race {
s32 taken[2][16];
u32 taker(u32 n) {
    for (int i = 0; i < 16; i++) {
        taken[n][i] = snd_startSampleVoice(g_data, 4000, 22050u << 16, 0, 0, 0, 10, 0, n, 16, 1,
                                           nullptr, nullptr);
        thr_yield();
    }
    return 0;
}
} // namespace race

TEST(SndVoice, ThreadsStartingAtOnceGetDistinctVoices) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        mon_exit(&snd_mixer->monitor);
        KernelThread* t[2];
        for (u32 n = 0; n < 2; n++) {
            t[n] = thr_create(nullptr, race::taker, n);
            KCHECK(!is_error_ptr(t[n]));
            thr_joinable(t[n]);
            thr_set_priority(t[n], 20);
        }
        for (KernelThread* k : t)
            thr_join(k);
        bool seen[kSndVoices] = {};
        for (auto& row : race::taken) {
            for (s32 v : row) {
                KCHECK(v >= 40 && v < 72 && !seen[v]);
                seen[v] = true;
            }
        }
        KCHECK(snd_startSampleVoice(g_data, 4000, 22050u << 16, 0, 0, 0, 10, 0, 0, 16, 1, nullptr,
                                    nullptr) == -1);
        return 0;
    }));
}

TEST(SndVoice, SyncGroupsStartTogetherAndOthersLater) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        s32 a = snd_startSample(&g_sample, 0, 100, 0, nullptr, nullptr, 0);
        s32 b = snd_startSample(&g_sample, 0, 100, 0, nullptr, nullptr, 0);
        s32 c = snd_startSample(&g_sample, 0, 100, 0, nullptr, nullptr, 0);
        KCHECK(snd_armVoice(a) == SND_BAD_PARAMETER && snd_setVoiceSyncGroup(a, 0) == SND_BAD_PARAMETER);
        SndGroupNode* g = snd_appendGroup(snd_newGroupNode(a), snd_newGroupNode(b));
        KCHECK(snd_groupNodeVoice(g) == a && snd_groupNodeVoice(g->next) == b);
        KCHECK(snd_startGroup(g) == SND_OK);
        KCHECK(snd_setVoiceSyncGroup(c, 0x1234) == SND_OK && snd_armVoice(c) == SND_OK);
        SndVoice* v = snd_mixer->voices;
        slice();
        // One group per slice: the first armed group found (a and b, lower indexes) first.
        KCHECK(v[a].state == SND_VOICE_PLAYING && v[b].state == SND_VOICE_PLAYING &&
               v[a].start_time == v[b].start_time && v[c].state == SND_VOICE_ARMED);
        slice();
        KCHECK(v[c].state == SND_VOICE_PLAYING);
        snd_stopGroup(g);
        KCHECK(snd_isVoiceFree(a) == 1 && snd_isVoiceFree(b) == 1 && snd_isVoiceFree(c) == 0);
        KCHECK(snd_groupNodeVoice(g) == -1);
        snd_freeGroup(g);
        snd_voiceStop(c);
        return 0;
    }));
}

TEST(SndVoice, ReverbLevelOnVoiceZero) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        KCHECK(snd_setVoiceLimits(0, 6, 32) == SND_OK);
        s32 v = snd_startSample(&g_sample, 0, 100, 0, nullptr, nullptr, 0);
        KCHECK(v == 0 && snd_isVoiceReverbOn(0) == 0);
        snd_setVoiceReverbLevel(0, 40);
        KCHECK(snd_isVoiceReverbOn(0) == 1 && snd_getVoiceReverbLevel(0) == 40);
        snd_setVoiceReverbLevel(0, 0);
        KCHECK(snd_isVoiceReverbOn(0) == 0 && snd_getVoiceReverbLevel(0) == 0);
        snd_setVoiceReverb(0, true); // no delay line at start-up: the threshold 127
        KCHECK(snd_isVoiceReverbOn(0) == 1);
        snd_voiceStop(0);
        // Settings on a free or invalid voice are ignored; getters read 0.
        snd_setVoiceVolume(0, 50);
        snd_setVoicePan(99, 10);
        KCHECK(snd_getVoiceVolume(0) == 0 && snd_getVoicePan(99) == 0 &&
               snd_getVoiceRate(0) == 22050u * 0x10000u);
        return 0;
    }));
}

TEST(SndVoice, FadeToTheMinimumWithStopCallsTheDoneCallback) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static u32 done_user, done_calls;
        auto done = [](u32 user, u32) {
            done_user = user;
            done_calls++;
        };
        s32 v = snd_startSample(&g_sample, 0x55, 127, 0, nullptr, done, 0);
        KCHECK(v >= 0 && snd_playVoice(v) == SND_OK);
        // From note volume 381 down by 64 a slice to the minimum 10 (stored as 40).
        snd_setVoiceFade(v, 64 << 16, 10, 256, true);
        u32 slices = 0;
        while (snd_isVoiceFree(v) == 0 && slices < 20) {
            slice();
            slices++;
        }
        KCHECK(slices == 6 && done_calls == 1 && done_user == 0x55);
        return 0;
    }));
}

TEST(SndVoice, MarkerCallbackRunsOncePerPass) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        static u32 calls, user, at;
        static SndMarker marker{1000, [](u32, u32 u, u32 p) {
                                    calls++;
                                    user = u;
                                    at = p;
                                },
                                9, nullptr};
        s32 v = snd_startSample(&g_sample, 0, 100, 0, nullptr, nullptr, 0);
        snd_addVoiceMarker(v, &marker);
        snd_playVoice(v);
        for (int i = 0; i < 12; i++)
            slice();
        // 22050 Hz into 44100 Hz: 256 frames a slice; the marker at 1000 is seen from 768.
        KCHECK(calls == 1 && user == 9 && at == 768);
        snd_removeVoiceMarker(v, &marker);
        snd_voiceStop(v);
        return 0;
    }));
}

// --- reverberation ------------------------------------------------------------------------------

TEST(SndReverb, TypesNeedTheirBufferAndOutOfRangeTypesChangeNothing) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine(6, 1); // 16-bit mono with a delay line
        KCHECK(snd_mixer->reverb_bytes == 0x20000);
        snd_setReverbType(2);
        KCHECK(snd_getReverbType() == 2 && snd_reverbThreshold() == 13);
        snd_setReverbType(12);
        snd_setReverbType(0);
        KCHECK(snd_getReverbType() == 2);
        // A small buffer serves type 7 only.
        snd_free(word_ptr<void>(snd_mixer->reverb_memory));
        snd_mixer->reverb_memory = ptr_word(snd_alloc(0x8000));
        snd_mixer->reverb_bytes = 0x8000;
        static s16 impulse[2] = {20000, 0};
        auto wet = [](u32 type) {
            snd_reverbClear();
            snd_setReverbType(type);
            snd_mixer->keep_running = 1;
            s32 v = snd_startSampleVoice(impulse, 2, 44100u << 16, 0, 0, 0, 127, 0, 0, 16, 1,
                                         nullptr, nullptr);
            snd_setVoiceReverb(v, true);
            snd_playVoice(v);
            u32 loud = 0;
            static s16 out[512];
            for (int i = 0; i < 40; i++) {
                memset(out, 0, sizeof out);
                snd_mixSlice(0, out, snd_outputBytesPerSlice(), 512);
                for (s16 x : out)
                    loud += i > 0 && x != 0;
            }
            return loud;
        };
        KCHECK(wet(4) == 0);
        KCHECK(wet(7) > 0);
        snd_freeReverbBuffer();
        KCHECK(snd_getReverbType() == 1 && snd_reverbThreshold() == 127);
        snd_setReverbType(3);
        KCHECK(snd_getReverbType() == 1);
        return 0;
    }));
}

// Mono variant 2 at rate code 6: an impulse comes back 1800, 2528 and 3192 frames later.
TEST(SndReverb, MonoVariant2TapsAtRateCode6) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine(6, 1);
        snd_setReverbType(2);
        snd_mixer->keep_running = 1;
        static s16 impulse[2] = {20000, 0};
        s32 v = snd_startSampleVoice(impulse, 2, 44100u << 16, 0, 0, 0, 127, 0, 0, 16, 1, nullptr,
                                     nullptr);
        snd_setVoiceReverb(v, true);
        snd_playVoice(v);
        static std::vector<s16> out;
        static s16 buf[512];
        for (int i = 0; i < 10; i++) {
            snd_mixSlice(0, buf, snd_outputBytesPerSlice(), 512);
            out.insert(out.end(), buf, buf + 512);
        }
        // The first frames after the impulse are silent up to the first tap.
        u32 first = 0;
        while (first < out.size() && out[first] == 0)
            first++;
        u32 echo = first + 2;
        while (echo < out.size() && out[echo] == 0)
            echo++;
        KCHECK(echo - first == 1800);
        // Each later tap adds a step to the decaying tail.
        for (u32 lag : {2528u, 3192u}) {
            s32 before = out[first + lag - 1], at = out[first + lag];
            if (!(at > before)) fail(("no echo at " + std::to_string(lag)).c_str());
        }
        return 0;
    }));
}

} // namespace
