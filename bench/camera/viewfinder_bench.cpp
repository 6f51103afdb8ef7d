// The viewfinder's drawing of one frame: a 176 x 144 YUYV frame converted to RGB565 and drawn
// turned by 270 degrees into a 176 x 220 RGB565 surface (as the frame procedure does for the
// handset's sensor), beside python PIL turning the same frames from YCbCr into RGB and
// rotating them, in the same run. Frames per second of each and the ratio PIL time / ours
// (above 1: the viewfinder draws faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"
#include "native/com/veltra/camera/viewfinder_frame.h"
#include "ruda/grl/fbr/fbr.h"

namespace {

constexpr s32 W = 176, H = 144, SW = 176, SH = 220;
alignas(64) u8 g_frame[W * H * 2];
alignas(64) u16 g_pixels[W * H];
alignas(64) u16 g_screen[SW * SH];
s16 g_clip[11] = {11, 0, 0, 0, SW, SH, 0, SH, 1, 0, SW};
s16 g_region[11] = {11, 0, 0, 0, W, H, 0, H, 1, 0, W};
GrlRef g_clip_ref, g_region_ref, g_pixels_ref, g_bounds_ref, g_key_ref;
GrlColourModel g_key = {0xFFFFFFFFu, 0, 0};
GrlImage g_image;
Fbr g_fbr;

void setup() {
    for (u32 i = 0; i < sizeof g_frame; i++)
        g_frame[i] = u8((i * 2654435761u) >> 24);
    g_clip_ref = GrlRef{ptr_word(g_clip), 11u << 5 | 9};
    g_region_ref = GrlRef{ptr_word(g_region), 11u << 5 | 9};
    g_bounds_ref = g_region_ref;
    g_pixels_ref = GrlRef{ptr_word(g_pixels), u32(W * H) << 5 | 9};
    g_key_ref = GrlRef{ptr_word(&g_key), 0};
    g_image = GrlImage{};
    g_image.width = W;
    g_image.height = H;
    g_image.scanline = W;
    g_image.bounds = ptr_word(&g_bounds_ref);
    g_image.colour_model = ptr_word(&g_key_ref);
    g_image.format = 6;
    g_image.pixels = ptr_word(&g_pixels_ref);
    g_fbr = Fbr{};
    g_fbr.alpha = 255;
    g_fbr.stride = SW;
    g_fbr.clip = ptr_word(&g_clip_ref);
    g_fbr.base = ptr_word(g_screen);
}

void BM_Viewfinder(benchmark::State& state) {
    setup();
    ViewfinderPlace at = viewfinder_place(2, W, H, SW, SH, false, 0, 0, 0, 0);
    for (auto _ : state) {
        viewfinder_frame_565(g_frame, sizeof g_frame, W, H, 7, g_pixels);
        fbr_16_16_blit(&g_fbr, &g_image, ptr_word(&g_region_ref), grl_pack(at.x, at.y), at.flags);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Viewfinder);

// PIL's time for one frame, in nanoseconds: the same YUYV frame split into planes, merged as
// YCbCr (chroma widened to every pixel), converted to RGB and rotated by 270 degrees.
double pil_ns(u32 frames) {
    std::string path = "/tmp/viewfinder_bench_frame.yuyv";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(g_frame, 1, sizeof g_frame, f);
    fclose(f);
    char cmd[1200];
    snprintf(cmd, sizeof cmd,
             "/usr/bin/python3 -c \""
             "import time\n"
             "from PIL import Image\n"
             "d=open('%s','rb').read()\n"
             "w,h,n=%d,%d,%u\n"
             "t=time.perf_counter()\n"
             "for _ in range(n):\n"
             " y=Image.frombytes('L',(w,h),d[0::2])\n"
             " u=Image.frombytes('L',(w//2,h),d[1::4]).resize((w,h),Image.NEAREST)\n"
             " v=Image.frombytes('L',(w//2,h),d[3::4]).resize((w,h),Image.NEAREST)\n"
             " Image.merge('YCbCr',(y,u,v)).convert('RGB').transpose(Image.ROTATE_270).tobytes()\n"
             "print((time.perf_counter()-t)/n*1e9)\"",
             path.c_str(), W, H, frames);
    FILE* p = popen(cmd, "r");
    double ns = 0;
    if (p) {
        if (fscanf(p, "%lf", &ns) != 1) ns = 0;
        pclose(p);
    }
    remove(path.c_str());
    return ns;
}

// One run of the peer: its time per frame as the manual time of one iteration.
void BM_Pil(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        double ns = pil_ns(getenv("HANDSET_BENCH_QUICK") ? 20 : 500);
        if (ns <= 0) {
            state.SkipWithError("python PIL did not run");
            break;
        }
        state.SetIterationTime(ns / 1e9);
    }
}

BENCHMARK(BM_Pil)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help") {
            std::printf("usage: bench_viewfinder [benchmark options]\n"
                        "A 176 x 144 YUYV viewfinder frame converted and drawn turned by 270\n"
                        "degrees into a 176 x 220 RGB565 surface, beside python PIL converting\n"
                        "and rotating the same frames; prints frames per second and the ratio\n"
                        "PIL time / viewfinder time.\n");
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double ours = rep.ns["BM_Viewfinder"];
    double pil = rep.ns["BM_Pil/iterations:1/manual_time"];
    if (ours > 0 && pil > 0)
        std::printf("viewfinder %8.0f fps  PIL %8.0f fps  PIL/viewfinder %.2fx\n", 1e9 / ours,
                    1e9 / pil, pil / ours);
    benchmark::Shutdown();
    return 0;
}
