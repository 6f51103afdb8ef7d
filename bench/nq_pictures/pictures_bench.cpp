// The suite's picture decoders beside the command-line decoders of the same files into
// /dev/null: a 1024 x 768 photograph PNG beside pngtopnm, a 1600 x 1200 JPEG beside djpeg -dct
// fast (with -scale), a 50-frame GIF beside giftopnm -image=all. ImageMagick makes the files before the
// kernel starts; the tools run then too, each the median of its runs.
//
// The suite's heap is 2 MiB, as on the handset: a whole 1024 x 768 frame (3 MiB at 32 bits) or
// 1600 x 1200 frame (3.8 MB at 16 bits) does not fit, and the frame cache decodes such a picture
// at a coarser level there: the PNG is decoded at 1/2 and 1/4, the JPEG at 1/4 (its frame and
// libjpeg's working memory beside the file) and 1/8. pngtopnm and giftopnm have no scale and
// decode at full size; djpeg scales as we do.
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqGIFDecoder.h"
#include "browser/framework/image/NqJPEGDecoder.h"
#include "browser/framework/image/NqPNGDecoder.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

std::string g_dir;
Bytes g_png, g_jpeg, g_gif;
constexpr int32_t kGifFrames = 50;

struct Peer {
    double s = 0; // median seconds; 0 when the tool could not run
};
Peer g_pngtopnm, g_djpeg_quarter, g_djpeg_eighth, g_giftopnm;

bool run(const std::vector<std::string>& args, const char* out) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return r == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Bytes read_file(const std::string& path) {
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    return b;
}

// The files: plasma fractals are photograph-like (smooth areas, fine noise); the PNG at 8 bits
// a channel, softened as a photograph's is (about 800 KB, so that it and the frame fit the heap).
bool make_files() {
    char dir[] = "/tmp/bench_pictures_XXXXXX";
    if (!mkdtemp(dir)) return false;
    g_dir = dir;
    std::string png = g_dir + "/photo.png", jpeg = g_dir + "/photo.jpg", gif = g_dir + "/anim.gif";
    if (!run({"convert", "-size", "1024x768", "-seed", "7", "plasma:fractal", "-blur", "0x1",
              "-depth", "8", png},
             "/dev/null") ||
        !run({"convert", "-size", "1600x1200", "-seed", "7", "plasma:fractal", "-quality", "85",
              jpeg},
             "/dev/null"))
        return false;
    // 50 frames of a 176 x 144 clip in 64 colours: one picture rolled a few pixels a frame
    // (about 600 KB, which the heap holds beside what the pictures before left in pieces).
    std::vector<std::string> args = {"convert", "-delay", "10", "-size", "176x144", "-seed", "7",
                                     "plasma:fractal", "-blur", "0x2", "-colors", "64",
                                     "-write", "mpr:f", "+delete"};
    for (int32_t i = 0; i < kGifFrames; i++) {
        args.insert(args.end(), {"mpr:f", "-roll", "+" + std::to_string(i * 3) + "+0"});
    }
    args.insert(args.end(), {"-loop", "0", gif});
    if (!run(args, "/dev/null")) return false;
    g_png = read_file(png), g_jpeg = read_file(jpeg), g_gif = read_file(gif);
    return !g_png.empty() && !g_jpeg.empty() && !g_gif.empty();
}

Peer time_tool(const std::vector<std::string>& args) {
    std::vector<double> runs;
    for (int i = 0; i < bench_scale(7, 1); i++) {
        uint64_t t0 = bench_now_ns();
        if (!run(args, "/dev/null")) return Peer{};
        runs.push_back(double(bench_now_ns() - t0) / 1e9);
    }
    std::sort(runs.begin(), runs.end());
    return Peer{runs[runs.size() / 2]};
}

void time_tools() {
    g_pngtopnm = time_tool({"pngtopnm", g_dir + "/photo.png"});
    g_djpeg_quarter = time_tool({"djpeg", "-dct", "fast", "-scale", "1/4", g_dir + "/photo.jpg"});
    g_djpeg_eighth = time_tool({"djpeg", "-dct", "fast", "-scale", "1/8", g_dir + "/photo.jpg"});
    g_giftopnm = time_tool({"giftopnm", "-image=all", g_dir + "/anim.gif"});
}

NqMidContent* content_of(const Bytes& bytes) {
    NqMID* mid = NqMidAlloc(int32_t(bytes.size()), kNqMemSeverityFatal);
    memcpy(NqMidLock(mid), bytes.data(), bytes.size());
    NqMidUnlock(mid);
    NqMidContent* c = new NqMidContent(mid, nullptr);
    NqMidUnref(mid);
    return c;
}

// One whole decode of the picture at 1/scale to the end; the frame's width, or -1.
template <typename Image> int32_t decode(const Bytes& file, int32_t scale) {
    NqMidContent* content = content_of(file);
    NqFrameImage* image = static_cast<NqFrameImage*>(Image::Create());
    int32_t width = -1;
    NqImageSize size{0, 0};
    if (image->attachContent(content) == 0 && image->getSize(&size)) {
        NqRect visible{0, 0, size.width, size.height}, src = visible;
        NqFrame frame;
        NqRefCnt* state = nullptr;
        uint16_t rows = 0;
        int32_t r = image->decodeFrame(scale, visible, &frame, &src, &state, &rows);
        while (r == 1 && state)
            r = image->decodeFrame(scale, visible, &frame, &src, &state, &rows);
        if (r == 0) width = frame.fBitmap.width();
    }
    image->Release();
    content->Release();
    return width;
}

template <typename Image>
void decode_bench(benchmark::State& state, const Bytes& file, int32_t scale, int32_t want_width,
                  const Peer& peer) {
    double total = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        int32_t width = decode<Image>(file, scale);
        double spent = double(bench_now_ns() - t0) / 1e9;
        if (width != want_width) {
            state.SkipWithError("the decode did not give the whole frame");
            return;
        }
        state.SetIterationTime(spent);
        total += spent;
    }
    if (peer.s > 0) state.counters["x_peer"] = total / double(state.iterations()) / peer.s;
}

void tool_bench(benchmark::State& state, const Peer& peer, const char* tool) {
    if (peer.s <= 0) {
        state.SkipWithError(tool);
        return;
    }
    for (auto _ : state) state.SetIterationTime(peer.s);
}

void BM_PngHalf(benchmark::State& s) {
    decode_bench<NqPNGDecoder>(s, g_png, 2, 512, g_pngtopnm);
}
void BM_PngQuarter(benchmark::State& s) {
    decode_bench<NqPNGDecoder>(s, g_png, 4, 256, g_pngtopnm);
}
void BM_JpegQuarter(benchmark::State& s) {
    decode_bench<NqJPEGDecoder>(s, g_jpeg, 4, 400, g_djpeg_quarter);
}
void BM_JpegEighth(benchmark::State& s) {
    decode_bench<NqJPEGDecoder>(s, g_jpeg, 8, 200, g_djpeg_eighth);
}

// Every frame of the clip composed on a 176 x 144 screen, in order.
void BM_GifFrames(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        NqMidContent* content = content_of(g_gif);
        NqGIFDecoder* image = static_cast<NqGIFDecoder*>(NqGIFDecoder::Create());
        NqImageSize size{0, 0};
        bool ok = image->attachContent(content) == 0 && image->getSize(&size) &&
                  image->frameCount() == kGifFrames;
        NqBitmap screen;
        ok = ok && (screen.setConfig(NqBitmap::kARGB32Config, size.width >> 16, size.height >> 16, 0),
                    screen.allocPixels(kNqMemSeverityFatal));
        uint32_t at = 0;
        for (int32_t i = 0; ok && i < kGifFrames; i++) {
            uint32_t next;
            image->seekTo(at, &next);
            NqCanvas* canvas = new NqCanvas(&screen);
            NqPaint paint;
            ok = image->drawImage(canvas, paint, false) == 0;
            delete canvas;
            at += image->frameAt(i)->delay;
        }
        if (screen.getPixels()) screen.freePixels();
        image->Release();
        content->Release();
        double spent = double(bench_now_ns() - t0) / 1e9;
        if (!ok) {
            state.SkipWithError("a frame of the clip did not draw");
            return;
        }
        state.SetIterationTime(spent);
        total += spent;
    }
    if (g_giftopnm.s > 0) state.counters["x_peer"] = total / double(state.iterations()) / g_giftopnm.s;
}

void BM_PngToPnm(benchmark::State& s) {
    tool_bench(s, g_pngtopnm, "pngtopnm is missing (./handset setup)");
}
void BM_DjpegQuarter(benchmark::State& s) {
    tool_bench(s, g_djpeg_quarter, "djpeg is missing (./handset setup)");
}
void BM_DjpegEighth(benchmark::State& s) {
    tool_bench(s, g_djpeg_eighth, "djpeg is missing (./handset setup)");
}
void BM_GifToPnmAll(benchmark::State& s) {
    tool_bench(s, g_giftopnm, "giftopnm is missing (./handset setup)");
}

BENCHMARK(BM_PngHalf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngQuarter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngToPnm)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegQuarter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DjpegQuarter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEighth)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DjpegEighth)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifToPnmAll)->UseManualTime()->Unit(benchmark::kMillisecond);

void remove_files() {
    for (const char* name : {"/photo.png", "/photo.jpg", "/anim.gif"}) unlink((g_dir + name).c_str());
    rmdir(g_dir.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_pictures [benchmark options]\n"
                   "The suite's PNG, JPEG and GIF decoders beside pngtopnm, djpeg -dct fast and\n"
                   "giftopnm -image=all on the same files (made by ImageMagick); x_peer is our time\n"
                   "over the tool's.\n"))
        return 0;
    if (!make_files()) {
        std::fprintf(stderr, "bench_nq_pictures: ImageMagick's convert could not make the files\n");
        return 1;
    }
    time_tools();
    int status = bench_in_kernel(argc, argv, [] { bench_suite_boot(); });
    remove_files();
    return status;
}
