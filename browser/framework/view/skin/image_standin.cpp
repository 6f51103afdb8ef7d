// The least of the image service the skins need until it lands: images made from bytes, a file
// of the suite's file layer or an image resource, decoded whole into premultiplied 32-bit
// pixels. PNG pictures go through the PNG decoder, BMP ones through the BMP image. Waits for the
// image decoder registry and image service.
#include <cstring>

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/image/NqBMPImage.h"
#include "browser/framework/image/NqPNGDecoder.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/nq_image.h"

namespace {

// The files a skin names are small; a larger one is refused before it is read.
constexpr int32_t kMaxFileBytes = 4 << 20;

// A bitmap image over a block of premultiplied 32-bit pixels of its own.
class WholeImage : public NqBitmapImage {
  public:
    WholeImage(int32_t width, int32_t height, uint32_t* pixels) : fPixels(pixels) {
        NqBitmap b(NqBitmap::kARGB32Config, width, height, width * 4);
        b.setPixels(pixels);
        setBitmap(&b);
        fOpaque = true;
        for (int32_t i = 0, n = width * height; i < n && fOpaque; i++)
            fOpaque = (pixels[i] >> 24) == 0xFF;
        setOpaque(fOpaque);
    }
    ~WholeImage() override { NqFree(fPixels); }
    uint32_t* pixels() const { return fPixels; }

  private:
    uint32_t* fPixels;
    bool fOpaque;
};

const WholeImage* whole(const NqImage* image) {
    return static_cast<const WholeImage*>(image);
}

// A frame image's frame at full size as premultiplied 32-bit pixels.
NqImage* decode_whole(NqImage* (*create)(), const char* mimeType, const void* bytes,
                      int32_t length) {
    NqMID* data = NqMidAlloc(length, 3);
    if (!data) return nullptr;
    memcpy(NqMidLock(data), bytes, size_t(length));
    NqMidUnlock(data);
    NqMidContent* content = new NqMidContent(data, mimeType);
    NqMidUnref(data);
    NqFrameImage* decoder = static_cast<NqFrameImage*>(create());
    NqImage* image = nullptr;
    NqImageSize size;
    if (decoder->attachContent(content) == NqImage::kResultDone && decoder->getSize(&size)) {
        NqFrame frame;
        NqRect src;
        src.set(0, 0, size.width, size.height);
        NqRefCnt* state = nullptr;
        uint16_t rows = 0;
        int32_t w = size.width >> 16, h = size.height >> 16;
        if (decoder->decodeFrame(1, src, &frame, &src, &state, &rows) == NqImage::kResultDone &&
            frame.fBitmap.width() == w && frame.fBitmap.height() == h) {
            uint32_t* pixels = static_cast<uint32_t*>(NqMallocEx(w * h * 4, 3));
            const uint8_t* in = static_cast<const uint8_t*>(frame.fBitmap.lockPixels());
            if (pixels && in) {
                uint32_t palette[256] = {0};
                if (hsGColorTable* t = frame.fBitmap.getColorTable()) t->CopyColors(palette);
                uint8_t config = frame.fBitmap.getConfig();
                for (int32_t y = 0; y < h; y++) {
                    const uint8_t* row = in + intptr_t(y) * frame.fBitmap.rowBytes();
                    for (int32_t x = 0; x < w; x++) {
                        uint32_t p;
                        if (config == NqBitmap::kIndex8Config) {
                            p = palette[row[x]] | 0xFF000000u;
                        } else if (config == NqBitmap::kRGB16Config) {
                            uint16_t c;
                            memcpy(&c, row + x * 2, 2);
                            uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
                            p = 0xFF000000u | (b << 3 | b >> 2) << 16 | (g << 2 | g >> 4) << 8 |
                                (r << 3 | r >> 2);
                        } else {
                            memcpy(&p, row + x * 4, 4);
                            if (config == NqBitmap::kRGB32Config) p |= 0xFF000000u;
                        }
                        pixels[intptr_t(y) * w + x] = p;
                    }
                }
                image = new WholeImage(w, h, pixels);
                pixels = nullptr;
            }
            frame.fBitmap.unlockPixels();
            if (pixels) NqFree(pixels);
        }
    }
    decoder->Release();
    content->Release();
    return image;
}

} // namespace

int32_t nq_image_width(const NqImage* image) {
    return image ? whole(image)->getBitmap().width() : 0;
}

int32_t nq_image_height(const NqImage* image) {
    return image ? whole(image)->getBitmap().height() : 0;
}

uint32_t* nq_image_pixels(const NqImage* image) {
    return image ? whole(image)->pixels() : nullptr;
}

NqImage* NqImage::CreateFromBytes(const void* bytes, int32_t length) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    static const uint8_t kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b && length >= 8 && memcmp(b, kPNG, 8) == 0)
        return decode_whole(NqPNGDecoder::Create, "image/png", b, length);
    if (b && length >= 2 && b[0] == 'B' && b[1] == 'M')
        return decode_whole(NqBMPImage::Create, "image/bmp", b, length);
    return nullptr;
}

NqImage* NqImage::CreateFromResource(NqResources* resources, uint16_t id) {
    if (!resources || id == 0) return nullptr;
    NqResHandle h = resources->getHandle(id);
    if (h.isEmpty()) return nullptr;
    int32_t n = resources->getResourceSize(h);
    const void* p = resources->lock(h);
    NqImage* image = p ? CreateFromBytes(p, n) : nullptr;
    if (p) resources->unlock(h);
    return image;
}

NqImage* NqImage::CreateFromFile(const char* path) {
    if (!path || !*path) return nullptr;
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (NQFS_IS_ERR(fd)) return nullptr;
    int32_t size = NqFsSeek(fd, 0, 2);
    NqImage* image = nullptr;
    if (size > 0 && size <= kMaxFileBytes && NqFsSeek(fd, 0, 0) == 0) {
        uint8_t* data = static_cast<uint8_t*>(NqMallocEx(size, 3));
        if (data && NqFsRead(fd, data, size) == size) image = CreateFromBytes(data, size);
        if (data) NqFree(data);
    }
    NqFsClose(fd);
    return image;
}
