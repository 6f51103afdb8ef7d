// WBMP (type 0) and the suite's LZRW1 container: headers checked before anything is allocated,
// pixels decoded in one go.
#include "browser/framework/image/NqWBMPDecoder.h"

#include <cstring>

#include "browser/framework/common/nq_lzrw1.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqColorTable.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// Releases a source, a temporary buffer and a pixel lock when the scope ends.
class Held {
  public:
    explicit Held(NqSeekableSource* s) : source(s) {}
    ~Held() {
        if (locked) locked->unlockPixels();
        if (buffer) NqTempFree(buffer);
        if (source) source->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    NqSeekableSource* source;
    void* buffer = nullptr;
    NqBitmap* locked = nullptr;
};

bool read_byte(NqSeekableSource* s, uint8_t* b) {
    return s->read(b, 1) == 1;
}

bool read_be32(NqSeekableSource* s, uint32_t* v) {
    uint8_t b[4];
    if (s->read(b, 4) != 4) return false;
    *v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

} // namespace

// --- WBMP -------------------------------------------------------------------------------------

NqImage* NqWBMPDecoder::Create() {
    return new NqWBMPDecoder;
}

bool NqWBMPDecoder::ReadMultiByte(NqSeekableSource* source, uint32_t* value) {
    NQ_ASSERT_MSG(source, "source");
    NQ_ASSERT_MSG(value, "value");
    if (!source || !value) return false;
    *value = 0;
    for (int32_t n = 0; n < 5; n++) {
        uint8_t b;
        if (!read_byte(source, &b)) return false;
        *value = *value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return n < 4; // more than 4 bytes do not fit the sizes of the suite
    }
    return false;
}

int32_t NqWBMPDecoder::load(NqMID*) {
    Held h(openSource());
    NqSeekableSource* s = h.source;
    if (!s) return kResultBadData;
    uint8_t type;
    if (!read_byte(s, &type)) return kResultBadData; // any type is accepted
    for (;;) {
        uint8_t b;
        if (!read_byte(s, &b)) return kResultBadData;
        if (!(b & 0x80)) break;
        int kind = (b >> 5) & 3;
        if (kind == 0) {
            uint8_t c;
            do {
                if (!read_byte(s, &c)) return kResultBadData;
            } while (c & 0x80);
        } else if (kind == 3) {
            uint8_t p;
            do {
                if (!read_byte(s, &p)) return kResultBadData;
                int32_t skip = ((p >> 4) & 7) + (p & 15);
                if (skip && s->seek(skip, 1) < 0) return kResultBadData;
            } while (p & 0x80);
            break;
        }
    }
    uint32_t w, hgt;
    if (!ReadMultiByte(s, &w) || !ReadMultiByte(s, &hgt)) return kResultBadData;
    if (w == 0 || hgt == 0 || w > uint32_t(kMaxSide) || hgt > uint32_t(kMaxSide)) return kResultBadData;
    setSize16(int32_t(w), int32_t(hgt));
    setOpaque(true);
    setDuration(0);
    fPixelPos = s->tell();
    return fPixelPos >= 0 ? kResultDone : kResultBadData;
}

int32_t NqWBMPDecoder::decodeFrame(int32_t, const NqRect&, NqFrame* frame, NqRect*, NqRefCnt**,
                                   uint16_t*) {
    NQ_ASSERT_MSG(fPixelPos > 0, "fPixelPos > 0");
    NQ_ASSERT_MSG(frame, "frame");
    if (!frame || fPixelPos <= 0) return kResultBadData;
    Held h(openSource());
    if (!h.source || h.source->seek(fPixelPos, 0) != fPixelPos) return kResultBadData;
    int32_t w = fSize.width >> 16, hgt = fSize.height >> 16, rowBytes = (w + 7) / 8;
    NqBitmap* b = &frame->fBitmap;
    b->setConfig(NqBitmap::kIndex8Config, w, hgt, 0);
    if (!b->allocPixels(3)) return kResultFailed;
    const uint32_t colours[2] = {0x000000, 0xFFFFFF};
    hsGColorTable* table = NqColorTable::Create(2, colours);
    b->setColorTable(table);
    NqColorTable::Release(table);
    h.buffer = NqTempAlloc(rowBytes, 3);
    if (!h.buffer || !b->lockPixels()) return kResultFailed;
    h.locked = b;
    const uint8_t* row = static_cast<const uint8_t*>(h.buffer);
    for (int32_t y = 0; y < hgt; y++) {
        if (h.source->read(h.buffer, rowBytes) != rowBytes) return kResultBadData;
        uint8_t* out = static_cast<uint8_t*>(b->getPixels()) + intptr_t(y) * b->rowBytes();
        for (int32_t x = 0; x < w; x++)
            out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return kResultDone;
}

// --- LZRW1 ------------------------------------------------------------------------------------

NqImage* NqLZRW1Image::Create() {
    return new NqLZRW1Image;
}

int32_t NqLZRW1Image::load(NqMID*) {
    Held h(openSource());
    NqSeekableSource* s = h.source;
    if (!s) return kResultBadData;
    char magic[8];
    if (s->read(magic, 8) != 8 || memcmp(magic, "LZRW1lit", 8) != 0) return kResultBadData;
    if (!read_be32(s, &fWidth) || !read_be32(s, &fHeight) || !read_be32(s, &fRowBytes) ||
        !read_be32(s, &fUnpacked) || !read_be32(s, &fPacked))
        return kResultBadData;
    // The header must describe the bitmap it unpacks into, and the packed data must be there.
    int32_t here = s->tell();
    if (fWidth == 0 || fHeight == 0 || fWidth > uint32_t(kMaxSide) || fHeight > uint32_t(kMaxSide) ||
        uint64_t(fRowBytes) < uint64_t(fWidth) * 4 || uint64_t(fRowBytes) * fHeight > 0x7FFFFFFF ||
        uint64_t(fUnpacked) != uint64_t(fRowBytes) * fHeight || here < 0 ||
        uint64_t(fPacked) > uint64_t(s->getSize() - here))
        return kResultBadData;
    setSize16(int32_t(fWidth), int32_t(fHeight));
    fDataPos = here;
    return kResultDone;
}

int32_t NqLZRW1Image::decodeFrame(int32_t, const NqRect&, NqFrame* frame, NqRect*, NqRefCnt**,
                                  uint16_t* scanlines) {
    if (scanlines) *scanlines = 0;
    if (!frame || fDataPos < 0) return kResultBadData;
    Held h(openSource());
    if (!h.source || h.source->seek(fDataPos, 0) != fDataPos) return kResultBadData;
    h.buffer = NqTempAlloc(fPacked ? int32_t(fPacked) : 1, 3);
    if (!h.buffer) return kResultFailed;
    if (h.source->read(h.buffer, int32_t(fPacked)) != int32_t(fPacked)) return kResultBadData;
    NqBitmap* b = &frame->fBitmap;
    b->setConfig(NqBitmap::kARGB32Config, int32_t(fWidth), int32_t(fHeight), int32_t(fRowBytes));
    if (b->getConfig() == NqBitmap::kNoConfig) return kResultBadData;
    if (!b->allocPixels(3)) return kResultFailed;
    if (!b->lockPixels()) return kResultFailed;
    h.locked = b;
    if (uint32_t(b->rowBytes()) != fRowBytes) return kResultBadData;
    // Bounded by the bitmap: nothing is written past its pixels.
    int32_t n = nq_lzrw1_decompress(h.buffer, fPacked, b->getPixels(), fUnpacked);
    return n >= 0 && uint32_t(n) == fUnpacked ? kResultDone : kResultBadData;
}
