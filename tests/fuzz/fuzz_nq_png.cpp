// PNG data through the PNG decoder at every scale: the header's load, then a decode at 1/1,
// 1/2, 1/4 and 1/8; the bitmap must have the size the header gives reduced by the scale, every
// answer must be one of the five results, and nothing may stay locked. The WBMP and LZRW1
// images (built with FUZZ_SMALL_IMAGES) decode at full size whatever the scale.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/image/NqPNGDecoder.h"
#include "browser/framework/image/NqWBMPDecoder.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_core.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    nq_fuzz::start_core();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size == 0 || size > (1 << 20)) return 0;
#ifdef FUZZ_SMALL_IMAGES
    // The first byte picks the kind; the rest is the file.
    bool wbmp = (data[0] & 1) != 0;
    data++, size--;
    if (size == 0) return 0;
#endif
    NqMID* mid = NqMidAlloc(int32_t(size), 3);
    if (!mid) return 0;
    memcpy(NqMidLock(mid), data, size);
    NqMidUnlock(mid);
    NqMidContent* content = new NqMidContent(mid, "image/png");
    NqMidUnref(mid);
#ifdef FUZZ_SMALL_IMAGES
    NqFrameImage* image =
        static_cast<NqFrameImage*>(wbmp ? NqWBMPDecoder::Create() : NqLZRW1Image::Create());
    const bool scaled = false;
#else
    NqFrameImage* image = static_cast<NqFrameImage*>(NqPNGDecoder::Create());
    const bool scaled = true;
#endif
    int32_t load = image->attachContent(content);
    if (load < 0 || load > 4) __builtin_trap();
    NqImageSize size16{0, 0};
    if (load == 0 && image->getSize(&size16)) {
        int32_t w = size16.width >> 16, h = size16.height >> 16;
        if (w < 1 || h < 1 || w > NqImage::kMaxSide || h > NqImage::kMaxSide) __builtin_trap();
        for (int32_t scale : {1, 2, 4, 8}) {
            NqFrame frame;
            NqRect src{0, 0, size16.width, size16.height};
            NqRefCnt* state = nullptr;
            uint16_t rows = 0;
            int32_t r = image->decodeFrame(scale, src, &frame, &src, &state, &rows);
            if (r < 0 || r > 4 || state) __builtin_trap();
            if (r == 0) {
                int32_t s = scaled ? scale : 1;
                int32_t bw = w / s ? w / s : 1, bh = h / s ? h / s : 1;
                if (frame.fBitmap.width() != bw || frame.fBitmap.height() != bh) __builtin_trap();
                // Every pixel readable (ASan checks the bounds).
                const uint8_t* p = static_cast<const uint8_t*>(frame.fBitmap.lockPixels());
                if (!p) __builtin_trap();
                uint32_t sum = 0;
                for (int32_t i = 0; i < frame.fBitmap.rowBytes() * bh; i++)
                    sum += p[i];
                frame.fBitmap.unlockPixels();
                (void)sum;
            }
            if (frame.fBitmap.pixelHandle() && NqMidGetLocks(frame.fBitmap.pixelHandle()) != 0)
                __builtin_trap();
        }
    }
    image->Release();
    content->Release();
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
