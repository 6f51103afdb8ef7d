// PCM streams into the mix: 8 streams of 16-bit mono sines at 44100 Hz through the mixer into
// 16-bit stereo slices at rate code 6, each stream's fill callback copying from its sine, beside
// a C loop filling and mixing the same sines in the same process. Prints output frames per
// millisecond of both and the ratio (engine / C; 1x or more means the engine is at least as
// fast).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "engine_slice_run.h"
#include "slice_compare.h"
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

// The peer: a plain C loop doing the same work over the same sines in the same process: each
// slice, every stream's 512 frames copied from its sine into the stream's buffer (the fill
// callback's part), then read back at a 20.12 step of 1 with linear interpolation, times a gain
// ramped once per group of four frames, into both channels' 32-bit accumulators, which are then
// shifted and clipped to 16-bit stereo frames. The engine's slice must correlate with the loop's
// (a few frames apart at most: where the streams start).
struct CStreams {
    u32 at[kStreams] = {};
    s16 buffer[kStreams][513];
    s32 gain[kStreams] = {};
    s32 acc[2 * 512];

    void slice(u32* out) {
        constexpr s32 kTarget = 256;
        memset(acc, 0, sizeof acc);
        for (u32 s = 0; s < kStreams; s++) {
            s16* b = buffer[s];
            b[0] = b[512]; // the frame carried from the last slice
            for (u32 i = 1; i <= 512; i++) {
                b[i] = g_sines[s][at[s]];
                at[s] = at[s] + 1 == kFrames ? 0 : at[s] + 1;
            }
            u32 pos = 0;
            s32 g = gain[s], dg = (kTarget - g) / 128;
            for (u32 grp = 0, n = 0; grp < 128; grp++, g += dg) {
                for (u32 k = 0; k < 4; k++, n++) {
                    u32 i = pos >> 12;
                    s32 frac = s32(pos & 0xFFF), x = b[i], y = b[i + 1];
                    s32 wet = ((x + (((y - x) * frac) >> 12)) * g) >> 4;
                    acc[2 * n] += wet;
                    acc[2 * n + 1] += wet;
                    pos += 1u << 12;
                }
            }
            gain[s] = kTarget;
        }
        for (u32 n = 0; n < 512; n++) {
            s32 l = acc[2 * n] >> 9, r = acc[2 * n + 1] >> 9;
            l = l < -32768 ? -32768 : l > 32767 ? 32767 : l;
            r = r < -32768 ? -32768 : r > 32767 ? 32767 : r;
            out[n] = u32(l) << 16 | (u32(r) & 0xFFFF);
        }
    }
};

void engine_boot() {
    boot();
    // The engine's first four slices, the fourth shown for the comparison.
    u32 frames[512];
    for (int i = 0; i < 4; i++) {
        snd_mixSlice(0, frames, 2048, 512);
        snd_streamTrackPlayed();
    }
    slice_print("engine_slice", frames, 512);
}

const char kUsage[] =
    "usage: bench_sound_streams [BENCHMARK OPTIONS]\n"
    "8 PCM streams through the sound engine's mix (rate code 6) beside a C loop filling and\n"
    "mixing the same 8 sines; prints output frames per millisecond of each and their ratio. It\n"
    "fails when the two mixes do not correlate.\n";

double now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv, kUsage)) return 0;
    std::string out = bench_out_path(argc, argv);
    for (u32 n = 0; n < kStreams; n++)
        for (u32 i = 0; i < kFrames; i++)
            g_sines[n][i] = s16(std::lround(3000 * std::sin(2 * M_PI * sine_hz(n) * i / 44100)));
    std::string output;
    double engine_ns =
        engine_slice_ns(argc, argv, engine_boot, "BM_StreamSlice", "bench_sound_streams", &output);
    if (engine_ns <= 0) return 1;
    static CStreams c;
    u32 frames[512];
    for (int i = 0; i < 4; i++)
        c.slice(frames);
    std::vector<s16> left(512);
    for (u32 n = 0; n < 512; n++)
        left[n] = s16(frames[n] >> 16);
    int lag = 0;
    double r = slice_best_correlation(slice_left(output, "engine_slice"), left, 64, &lag);
    if (r < 0.99) {
        fprintf(stderr, "bench_sound_streams: the engine's slice and the C loop's correlate at "
                        "%.3f at best: not the same mix\n", r);
        return 1;
    }
    // The best of five runs of 2000 slices (200 in the quick mode).
    u32 slices = getenv("HANDSET_BENCH_QUICK") ? 200 : 2000;
    double c_ns = 0;
    for (int run = 0; run < 5; run++) {
        double t0 = now_ns();
        for (u32 i = 0; i < slices; i++)
            c.slice(frames);
        double ns = (now_ns() - t0) / slices;
        if (run == 0 || ns < c_ns) c_ns = ns;
    }
    double engine_rate = 512 / (engine_ns / 1e6), c_rate = 512 / (c_ns / 1e6);
    printf("output frames per ms through 8 streams: engine %.0f, C loop %.0f; ratio engine/C "
           "%.2fx (the slices correlate at %.4f, %d frames apart)\n",
           engine_rate, c_rate, engine_rate / c_rate, r, lag);
    return bench_add_record(out, "BM_CStreamSlice", c_ns) ? 0 : 1;
}
