// Bytes of no declared type through the image service: every sniffer over every prefix answers
// 0 with a type, 1 only for fewer bytes than it needs, or 2; then an image made from the content
// by the registry (the decoder chosen by the first bytes), drawn scaled into a small canvas and
// at its own size when small, reclaimed from the image cache, sought and drawn again. Every draw
// answers one of the five results, a released image leaves the cache empty and the heap whole.
// The same bytes through the factory of bytes and the toolkit's pixel reader: pixels exactly
// when the reader answers a size, that of the image, every pixel readable.
#include <cstdint>
#include <cstring>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqImagePixels.h"
#include "browser/framework/image/NqImageProxy.h"
#include "browser/framework/image/NqImageRegistry.h"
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
    NqImageService_Start();
}

void check_result(int32_t r) {
    if (r < 0 || r > 4) __builtin_trap();
}

void sniff_prefixes(const uint8_t* data, size_t size) {
    using Sniffer = const char* (*)(const void*, int32_t, int32_t*);
    const struct {
        Sniffer sniffer;
        int32_t needs;
    } sniffers[] = {{NqImageSniffGIF, 3},
                    {NqImageSniffJPEG, 3},
                    {NqImageSniffPNG, 8},
                    {NqImageSniffBMP, 2},
                    {NqImageSniffLZRW1, 8}};
    size_t most = size < 16 ? size : 16;
    for (size_t n = 0; n <= most; n++) {
        // A copy of exactly n bytes: a read past them is a sanitiser fault.
        uint8_t* exact = n ? new uint8_t[n] : nullptr;
        if (n) memcpy(exact, data, n);
        for (const auto& s : sniffers) {
            int32_t status = -1;
            const char* type = s.sniffer(exact, int32_t(n), &status);
            if (status < 0 || status > 2) __builtin_trap();
            if ((status == 0) != (type != nullptr)) __builtin_trap();
            if ((status == 1) != (int32_t(n) < s.needs)) __builtin_trap();
            if (status == 0 && !FindImageDecoder(type)) __builtin_trap();
        }
        int32_t status = -1;
        const char* type = NqService::DetectContentType(exact, int32_t(n), &status);
        if (status < 0 || status > 2 || (status == 0) != (type != nullptr)) __builtin_trap();
        delete[] exact;
    }
}

void draw(NqImage* image, NqCanvas* canvas) {
    NqRect small;
    small.set(0, 0, 64 << 16, 48 << 16);
    check_result(image->drawIn(canvas, small, uint8_t(255), false));
    NqImageSize size;
    if (image->getSize(&size) && (size.width >> 16) <= 256 && (size.height >> 16) <= 256)
        check_result(image->drawAt(canvas, 0, 0, uint8_t(128), false));
}

void read_pixels(const uint8_t* data, size_t size) {
    NqImage* image = NqImage::CreateFromBytes(data, int32_t(size));
    if (!image) return;
    int32_t w = nq_image_width(image), h = nq_image_height(image);
    const uint32_t* pixels = nq_image_pixels(image);
    if ((pixels != nullptr) != (w > 0) || (w > 0) != (h > 0)) __builtin_trap();
    NqImageSize s;
    if (pixels && (!image->getSize(&s) || (s.width >> 16) != w || (s.height >> 16) != h))
        __builtin_trap();
    uint32_t sum = 0;
    for (int32_t i = 0; pixels && i < w * h; i++)
        sum += pixels[i];
    if (pixels && nq_image_pixels(image) != pixels) __builtin_trap();
    image->Release();
    static volatile uint32_t sink;
    sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size > (1 << 20)) return 0;
    sniff_prefixes(data, size);
    if (size == 0) return 0;
    NqMID* mid = NqMidAlloc(int32_t(size), 3);
    if (!mid) return 0;
    memcpy(NqMidLock(mid), data, size);
    NqMidUnlock(mid);
    NqMidContent* content = new NqMidContent(mid, nullptr);
    NqMidUnref(mid);
    NqImage* image = NqImage::CreateFromContent(content);
    content->Release();
    if (image) {
        NqBitmap screen;
        screen.setConfig(NqBitmap::kRGB16Config, 64, 64, 0);
        if (screen.allocPixels(3)) {
            NqCanvas* canvas = new NqCanvas(&screen);
            draw(image, canvas);
            NqImageCache::Reclaim(1 << 30, 3, nullptr);
            uint32_t delay = 0;
            image->seekTo(250, &delay);
            draw(image, canvas);
            delete canvas;
            screen.freePixels();
        }
        image->Release();
    }
    read_pixels(data, size);
    NqImageProxy* left[1];
    if (NqImageCache::List(left, 1) != 0) __builtin_trap();
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
