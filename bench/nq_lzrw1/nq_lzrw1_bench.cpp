// Expansion of LZRW1-compressed images (the suite's image type "image/x-vnd.kelvane.lzrw1")
// beside zlib's inflate of the same images compressed at level 6, in one run on the simulated
// handset. The LZRW1 benchmark reports its time as a ratio to inflate's ("x_inflate").
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"
#include <time.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/framework/common/nq_lzrw1.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

namespace {

const int kImages = bench_scale<int>(64, 8);
struct Image {
    std::string pixels;
    std::string lzrw1; // room for the block, made in the kernel
    uint32_t lzrw1Size = 0;
    std::string deflated;
};
std::vector<Image> g_images;
size_t g_bytes;
double g_inflate_ns;
std::string g_out;

// 176 x 208 RGB565 pictures as the suite draws them: flat panels, gradients, framed icons and
// a few noisy photographs' worth of pixels.
std::string make_image(uint64_t seed) {
    const int w = 176, h = 208;
    std::string px(size_t(w * h * 2), '\0');
    uint64_t s = seed * 2654435761u + 1;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint16_t v;
            int band = (y / 26 + int(seed)) % 4;
            if (band == 0) v = uint16_t(0x2104 * (1 + seed % 5));        // panel
            else if (band == 1) v = uint16_t((x / 6) << 11 | (y % 64) << 5); // gradient
            else if (band == 2) v = ((x / 8 + y / 8) & 1) ? 0xFFFF : uint16_t(0x001F << (seed % 3));
            else v = uint16_t(next() & (x % 16 < 4 ? 0xFFFF : 0xE79C));    // photo-like
            px[size_t(2 * (y * w + x))] = char(v);
            px[size_t(2 * (y * w + x) + 1)] = char(v >> 8);
        }
    return px;
}

// Host memory is made before the kernel starts; the blocks are compressed inside it (the
// coder's table comes from the suite's temporary buffers).
void make_images() {
    for (int i = 0; i < kImages; i++) {
        Image im;
        im.pixels = make_image(uint64_t(i));
        im.lzrw1.resize(im.pixels.size() + kNqLzrw1Slack);
        uLongf size = compressBound(uLong(im.pixels.size()));
        im.deflated.resize(size);
        compress2(reinterpret_cast<Bytef*>(&im.deflated[0]), &size,
                  reinterpret_cast<const Bytef*>(im.pixels.data()), uLong(im.pixels.size()), 6);
        im.deflated.resize(size);
        g_bytes += im.pixels.size();
        g_images.push_back(std::move(im));
    }
    g_out.resize(g_images[0].pixels.size());
}

void compress_images() {
    for (Image& im : g_images) {
        im.lzrw1Size = nq_lzrw1_compress(im.pixels.data(), uint32_t(im.pixels.size()), &im.lzrw1[0]);
        if (!im.lzrw1Size) {
            std::fprintf(stderr, "bench_nq_lzrw1: an image does not compress\n");
            std::exit(1);
        }
    }
}

double now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

template <typename F> void timed(benchmark::State& state, bool peer, F body) {
    double spent = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        benchmark::DoNotOptimize(body());
        spent += now_ns() - t0;
    }
    double per_run = spent / double(state.iterations());
    if (peer)
        g_inflate_ns = per_run;
    else if (g_inflate_ns > 0)
        state.counters["x_inflate"] = per_run / g_inflate_ns;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_bytes));
}

void BM_ZlibInflate(benchmark::State& s) {
    timed(s, true, [] {
        size_t total = 0;
        for (const Image& im : g_images) {
            uLongf n = uLongf(g_out.size());
            uncompress(reinterpret_cast<Bytef*>(&g_out[0]), &n,
                       reinterpret_cast<const Bytef*>(im.deflated.data()), uLong(im.deflated.size()));
            total += n;
        }
        return total;
    });
}

void BM_Lzrw1Expand(benchmark::State& s) {
    timed(s, false, [] {
        size_t total = 0;
        for (const Image& im : g_images)
            total += size_t(nq_lzrw1_decompress(im.lzrw1.data(), im.lzrw1Size,
                                                &g_out[0], uint32_t(g_out.size())));
        return total;
    });
}

BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lzrw1Expand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_lzrw1 [benchmark options]\n"
                   "Expands 64 screen-sized RGB565 images compressed with the suite's LZRW1\n"
                   "coder and inflates the same images compressed with zlib at level 6;\n"
                   "x_inflate is LZRW1's time over zlib's on the same images.\n"))
        return 0;
    make_images();
    return bench_in_kernel(argc, argv, [] {
        bench_suite_boot();
        compress_images();
    });
}
