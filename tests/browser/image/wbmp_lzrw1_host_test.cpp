// WBMP and LZRW1 images: multi-byte sizes and extension headers, rows of whole bytes, opaque
// stills; LZRW1 headers that must describe the bitmap they unpack into, packed data that must
// be there and expand to exactly the stated length.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/common/nq_lzrw1.h"
#include "browser/framework/image/NqWBMPDecoder.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "tests/browser/suite_fixture.h"

namespace {

struct Result {
    int32_t load = -1, result = -1;
    int32_t w = 0, h = 0;
    bool opaque = false;
    uint32_t duration = 0;
    std::vector<uint8_t> pixels; // one byte per pixel (WBMP) or four (LZRW1), rows packed
};

template <typename Image> Result decode(const std::vector<uint8_t>& bytes) {
    Result r;
    NqMID* mid = NqMidAlloc(int32_t(bytes.size()), kNqMemSeverityFatal);
    if (!bytes.empty()) {
        memcpy(NqMidLock(mid), bytes.data(), bytes.size());
        NqMidUnlock(mid);
    }
    NqMidContent* content = new NqMidContent(mid, nullptr);
    NqMidUnref(mid);
    Image* image = static_cast<Image*>(Image::Create());
    r.load = image->attachContent(content);
    if (r.load == 0) {
        NqFrame frame;
        NqRect src{0, 0, 0, 0};
        NqRefCnt* state = nullptr;
        uint16_t rows = 0;
        r.result = image->decodeFrame(1, src, &frame, &src, &state, &rows);
        r.w = frame.fBitmap.width(), r.h = frame.fBitmap.height();
        r.opaque = image->isOpaque();
        image->getDuration(&r.duration);
        if (r.result == 0) {
            const uint8_t* p = static_cast<const uint8_t*>(frame.fBitmap.lockPixels());
            int32_t bpp = frame.fBitmap.pixelSize() / 8;
            for (int32_t y = 0; y < r.h; y++)
                r.pixels.insert(r.pixels.end(), p + y * frame.fBitmap.rowBytes(),
                                p + y * frame.fBitmap.rowBytes() + r.w * bpp);
            frame.fBitmap.unlockPixels();
        }
    }
    image->Release();
    content->Release();
    return r;
}

using Wbmp = Suite;

TEST_F(Wbmp, HeadersAndSizes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t load, w, h;
    } cases[] = {
        {"10 x 1", {0, 0, 10, 1, 0xFF, 0xC0}, 0, 10, 1},
        {"width 0x81 0x00", std::vector<uint8_t>{0, 0, 0x81, 0x00, 1}, 0, 128, 1},
        {"a multi-byte extension", {0, 0x80, 0x83, 0x01, 0x00, 2, 1, 0x40}, 0, 2, 1},
        // Type 11: parameter headers each followed by (bits 6-4) + (bits 3-0) bytes.
        {"an extension of type 11", {0, 0xE0, 0x12, 'a', 'b', 'c', 2, 1, 0x80}, 0, 2, 1},
        {"two parameter headers", {0, 0xE0, 0x91, 'x', 'y', 0x01, 'z', 2, 1, 0xC0}, 0, 2, 1},
        {"width 0", {0, 0, 0, 1}, 3, 0, 0},
        {"width 4097", {0, 0, 0xA0, 0x01, 1}, 3, 0, 0},
        {"six-byte integer", {0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 1}, 3, 0, 0},
        {"no height", {0, 0, 5}, 3, 0, 0},
        {"nothing", {}, 3, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        if (c.load == 0) bytes.resize(bytes.size() + 64 * 128, 0xFF); // rows enough for each
        Result r = decode<NqWBMPDecoder>(bytes);
        EXPECT_EQ(r.load, c.load) << c.what;
        if (c.load != 0) continue;
        EXPECT_EQ(r.result, 0) << c.what;
        EXPECT_EQ(r.w, c.w) << c.what;
        EXPECT_EQ(r.h, c.h) << c.what;
        EXPECT_TRUE(r.opaque) << c.what;
        EXPECT_EQ(r.duration, 0u) << c.what;
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// Rows are whole bytes, most significant bit first, 1 white; the bits past the width are not
// pixels.
TEST_F(Wbmp, RowsOfWholeBytes) {
    Result r = decode<NqWBMPDecoder>({0, 0, 10, 2, 0xA5, 0x7F, 0x00, 0x40});
    ASSERT_EQ(r.result, 0);
    std::vector<uint8_t> want = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(r.pixels, want);
    EXPECT_EQ(decode<NqWBMPDecoder>({0, 0, 10, 2, 0xA5, 0x7F, 0x00}).result, 3); // a row short
}

// --- LZRW1 ----------------------------------------------------------------------------------

std::vector<uint8_t> be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

struct Container {
    uint32_t w = 8, h = 4, rowBytes = 32, unpacked = 128;
    int32_t packedDelta = 0; // added to the real packed length in the header
    size_t dropTail = 0;     // bytes of packed data left out
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> build() const {
        std::vector<uint8_t> out = {'L', 'Z', 'R', 'W', '1', 'l', 'i', 't'};
        std::vector<uint8_t> packed(pixels.size() + kNqLzrw1Slack);
        uint32_t n = nq_lzrw1_compress(pixels.data(), uint32_t(pixels.size()), packed.data());
        packed.resize(n);
        for (uint32_t v : {w, h, rowBytes, unpacked, uint32_t(int32_t(n) + packedDelta)}) {
            auto b = be32(v);
            out.insert(out.end(), b.begin(), b.end());
        }
        out.insert(out.end(), packed.begin(), packed.end() - long(dropTail));
        return out;
    }
};

using Lzrw1 = Suite;

TEST_F(Lzrw1, HeadersMustDescribeTheBitmapAndItsData) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 128; i++)
        pixels.push_back(uint8_t((i % 12) * 11)); // repeats: the coder packs it
    Container ok;
    ok.pixels = pixels;
    Result r = decode<NqLZRW1Image>(ok.build());
    ASSERT_EQ(r.load, 0);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.pixels, pixels);
    struct Case {
        const char* what;
        Container c;
        int32_t load, result;
    };
    Container shortRows = ok, wrongLength = ok, oneLess = ok, missing = ok, huge = ok, zero = ok;
    shortRows.rowBytes = 28, shortRows.unpacked = 112;
    wrongLength.unpacked = 127;
    missing.dropTail = 1;
    missing.packedDelta = 0;
    huge.w = 5000, huge.rowBytes = 20000, huge.unpacked = 40000;
    zero.h = 0, zero.unpacked = 0;
    // The packed data of one byte less than the stated length.
    oneLess.pixels.pop_back();
    Case cases[] = {
        {"rows shorter than the width", shortRows, 3, -1},
        {"an unpacked length other than the rows", wrongLength, 3, -1},
        {"packed data missing", missing, 3, -1},
        {"a side above 4096", huge, 3, -1},
        {"height 0", zero, 3, -1},
        {"data expanding one byte short", oneLess, 0, 3},
    };
    for (const Case& c : cases) {
        Result got = decode<NqLZRW1Image>(c.c.build());
        EXPECT_EQ(got.load, c.load) << c.what;
        if (c.load == 0) {
            EXPECT_EQ(got.result, c.result) << c.what;
        }
    }
    std::vector<uint8_t> file = ok.build();
    for (size_t n = 0; n < 28; n++)
        EXPECT_EQ(decode<NqLZRW1Image>(std::vector<uint8_t>(file.begin(), file.begin() + long(n))).load, 3)
            << n;
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
