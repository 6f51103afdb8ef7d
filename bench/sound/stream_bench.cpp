// PCM streams into the mix: 8 streams of 16-bit mono sines at 44100 Hz through the mixer into
// 16-bit stereo slices at rate code 6, each stream's fill callback copying from its sine, beside
// sox mixing 8 WAVs of the same sines (sox -m) in the same run. Prints output frames per
// millisecond of both and the ratio (engine / sox; 1x or more means the engine is at least as
// fast).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bench_kernel.h"
#include "engine_slice_run.h"
#include "kits/sound/snd.h"
#include "ruda/port/print/print.h"
#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"
#include "tests/threads/kernel_fixture.h"

namespace {

constexpr u32 kStreams = 8;
constexpr u32 kFrames = 44100; // one second of each sine, repeated
s16 g_sines[kStreams][kFrames];
u32 g_at[kStreams];
u8 g_out[2048];

s32 fill(u32, s32 message, SndStreamInfo* info) {
    u32 n = info->user;
    switch (message) {
    case SND_STREAM_CREATE:
        info->data = snd_alloc(info->length * 2);
        return info->data ? 0 : 2;
    case SND_STREAM_DESTROY:
        snd_free(info->data);
        return 0;
    case SND_STREAM_DATA: {
        s16* out = static_cast<s16*>(info->data);
        for (u32 i = 0; i < info->length; i++) {
            out[i] = g_sines[n][g_at[n]];
            g_at[n] = g_at[n] + 1 == kFrames ? 0 : g_at[n] + 1;
        }
        return 0;
    }
    default:
        return message >= 1 && message <= 10 ? 0 : kSndStreamUnsupported;
    }
}

double sine_hz(u32 n) {
    return 220.0 * (n + 1);
}

void boot() {
    kt::boot(false);
    KCHECK(snd_setup(0, 6, 2, 3, 0, 6, 32) == SND_OK);
    mon_enter(&snd_mixer->monitor);
    for (u32 n = 0; n < kStreams; n++) {
        for (u32 i = 0; i < kFrames; i++)
            g_sines[n][i] = s16(std::lround(3000 * std::sin(2 * M_PI * sine_hz(n) * i / 44100)));
        SndStream* s = snd_streamCreate(0, n, fill, 8000, 44100u << 16, 16, 1);
        KCHECK(s && snd_streamStart(s) == SND_OK);
    }
}

void BM_StreamSlice(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(snd_mixSlice(0, g_out, 2048, 512));
        snd_streamTrackPlayed();
    }
}
BENCHMARK(BM_StreamSlice);

const char kUsage[] =
    "usage: bench_sound_streams [BENCHMARK OPTIONS]\n"
    "8 PCM streams through the sound engine's mix (rate code 6) beside sox mixing the same 8\n"
    "WAVs; prints output frames per millisecond of each and their ratio.\n";

// Seconds sox takes to mix the 8 sines of `seconds` each (the files made beforehand).
double sox_seconds(double seconds) {
    std::string dir = "/tmp/bench_streams_" + std::to_string(getpid());
    std::string files;
    std::string make = "mkdir -p " + dir;
    for (u32 n = 0; n < kStreams; n++) {
        std::string f = dir + "/s" + std::to_string(n) + ".wav";
        make += " && sox -n -r 44100 -c 1 -b 16 " + f + " synth " + std::to_string(seconds) +
                " sine " + std::to_string(int(sine_hz(n))) + " vol 0.09";
        files += " " + f;
    }
    if (system(make.c_str()) != 0) return 0;
    std::string mix = "sox -m" + files + " -c 2 " + dir + "/out.wav";
    auto t0 = std::chrono::steady_clock::now();
    int r = system(mix.c_str());
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string clean = "rm -rf " + dir;
    if (system(clean.c_str()) != 0) return 0;
    return r == 0 ? took : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv, kUsage)) return 0;
    std::string out = bench_out_path(argc, argv);
    double engine_ns = engine_slice_ns(argc, argv, boot, "BM_StreamSlice", "bench_sound_streams");
    if (engine_ns <= 0) return 1;
    double seconds = getenv("HANDSET_BENCH_QUICK") ? 1 : 30;
    double sox = sox_seconds(seconds);
    if (sox <= 0 || engine_ns <= 0) {
        fprintf(stderr, "bench_sound_streams: no time from sox or the engine\n");
        return 1;
    }
    double engine_rate = 512 / (engine_ns / 1e6), sox_rate = seconds * 44100 / (sox * 1e3);
    printf("output frames per ms through 8 streams: engine %.0f, sox -m %.0f; ratio "
           "engine/sox %.2fx\n",
           engine_rate, sox_rate, engine_rate / sox_rate);
    // sox's time for the engine's slice of 512 frames.
    return bench_add_record(out, "BM_SoxMixSlice", sox * 1e9 * 512 / (seconds * 44100)) ? 0 : 1;
}
