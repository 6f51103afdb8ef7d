// JPEG, BMP and GIF images on the suite: JPEG scaled by libjpeg and cut to the visible part,
// decoded in steps, cut short, corrupt, with EXIF thumbnails, and the memory functions for
// libjpeg; BMP headers, depths, palettes and run-length data; GIF timing, frames, disposals and
// interlacing; every fixture cut at every offset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqBMPImage.h"
#include "browser/framework/image/NqGIFDecoder.h"
#include "browser/framework/image/NqJPEGDecoder.h"
#include "browser/framework/image/NqJPEGMemory.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/view/NqProgressMgr.h"
#include "tests/browser/suite_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

NqMidContent* content_of(const Bytes& bytes) {
    NqMID* mid = NqMidAlloc(int32_t(bytes.size() ? bytes.size() : 1), kNqMemSeverityFatal);
    if (!bytes.empty()) {
        memcpy(NqMidLock(mid), bytes.data(), bytes.size());
        NqMidUnlock(mid);
    }
    NqMidContent* c = new NqMidContent(mid, nullptr);
    NqMidUnref(mid);
    return c;
}

struct Decoded {
    int32_t load = -1, result = -1, w = 0, h = 0;
    uint8_t config = 0;
    NqRect src{0, 0, 0, 0};
    std::vector<uint32_t> pixels; // as stored: index, 5-6-5 or 32-bit
};

// The image's frame at the scale for the visible rectangle (empty: all of it), decoded to the
// end.
template <typename Image>
Decoded decode(const Bytes& bytes, int32_t scale = 1, NqRect visible = {0, 0, 0, 0}) {
    Decoded d;
    NqMidContent* content = content_of(bytes);
    NqFrameImage* image = static_cast<NqFrameImage*>(Image::Create());
    d.load = image->attachContent(content);
    NqImageSize size{0, 0};
    if (d.load == 0 && image->getSize(&size)) {
        if (visible.isEmpty()) visible = NqRect{0, 0, size.width, size.height};
        NqFrame frame;
        d.src = visible;
        NqRefCnt* state = nullptr;
        uint16_t rows = 0;
        d.result = image->decodeFrame(scale, visible, &frame, &d.src, &state, &rows);
        while (d.result == 1 && state)
            d.result = image->decodeFrame(scale, visible, &frame, &d.src, &state, &rows);
        d.w = frame.fBitmap.width(), d.h = frame.fBitmap.height();
        d.config = frame.fBitmap.getConfig();
        if (d.result == 0) {
            const uint8_t* p = static_cast<const uint8_t*>(frame.fBitmap.lockPixels());
            for (int32_t y = 0; y < d.h; y++)
                for (int32_t x = 0; x < d.w; x++) {
                    const uint8_t* q = p + intptr_t(y) * frame.fBitmap.rowBytes();
                    uint32_t v = 0;
                    int32_t bytesPer = frame.fBitmap.pixelSize() / 8;
                    memcpy(&v, q + x * bytesPer, size_t(bytesPer));
                    d.pixels.push_back(v);
                }
            frame.fBitmap.unlockPixels();
        }
    }
    image->Release();
    content->Release();
    return d;
}

// --- JPEG ---------------------------------------------------------------------------------------

// A JPEG of w x h from libjpeg's compressor: colour(x, y) gives R, G, B.
template <typename F> Bytes make_jpeg(int32_t w, int32_t h, F colour, int quality = 90) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w), c.image_height = JDIMENSION(h);
    c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    while (c.next_scanline < c.image_height) {
        for (int32_t x = 0; x < w; x++)
            colour(x, int32_t(c.next_scanline), &row[size_t(x) * 3]);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes b(out, out + size);
    free(out);
    jpeg_destroy_compress(&c);
    return b;
}

auto flat(uint8_t r, uint8_t g, uint8_t b) {
    return [=](int32_t, int32_t, uint8_t* p) { p[0] = r, p[1] = g, p[2] = b; };
}

uint32_t red5(uint32_t p) {
    return p >> 11;
}
uint32_t blue5(uint32_t p) {
    return p & 31;
}

using Jpeg = Suite;

TEST_F(Jpeg, ScaledAndVisiblePart) {
    // Left half red, right half blue.
    Bytes file = make_jpeg(640, 480, [](int32_t x, int32_t, uint8_t* p) {
        p[0] = x < 320 ? 255 : 0, p[1] = 0, p[2] = x < 320 ? 0 : 255;
    });
    Decoded eighth = decode<NqJPEGDecoder>(file, 8);
    ASSERT_EQ(eighth.result, 0);
    EXPECT_EQ(eighth.w, 80);
    EXPECT_EQ(eighth.h, 60);
    EXPECT_EQ(eighth.config, NqBitmap::kRGB16Config);
    EXPECT_EQ(eighth.src.right, 640 << 16);
    EXPECT_GE(red5(eighth.pixels[10]), 30u);
    EXPECT_GE(blue5(eighth.pixels[70]), 30u);

    Decoded left = decode<NqJPEGDecoder>(file, 1, NqRect{0, 0, 320 << 16, 480 << 16});
    ASSERT_EQ(left.result, 0);
    EXPECT_EQ(left.w, 320);
    EXPECT_EQ(left.h, 480);
    EXPECT_EQ(left.src.left, 0);
    EXPECT_EQ(left.src.right, 320 << 16);
    EXPECT_EQ(left.src.bottom, 480 << 16);
    size_t blue = 0;
    for (uint32_t p : left.pixels)
        blue += blue5(p) > 16;
    EXPECT_LT(blue, left.pixels.size() / 100) << "the right half leaked into the left";
    EXPECT_EQ(new_asserts(), 0u);
}

// A progress handler that cancels at every update: the decode gives way after a batch of rows.
int gUpdates = 0;
class Cancelling : public NqProgressHandler {
  public:
    void begin(int32_t, const char*, uint32_t) override {}
    bool update(int32_t) override {
        gUpdates++;
        return false;
    }
    void end(int32_t) override {}
    void poll() override {}
};
NqProgressHandler* make_cancelling() {
    return new Cancelling;
}

TEST_F(Jpeg, GivesWayAndResumesAtTheNextRow) {
    Bytes file = make_jpeg(64, 400, [](int32_t x, int32_t y, uint8_t* p) {
        p[0] = uint8_t(y), p[1] = uint8_t(x * 4), p[2] = uint8_t(255 - y);
    });
    Decoded whole = decode<NqJPEGDecoder>(file);
    ASSERT_EQ(whole.result, 0);

    NqProgressMgr::setHandlerFactory(make_cancelling);
    gUpdates = 0;
    NqMidContent* content = content_of(file);
    NqFrameImage* image = static_cast<NqFrameImage*>(NqJPEGDecoder::Create());
    ASSERT_EQ(image->attachContent(content), 0);
    NqFrame frame;
    NqRect v{0, 0, 64 << 16, 400 << 16}, src = v;
    NqRefCnt* state = nullptr;
    uint16_t rows = 0;
    int32_t r = image->decodeFrame(1, v, &frame, &src, &state, &rows);
    EXPECT_EQ(r, 1);
    EXPECT_NE(state, nullptr);
    EXPECT_EQ(rows, 72); // the progress is asked once in nine batches of 8 rows
    int32_t steps = 1;
    while (r == 1 && state && steps < 100) {
        uint16_t before = rows;
        r = image->decodeFrame(1, v, &frame, &src, &state, &rows);
        steps++;
        if (r == 1) {
            EXPECT_EQ(rows, before + 72);
        }
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(steps, 6); // 400 rows: five stops, then the rest
    const uint8_t* p = static_cast<const uint8_t*>(frame.fBitmap.lockPixels());
    std::vector<uint32_t> got;
    for (int32_t y = 0; y < 400; y++)
        for (int32_t x = 0; x < 64; x++) {
            uint16_t q;
            memcpy(&q, p + y * frame.fBitmap.rowBytes() + x * 2, 2);
            got.push_back(q);
        }
    frame.fBitmap.unlockPixels();
    EXPECT_EQ(got, whole.pixels) << "resumed rows differ from one decode";
    image->Release();
    content->Release();
    NqProgressMgr::setHandlerFactory(nullptr);
    NqProgressMgr::Stop();
}

TEST_F(Jpeg, CutShortCorruptAndNotJpeg) {
    Bytes file = make_jpeg(48, 32, flat(0, 200, 0));
    // Cut just after the start of scan's header: the fake end of image ends the picture.
    size_t sos = 0;
    for (size_t i = 0; i + 1 < file.size(); i++)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) sos = i;
    ASSERT_GT(sos, 0u);
    size_t sosEnd = sos + 2 + (size_t(file[sos + 2]) << 8 | file[sos + 3]);
    Decoded cut = decode<NqJPEGDecoder>(Bytes(file.begin(), file.begin() + long(sosEnd) + 10));
    EXPECT_EQ(cut.load, 0);
    EXPECT_EQ(cut.result, 0);
    EXPECT_EQ(cut.w, 48);

    // A Huffman table whose code counts claim more than 256 codes.
    Bytes bad = file;
    size_t dht = 0;
    for (size_t i = 0; i + 1 < bad.size(); i++)
        if (bad[i] == 0xFF && bad[i + 1] == 0xC4) {
            dht = i;
            break;
        }
    ASSERT_GT(dht, 0u);
    for (int k = 0; k < 16; k++)
        bad[dht + 5 + k] = 0xFF;
    Decoded corrupt = decode<NqJPEGDecoder>(bad);
    EXPECT_EQ(corrupt.load == 3 || corrupt.result == 3, true)
        << corrupt.load << " " << corrupt.result;

    EXPECT_EQ(decode<NqJPEGDecoder>(Bytes{0xFF, 0xD8, 0xFF}).load, 3);
    EXPECT_EQ(decode<NqJPEGDecoder>(Bytes{'G', 'I', 'F'}).load, 3);
    new_asserts();
}

// An APP1 EXIF segment whose IFD1 names a thumbnail (bytes of another JPEG) put after SOI.
// tweak: 0 fine, 1 thumbnail offset past the segment, 2 the IFD chain loops.
Bytes with_exif(const Bytes& main, const Bytes& thumb, int tweak) {
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](uint32_t v) { tiff.push_back(uint8_t(v)), tiff.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(0);                        // IFD0 at 8: no entries
    u32(tweak == 2 ? 8 : 14);      // next: IFD1 at 14 (or IFD0 again)
    u16(2);                        // IFD1: two entries
    uint32_t thumbAt = 14 + 2 + 24 + 4;
    u16(0x0201), u16(4), u32(1), u32(tweak == 1 ? 60000 : thumbAt);
    u16(0x0202), u16(4), u32(1), u32(uint32_t(thumb.size()));
    u32(0);
    tiff.insert(tiff.end(), thumb.begin(), thumb.end());
    Bytes app1 = {0xFF, 0xE1};
    size_t len = 2 + 6 + tiff.size();
    app1.push_back(uint8_t(len >> 8)), app1.push_back(uint8_t(len));
    for (char ch : std::string("Exif\0\0", 6))
        app1.push_back(uint8_t(ch));
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    Bytes out(main.begin(), main.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), main.begin() + 2, main.end());
    return out;
}

TEST_F(Jpeg, ExifThumbnailOnlyAtAnEighthAndWhenLargeEnough) {
    Bytes blue = make_jpeg(640, 480, flat(0, 0, 255));
    Bytes red80 = make_jpeg(80, 60, flat(255, 0, 0)), red40 = make_jpeg(40, 30, flat(255, 0, 0));
    struct Case {
        const char* what;
        Bytes file;
        int32_t scale;
        bool thumb;
    } cases[] = {
        {"1/8 with an 80 x 60 thumbnail", with_exif(blue, red80, 0), 8, true},
        {"1/4 never", with_exif(blue, red80, 0), 4, false},
        {"1/1 never", with_exif(blue, red80, 0), 1, false},
        {"a thumbnail smaller than the frame", with_exif(blue, red40, 0), 8, false},
        {"an offset past the segment", with_exif(blue, red80, 1), 8, false},
        {"a directory loop", with_exif(blue, red80, 2), 8, false},
    };
    for (const Case& c : cases) {
        Decoded d = decode<NqJPEGDecoder>(c.file, c.scale);
        ASSERT_EQ(d.result, 0) << c.what;
        EXPECT_EQ(d.w, 640 / c.scale) << c.what;
        EXPECT_EQ(d.h, 480 / c.scale) << c.what;
        uint32_t p = d.pixels[size_t(d.w) * 5 + 5];
        EXPECT_EQ(red5(p) > 20, c.thumb) << c.what << " pixel " << std::hex << p;
        EXPECT_EQ(blue5(p) > 20, !c.thumb) << c.what;
    }
    new_asserts();
}

// The memory functions for libjpeg on memory handles.
[[noreturn]] void throw_exit(j_common_ptr) {
    NqThrow(kNqExceptionType, kNqJpegError);
}

TEST_F(Jpeg, MemoryOnHandlesAndBackingStore) {
    jpeg_decompress_struct cinfo;
    memset(&cinfo, 0, sizeof cinfo);
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = throw_exit;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);

    uint8_t* a = static_cast<uint8_t*>(NqJpegMemGet(common, 1000));
    ASSERT_NE(a, nullptr);
    NqMID* mid = NqJpegMemHandleOf(a);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(NqMidGetLocks(mid), 1) << "a block stays locked while libjpeg has it";
    EXPECT_GE(NqMidGetSize(mid), 1000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    memset(a, 0x5A, 1000);
    NqJpegMemFree(common, a, 1000);
    EXPECT_EQ(NqJpegMemGet(common, size_t(1) << 31), nullptr);

    EXPECT_EQ(NqJpegMemAvailable(common, 0, 500000, 30000), size_t(100000 - 30000));
    EXPECT_EQ(NqJpegMemAvailable(common, 0, 500000, 200000), 0u);

    NqJpegBackingStore store{};
    NqJpegMemOpenBackingStore(common, &store, 4096);
    ASSERT_NE(store.mid, nullptr);
    char text[] = "rows kept aside";
    store.write(common, &store, text, 100, long(sizeof text));
    char back[sizeof text] = {0};
    store.read(common, &store, back, 100, long(sizeof text));
    EXPECT_STREQ(back, text);
    store.close(common, &store);
    EXPECT_EQ(store.mid, nullptr);

    // More backing store than the handles can hold: error 63 to the error exit.
    NqJpegBackingStore huge{};
    volatile int32_t code = 0, thrown = 0;
    NQ_TRY(frame) {
        NqJpegMemOpenBackingStore(common, &huge, 64L << 20);
    }
    NQ_CATCH(frame) {
        thrown = frame.fValue;
        code = err.msg_code;
    }
    NQ_END_TRY
    EXPECT_EQ(thrown, kNqJpegError);
    EXPECT_EQ(code, 63);
    EXPECT_EQ(code, JERR_TFILE_CREATE);
    EXPECT_EQ(huge.mid, nullptr);
}

// --- BMP ----------------------------------------------------------------------------------------

struct Bmp {
    int32_t w = 1, h = 1;
    uint16_t bits = 24;
    uint32_t compression = 0, headerSize = 40, colours = 0;
    Bytes palette, masks, data;
    bool os2 = false;
    Bytes build() const {
        Bytes info;
        auto u16 = [&](uint32_t v) { info.push_back(uint8_t(v)), info.push_back(uint8_t(v >> 8)); };
        auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
        if (os2) {
            u32(12), u16(uint32_t(w)), u16(uint32_t(h)), u16(1), u16(bits);
        } else {
            u32(headerSize), u32(uint32_t(w)), u32(uint32_t(h)), u16(1), u16(bits);
            u32(compression), u32(0), u32(0), u32(0), u32(colours), u32(0);
            while (info.size() < headerSize && headerSize < 200)
                info.push_back(0);
        }
        Bytes out = {'B', 'M'};
        uint32_t offset = uint32_t(14 + info.size() + masks.size() + palette.size());
        uint32_t total = offset + uint32_t(data.size());
        for (uint32_t v : {total, 0u, offset})
            for (int k = 0; k < 4; k++)
                out.push_back(uint8_t(v >> (8 * k)));
        out.insert(out.end(), info.begin(), info.end());
        out.insert(out.end(), masks.begin(), masks.end());
        out.insert(out.end(), palette.begin(), palette.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

Bytes grey_palette(int n, int entry = 4) {
    Bytes p;
    for (int i = 0; i < n; i++) {
        p.push_back(uint8_t(i * 16)), p.push_back(uint8_t(i * 16)), p.push_back(uint8_t(i * 16));
        if (entry == 4) p.push_back(0);
    }
    return p;
}

using BmpImage = Suite;

TEST_F(BmpImage, PixelsOfEveryDepth) {
    struct Case {
        const char* what;
        Bmp bmp;
        uint8_t config;
        std::vector<uint32_t> pixels; // top row first
    };
    Bmp b24;
    b24.data = {0x10, 0x20, 0x30, 0};
    Bmp topDown = b24;
    topDown.h = -2;
    topDown.data = {1, 2, 3, 0, 4, 5, 6, 0};
    Bmp bottomUp = topDown;
    bottomUp.h = 2;
    Bmp b32;
    b32.bits = 32, b32.w = 2, b32.data = {1, 2, 3, 0x77, 4, 5, 6, 0x88};
    Bmp b16;
    b16.bits = 16, b16.w = 2, b16.data = {0x1F, 0x7C, 0xE0, 0x03}; // 5-5-5: 0x7C1F, 0x03E0
    Bmp masks = b16;
    masks.compression = 3;
    masks.masks = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0};
    masks.data = {0x1F, 0xF8, 0xE0, 0x07};
    Bmp b1;
    b1.bits = 1, b1.w = 10, b1.palette = grey_palette(2), b1.data = {0xA5, 0x40, 0, 0};
    Bmp b4;
    b4.bits = 4, b4.w = 3, b4.palette = grey_palette(16), b4.data = {0x12, 0xF0, 0, 0};
    Bmp b8;
    b8.bits = 8, b8.w = 3, b8.colours = 4, b8.palette = grey_palette(4), b8.data = {3, 1, 2, 0};
    Bmp os2;
    os2.os2 = true, os2.bits = 8, os2.w = 2, os2.palette = grey_palette(256, 3), os2.data = {7, 9, 0, 0};
    Bmp rle8;
    rle8.bits = 8, rle8.compression = 1, rle8.w = 4, rle8.h = 3, rle8.palette = grey_palette(256);
    // Bottom row: a run of 3 x 5 then an absolute run of 1 (padded); the middle row: a delta of
    // (2, 0); then end of line, end of bitmap.
    rle8.data = {3, 5, 0, 3, 9, 8, 7, 0, 0, 0, 0, 2, 2, 0, 6, 6, 0, 0, 0, 1};
    Bmp rle4;
    rle4.bits = 4, rle4.compression = 2, rle4.w = 5, rle4.h = 1, rle4.palette = grey_palette(16);
    rle4.data = {5, 0x12, 0, 1};
    Bmp early = rle8;
    early.data = {4, 5, 0, 1}; // end of bitmap after the bottom row
    Case cases[] = {
        {"1 x 1 24-bit", b24, NqBitmap::kRGB32Config, {0xFF102030}},
        {"top-down", topDown, NqBitmap::kRGB32Config, {0xFF010203, 0xFF040506}},
        {"bottom-up", bottomUp, NqBitmap::kRGB32Config, {0xFF040506, 0xFF010203}},
        {"32-bit, the fourth byte ignored", b32, NqBitmap::kRGB32Config, {0xFF010203, 0xFF040506}},
        {"16-bit 5-5-5", b16, NqBitmap::kRGB16Config, {0xF81F, 0x07E0}},
        {"16-bit masks 5-6-5", masks, NqBitmap::kRGB16Config, {0xF81F, 0x07E0}},
        {"1-bit", b1, NqBitmap::kIndex8Config, {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
        {"4-bit", b4, NqBitmap::kIndex8Config, {1, 2, 15}},
        {"8-bit, 4 colours", b8, NqBitmap::kIndex8Config, {3, 1, 2}},
        {"OS/2 8-bit", os2, NqBitmap::kIndex8Config, {7, 9}},
        // The absolute run passes the row and ends it; the end of line then skips the middle row.
        {"RLE8 with a delta", rle8, NqBitmap::kIndex8Config,
         {0, 0, 6, 6, 0, 0, 0, 0, 5, 5, 5, 9}},
        {"RLE4", rle4, NqBitmap::kIndex8Config, {1, 2, 1, 2, 1}},
        {"RLE8 ending early", early, NqBitmap::kIndex8Config, {0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        Decoded d = decode<NqBMPImage>(c.bmp.build());
        ASSERT_EQ(d.load, 0) << c.what;
        EXPECT_EQ(d.result, 0) << c.what;
        EXPECT_EQ(d.config, c.config) << c.what;
        EXPECT_EQ(d.pixels, c.pixels) << c.what;
    }
    // The byte order of the Part's case spelled out: red in bits 0-7.
    Decoded one = decode<NqBMPImage>(b24.build());
    ASSERT_EQ(one.pixels.size(), 1u);
    EXPECT_EQ(one.pixels[0], 0xFF102030u);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(BmpImage, HeadersAndDamage) {
    Bmp ok;
    ok.data = {1, 2, 3, 0};
    struct Case {
        const char* what;
        Bytes file;
        int32_t load, result, error;
    };
    auto with = [&](auto change) {
        Bmp b = ok;
        change(b);
        return b.build();
    };
    Bytes shortPalette = with([](Bmp& b) { b.bits = 8, b.palette = grey_palette(100); b.data.clear(); });
    Bytes cutRows = with([](Bmp& b) { b.h = 3; });
    Case cases[] = {
        {"V4 header", with([](Bmp& b) { b.headerSize = 108; }), 3, -1, NqBMPImage::kBadHeaderSize},
        {"V5 header", with([](Bmp& b) { b.headerSize = 124; }), 3, -1, NqBMPImage::kBadHeaderSize},
        {"4-bit with compression 3", with([](Bmp& b) { b.bits = 4, b.compression = 3; }), 3, -1,
         NqBMPImage::kBadCompression},
        {"RLE8 at 24 bits", with([](Bmp& b) { b.compression = 1; }), 3, -1, NqBMPImage::kBadCompression},
        {"width 0", with([](Bmp& b) { b.w = 0; }), 3, -1, NqBMPImage::kBadDimensions},
        {"height 0", with([](Bmp& b) { b.h = 0; }), 3, -1, NqBMPImage::kBadDimensions},
        {"width 5000", with([](Bmp& b) { b.w = 5000; }), 3, -1, NqBMPImage::kBadDimensions},
        {"bit count 7", with([](Bmp& b) { b.bits = 7; }), 3, -1, NqBMPImage::kBadDepth},
        {"300 colours at 8 bits", with([](Bmp& b) { b.bits = 8, b.colours = 300; }), 3, -1,
         NqBMPImage::kBadColourCount},
        {"3 colours at 1 bit", with([](Bmp& b) { b.bits = 1, b.colours = 3; }), 3, -1,
         NqBMPImage::kBadColourCount},
        {"a short palette", shortPalette, 0, 2, NqBMPImage::kShortPalette},
        {"rows cut short", cutRows, 0, 2, NqBMPImage::kShortData},
        {"16-bit masks cut", with([](Bmp& b) { b.bits = 16, b.compression = 3, b.data.clear(); }),
         0, 2, NqBMPImage::kShortMasks},
        {"not BM", Bytes{'B', 'X', 0, 0}, 3, -1, NqBMPImage::kBadSignature},
        {"one byte", Bytes{'B'}, 3, -1, NqBMPImage::kNoSignature},
        {"file header cut", Bytes{'B', 'M', 1, 2, 3}, 3, -1, NqBMPImage::kShortFileHeader},
    };
    for (const Case& c : cases) {
        NqMidContent* content = content_of(c.file);
        NqBMPImage* image = static_cast<NqBMPImage*>(NqBMPImage::Create());
        int32_t load = image->attachContent(content);
        EXPECT_EQ(load, c.load) << c.what;
        int32_t result = -1;
        if (load == 0) {
            NqFrame frame;
            NqRect v{0, 0, 0, 0};
            result = image->decodeFrame(1, v, &frame, &v, nullptr, nullptr);
            EXPECT_EQ(frame.fBitmap.pixelHandle(), nullptr) << c.what << ": pixels kept";
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(image->lastError(), c.error) << c.what << ": " << NqBMPImage::ErrorText(image->lastError());
        image->Release();
        content->Release();
    }
    EXPECT_STREQ(NqBMPImage::ErrorText(NqBMPImage::kBadHeaderSize), "Bad header size");
    EXPECT_STREQ(NqBMPImage::ErrorText(NqBMPImage::kBadCompression),
                 "Invalid compression type for this bit depth");
    new_asserts();
}

// Runs and deltas that reach past the pixels stay inside them.
TEST_F(BmpImage, RunsClampedToThePixelsLeft) {
    Bmp b;
    b.bits = 8, b.compression = 1, b.w = 3, b.h = 2, b.palette = grey_palette(256);
    struct Case {
        const char* what;
        Bytes data;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"a run past the row", {200, 4, 0, 0, 1, 7, 0, 1}, {7, 0, 0, 4, 4, 4}},
        {"a delta past the end", {1, 4, 0, 2, 255, 255}, {0, 0, 0, 4, 0, 0}},
        {"an absolute run past the row ends it", {0, 5, 1, 2, 3, 4, 5, 0, 1, 9, 0, 1}, {9, 0, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        b.data = c.data;
        Decoded d = decode<NqBMPImage>(b.build());
        EXPECT_EQ(d.result, 0) << c.what;
        EXPECT_EQ(d.pixels, c.pixels) << c.what;
    }
}

// --- GIF ----------------------------------------------------------------------------------------

// A GIF writer with codes that never grow past 9 bits (a clear code every 254 pixels).
struct GifFrame {
    int32_t left = 0, top = 0, w = 2, h = 2;
    std::vector<uint8_t> pixels; // indices, rows top first
    int32_t delay = 10;          // hundredths
    int32_t disposal = 0, transparent = -1;
    bool interlaced = false, control = true;
    int32_t codeSize = 8;
};

void lzw_pack(Bytes& out, const std::vector<uint8_t>& indices, int32_t codeSize) {
    out.push_back(uint8_t(codeSize));
    uint32_t clear = 1u << codeSize, bits = uint32_t(codeSize) + 1, acc = 0, n = 0;
    Bytes data;
    auto put = [&](uint32_t code) {
        acc |= code << n;
        n += bits;
        while (n >= 8)
            data.push_back(uint8_t(acc)), acc >>= 8, n -= 8;
    };
    put(clear);
    uint32_t count = 0;
    for (uint8_t i : indices) {
        if (count == (1u << (bits - 1)) - 2 - 1) put(clear), count = 0;
        put(i);
        count++;
    }
    put(clear + 1);
    if (n) data.push_back(uint8_t(acc));
    for (size_t k = 0; k < data.size(); k += 255) {
        size_t m = std::min<size_t>(255, data.size() - k);
        out.push_back(uint8_t(m));
        out.insert(out.end(), data.begin() + long(k), data.begin() + long(k + m));
    }
    out.push_back(0);
}

Bytes make_gif(int32_t sw, int32_t sh, const std::vector<GifFrame>& frames, int32_t loops = -1,
               bool trailer = true) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    u16(uint32_t(sw)), u16(uint32_t(sh));
    out.push_back(0x87), out.push_back(0), out.push_back(0); // a global table of 256
    for (int i = 0; i < 256; i++)
        out.push_back(uint8_t(i)), out.push_back(uint8_t(255 - i)), out.push_back(uint8_t(i * 7));
    if (loops >= 0) {
        Bytes app = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1,
                     uint8_t(loops), uint8_t(loops >> 8), 0};
        out.insert(out.end(), app.begin(), app.end());
    }
    for (const GifFrame& f : frames) {
        if (f.control) {
            out.push_back(0x21), out.push_back(0xF9), out.push_back(4);
            out.push_back(uint8_t(f.disposal << 2 | (f.transparent >= 0 ? 1 : 0)));
            u16(uint32_t(f.delay));
            out.push_back(uint8_t(f.transparent >= 0 ? f.transparent : 0)), out.push_back(0);
        }
        out.push_back(0x2C);
        u16(uint32_t(f.left)), u16(uint32_t(f.top)), u16(uint32_t(f.w)), u16(uint32_t(f.h));
        out.push_back(f.interlaced ? 0x40 : 0);
        std::vector<uint8_t> stored = f.pixels;
        if (f.interlaced) { // rows in pass order
            stored.clear();
            for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int32_t y = start; y < f.h; y += step)
                    stored.insert(stored.end(), f.pixels.begin() + y * f.w, f.pixels.begin() + (y + 1) * f.w);
        }
        lzw_pack(out, stored, f.codeSize);
    }
    if (trailer) out.push_back(0x3B);
    return out;
}

GifFrame solid(int32_t w, int32_t h, uint8_t index) {
    GifFrame f;
    f.w = w, f.h = h;
    f.pixels.assign(size_t(w * h), index);
    return f;
}

struct Gif {
    int32_t load = -1;
    NqGIFDecoder* image = nullptr;
    NqMidContent* content = nullptr;
    uint32_t duration = 0, loop = 0;
    NqImageSize size{0, 0};
    explicit Gif(const Bytes& file) {
        content = content_of(file);
        image = static_cast<NqGIFDecoder*>(NqGIFDecoder::Create());
        load = image->attachContent(content);
        image->getDuration(&duration);
        image->getLoopTime(&loop);
        image->getSize(&size);
    }
    ~Gif() {
        image->Release();
        content->Release();
    }
    // The frame composed on a screen of 32-bit pixels cleared to 0: the draw's answer.
    int32_t compose(int32_t frame, std::vector<uint32_t>* out) {
        uint32_t at = 0;
        for (int32_t i = 0; i < frame; i++)
            at += image->frameAt(i)->delay;
        uint32_t next;
        image->seekTo(at, &next);
        NqBitmap screen;
        screen.setConfig(NqBitmap::kARGB32Config, size.width >> 16, size.height >> 16, 0);
        EXPECT_TRUE(screen.allocPixels(kNqMemSeverityFatal));
        memset(screen.lockPixels(), 0, size_t(screen.rowBytes() * screen.height()));
        NqCanvas* canvas = new NqCanvas(&screen);
        NqPaint paint;
        int32_t r = image->drawImage(canvas, paint, false);
        delete canvas;
        const uint32_t* p = static_cast<const uint32_t*>(screen.getPixels());
        out->assign(p, p + screen.width() * screen.height());
        screen.unlockPixels();
        screen.freePixels();
        return r;
    }
};

// The colour of global index i as the screen holds it (red lowest).
uint32_t colour(int i) {
    return 0xFF000000u | uint32_t(uint8_t(i * 7)) << 16 | uint32_t(255 - i) << 8 | uint32_t(i);
}

using GifImage = Suite;

TEST_F(GifImage, Timing) {
    struct Case {
        const char* what;
        std::vector<int32_t> delays; // hundredths
        int32_t loops;
        std::vector<uint32_t> ms;
        uint32_t duration;
    } cases[] = {
        {"delays 0 and 5 are 100 ms", {0, 5, 30}, 0, {100, 100, 300}, NqImage::kForever},
        {"no loop extension: for ever", {10, 10}, -1, {100, 100}, NqImage::kForever},
        {"loop 2: three loop times", {10, 20}, 2, {100, 200}, 900},
        {"a single frame", {50}, 3, {500}, 0},
    };
    for (const Case& c : cases) {
        std::vector<GifFrame> frames;
        for (int32_t d : c.delays) {
            frames.push_back(solid(2, 2, 1));
            frames.back().delay = d;
        }
        Gif g(make_gif(2, 2, frames, c.loops));
        ASSERT_EQ(g.load, 0) << c.what;
        ASSERT_EQ(g.image->frameCount(), int32_t(c.ms.size())) << c.what;
        uint32_t sum = 0;
        for (size_t i = 0; i < c.ms.size(); i++) {
            EXPECT_EQ(g.image->frameAt(int32_t(i))->delay, c.ms[i]) << c.what;
            sum += c.ms[i];
        }
        EXPECT_EQ(g.duration, c.duration) << c.what;
        EXPECT_EQ(g.loop, sum) << c.what;
        uint32_t next = 7;
        if (c.ms.size() == 1) {
            EXPECT_FALSE(g.image->seekTo(250, &next)) << c.what;
            EXPECT_EQ(next, 0u);
        } else {
            EXPECT_TRUE(g.image->seekTo(c.ms[0], &next)) << c.what; // the second frame
            EXPECT_EQ(g.image->currentFrame(), 1) << c.what;
            EXPECT_EQ(next, c.ms[1]) << c.what;
            EXPECT_FALSE(g.image->seekTo(c.ms[0] + 1, &next)) << c.what; // still the second
        }
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(GifImage, CompositionDisposalsAndPlacement) {
    // Frame 0 fills 4 x 4 with 1; frame 1 puts 2 at (1,1)-(2,2) with disposal d; frame 2 puts 3
    // with transparency 0 in its left column only, at (0, 0) of 2 x 4.
    auto file = [](int32_t disposal) {
        GifFrame f0 = solid(4, 4, 1), f1 = solid(2, 2, 2), f2 = solid(2, 4, 3);
        f1.left = 1, f1.top = 1, f1.disposal = disposal;
        f2.transparent = 0;
        for (int y = 0; y < 4; y++)
            f2.pixels[size_t(y * 2 + 1)] = 0;
        return make_gif(4, 4, {f0, f1, f2});
    };
    struct Case {
        const char* what;
        int32_t disposal;
        // frame 2's screen row 1: x = 0..3
        std::vector<uint32_t> row1;
    } cases[] = {
        {"disposal 1 keeps frame 1", 1, {colour(3), colour(2), colour(2), colour(1)}},
        {"disposal 2 clears frame 1's rectangle", 2, {colour(3), 0, 0, colour(1)}},
        {"disposal 3 is never drawn under later frames", 3, {colour(3), colour(1), colour(1), colour(1)}},
    };
    for (const Case& c : cases) {
        Gif g(file(c.disposal));
        ASSERT_EQ(g.load, 0) << c.what;
        std::vector<uint32_t> s;
        ASSERT_EQ(g.compose(1, &s), 0) << c.what;
        EXPECT_EQ(s[5], colour(2)) << c.what << ": frame 1 itself";
        EXPECT_EQ(s[0], colour(1)) << c.what;
        ASSERT_EQ(g.compose(2, &s), 0) << c.what;
        EXPECT_EQ(std::vector<uint32_t>(s.begin() + 4, s.begin() + 8), c.row1) << c.what;
    }
    // A frame larger than the screen enlarges it and is placed at (0, 0).
    GifFrame big = solid(6, 3, 4);
    big.left = 5, big.top = 5;
    Gif g(make_gif(4, 4, {big}));
    ASSERT_EQ(g.load, 0);
    EXPECT_EQ(g.size.width, 6 << 16);
    EXPECT_EQ(g.size.height, 4 << 16);
    EXPECT_EQ(g.image->frameAt(0)->left, 0);
    std::vector<uint32_t> s;
    ASSERT_EQ(g.compose(0, &s), 0);
    EXPECT_EQ(s[0], colour(4));
    EXPECT_EQ(s[6 * 2 + 5], colour(4));
    EXPECT_EQ(s[6 * 3], 0u);
    EXPECT_EQ(new_asserts(), 0u);
}

// After pass 1 of an interlaced frame each row stands for 8: the picture is there, blocky.
TEST_F(GifImage, InterlacedAfterPassOne) {
    GifFrame f;
    f.w = 2, f.h = 16, f.interlaced = true;
    for (int32_t y = 0; y < 16; y++)
        f.pixels.push_back(uint8_t(10 + y)), f.pixels.push_back(uint8_t(10 + y));
    Bytes whole = make_gif(2, 16, {f});
    Gif g(whole);
    ASSERT_EQ(g.load, 0);
    std::vector<uint32_t> s;
    ASSERT_EQ(g.compose(0, &s), 0);
    for (int32_t y = 0; y < 16; y++)
        EXPECT_EQ(s[size_t(y * 2)], colour(10 + y)) << "row " << y;
    // Only pass 1 (rows 0 and 8) in the data: the end code after 4 pixels.
    GifFrame pass1;
    pass1.w = 2, pass1.h = 16, pass1.interlaced = false;
    pass1.pixels = {10, 10, 18, 18};
    Bytes partial = make_gif(2, 16, {pass1});
    // Mark it interlaced in the image descriptor (the byte after its size).
    for (size_t i = 0; i + 9 < partial.size(); i++)
        if (partial[i] == 0x2C && partial[i + 5] == 2 && partial[i + 7] == 16) {
            partial[i + 9] = 0x40;
            break;
        }
    Gif p(partial);
    ASSERT_EQ(p.load, 0);
    ASSERT_EQ(p.compose(0, &s), 0);
    for (int32_t y = 0; y < 16; y++)
        EXPECT_EQ(s[size_t(y * 2)], colour(y < 5 ? 10 : 18)) << "row " << y;
}

TEST_F(GifImage, DamageAndLimits) {
    Bytes ok = make_gif(2, 2, {solid(2, 2, 1), solid(2, 2, 2)});
    struct Case {
        const char* what;
        Bytes file;
        int32_t load, draw;
    };
    Bytes noTrailer = make_gif(2, 2, {solid(2, 2, 1)}, -1, false);
    GifFrame wide = solid(2, 2, 1);
    wide.left = 65535;
    GifFrame code13 = solid(2, 2, 1);
    code13.codeSize = 13;
    // LZW data whose first code is no colour.
    Bytes bogus = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                   0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 3, 0xFF, 0xFF, 0xFF, 0, 0x3B};
    Case cases[] = {
        {"two frames", ok, 0, 0},
        {"no trailer", noTrailer, 0, 0},
        {"truncated in the frame", Bytes(ok.begin(), ok.end() - 6), 2, -1},
        {"truncated in the header", Bytes(ok.begin(), ok.begin() + 9), 2, -1},
        {"bad signature", Bytes{'G', 'I', 'F', '8', '8', 'a', 0, 0, 0, 0, 0, 0, 0}, 3, -1},
        {"a rectangle past 65535", make_gif(2, 2, {wide}), 3, -1},
        {"code size 13", make_gif(2, 2, {code13}), 3, -1},
        {"codes past the table", bogus, 0, 3},
        {"no colour table", Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0,
                                  0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B}, 3, -1},
    };
    for (const Case& c : cases) {
        Gif g(c.file);
        EXPECT_EQ(g.load, c.load) << c.what;
        if (g.load == 0) {
            std::vector<uint32_t> s;
            EXPECT_EQ(g.compose(0, &s), c.draw) << c.what;
        }
    }
    new_asserts();
}

// --- every fixture cut at every offset ----------------------------------------------------------

TEST_F(GifImage, EveryCutOfEveryFixture) {
    std::vector<Bytes> files;
    files.push_back(make_jpeg(24, 16, [](int32_t x, int32_t y, uint8_t* p) {
        p[0] = uint8_t(x * 9), p[1] = uint8_t(y * 13), p[2] = 77;
    }));
    GifFrame il = solid(3, 9, 5);
    il.interlaced = true;
    files.push_back(make_gif(4, 9, {solid(4, 4, 1), il}, 2));
    Bmp rle;
    rle.bits = 8, rle.compression = 1, rle.w = 4, rle.h = 3, rle.palette = grey_palette(256);
    rle.data = {3, 5, 0, 3, 9, 8, 7, 0, 0, 0, 0, 2, 2, 0, 6, 6, 0, 0, 0, 1};
    files.push_back(rle.build());
    Bmp b16;
    b16.bits = 16, b16.w = 3, b16.h = 2, b16.data = Bytes(16, 0x42);
    files.push_back(b16.build());
    for (const Bytes& f : files) {
        for (size_t n = 0; n <= f.size(); n++) {
            Bytes cut(f.begin(), f.begin() + long(n));
            int32_t load, result;
            if (f[0] == 0xFF) {
                Decoded d = decode<NqJPEGDecoder>(cut, 2);
                load = d.load, result = d.result;
            } else if (f[0] == 'B') {
                Decoded d = decode<NqBMPImage>(cut);
                load = d.load, result = d.result;
            } else {
                Gif g(cut);
                load = g.load, result = -1;
                if (load == 0) {
                    std::vector<uint32_t> s;
                    result = g.compose(g.image->frameCount() - 1, &s);
                }
            }
            EXPECT_TRUE(load >= 0 && load <= 4) << n;
            EXPECT_TRUE(result >= -1 && result <= 4) << n;
        }
    }
    new_asserts();
}

} // namespace
