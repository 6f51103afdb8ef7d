// JPEG, GIF and BMP data through their images (FUZZ_PICTURE picks the kind: 1 JPEG, 2 GIF,
// 3 BMP). JPEG and BMP: the load, then a decode at every scale (JPEG also of the left half and
// in steps of 8 rows); every answer one of the five results, the bitmap of the size asked, every
// pixel readable and nothing left locked. GIF: the load, then every frame composed on a canvas.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqBMPImage.h"
#include "browser/framework/image/NqGIFDecoder.h"
#include "browser/framework/image/NqJPEGDecoder.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

void read_all(NqBitmap& b) {
    const uint8_t* p = static_cast<const uint8_t*>(b.lockPixels());
    if (!p) __builtin_trap();
    uint32_t sum = 0;
    for (int32_t i = 0; i < b.rowBytes() * b.height(); i++)
        sum += p[i];
    b.unlockPixels();
    (void)sum;
}

void frames(NqFrameImage* image, NqImageSize size16, bool scaled) {
    int32_t w = size16.width >> 16, h = size16.height >> 16;
    if (w < 1 || h < 1 || w > NqImage::kMaxSide || h > NqImage::kMaxSide) __builtin_trap();
    // Large pictures only at 1/8: the suite heap is 2 MiB.
    bool large = int64_t(w) * h > 512 * 512;
    for (int32_t scale : {1, 2, 4, 8}) {
        for (int32_t half = 0; half < (scaled ? 2 : 1); half++) {
            if (large && scale != 8) continue;
            NqFrame frame;
            NqRect asked{0, 0, half ? size16.width / 2 : size16.width, size16.height};
            NqRect src = asked;
            NqRefCnt* state = nullptr;
            uint16_t rows = 0;
            int32_t r = image->decodeFrame(scale, asked, &frame, &src, &state, &rows);
            for (int32_t steps = 0; r == NqImage::kResultPartial && state && steps < 10000; steps++)
                r = image->decodeFrame(scale, asked, &frame, &src, &state, &rows);
            if (r < 0 || r > 4) __builtin_trap();
            if (state) state->Release();
            if (r == 0) {
                if (!scaled) {
                    if (frame.fBitmap.width() != w || frame.fBitmap.height() != h) __builtin_trap();
                } else if (frame.fBitmap.width() < 1 || frame.fBitmap.height() < 1 ||
                           frame.fBitmap.width() > (w + scale - 1) / scale ||
                           frame.fBitmap.height() > (h + scale - 1) / scale) {
                    __builtin_trap();
                }
                read_all(frame.fBitmap);
            }
            if (frame.fBitmap.pixelHandle() && NqMidGetLocks(frame.fBitmap.pixelHandle()) != 0)
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size == 0 || size > (1 << 20)) return 0;
    NqMID* mid = NqMidAlloc(int32_t(size), 3);
    if (!mid) return 0;
    memcpy(NqMidLock(mid), data, size);
    NqMidUnlock(mid);
    NqMidContent* content = new NqMidContent(mid, nullptr);
    NqMidUnref(mid);
#if FUZZ_PICTURE == 2
    NqGIFDecoder* gif = static_cast<NqGIFDecoder*>(NqGIFDecoder::Create());
    int32_t load = gif->attachContent(content);
    if (load < 0 || load > 4) __builtin_trap();
    NqImageSize size16{0, 0};
    if (load == 0 && gif->getSize(&size16)) {
        int32_t w = size16.width >> 16, h = size16.height >> 16;
        if (w < 1 || h < 1 || w > 65535 || h > 65535) __builtin_trap();
        if (int64_t(w) * h <= 256 * 256) {
            NqBitmap screen;
            screen.setConfig(NqBitmap::kARGB32Config, w, h, 0);
            if (screen.allocPixels(3)) {
                NqCanvas* canvas = new NqCanvas(&screen);
                NqPaint paint;
                uint32_t at = 0;
                for (int32_t i = 0; i < gif->frameCount() && i < 64; i++) {
                    uint32_t next = 0;
                    gif->seekTo(at, &next);
                    int32_t r = gif->drawImage(canvas, paint, false);
                    if (r < 0 || r > 4) __builtin_trap();
                    at += gif->frameAt(i)->delay;
                }
                delete canvas;
                screen.freePixels();
            }
        }
        gif->getMemoryUsage();
        gif->purge(1 << 20);
    }
    gif->Release();
#else
#if FUZZ_PICTURE == 1
    NqFrameImage* image = static_cast<NqFrameImage*>(NqJPEGDecoder::Create());
    const bool scaled = true;
#else
    NqFrameImage* image = static_cast<NqFrameImage*>(NqBMPImage::Create());
    const bool scaled = false;
#endif
    int32_t load = image->attachContent(content);
    if (load < 0 || load > 4) __builtin_trap();
    NqImageSize size16{0, 0};
    if (load == 0 && image->getSize(&size16)) frames(image, size16, scaled);
    image->Release();
#endif
    content->Release();
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
