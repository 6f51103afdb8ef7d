// The mixer: 32 looping 16-bit mono voices into 16-bit stereo slices at rate code 6 (512 frames
// of 44100 Hz), beside a C loop doing the same interpolate-ramp-and-add in the same process.
// Prints voices mixed per millisecond for both and the ratio (engine / C; 1x or more means the
// engine is at least as fast).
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
#include "tests/threads/kernel_fixture.h"

namespace {

constexpr u32 kVoices = 32;
s16 g_sine[2001];
SndSample g_sample{16, 1, 2001, 50, 1950, 22050u << 16, 60, 4002, g_sine};
u8 g_out[2048];

void boot() {
    kt::boot(false);
    KCHECK(snd_setup(0, 6, 2, 3, 0, 6, 32) == SND_OK);
    mon_enter(&snd_mixer->monitor);
    for (u32 v = 0; v < kVoices; v++) {
        s32 id = snd_startSample(&g_sample, 0, 100, 0, nullptr, nullptr, 0);
        KCHECK(id >= 0);
        snd_mixer->voices[id].pitch = 0x10000 + 977 * v;
        KCHECK(snd_playVoice(id) == SND_OK);
    }
}

void BM_MixSlice(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(snd_mixSlice(0, g_out, 2048, 512));
    state.counters["voices_per_ms"] = benchmark::Counter(
        double(kVoices) * double(state.iterations()) * 512.0 / 44.1, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixSlice);

// The peer: the same 32 voices of the same sine mixed by a plain C loop into the same 16-bit
// stereo slices: each voice's frames at its 20.12 step with linear interpolation, wrapping at
// the loop's end, times a gain ramped once per group of four frames, added into both channels'
// 32-bit accumulators, which are then shifted and clipped to 16 bits. The engine's second slice
// (its gains ramped up in the first) must correlate with the loop's.
struct CMixer {
    u32 position[kVoices] = {};
    u32 step[kVoices];
    s32 gain[kVoices] = {};
    s32 acc[2 * 512];

    CMixer() {
        for (u32 v = 0; v < kVoices; v++)
            step[v] = (0x10000 + 977 * v) >> 5;
    }

    void slice(u32* out) {
        constexpr u32 kLoopStart = 50u << 12, kLoopEnd = 1950u << 12, kTarget = 256;
        memset(acc, 0, sizeof acc);
        for (u32 v = 0; v < kVoices; v++) {
            u32 pos = position[v];
            s32 g = gain[v], dg = (s32(kTarget) - g) / 128;
            for (u32 grp = 0, n = 0; grp < 128; grp++, g += dg) {
                for (u32 k = 0; k < 4; k++, n++) {
                    while (pos >= kLoopEnd)
                        pos -= kLoopEnd - kLoopStart;
                    u32 i = pos >> 12;
                    s32 frac = s32(pos & 0xFFF), a = g_sine[i], b = g_sine[i + 1];
                    s32 wet = ((a + (((b - a) * frac) >> 12)) * g) >> 4;
                    acc[2 * n] += wet;
                    acc[2 * n + 1] += wet;
                    pos += step[v];
                }
            }
            position[v] = pos;
            gain[v] = s32(kTarget);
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
    // The engine's first two slices, the second shown for the comparison.
    u32 frames[512];
    snd_mixSlice(0, frames, 2048, 512);
    snd_mixSlice(0, frames, 2048, 512);
    slice_print("engine_slice", frames, 512);
}

const char kUsage[] =
    "usage: bench_sound [BENCHMARK OPTIONS]\n"
    "The sound engine's mixer (32 looping voices, rate code 6) beside a C loop's mix of the same\n"
    "voices; prints voices mixed per millisecond of each and their ratio. It fails when the\n"
    "two mixes do not correlate.\n";

double now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv, kUsage)) return 0;
    std::string out = bench_out_path(argc, argv);
    for (int n = 0; n < 2001; n++)
        g_sine[n] = s16(std::lround(30000 * std::sin(2 * M_PI * n / 50)));
    std::string output;
    double engine_ns = engine_slice_ns(argc, argv, engine_boot, "BM_MixSlice", "bench_sound", &output);
    if (engine_ns <= 0) return 1;
    static CMixer c;
    u32 frames[512];
    c.slice(frames);
    c.slice(frames);
    std::vector<s16> left(512);
    for (u32 n = 0; n < 512; n++)
        left[n] = s16(frames[n] >> 16);
    double r = slice_correlation(slice_left(output, "engine_slice"), left);
    if (r < 0.99) {
        fprintf(stderr, "bench_sound: the engine's slice and the C loop's correlate at %.3f: "
                        "not the same mix\n", r);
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
    // Voices mixed per millisecond of processor time: 32 voices a slice.
    printf("voices mixed per ms: engine %.0f, C loop %.0f; ratio engine/C %.2fx "
           "(the slices correlate at %.4f)\n",
           kVoices * 1e6 / engine_ns, kVoices * 1e6 / c_ns, c_ns / engine_ns, r);
    return bench_add_record(out, "BM_CMixSlice", c_ns) ? 0 : 1;
}
