// The mixer: 32 looping 16-bit mono voices into 16-bit stereo slices at rate code 6 (512 frames
// of 44100 Hz), beside numpy doing the same interpolate-and-add (mix_peer.py) in the same run.
// Prints voices mixed per millisecond for both and the ratio (engine / numpy; 1x or more means
// the engine is at least as fast).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_kernel.h"
#include "engine_slice_run.h"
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
    for (int n = 0; n < 2001; n++)
        g_sine[n] = s16(std::lround(30000 * std::sin(2 * M_PI * n / 50)));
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

const char kUsage[] =
    "usage: bench_sound [BENCHMARK OPTIONS]\n"
    "The sound engine's mixer (32 looping voices, rate code 6) beside numpy's mix of the same\n"
    "voices; prints voices mixed per millisecond of each and their ratio.\n";

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv, kUsage)) return 0;
    std::string out = bench_out_path(argc, argv);
    double engine_ns = engine_slice_ns(argc, argv, boot, "BM_MixSlice", "bench_sound");
    if (engine_ns <= 0) return 1;
    const char* slices = getenv("HANDSET_BENCH_QUICK") ? "5" : "200";
    std::string cmd = std::string(DEBIAN_PYTHON3 " " SOUND_BENCH_DIR "/mix_peer.py ") + slices;
    FILE* p = popen(cmd.c_str(), "r");
    char line[64] = {};
    bool got = p && fgets(line, sizeof line, p);
    if (p) pclose(p);
    double numpy_ns = got ? atof(line) : 0;
    if (numpy_ns <= 0 || engine_ns <= 0) {
        fprintf(stderr, "bench_sound: no time from numpy or the engine\n");
        return 1;
    }
    // Voices mixed per millisecond of processor time: 32 voices a slice.
    printf("voices mixed per ms: engine %.0f, numpy %.0f; ratio engine/numpy %.2fx\n",
           kVoices * 1e6 / engine_ns, kVoices * 1e6 / numpy_ns, numpy_ns / engine_ns);
    return bench_add_record(out, "BM_NumpyMixSlice", numpy_ns) ? 0 : 1;
}
