// BMP images: a reader whose steps each read exactly what they need from the content source
// (signature and file header, info header, masks, palette, pixels), every header field checked
// before anything is allocated, every run clamped to the pixels that are left.
#include "browser/framework/image/NqBMPImage.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqColorTable.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

constexpr uint8_t kDone = 0xFF;

struct Reader;
using RowReader = int32_t (*)(Reader* bmpc, NqBitmap* bitmap);

struct Reader {
    // File header after "BM".
    uint32_t fileSize = 0;
    uint16_t reserved1 = 0, reserved2 = 0;
    uint32_t dataOffset = 0;
    // Info header.
    uint32_t headerSize = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t compression = 0, imageSize = 0, xRes = 0, yRes = 0, coloursUsed = 0,
             coloursImportant = 0;
    NqSeekableSource* source = nullptr;
    RowReader rows = nullptr;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    uint16_t stride = 0;
    uint16_t paletteCount = 0;
    uint8_t prevState = 0, state = 0, nextState = 0;
    uint8_t depth = 0;
    uint8_t topDown = 0, os2 = 0;

    bool read(void* b, int32_t n) { return source->read(b, n) == n; }
    int32_t fail(int32_t code) {
        state = nextState = kDone;
        return -code;
    }
    // The bitmap row of the k-th row in the file.
    int32_t rowOf(int32_t k) const { return topDown ? k : height - 1 - k; }
};

// Releases a temporary buffer and a pixel lock when the scope ends.
class RowHeld {
  public:
    ~RowHeld() {
        if (locked) locked->unlockPixels();
        if (buffer) NqTempFree(buffer);
    }
    uint8_t* buffer = nullptr;
    NqBitmap* locked = nullptr;
};

uint8_t* lock(RowHeld& h, NqBitmap* b) {
    uint8_t* p = static_cast<uint8_t*>(b->lockPixels());
    if (p) h.locked = b;
    return p;
}

// The rows read whole into a buffer, then each expanded by convert(row in, row out).
template <typename Convert> int32_t rows_via_buffer(Reader* r, NqBitmap* b, Convert convert) {
    NQ_ASSERT_MSG(r, "bmpc");
    NQ_ASSERT_MSG(b, "bitmap");
    RowHeld h;
    h.buffer = static_cast<uint8_t*>(NqTempAlloc(r->stride, 3));
    uint8_t* pixels = h.buffer ? lock(h, b) : nullptr;
    if (!pixels) return -NqBMPImage::kNoMemory;
    for (int32_t k = 0; k < r->height; k++) {
        if (!r->read(h.buffer, r->stride)) return -NqBMPImage::kShortData;
        convert(h.buffer, pixels + intptr_t(r->rowOf(k)) * b->rowBytes());
    }
    return 0;
}

int32_t read_1bit(Reader* r, NqBitmap* b) {
    int32_t w = r->width;
    return rows_via_buffer(r, b, [w](const uint8_t* in, uint8_t* out) {
        for (int32_t x = 0; x < w; x++)
            out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
    });
}

int32_t read_4bit(Reader* r, NqBitmap* b) {
    int32_t w = r->width;
    return rows_via_buffer(r, b, [w](const uint8_t* in, uint8_t* out) {
        for (int32_t x = 0; x < w; x++)
            out[x] = (x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4;
    });
}

// Rows whose pixels are copied as they are (8 bits, 5-6-5): the pixel bytes straight into the
// row, the padding dropped.
int32_t read_straight(Reader* r, NqBitmap* b, int32_t bytes) {
    NQ_ASSERT_MSG(r, "bmpc");
    NQ_ASSERT_MSG(b, "bitmap");
    RowHeld h;
    uint8_t* pixels = lock(h, b);
    if (!pixels) return -NqBMPImage::kNoMemory;
    uint8_t pad[4];
    int32_t padding = r->stride - bytes;
    for (int32_t k = 0; k < r->height; k++) {
        if (!r->read(pixels + intptr_t(r->rowOf(k)) * b->rowBytes(), bytes))
            return -NqBMPImage::kShortData;
        if (padding > 0 && !r->read(pad, padding)) return -NqBMPImage::kShortData;
    }
    return 0;
}

int32_t read_8bit(Reader* r, NqBitmap* b) {
    return read_straight(r, b, r->width);
}

int32_t read_16bit(Reader* r, NqBitmap* b) {
    if (r->depth == 16) return read_straight(r, b, r->width * 2);
    int32_t w = r->width;
    return rows_via_buffer(r, b, [w](const uint8_t* in, uint8_t* out) {
        uint16_t* o = reinterpret_cast<uint16_t*>(out);
        for (int32_t x = 0; x < w; x++) {
            uint32_t c = le16(in + x * 2);
            o[x] = uint16_t((c & 0x1F) | ((c >> 5) << 6) | (((c >> 9) & 1) << 5));
        }
    });
}

int32_t read_24_32bit(Reader* r, NqBitmap* b) {
    int32_t w = r->width, step = r->bitCount / 8;
    return rows_via_buffer(r, b, [w, step](const uint8_t* in, uint8_t* out) {
        uint32_t* o = reinterpret_cast<uint32_t*>(out);
        for (int32_t x = 0; x < w; x++, in += step)
            o[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    });
}

// RLE8 and RLE4 over the bitmap, bottom-up: the pixel position is (x, k-th row of the file).
int32_t read_rle(Reader* r, NqBitmap* b, bool four) {
    NQ_ASSERT_MSG(r, "bmpc");
    NQ_ASSERT_MSG(b, "bitmap");
    RowHeld h;
    uint8_t* pixels = lock(h, b);
    if (!pixels) return -NqBMPImage::kNoMemory;
    const int32_t w = r->width, hgt = r->height, rowBytes = b->rowBytes();
    memset(pixels, 0, size_t(rowBytes) * size_t(hgt)); // skipped pixels are index 0
    int32_t x = 0, k = 0;
    auto put = [&](uint8_t index) {
        if (x < w) pixels[intptr_t(r->rowOf(k)) * rowBytes + x] = index;
        x++;
    };
    auto next_row = [&] {
        x = 0;
        k++;
    };
    while (k < hgt) {
        uint8_t pair[2];
        if (!r->read(pair, 2)) return -NqBMPImage::kShortData;
        if (pair[0] > 0) {
            // A run, cut at the end of the row.
            int32_t n = pair[0];
            for (int32_t i = 0; i < n && x < w; i++)
                put(four ? ((i & 1) ? pair[1] & 15 : pair[1] >> 4) : pair[1]);
            continue;
        }
        switch (pair[1]) {
        case 0: // end of line
            next_row();
            break;
        case 1: // end of bitmap: the rest stays index 0
            return 0;
        case 2: { // delta: dy rows and dx pixels of index 0, at most the pixels left
            uint8_t d[2];
            if (!r->read(d, 2)) return -NqBMPImage::kShortData;
            int64_t pos = int64_t(k) * w + x + int64_t(d[1]) * w + d[0];
            int64_t end = int64_t(hgt) * w;
            if (pos >= end) return 0;
            k = int32_t(pos / w);
            x = int32_t(pos % w);
            break;
        }
        default: { // an absolute run; one past the row ends the row
            int32_t n = pair[1];
            int32_t bytes = four ? ((n + 3) >> 2) * 2 : (n + 1) & ~1;
            uint8_t data[256];
            if (!r->read(data, bytes)) return -NqBMPImage::kShortData;
            bool past = x + n > w;
            for (int32_t i = 0; i < n && x < w; i++)
                put(four ? ((i & 1) ? data[i >> 1] & 15 : data[i >> 1] >> 4) : data[i]);
            if (past) next_row();
            break;
        }
        }
    }
    return 0;
}

int32_t read_rle8(Reader* r, NqBitmap* b) {
    return read_rle(r, b, false);
}
int32_t read_rle4(Reader* r, NqBitmap* b) {
    return read_rle(r, b, true);
}

// One step of the reader; the next state is set, or a negative code answered.
int32_t step(Reader* r, NqBitmap* bitmap) {
    switch (r->state) {
    case 0:
        r->nextState = 1;
        return 0;
    case 1: {
        uint8_t sig[2], fh[12];
        if (!r->read(sig, 2)) return r->fail(NqBMPImage::kNoSignature);
        if (sig[0] != 'B' || sig[1] != 'M') return r->fail(NqBMPImage::kBadSignature);
        if (!r->read(fh, 12)) return r->fail(NqBMPImage::kShortFileHeader);
        r->fileSize = le32(fh);
        r->reserved1 = uint16_t(le16(fh + 4));
        r->reserved2 = uint16_t(le16(fh + 6));
        r->dataOffset = le32(fh + 8);
        r->nextState = 2;
        return 0;
    }
    case 2: {
        uint8_t b[36];
        if (!r->read(b, 4)) return r->fail(NqBMPImage::kShortInfoHeader);
        r->headerSize = le32(b);
        if (r->headerSize == 12) {
            if (!r->read(b, 8)) return r->fail(NqBMPImage::kShortInfoHeader);
            r->width = int32_t(le16(b));
            r->height = int16_t(le16(b + 2));
            r->planes = uint16_t(le16(b + 4));
            r->bitCount = uint16_t(le16(b + 6));
            r->os2 = 1;
        } else if (r->headerSize == 40 || r->headerSize == 0xFFFFFFFF) {
            if (!r->read(b, 36)) return r->fail(NqBMPImage::kShortInfoHeader);
            r->width = int32_t(le32(b));
            r->height = int32_t(le32(b + 4));
            r->planes = uint16_t(le16(b + 8));
            r->bitCount = uint16_t(le16(b + 10));
            r->compression = le32(b + 12);
            r->imageSize = le32(b + 16);
            r->xRes = le32(b + 20);
            r->yRes = le32(b + 24);
            r->coloursUsed = le32(b + 28);
            r->coloursImportant = le32(b + 32);
        } else {
            return r->fail(NqBMPImage::kBadHeaderSize);
        }
        uint32_t bits = r->bitCount, comp = r->compression;
        if (r->planes != 1) return r->fail(NqBMPImage::kBadPlanes);
        if ((comp == 1 || comp == 2) && bits != 4 && bits != 8)
            return r->fail(NqBMPImage::kBadCompression);
        if (comp == 3 && (bits == 1 || bits == 4 || bits == 8))
            return r->fail(NqBMPImage::kBadCompression);
        if (comp > 3) return r->fail(NqBMPImage::kBadCompression);
        if (r->width < 1 || r->height == 0 || r->height == INT32_MIN)
            return r->fail(NqBMPImage::kBadDimensions);
        if (r->height < 0) {
            r->topDown = 1;
            r->height = -r->height;
        }
        if (r->width > NqImage::kMaxSide || r->height > NqImage::kMaxSide)
            return r->fail(NqBMPImage::kBadDimensions);
        // Run-length data is bottom-up only.
        if (r->topDown && (comp == 1 || comp == 2)) return r->fail(NqBMPImage::kBadDimensions);
        if (bits == 0) r->bitCount = uint16_t(bits = 8);
        int32_t w = r->width;
        switch (bits) {
        case 1:
            r->rows = read_1bit, r->stride = uint16_t(((w + 31) >> 5) * 4), r->depth = 1;
            break;
        case 4:
            r->rows = comp == 2 ? read_rle4 : read_4bit;
            r->stride = uint16_t(((w + 7) >> 3) * 4), r->depth = 4;
            break;
        case 8:
            r->rows = comp == 1 ? read_rle8 : read_8bit;
            r->stride = uint16_t((w + 3) & ~3), r->depth = 8;
            break;
        case 16:
            r->rows = read_16bit, r->stride = uint16_t((w * 2 + 3) & ~3), r->depth = 15;
            break;
        case 24:
            r->rows = read_24_32bit, r->stride = uint16_t((w * 3 + 3) & ~3), r->depth = 24;
            break;
        case 32:
            r->rows = read_24_32bit, r->stride = uint16_t(w * 4), r->depth = 32;
            break;
        default:
            return r->fail(NqBMPImage::kBadDepth);
        }
        if (bits <= 8) {
            // A palette of more colours than the depth has (or 256) is refused.
            uint32_t most = 1u << bits;
            if (most > 256) most = 256;
            if (r->coloursUsed > most) return r->fail(NqBMPImage::kBadColourCount);
            r->paletteCount = uint16_t(r->coloursUsed ? r->coloursUsed : most);
            r->nextState = 4;
        } else {
            r->nextState = comp == 3 ? 3 : 5;
        }
        return 0;
    }
    case 3: {
        uint8_t m[16];
        if (!r->read(m, 16)) return r->fail(NqBMPImage::kShortMasks);
        r->redMask = le32(m), r->greenMask = le32(m + 4), r->blueMask = le32(m + 8);
        if (r->bitCount == 16 && r->redMask == 0xF800 && r->greenMask == 0x07E0 &&
            r->blueMask == 0x001F)
            r->depth = 16;
        r->nextState = 5;
        return 0;
    }
    case 4: {
        int32_t entry = r->os2 ? 3 : 4, count = r->paletteCount;
        uint8_t bytes[256 * 4];
        if (!r->read(bytes, count * entry)) return r->fail(NqBMPImage::kShortPalette);
        uint32_t colours[256] = {0};
        for (int32_t i = 0; i < count; i++) {
            const uint8_t* p = bytes + i * entry;
            colours[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        hsGColorTable* table = NqColorTable::Create(256, colours);
        if (!table) return r->fail(NqBMPImage::kNoMemory);
        bitmap->setColorTable(table);
        NqColorTable::Release(table);
        r->nextState = 5;
        return 0;
    }
    case 5: {
        uint8_t config = r->bitCount <= 8    ? NqBitmap::kIndex8Config
                         : r->bitCount == 16 ? NqBitmap::kRGB16Config
                                             : NqBitmap::kRGB32Config;
        hsGColorTable* table = bitmap->getColorTable();
        if (table) NqColorTable::AddRef(table);
        bitmap->setConfig(config, r->width, r->height, 0);
        if (table) {
            bitmap->setColorTable(table);
            NqColorTable::Release(table);
        }
        if (bitmap->getConfig() == NqBitmap::kNoConfig) return r->fail(NqBMPImage::kBadDimensions);
        if (!bitmap->allocPixels(3)) return r->fail(NqBMPImage::kNoMemory);
        if (r->dataOffset != 0 && r->source->seek(int32_t(r->dataOffset), 0) != int32_t(r->dataOffset))
            return r->fail(NqBMPImage::kShortData);
        int32_t code = r->rows(r, bitmap);
        if (code < 0) return r->fail(-code);
        r->nextState = kDone;
        return 0;
    }
    default:
        return r->fail(NqBMPImage::kBadState);
    }
}

// Runs the steps until the one given has completed (or the reader finished); 0 or the negative
// code.
int32_t run(Reader* r, NqBitmap* bitmap, uint8_t until) {
    for (;;) {
        int32_t code = step(r, bitmap);
        if (code < 0) return code;
        r->prevState = r->state;
        r->state = r->nextState;
        if (r->prevState == until || r->state == kDone) return 0;
    }
}

class SourceHeld {
  public:
    explicit SourceHeld(NqSeekableSource* s) : source(s) {}
    ~SourceHeld() {
        if (source) source->Release();
    }
    NqSeekableSource* source;
};

const char* const kErrorTexts[NqBMPImage::kErrorCount] = {
    "No error",
    "Insufficient memory to load image",
    "Entered invalid parse state",
    "Incomplete or missing BMP signature",
    "Invalid BMP signature",
    "Incomplete file header",
    "Incomplete info header",
    "Bad header size",
    "Bad plane count",
    "Invalid compression type for this bit depth",
    "Invalid image dimensions",
    "Invalid bit depth",
    "Incomplete palette",
    "Incomplete palette mask",
    "Incomplete image data",
    "Too many palette colours for this bit depth",
};

} // namespace

int32_t NqBMPImage::ErrorResult(int32_t code) {
    if (code < 0) code = -code;
    switch (code) {
    case kNoError:
        return kResultDone;
    case kNoMemory:
        return kResultFailed;
    case kShortPalette:
    case kShortMasks:
    case kShortData:
        return kResultNoData;
    default:
        return kResultBadData;
    }
}

const char* NqBMPImage::ErrorText(int32_t code) {
    if (code < 0) code = -code;
    return code < kErrorCount ? kErrorTexts[code] : kErrorTexts[kBadState];
}

NqImage* NqBMPImage::Create() {
    return new NqBMPImage;
}

int32_t NqBMPImage::load(NqMID*) {
    SourceHeld h(openSource());
    if (!h.source) return kResultFailed;
    Reader r;
    r.source = h.source;
    NqBitmap scratch;
    fError = -run(&r, &scratch, 2);
    if (fError) return ErrorResult(fError);
    setSize16(r.width, r.height);
    setOpaque(true);
    setDuration(0);
    return kResultDone;
}

int32_t NqBMPImage::decodeFrame(int32_t, const NqRect&, NqFrame* frame, NqRect*, NqRefCnt**,
                                uint16_t* scanlines) {
    NQ_ASSERT_MSG(frame != nullptr, "frame != nil");
    if (scanlines) *scanlines = 0;
    if (!frame) return kResultFailed;
    SourceHeld h(openSource());
    if (!h.source) return kResultFailed;
    Reader r;
    r.source = h.source;
    fError = -run(&r, &frame->fBitmap, kDone);
    if (fError) frame->fBitmap.freePixels();
    return ErrorResult(fError);
}
