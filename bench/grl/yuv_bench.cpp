// The video output's drawing step: a 176 x 144 planar YUV 4:2:0 frame into an RGB565 frame
// buffer through the graphics library's blitter, turned by 270 degrees (as on the whole
// portrait screen) and unturned, beside libswscale converting the same frame to RGB565 (which
// does not turn). Frames per second of each, and the ratios library time / libswscale time.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_report.h"
#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/region.h"

namespace {

constexpr s32 W = 176, H = 144, SW = 176, SH = 220;
alignas(64) u8 g_yuv[W * H * 3 / 2];
alignas(64) u16 g_screen[SW * SH];
s16 g_clip[11] = {11, 0, 0, 0, SW, SH, 0, SH, 1, 0, SW};
s16 g_source[11] = {11, 0, 0, 0, W, H, 0, H, 1, 0, W};
GrlRef g_clip_ref, g_source_ref;
Fbr g_fbr;

void setup() {
    for (u32 i = 0; i < sizeof g_yuv; i++)
        g_yuv[i] = u8((i * 2654435761u) >> 24);
    g_clip_ref = GrlRef{ptr_word(g_clip), 11u << 5 | 9};
    g_source_ref = GrlRef{ptr_word(g_source), 11u << 5 | 9};
    g_fbr = Fbr{};
    g_fbr.alpha = 255;
    g_fbr.stride = SW;
    g_fbr.clip = ptr_word(&g_clip_ref);
    g_fbr.base = ptr_word(g_screen);
}

void BM_Library(benchmark::State& state) {
    setup();
    bool turned = state.range(0) != 0;
    // As the video output places the frame: turned on the whole screen, else centred.
    u32 position = turned ? grl_pack(16, 22 + W - 1) : grl_pack(0, 38);
    u32 flags = turned ? 5 : 0;
    const u8* Y = g_yuv;
    const u8* U = Y + W * H;
    const u8* V = U + W * H / 4;
    for (auto _ : state) {
        fbr_16_yuv420_blit(&g_fbr, Y, U, V, W, ptr_word(&g_source_ref), position, flags);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Swscale(benchmark::State& state) {
    setup();
    SwsContext* c = sws_getContext(W, H, AV_PIX_FMT_YUV420P, W, H, AV_PIX_FMT_RGB565LE, SWS_POINT,
                                   nullptr, nullptr, nullptr);
    const u8* planes[3] = {g_yuv, g_yuv + W * H, g_yuv + W * H + W * H / 4};
    const int strides[3] = {W, W / 2, W / 2};
    u8* out[1] = {reinterpret_cast<u8*>(g_screen + 38 * SW)};
    const int out_stride[1] = {SW * 2};
    for (auto _ : state) {
        sws_scale(c, planes, strides, 0, H, out, out_stride);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    sws_freeContext(c);
}

BENCHMARK(BM_Library)->Arg(1)->Arg(0);
BENCHMARK(BM_Swscale);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help") {
            std::printf("usage: bench_yuv [benchmark options]\n"
                        "A 176 x 144 YUV 4:2:0 frame to RGB565 through the graphics library's\n"
                        "blitter (turned by 270 degrees and not) beside libswscale's conversion;\n"
                        "prints frames per second and the library/libswscale time ratios.\n");
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double sws = rep.ns["BM_Swscale"];
    for (const char* arg : {"1", "0"}) {
        double lib = rep.ns[std::string("BM_Library/") + arg];
        if (lib > 0 && sws > 0)
            std::printf("%-22s %8.0f fps  library/libswscale %.2f\n",
                        *arg == '1' ? "turned by 270" : "unturned", 1e9 / lib, lib / sws);
    }
    if (sws > 0) std::printf("%-22s %8.0f fps\n", "libswscale", 1e9 / sws);
    benchmark::Shutdown();
    return 0;
}
