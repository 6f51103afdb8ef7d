// A full-screen update from the draw to the frame the LCD model scans (fill, cache write-back,
// the LCD DMA's reversed read of the whole frame), and key-press-to-input-event latency through
// the matrix model, the scan thread and the key layer, beside a plain memcpy of one frame.
// Kernel batches run in a fresh simulated handset in wall time and time themselves.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/threads/kernel_fixture.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/hw/vid/lcdcore-arm/lcd.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/input/input.h"
#include "sim/devices/devices.h"

using namespace sim::testing;

namespace {

const u32 kUpdates = bench_scale(200u, 10u), kKeys = bench_scale(10u, 2u);
constexpr u32 kFrameBytes = 176 * 220 * 2;

// Seconds per item of a kernel batch, or -1.
double kernel_batch(bool keys) {
    static bool s_keys;
    s_keys = keys;
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            cache_ops_init();
            u64 ns = 0;
            if (!s_keys) {
                lcd_set_mode(&toppoly_lcd, &toppoly_lcd.modes[0]);
                GrlSurface* s = grl_surface_create(&toppoly_lcd);
                s->renderer->alpha = 255;
                std::vector<uint16_t> frame;
                unsigned w, h;
                u64 start = bench_now_ns();
                for (u32 i = 0; i < kUpdates; i++) {
                    s->renderer->colour = 0xFF000000u | i * 0x010203u;
                    grl_fillrect(s, 0, 0, 176, 220);
                    toppoly_lcd.update(&toppoly_lcd, nullptr);
                    if (!sim::lcd_frame(&frame, &w, &h).empty()) return 1;
                }
                ns = (bench_now_ns() - start) / kUpdates;
            } else {
                keypad_init();
                sleep_ticks(6500 * 10);
                for (u32 i = 0; i < kKeys; i++) {
                    u64 start = bench_now_ns();
                    sim::keypad_set(8, true); // '5'
                    InputEvent* e = input_queue_get(input_system_queue);
                    ns += bench_now_ns() - start;
                    input_event_free(input_system_queue, e);
                    sim::keypad_set(8, false);
                    e = input_queue_get(input_system_queue);
                    input_event_free(input_system_queue, e);
                }
                ns /= kKeys;
            }
            out("ns=%llu\n", (unsigned long long)ns);
            return 0;
        },
        o);
    size_t at = r.output.find("ns=");
    if (r.exit_code != 0 || at == std::string::npos) return -1;
    return double(strtoull(r.output.c_str() + at + 3, nullptr, 10)) / 1e9;
}

void run(benchmark::State& state, bool keys) {
    for (auto _ : state) {
        double s = kernel_batch(keys);
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
}

void BM_FullScreenUpdateToLcdFrame(benchmark::State& state) {
    run(state, false);
}
void BM_KeyPressToInputEvent(benchmark::State& state) {
    run(state, true);
}

// The peer: one frame copied with memcpy.
void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<u8> a(kFrameBytes, 1), b(kFrameBytes);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_FullScreenUpdateToLcdFrame)->UseManualTime()->Iterations(bench_scale(3, 1));
BENCHMARK(BM_KeyPressToInputEvent)->UseManualTime()->Iterations(bench_scale(2, 1));
BENCHMARK(BM_FrameMemcpy);
BENCHMARK_MAIN();
