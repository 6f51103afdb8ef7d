// The camera in wall time: frames per second from the capture DMA through the viewfinder
// thread and the dispatcher to a viewfinder client, beside the sensor's own frames in the same
// run; and one still picture at full size (1280 x 1024 at 5 frames per second: waiting for the
// frame, capture and EXIF JPEG), beside cjpeg encoding the same picture from a file. The ratios are
// printed at the end.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench_support.h"
#include "../../tests/camera/camera_fixture.h"
#include "ruda/omap/3.2/camera-crvl/camdispatch.h"

using namespace sim::testing;

namespace {

constexpr u32 kStreamMs = 3000;

std::string g_scene_png, g_scene_ppm;
volatile u32 g_delivered;

void viewfinder_client(CamDevice*, CamFrame*, u32, CamAttachment*, u32) {
    g_delivered = g_delivered + 1;
}

// One kernel run: "delivered produced" frames of a stream, or the nanoseconds of one still.
bool kernel_run(bool still, double* a, double* b) {
    static bool s_still;
    s_still = still;
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            camtest::boot();
            camtest::control("camera source " + g_scene_png);
            CamDevice* c = &camera_device;
            if (camera_open(c)) return 1;
            if (s_still) {
                camera_control_set(c, CAM_STILL_SIZE, 12, CAM_CHANGE_STILL_SIZE); // 1280x1024 JPEG
                // 5 frames per second: the fast DMA's 342 chunk interrupts must keep up with the
                // sensor on a loaded host.
                c->set_frame_rate(c, 0);
                u8* p = nullptr;
                u32 n = 0, bufs = 0;
                u64 start = bench_now_ns();
                if (cameraTakePicture(c, &p, &n, &bufs)) return 2;
                u64 ns = bench_now_ns() - start;
                c->release_picture(c, p);
                out("result=%llu 0\n", (unsigned long long)ns);
                return 0;
            }
            if (!camdispatch_start(c)) return 3;
            camdispatch_add_client(c, 5, 1, viewfinder_client, 0, 1);
            camtest::wait_ms(500); // streaming settles
            long produced0 = camtest::model("frames");
            u32 delivered0 = g_delivered;
            camtest::wait_ms(kStreamMs);
            long produced = camtest::model("frames") - produced0;
            u32 delivered = g_delivered - delivered0;
            camdispatch_stop(c);
            out("result=%u %ld\n", delivered, produced);
            return 0;
        },
        o);
    size_t at = r.output.find("result=");
    if (r.exit_code != 0 || at == std::string::npos) {
        std::fprintf(stderr, "bench_camera: the kernel run ended with %d:\n%s%s\n", r.exit_code,
                     r.output.c_str(), r.errors.c_str());
        return false;
    }
    unsigned long long x = 0, y = 0;
    sscanf(r.output.c_str() + at, "result=%llu %llu", &x, &y);
    *a = double(x);
    *b = double(y);
    return true;
}

void BM_CaptureToViewfinderFps(benchmark::State& state) {
    double delivered = 0, produced = 0;
    for (auto _ : state) {
        double d, p;
        if (!kernel_run(false, &d, &p)) {
            state.SkipWithError("kernel run failed");
            return;
        }
        delivered += d;
        produced += p;
        state.SetIterationTime(kStreamMs / 1000.0);
    }
    state.counters["fps"] = delivered / (double(state.iterations()) * kStreamMs / 1000.0);
    state.counters["sensor_fps"] = produced / (double(state.iterations()) * kStreamMs / 1000.0);
}

void BM_StillFullSizeJpeg(benchmark::State& state) {
    for (auto _ : state) {
        double ns, unused;
        if (!kernel_run(true, &ns, &unused)) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(ns / 1e9);
    }
}

// The peer: cjpeg compressing the same 1280 x 1024 picture (at libjpeg's default quality).
void BM_CjpegFullSize(benchmark::State& state) {
    std::string cmd = "cjpeg -outfile /dev/null " + g_scene_ppm;
    for (auto _ : state) {
        u64 start = bench_now_ns();
        if (system(cmd.c_str()) != 0) {
            state.SkipWithError("cjpeg failed");
            return;
        }
        state.SetIterationTime(double(bench_now_ns() - start) / 1e9);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    std::map<std::string, double> fps, sensor;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Under --benchmark_repetitions, the median of the repetitions stands for the run.
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            std::string name = r.run_name.str();
            ns[name] = r.GetAdjustedRealTime();
            auto f = r.counters.find("fps"), s = r.counters.find("sensor_fps");
            if (f != r.counters.end()) fps[name] = f->second;
            if (s != r.counters.end()) sensor[name] = s->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool make_scene() {
    char t[] = "/tmp/bench-camera-XXXXXX";
    if (!mkdtemp(t)) return false;
    g_scene_png = std::string(t) + "/scene.png";
    g_scene_ppm = std::string(t) + "/scene.ppm";
    camtest::Rgb p = camtest::test_picture(1280, 1024);
    if (!camtest::write_png(g_scene_png, p)) return false;
    FILE* f = fopen(g_scene_ppm.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%u %u\n255\n", p.width, p.height);
    bool ok = fwrite(p.px.data(), 1, p.px.size(), f) == p.px.size();
    return fclose(f) == 0 && ok;
}

} // namespace

BENCHMARK(BM_CaptureToViewfinderFps)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillFullSizeJpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CjpegFullSize)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help") {
            std::printf("usage: bench_camera [benchmark options]\n"
                        "Viewfinder frames per second beside the sensor's, and a full-size JPEG "
                        "still beside cjpeg;\nprints the two ratios.\n");
            return 0;
        }
    if (!make_scene()) {
        std::fprintf(stderr, "bench_camera: cannot write the scene files\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double fps = rep.fps["BM_CaptureToViewfinderFps/iterations:1/manual_time"];
    double sensor = rep.sensor["BM_CaptureToViewfinderFps/iterations:1/manual_time"];
    double still = rep.ns["BM_StillFullSizeJpeg/iterations:3/manual_time"];
    double cjpeg = rep.ns["BM_CjpegFullSize/iterations:5/manual_time"];
    std::printf("\n%-40s %10s\n", "figure", "ratio");
    if (sensor > 0) std::printf("%-40s %10.2f\n", "viewfinder fps / sensor fps", fps / sensor);
    if (cjpeg > 0) std::printf("%-40s %10.2f\n", "full-size still / cjpeg", still / cjpeg);
    remove(g_scene_png.c_str());
    remove(g_scene_ppm.c_str());
    benchmark::Shutdown();
    return 0;
}
