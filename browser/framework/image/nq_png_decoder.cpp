// PNG decoding over libpng with the suite's memory and read functions. Every libpng error jumps
// back to the decoder's jump buffer; whatever the decode took (the reader, the row buffer, the
// pixel lock) belongs to the reader guard, which gives it back on every path.
#include "browser/framework/image/NqPNGDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/image/NqDecodeProgress.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

// libpng's memory: one block lent again and again (most of libpng's allocations are the same
// few sizes), others from the temporary allocator.
struct MemRecord {
    png_alloc_size_t size = 0;
    void* block = nullptr;
    bool fInUse = false;
};

png_voidp png_alloc(png_structp png, png_alloc_size_t n) {
    MemRecord* m = static_cast<MemRecord*>(png_get_mem_ptr(png));
    if (n == 0 || n > 0x7FFFFFFF) return nullptr;
    if (!m->fInUse && m->block && m->size >= n) {
        m->fInUse = true;
        return m->block;
    }
    if (!m->fInUse && m->block) {
        NqTempFree(m->block);
        m->block = nullptr;
        m->size = 0;
    }
    void* p = NqTempAlloc(int32_t(n), 3);
    if (!p) return nullptr; // libpng raises "Out of memory."
    if (!m->fInUse) {
        m->block = p;
        m->size = n;
        m->fInUse = true;
    }
    return p;
}

void png_release(png_structp png, png_voidp p) {
    if (!p) return;
    MemRecord* m = static_cast<MemRecord*>(png_get_mem_ptr(png));
    if (p != m->block) {
        NqTempFree(p);
        return;
    }
    NQ_ASSERT_MSG(m->fInUse, "userMem->fInUse == true");
    m->fInUse = false;
}

void png_read_source(png_structp png, png_bytep data, png_size_t length) {
    NqSeekableSource* source = static_cast<NqSeekableSource*>(png_get_io_ptr(png));
    png_size_t done = 0;
    while (done < length) {
        int32_t want = length - done > 0x10000 ? 0x10000 : int32_t(length - done);
        int32_t n = source->read(data + done, want);
        if (n <= 0) png_error(png, "Need more data.");
        done += png_size_t(n);
    }
}

// Everything one reading of the data holds.
class Reader : public NqStackCleanup {
  public:
    ~Reader() override {
        if (fLocked) fLocked->unlockPixels();
        if (fRow) NqTempFree(fRow);
        if (fPng) png_destroy_read_struct(&fPng, fInfo ? &fInfo : nullptr, nullptr);
        if (fMem.block) NqTempFree(fMem.block);
        if (fSource) fSource->Release();
    }
    // False without a source or when libpng's structures cannot be made; takes the source's
    // reference.
    bool open(NqSeekableSource* source) {
        fSource = source;
        if (!source) return false;
        fPng = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, &fMem,
                                        png_alloc, png_release);
        if (!fPng) return false;
        fInfo = png_create_info_struct(fPng);
        if (!fInfo) return false;
        png_set_read_fn(fPng, source, png_read_source);
        return true;
    }

    MemRecord fMem;
    NqSeekableSource* fSource = nullptr;
    png_structp fPng = nullptr;
    png_infop fInfo = nullptr;
    NqBitmap* fLocked = nullptr;
    uint8_t* fRow = nullptr;
};

struct Header {
    png_uint_32 width, height;
    int depth, colorType, interlace;
};

// The header's geometry within what the suite decodes: sides 1..4096, rows of 32-bit pixels
// times the height within 32 bits.
bool read_header(Reader& r, Header* h) {
    png_read_info(r.fPng, r.fInfo);
    png_get_IHDR(r.fPng, r.fInfo, &h->width, &h->height, &h->depth, &h->colorType, &h->interlace,
                 nullptr, nullptr);
    if (h->width == 0 || h->height == 0 || h->width > uint32_t(NqImage::kMaxSide) ||
        h->height > uint32_t(NqImage::kMaxSide))
        return false;
    return uint64_t(h->width) * 4 * h->height <= 0x7FFFFFFF;
}

// Adam7: start row, row step, start column, column step of each pass.
constexpr int32_t kAdam7[7][4] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                  {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};

void copy_pixel(uint8_t* to, const uint8_t* from, int32_t bytes) {
    if (bytes == 4) memcpy(to, from, 4);
    else *to = *from;
}

// Premultiplies 32-bit pixels (bytes R, G, B, A): alpha 0 clears the pixel, 255 keeps it, any
// other a scales each colour by a + 1 and stores a + 1.
void premultiply(NqBitmap* b) {
    for (int32_t y = 0; y < b->height(); y++) {
        uint8_t* p = static_cast<uint8_t*>(b->getPixels()) + intptr_t(y) * b->rowBytes();
        for (int32_t x = 0; x < b->width(); x++, p += 4) {
            uint32_t a = p[3];
            if (a == 255) continue;
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            uint32_t s = a + 1;
            p[0] = uint8_t((p[0] * s) >> 8);
            p[1] = uint8_t((p[1] * s) >> 8);
            p[2] = uint8_t((p[2] * s) >> 8);
            p[3] = uint8_t(s);
        }
    }
}

// The decode after the jump buffer was armed; libpng's errors leave it by the jump.
int32_t decode(Reader& r, NqImage* image, int32_t scale, NqBitmap* bitmap,
               NqDecodeProgress* progress) {
    Header h;
    if (!read_header(r, &h)) return NqImage::kResultBadData;
    png_structp png = r.fPng;
    png_infop info = r.fInfo;
    int32_t W = int32_t(h.width), H = int32_t(h.height);
    int32_t w = W / scale, hgt = H / scale;
    if (w == 0) w = 1;
    if (hgt == 0) hgt = 1;
    bool hasTRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    bool indexed = h.colorType == PNG_COLOR_TYPE_PALETTE && h.depth <= 8 && !hasTRNS;
    if (indexed) {
        png_colorp palette = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &palette, &count) || count <= 0)
            return NqImage::kResultBadData;
        bitmap->setConfig(NqBitmap::kIndex8Config, w, hgt, 0);
        uint32_t rgb[256];
        for (int i = 0; i < count && i < 256; i++)
            rgb[i] = uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 |
                     palette[i].blue;
        bitmap->setColors(count < 256 ? count : 256, rgb);
        image->setOpaque(true);
    } else if (h.colorType == PNG_COLOR_TYPE_RGB && !hasTRNS) {
        bitmap->setConfig(NqBitmap::kRGB32Config, w, hgt, 0);
        image->setOpaque(true);
    } else {
        bitmap->setConfig(NqBitmap::kARGB32Config, w, hgt, 0);
        image->setOpaque(false);
    }
    if (bitmap->getConfig() == NqBitmap::kNoConfig) return NqImage::kResultBadData;

    bool grey = h.colorType == PNG_COLOR_TYPE_GRAY || h.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (grey && h.depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTRNS) png_set_tRNS_to_alpha(png);
    if (h.depth == 16) png_set_strip_16(png);
    if (h.depth < 8) png_set_packing(png);
    if (h.colorType == PNG_COLOR_TYPE_RGB || h.colorType == PNG_COLOR_TYPE_GRAY)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (grey) png_set_gray_to_rgb(png);
    int32_t passes = 1;
    if (h.interlace != PNG_INTERLACE_NONE) {
        NQ_ASSERT_MSG(h.interlace == PNG_INTERLACE_ADAM7, "interlace_type == PNG_INTERLACE_ADAM7");
        passes = png_set_interlace_handling(png);
        if (scale == 1) NQ_ASSERT_MSG(passes == 7, "num_passes == 7");
        if (passes != 7) return NqImage::kResultBadData;
    }
    png_read_update_info(png, info);

    int32_t bytes = bitmap->getConfig() == NqBitmap::kIndex8Config ? 1 : 4;
    if (png_get_rowbytes(png, info) != png_size_t(W) * bytes) return NqImage::kResultBadData;
    if (!bitmap->allocPixels(3)) return NqImage::kResultFailed;
    r.fRow = static_cast<uint8_t*>(NqTempAlloc(W * bytes, 3));
    if (!r.fRow) return NqImage::kResultFailed;
    if (!bitmap->lockPixels()) return NqImage::kResultFailed;
    r.fLocked = bitmap;
    uint8_t* pixels = static_cast<uint8_t*>(bitmap->getPixels());
    int32_t rowBytes = bitmap->rowBytes();
    memset(pixels, 0, size_t(rowBytes) * size_t(hgt)); // rows a short file leaves are blank

    if (passes == 1) {
        for (int32_t y = 0; y < hgt; y++) {
            png_read_row(png, r.fRow, nullptr);
            uint8_t* out = pixels + intptr_t(y) * rowBytes;
            for (int32_t x = 0; x < w; x++)
                copy_pixel(out + x * bytes, r.fRow + intptr_t(x) * scale * bytes, bytes);
            for (int32_t k = 1; k < scale && y * scale + k < H; k++)
                png_read_row(png, r.fRow, nullptr);
            if (!progress->check()) return NqImage::kResultFailed;
        }
    } else {
        // The first 7, 5, 3 or 1 passes give every pixel at (scale x, scale y).
        int32_t used = scale == 1 ? 7 : scale == 2 ? 5 : scale == 4 ? 3 : 1;
        if (used == 1) NQ_ASSERT_MSG(scale == 8, "scale_hint == 8");
        for (int32_t p = 0; p < used; p++) {
            int32_t r0 = kAdam7[p][0], dr = kAdam7[p][1], c0 = kAdam7[p][2], dc = kAdam7[p][3];
            for (int32_t y = 0; y < H; y++) {
                png_read_row(png, r.fRow, nullptr);
                if (y < r0 || (y - r0) % dr != 0) continue;
                int32_t yb = y / scale;
                if (yb < hgt) {
                    uint8_t* out = pixels + intptr_t(yb) * rowBytes;
                    for (int32_t x = c0; x < W; x += dc) {
                        int32_t xb = x / scale;
                        if (xb >= w) break;
                        copy_pixel(out + xb * bytes, r.fRow + intptr_t(x) * bytes, bytes);
                    }
                }
                if (!progress->check()) return NqImage::kResultFailed;
            }
        }
    }
    if (bitmap->getConfig() == NqBitmap::kARGB32Config) premultiply(bitmap);
    return NqImage::kResultDone;
}

// Arms libpng's jump buffer around a step; a libpng error answers 3.
template <typename Step> int32_t with_jump(Reader& r, Step step) {
    if (setjmp(png_jmpbuf(r.fPng))) return NqImage::kResultBadData;
    return step();
}

} // namespace

NqImage* NqPNGDecoder::Create() {
    return new NqPNGDecoder;
}

int32_t NqPNGDecoder::load(NqMID*) {
    Reader r;
    if (!r.open(openSource())) return kResultFailed;
    return with_jump(r, [&] {
        Header h;
        if (!read_header(r, &h)) return int32_t(kResultBadData);
        setSize16(int32_t(h.width), int32_t(h.height));
        return int32_t(kResultDone);
    });
}

int32_t NqPNGDecoder::decodeFrame(int32_t scale, const NqRect&, NqFrame* frame, NqRect*,
                                  NqRefCnt**, uint16_t*) {
    NqDecodeProgress progress("Decoding PNG");
    NQ_ASSERT_MSG(frame != nullptr, "frame != nil");
    if (!frame) return kResultFailed;
    if (scale > 8) scale = 8;
    NQ_ASSERT_MSG(scale == 1 || scale == 2 || scale == 4 || scale == 8,
                  "scale_hint == 1 || scale_hint == 2 || scale_hint == 4 || scale_hint == 8");
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) scale = 1;
    Reader r;
    if (!r.open(openSource())) return kResultFailed;
    NqBitmap* bitmap = &frame->fBitmap;
    return with_jump(r, [&] { return decode(r, this, scale, bitmap, &progress); });
}

const char* NqImageSniffPNG(const void* data, int32_t length, int32_t* status) {
    return nq_image_sniff(data, length, status, 8,
                          [](const uint8_t* b) { return png_sig_cmp(b, 0, 8) == 0; }, "image/png");
}
