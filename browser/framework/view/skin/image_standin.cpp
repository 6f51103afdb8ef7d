// The least of the image service the skins need until it lands: images made from bytes, a file
// of the suite's file layer or an image resource, decoded whole into premultiplied 32-bit
// pixels. PNG pictures go through the PNG decoder; uncompressed BMP ones (a 40-byte or longer
// information header, 24 or 32 bits per pixel, rows bottom-up or top-down) are read here, every
// field checked against the bytes given before a pixel is read. Waits for the image decoder
// registry and image service.
#include <cstring>

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/image/NqPNGDecoder.h"
#include "browser/framework/image/content_standin.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/nq_image.h"

namespace {

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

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

// The PNG decoder's frame at full size as premultiplied 32-bit pixels.
NqImage* decode_png(const void* bytes, int32_t length) {
    NqMID* data = NqMidAlloc(length, 3);
    if (!data) return nullptr;
    memcpy(NqMidLock(data), bytes, size_t(length));
    NqMidUnlock(data);
    NqMidContent* content = new NqMidContent(data, "image/png");
    NqMidUnref(data);
    NqPNGDecoder* decoder = static_cast<NqPNGDecoder*>(NqPNGDecoder::Create());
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
                bool indexed = frame.fBitmap.getConfig() == NqBitmap::kIndex8Config;
                for (int32_t y = 0; y < h; y++) {
                    const uint8_t* row = in + intptr_t(y) * frame.fBitmap.rowBytes();
                    for (int32_t x = 0; x < w; x++) {
                        uint32_t p;
                        if (indexed) p = palette[row[x]] | 0xFF000000u;
                        else memcpy(&p, row + x * 4, 4);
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

NqImage* NqImage::CreateFromContent(NqContent*) {
    return nullptr;
}

NqImage* NqImage::CreateFromBytes(const void* bytes, int32_t length) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    static const uint8_t kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b && length >= 8 && memcmp(b, kPNG, 8) == 0) return decode_png(b, length);
    if (!b || length < 54 || b[0] != 'B' || b[1] != 'M') return nullptr;
    uint32_t dataOffset = le32(b + 10), infoSize = le32(b + 14);
    if (infoSize < 40 || infoSize > uint32_t(length) - 14) return nullptr;
    int32_t width = int32_t(le32(b + 18)), rawHeight = int32_t(le32(b + 22));
    uint32_t planes = le16(b + 26), bits = le16(b + 28), compression = le32(b + 30);
    if (planes != 1 || (bits != 24 && bits != 32)) return nullptr;
    // 0: plain rows; 3 (bit fields) is accepted for 32-bit rows in the usual B, G, R, A order.
    if (compression != 0 && !(compression == 3 && bits == 32)) return nullptr;
    bool topDown = rawHeight < 0;
    if (rawHeight == INT32_MIN) return nullptr;
    int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    uint32_t rowBytes = ((uint32_t(width) * bits + 31) / 32) * 4;
    uint64_t need = uint64_t(dataOffset) + uint64_t(rowBytes) * uint32_t(height);
    if (dataOffset < 14 + infoSize || need > uint64_t(length)) return nullptr;
    bool hasAlpha = bits == 32 && (infoSize >= 56 || compression == 3);
    uint32_t* pixels =
        static_cast<uint32_t*>(NqMallocEx(int32_t(uint32_t(width) * uint32_t(height) * 4), 3));
    if (!pixels) return nullptr;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* row =
            b + dataOffset + uint64_t(rowBytes) * uint32_t(topDown ? y : height - 1 - y);
        uint32_t* out = pixels + intptr_t(y) * width;
        for (int32_t x = 0; x < width; x++) {
            const uint8_t* p = row + x * int32_t(bits / 8);
            uint32_t a = hasAlpha ? p[3] : 255;
            uint32_t r = p[2] * a / 255, g = p[1] * a / 255, bl = p[0] * a / 255;
            out[x] = a << 24 | bl << 16 | g << 8 | r;
        }
    }
    return new WholeImage(width, height, pixels);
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
