// A 30-frame 176 x 208 GIF (made with giflib, 100 ms a frame, looping) played through uidemo's
// "image" scene: the image view on the framework's clock, each step one frame change (the frame
// event, the repaint, the GIF frame drawn through the proxy, the image cache and the canvas into
// the 565 frame buffer), in one run on the simulated handset; beside the same frames decoded once
// by giflib (DGifSlurp) and blitted with pixman into a 565 buffer of that size
// (pixman_image_composite32). "fps" is the image view's frames per second of work, "x_giflib"
// its time over giflib and pixman's.
#include <benchmark/benchmark.h>

#include <gif_lib.h>
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"
#include "tests/threads/kernel_fixture.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

constexpr int kW = 176, kH = 208, kFrames = 30;

std::vector<uint8_t>* g_gif;
double g_peer_ns;
pixman_image_t* g_dst;
std::vector<pixman_image_t*>* g_frames;
std::vector<std::vector<uint32_t>>* g_pixels;
size_t g_next;

int write_to(GifFileType* f, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(f->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// Diagonal bands of a 64-colour ramp, moved on by each frame.
void make_gif() {
    g_gif = new std::vector<uint8_t>();
    int error = 0;
    GifFileType* f = EGifOpen(g_gif, write_to, &error);
    GifColorType colours[64];
    for (int i = 0; i < 64; i++)
        colours[i] = {GifByteType(i * 4), GifByteType(255 - i * 4), GifByteType((i * 37) & 255)};
    ColorMapObject* map = GifMakeMapObject(64, colours);
    EGifSetGifVersion(f, true);
    EGifPutScreenDesc(f, kW, kH, 6, 0, map);
    unsigned char loop[3] = {1, 0, 0};
    EGifPutExtensionLeader(f, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(f, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(f, 3, loop);
    EGifPutExtensionTrailer(f);
    std::vector<GifPixelType> row(kW);
    for (int i = 0; i < kFrames; i++) {
        GraphicsControlBlock gcb = {DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(f, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(f, 0, 0, kW, kH, false, nullptr);
        for (int y = 0; y < kH; y++) {
            for (int x = 0; x < kW; x++)
                row[size_t(x)] = GifPixelType(((x + y) / 6 + i * 2) & 63);
            EGifPutLine(f, row.data(), kW);
        }
    }
    EGifCloseFile(f, &error);
    GifFreeMapObject(map);
}

int read_from(GifFileType* f, GifByteType* data, int n) {
    auto* at = static_cast<size_t*>(f->UserData);
    size_t left = g_gif->size() - *at;
    size_t k = size_t(n) < left ? size_t(n) : left;
    memcpy(data, g_gif->data() + *at, k);
    *at += k;
    return int(k);
}

// The peer: every frame decoded once into x8r8g8b8 pixels.
void decode_peer() {
    size_t at = 0;
    int error = 0;
    GifFileType* f = DGifOpen(&at, read_from, &error);
    DGifSlurp(f);
    g_pixels = new std::vector<std::vector<uint32_t>>();
    g_frames = new std::vector<pixman_image_t*>();
    for (int i = 0; i < f->ImageCount; i++) {
        const SavedImage& s = f->SavedImages[i];
        const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : f->SColorMap;
        g_pixels->emplace_back(size_t(kW) * kH);
        std::vector<uint32_t>& p = g_pixels->back();
        for (int k = 0; k < kW * kH; k++) {
            const GifColorType& c = map->Colors[s.RasterBits[k]];
            p[size_t(k)] = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        }
    }
    for (auto& p : *g_pixels)
        g_frames->push_back(pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, p.data(), kW * 4));
    DGifCloseFile(f, &error);
}

void peer_frame() {
    pixman_image_composite32(PIXMAN_OP_SRC, (*g_frames)[g_next], nullptr, g_dst, 0, 0, 0, 0, 0,
                             0, kW, kH);
    g_next = (g_next + 1) % g_frames->size();
}

void view_frame() {
    uidemo::harness_run(100);
}

void BM_GiflibPixman(benchmark::State& state) {
    g_peer_ns = bench_mean_ns(state, peer_frame);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_ImageViewFrames(benchmark::State& state) {
    double ns = bench_mean_ns(state, view_frame);
    if (ns > 0) state.counters["fps"] = 1e9 / ns;
    if (g_peer_ns > 0) state.counters["x_giflib"] = ns / g_peer_ns;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_GiflibPixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageViewFrames)->Unit(benchmark::kMicrosecond);

// The image scene's layout with the GIF from memory (the bench's kernel has no file volume): an
// image view at (0, 0) filling the screen over a white layer, looping.
class GifApp : public NqApplication {
  public:
    GifApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
        fView = new NqImageView(kVisible_Flag);
        fView->setBoundsPixels(0, 0, kW, kH);
        fView->setFit(1);
        fView->setFrameObserver([](NqImageView*, int32_t) { g_changes++; });
        adoptChild(fView, -1);
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    bool start() {
        NqMID* data = NqMidAlloc(int32_t(g_gif->size()), 3);
        if (!data) return false;
        memcpy(NqMidLock(data), g_gif->data(), g_gif->size());
        NqMidUnlock(data);
        NqContent* content = new NqMidContent(data, nullptr);
        NqMidUnref(data);
        NqImage* image = NqImage::CreateFromContent(content);
        content->Release();
        if (!image) return false;
        fView->setImage(image, false);
        image->Release();
        fView->setLoop(true);
        fView->play();
        return true;
    }
    static int32_t g_changes;

  private:
    NqImageView* fView;
};
int32_t GifApp::g_changes = 0;

void boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    uidemo::harness_start();
    GifApp* app = new GifApp;
    NqAppContainer* ac = uidemo::harness_launch(app);
    NqApplication::setTitleVisible(ac->getApp(), false);
    if (!app->start()) printf("bench_ui_gif: the GIF was refused\n");
    uidemo::harness_run(0);
    uidemo::harness_run(3000);
    printf("bench_ui_gif: %d frame changes in 3000 ms\n", int(GifApp::g_changes));
    uidemo::harness_log().clear();
    uidemo::harness_set_logging(false);
}

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_ui_gif [benchmark options]\n"
                   "Plays a 30-frame 176 x 208 GIF (giflib-made, 100 ms a frame) in uidemo's\n"
                   "\"image\" scene, a frame change a step, and blits the same frames decoded\n"
                   "once by giflib with pixman into a 565 buffer; fps is the image view's\n"
                   "frames a second of work, x_giflib its time over giflib and pixman's.\n"))
        return 0;
    make_gif();
    decode_peer();
    std::vector<uint16_t> peer(size_t(kW) * kH);
    g_dst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH,
                                     reinterpret_cast<uint32_t*>(peer.data()), kW * 2);
    int code = bench_in_kernel(argc, argv, boot, 600, [] {});
    pixman_image_unref(g_dst);
    for (pixman_image_t* i : *g_frames)
        pixman_image_unref(i);
    return code;
}
