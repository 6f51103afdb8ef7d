// A full-screen update from the draw to the frame the LCD model scans (fill, cache write-back,
// the LCD DMA's reversed read of the whole frame), beside pixman doing the same work (the frame
// filled with the same colour, then copied into a buffer like the panel's) and a plain memcpy of
// one frame (the floor); and key-press-to-input-event latency through the matrix model, the scan
// thread and the key layer. Kernel batches run in a fresh simulated handset in wall time and
// time themselves. The last frame of the two updates must be the same: the program fails when
// they differ.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include "bench_support.h"
#include <time.h>

#include <cstdio>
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

const u32 kUpdates = bench_scale(2000u, 10u), kKeys = bench_scale(10u, 2u);
constexpr u32 kWidth = 176, kHeight = 220, kFrameBytes = kWidth * kHeight * 2;

// The pixel value of update i (the renderer's colour is the surface's pixel, its low 16 bits
// here), on both sides: far from the last one's in every channel.
u32 update_colour(u32 i) {
    return 0xFF000000u | ((i + 1) * 0x9E3779B9u) >> 8;
}

// FNV-1a of a frame's pixels.
u64 frame_hash(const u16* px, size_t n) {
    u64 h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; i++) {
        h = (h ^ (px[i] & 0xFF)) * 0x100000001b3ull;
        h = (h ^ (px[i] >> 8)) * 0x100000001b3ull;
    }
    return h;
}

u64 g_lcd_frame_hash;      // of the panel's last frame
bool g_frames_differ;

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
            u64 ns = 0, hash = 0;
            if (!s_keys) {
                lcd_set_mode(&toppoly_lcd, &toppoly_lcd.modes[0]);
                GrlSurface* s = grl_surface_create(&toppoly_lcd);
                s->renderer->alpha = 255;
                std::vector<uint16_t> frame;
                unsigned w, h;
                u64 start = bench_now_ns();
                for (u32 i = 0; i < kUpdates; i++) {
                    s->renderer->colour = update_colour(i);
                    grl_fillrect(s, 0, 0, kWidth, kHeight);
                    toppoly_lcd.update(&toppoly_lcd, nullptr);
                    if (!sim::lcd_frame(&frame, &w, &h).empty()) return 1;
                }
                ns = (bench_now_ns() - start) / kUpdates;
                if (w != kWidth || h != kHeight) return 1;
                hash = frame_hash(frame.data(), frame.size());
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
            out("ns=%llu hash=%llu\n", (unsigned long long)ns, (unsigned long long)hash);
            return 0;
        },
        o);
    size_t at = r.output.find("ns=");
    if (r.exit_code != 0 || at == std::string::npos) return -1;
    double s = double(strtoull(r.output.c_str() + at + 3, nullptr, 10)) / 1e9;
    at = r.output.find("hash=");
    if (!keys && at != std::string::npos) g_lcd_frame_hash = strtoull(r.output.c_str() + at + 5, nullptr, 10);
    return s;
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

// The peer: pixman fills the frame with the update's pixel and copies it into the panel's
// buffer, one update an iteration in the colours of the kernel batch.
void BM_PixmanFillAndPanelCopy(benchmark::State& state) {
    std::vector<u16> frame(kWidth * kHeight), panel(kWidth * kHeight);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kWidth, kHeight,
                                                   reinterpret_cast<uint32_t*>(frame.data()), kWidth * 2);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kWidth, kHeight,
                                                   reinterpret_cast<uint32_t*>(panel.data()), kWidth * 2);
    auto update = [&](u32 i) {
        pixman_fill(reinterpret_cast<uint32_t*>(frame.data()), kWidth * 2 / 4, 16, 0, 0, kWidth,
                    kHeight, update_colour(i) & 0xFFFF);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    };
    u32 i = 0;
    for (auto _ : state) {
        update(i);
        if (++i == kUpdates) i = 0;
        benchmark::DoNotOptimize(panel.data());
        benchmark::ClobberMemory();
    }
    // The kernel batch's last update, the panel's frame compared with the LCD's.
    update(kUpdates - 1);
    if (g_lcd_frame_hash && frame_hash(panel.data(), panel.size()) != g_lcd_frame_hash) {
        g_frames_differ = true;
        state.SkipWithError("pixman's frame differs from the LCD's");
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// The floor: one frame copied with memcpy.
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
BENCHMARK(BM_PixmanFillAndPanelCopy);
BENCHMARK(BM_FrameMemcpy);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_frames_differ) {
        std::fprintf(stderr, "bench_display: pixman's frame differs from the LCD's\n");
        return 1;
    }
    return 0;
}
