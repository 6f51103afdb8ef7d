// The image object, frame images with the frame cache, and the PNG decoder: notifications,
// drawIn and drawTiled through the canvas matrix, decode levels, reuse and reclaim of frames,
// retries when memory runs out, and PNG files written by libpng's own writer decoded at every
// scale, cut short at every offset.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqFrameImage.h"
#include "browser/framework/image/NqPNGDecoder.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "tests/browser/suite_fixture.h"

namespace {

constexpr int32_t F(int v) {
    return v << 16;
}

struct Heard : NqImageListener {
    int sizes = 0, durations = 0, opaques = 0, contents = 0;
    void sizeChanged(NqImage*, const NqImageSize&) override { sizes++; }
    void durationChanged(NqImage*, uint32_t) override { durations++; }
    void opaqueChanged(bool, uint8_t) override { opaques++; }
    void contentChanged(NqImage*) override { contents++; }
};

// Records the total matrix of each drawImage: where each tile went and whether it is mirrored.
class Recorder : public NqImage {
  public:
    struct Draw {
        int32_t tx, ty, sx, sy;
    };
    int32_t drawImage(NqCanvas* canvas, const NqPaint&, bool) override {
        NqMatrix m;
        canvas->getTotalMatrix(&m);
        hsGFixed v[6];
        m.getAffine(v);
        draws.push_back({v[4], v[5], v[0], v[3]});
        return answer;
    }
    int32_t load(NqMID*) override { return 0; }
    using NqImage::drawImage;
    std::vector<Draw> draws;
    int32_t answer = 0;
};

class Images : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        target.setConfig(NqBitmap::kRGB16Config, 200, 200);
        ASSERT_TRUE(target.allocPixels(kNqMemSeverityFatal));
        canvas = new NqCanvas(&target);
    }
    void TearDown() override {
        delete canvas;
        target.freePixels();
        NqFrameCache::Stop();
        Suite::TearDown();
    }
    NqBitmap target;
    NqCanvas* canvas = nullptr;
};

TEST_F(Images, GettersAndNotificationsFollowRealChanges) {
    Recorder* image = new Recorder;
    EXPECT_FALSE(image->getSize(nullptr));
    EXPECT_FALSE(image->getDuration(nullptr));
    EXPECT_FALSE(image->getLoopTime(nullptr));
    Heard* heard = new Heard;
    image->setListener(heard);
    image->setSize({F(10), F(5)});
    image->setSize({F(10), F(5)});
    EXPECT_EQ(heard->sizes, 1);
    image->setSize({F(11), F(5)});
    EXPECT_EQ(heard->sizes, 2);
    image->setDuration(0);
    image->setDuration(0);
    EXPECT_EQ(heard->durations, 1);
    image->setOpaque(true);
    image->setOpaque(true);
    EXPECT_EQ(heard->opaques, 2);
    EXPECT_TRUE(image->isOpaque());
    int32_t w = 0;
    EXPECT_TRUE(image->getWidth(&w));
    EXPECT_EQ(w, F(11));
    EXPECT_EQ(new_asserts(), 0u);
    image->setListener(nullptr);
    heard->Release();
    image->Release();
}

TEST_F(Images, DrawInTranslatesAtTheImagesSizeAndScalesOtherwise) {
    Recorder* image = new Recorder;
    EXPECT_EQ(image->drawIn(canvas, NqRect{0, 0, F(5), F(5)}, 255, false), 2); // size unknown
    image->setSize({F(10), F(20)});
    EXPECT_EQ(image->drawIn(canvas, NqRect{F(3), F(4), F(13), F(24)}, 255, false), 0);
    EXPECT_EQ(image->drawIn(canvas, NqRect{F(3), F(4), F(23), F(14)}, 255, false), 0);
    ASSERT_EQ(image->draws.size(), 2u);
    EXPECT_EQ(image->draws[0].tx, F(3));
    EXPECT_EQ(image->draws[0].ty, F(4));
    EXPECT_EQ(image->draws[0].sx, F(1));
    EXPECT_EQ(image->draws[1].sx, F(2));      // 20 wide for 10
    EXPECT_EQ(image->draws[1].sy, F(1) / 2);  // 10 high for 20
    EXPECT_EQ(canvas->getSaveCount(), 0); // every path restores
    image->Release();
}

TEST_F(Images, TiledDrawingCoversTheGridAndMirrorsOddTiles) {
    Recorder* image = new Recorder;
    image->setSize({F(10), F(10)});
    NqPaint clear;
    clear.setAlpha(0);
    EXPECT_EQ(image->drawTiled(canvas, NqRect{-F(5), 0, F(25), F(10)}, true, clear, false), 0);
    EXPECT_TRUE(image->draws.empty());
    NqPaint paint;
    for (bool mode : {false, true}) {
        image->draws.clear();
        EXPECT_EQ(image->drawTiled(canvas, NqRect{-F(5), 0, F(25), F(9)}, mode, paint, false), 0);
        ASSERT_EQ(image->draws.size(), 4u) << mode; // columns -1, 0, 1 and 2 of row 0
        for (int i = 0; i < 4; i++) {
            int column = i - 1;
            bool mirrored = mode && (column & 1);
            EXPECT_EQ(image->draws[i].sx, mirrored ? -F(1) : F(1)) << mode << " " << column;
            EXPECT_EQ(image->draws[i].tx, F(column * 10 + (mirrored ? 10 : 0))) << column;
        }
    }
    // A tile without data ends its row and is the answer.
    image->draws.clear();
    image->answer = 2;
    EXPECT_EQ(image->drawTiled(canvas, NqRect{0, 0, F(30), F(20)}, false, paint, false), 2);
    EXPECT_EQ(image->draws.size(), 3u); // the first tile of each of the three rows
    EXPECT_EQ(canvas->getSaveCount(), 0); // every path restores
    image->Release();
}

// --- frame images ---------------------------------------------------------------------------

// Decodes a 400 x 300 picture of one colour at any scale, counting calls; can run out of
// memory at the finest levels and can reclaim the cache in the middle of a decode.
class Counted : public NqFrameImage {
  public:
    Counted() { setSize16(400, 300); }
    int32_t load(NqMID*) override { return 0; }
    int32_t decodeFrame(int32_t scale, const NqRect&, NqFrame* frame, NqRect*, NqRefCnt**,
                        uint16_t*) override {
        scales.push_back(scale);
        if (scale < failBelow) return kResultFailed;
        if (reclaimInside) NqFrameCache::Purge(0x7FFFFFFF);
        frame->fBitmap.setConfig(NqBitmap::kRGB16Config, 400 / scale, 300 / scale);
        if (!frame->fBitmap.allocPixels(3)) return kResultFailed;
        uint16_t* p = static_cast<uint16_t*>(frame->fBitmap.lockPixels());
        for (int32_t i = 0; i < frame->fBitmap.width() * frame->fBitmap.height(); i++)
            p[i] = 0x07E0;
        frame->fBitmap.unlockPixels();
        return kResultDone;
    }
    std::vector<int32_t> scales;
    int32_t failBelow = 0;
    bool reclaimInside = false;
};

TEST_F(Images, TheDecodeLevelFollowsTheSizeOnTheDevice) {
    struct Case {
        int w, h, scale;
    } cases[] = {{100, 75, 4}, {200, 150, 2}, {40, 30, 8}, {400, 300, 1}, {130, 100, 4}};
    for (const Case& c : cases) {
        Counted* image = new Counted;
        EXPECT_EQ(image->drawIn(canvas, NqRect{0, 0, F(c.w), F(c.h)}, 255, false), 0);
        ASSERT_EQ(image->scales.size(), 1u) << c.w;
        EXPECT_EQ(image->scales[0], c.scale) << c.w;
        image->Release();
    }
    EXPECT_EQ(NqFrameCache::Count(), 0); // an image takes its frames with it
}

TEST_F(Images, FramesAreReusedAtTheSameOrAFinerLevel) {
    Counted* image = new Counted;
    NqRect small{0, 0, F(100), F(75)}, full{0, 0, F(400), F(300)};
    image->drawIn(canvas, small, 255, false);
    image->drawIn(canvas, small, 255, false);
    EXPECT_EQ(image->scales, (std::vector<int32_t>{4})); // one decode for two draws
    // With preview the coarse frame is drawn scaled up and the answer is partial.
    EXPECT_EQ(image->drawIn(canvas, full, 255, true), 1);
    EXPECT_EQ(image->scales.size(), 1u);
    EXPECT_EQ(image->drawIn(canvas, full, 255, false), 0);
    EXPECT_EQ(image->scales, (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(NqFrameCache::Count(), 2);
    EXPECT_EQ(image->drawIn(canvas, small, 255, false), 0); // the finer frame serves it
    EXPECT_EQ(image->scales.size(), 2u);
    // A reclaim of one byte frees exactly the oldest frame: the one made for the small draw.
    EXPECT_EQ(NqFrameCache::Purge(1), 75 * (100 * 2) + 104);
    EXPECT_EQ(NqFrameCache::Count(), 1);
    image->Release();
}

TEST_F(Images, OutOfMemoryRetriesAtCoarserLevels) {
    struct Case {
        int32_t failBelow, result;
        std::vector<int32_t> scales;
    } cases[] = {{2, 0, {1, 2}}, {16, 4, {1, 2, 4, 8}}};
    for (const Case& c : cases) {
        Counted* image = new Counted;
        image->failBelow = c.failBelow;
        EXPECT_EQ(image->drawIn(canvas, NqRect{0, 0, F(400), F(300)}, 255, false), c.result);
        EXPECT_EQ(image->scales, c.scales);
        image->Release();
    }
}

// The frames being drawn and decoded are outside the list: a reclaim while decoding frees the
// other frames, never the one in hand.
TEST_F(Images, AReclaimDuringADrawLeavesTheFrameInHand) {
    Counted* other = new Counted;
    other->drawIn(canvas, NqRect{0, 0, F(50), F(38)}, 255, false);
    Counted* image = new Counted;
    image->reclaimInside = true;
    EXPECT_EQ(image->drawIn(canvas, NqRect{0, 0, F(100), F(75)}, 255, false), 0);
    EXPECT_EQ(NqFrameCache::Count(), 1); // the other's frame went, the new one is kept
    EXPECT_EQ(image->drawIn(canvas, NqRect{0, 0, F(100), F(75)}, 255, false), 0);
    EXPECT_EQ(image->scales.size(), 1u);
    uint16_t* p = static_cast<uint16_t*>(target.lockPixels());
    EXPECT_EQ(p[10 * 200 + 10], 0x07E0);
    target.unlockPixels();
    image->Release();
    other->Release();
}

// --- PNG ------------------------------------------------------------------------------------

struct Png {
    std::vector<uint8_t> bytes;
};

void append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void no_flush(png_structp) {}

// A PNG from libpng's own writer: rows of `channels` bytes per pixel of the colour type.
std::vector<uint8_t> write_png(int w, int h, int colorType, int depth, bool interlace,
                               const std::vector<uint8_t>& rows, const std::vector<png_color>& palette = {},
                               const std::vector<uint8_t>& trns = {}, const png_color_16* trnsColour = nullptr) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, w, h, depth, colorType, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    if (trnsColour) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(trnsColour));
    png_write_info(png, info);
    size_t stride = rows.size() / size_t(h);
    int passes = interlace ? png_set_interlace_handling(png) : 1;
    for (int p = 0; p < passes; p++)
        for (int y = 0; y < h; y++)
            png_write_row(png, const_cast<uint8_t*>(rows.data() + stride * size_t(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Decoded {
    int32_t load = -1, result = -1;
    bool opaque = false;
    uint8_t config = 0;
    int32_t w = 0, h = 0, rowBytes = 0;
    std::vector<uint8_t> pixels;
    uint32_t palette[256] = {0};
    // Bytes R, G, B, A of a 32-bit pixel, or the palette entry of an index.
    uint32_t at(int x, int y) const {
        if (config == NqBitmap::kIndex8Config) return palette[pixels[size_t(y) * rowBytes + x]];
        uint32_t v;
        memcpy(&v, &pixels[size_t(y) * rowBytes + size_t(x) * 4], 4);
        return v;
    }
};

Decoded decode(const std::vector<uint8_t>& bytes, int32_t scale) {
    Decoded d;
    NqMID* mid = NqMidAlloc(int32_t(bytes.size() ? bytes.size() : 1), kNqMemSeverityFatal);
    if (!bytes.empty()) memcpy(NqMidLock(mid), bytes.data(), bytes.size()), NqMidUnlock(mid);
    if (bytes.empty()) NqMidResizeEx(mid, 0, 3);
    NqMidContent* content = new NqMidContent(mid, "image/png");
    NqMidUnref(mid);
    NqPNGDecoder* image = static_cast<NqPNGDecoder*>(NqPNGDecoder::Create());
    d.load = image->attachContent(content);
    if (d.load == 0) {
        NqFrame frame;
        NqRect src{0, 0, 0, 0};
        NqRefCnt* state = nullptr;
        uint16_t rows = 0;
        d.result = image->decodeFrame(scale, src, &frame, &src, &state, &rows);
        EXPECT_EQ(state, nullptr);
        d.opaque = image->isOpaque();
        d.config = frame.fBitmap.getConfig();
        d.w = frame.fBitmap.width(), d.h = frame.fBitmap.height(), d.rowBytes = frame.fBitmap.rowBytes();
        if (const uint8_t* p = static_cast<const uint8_t*>(frame.fBitmap.lockPixels())) {
            d.pixels.assign(p, p + size_t(d.rowBytes) * d.h);
            frame.fBitmap.unlockPixels();
        }
        if (frame.fBitmap.getColorTable()) frame.fBitmap.getColorTable()->CopyColors(d.palette);
        EXPECT_EQ(NqMidGetLocks(frame.fBitmap.pixelHandle()), 0);
    }
    image->Release();
    content->Release();
    return d;
}

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return a << 24 | b << 16 | g << 8 | r;
}

// RGB rows where pixel (x, y) is (x, y, x + y).
std::vector<uint8_t> coordinates(int w, int h) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            rows.insert(rows.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y)});
    return rows;
}

using Pngs = Images;

TEST_F(Pngs, AReducedScaleTakesEveryNthPixelOfEveryNthRow) {
    for (bool interlace : {false, true}) {
        auto png = write_png(100, 60, PNG_COLOR_TYPE_RGB, 8, interlace, coordinates(100, 60));
        for (int scale : {1, 2, 4, 8}) {
            Decoded d = decode(png, scale);
            ASSERT_EQ(d.result, 0) << scale;
            EXPECT_EQ(d.w, 100 / scale);
            EXPECT_EQ(d.h, 60 / scale);
            EXPECT_EQ(d.config, NqBitmap::kRGB32Config);
            EXPECT_TRUE(d.opaque);
            int wrong = 0;
            for (int y = 0; y < d.h; y++)
                for (int x = 0; x < d.w; x++)
                    wrong += d.at(x, y) != rgba(x * scale, y * scale, (x + y) * scale, 255);
            EXPECT_EQ(wrong, 0) << "scale " << scale << " interlace " << interlace;
        }
    }
}

TEST_F(Pngs, PalettesWithoutTransparencyStayIndexed) {
    std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    std::vector<uint8_t> rows;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            rows.push_back(uint8_t((x + y) % 4));
    std::vector<uint8_t> packed; // 2 bits per index
    for (size_t i = 0; i < rows.size(); i += 4)
        packed.push_back(uint8_t(rows[i] << 6 | rows[i + 1] << 4 | rows[i + 2] << 2 | rows[i + 3]));
    auto plain = write_png(8, 4, PNG_COLOR_TYPE_PALETTE, 2, false, packed, palette);
    Decoded d = decode(plain, 1);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.config, NqBitmap::kIndex8Config);
    EXPECT_TRUE(d.opaque);
    EXPECT_EQ(d.at(3, 0) & 0xFFFFFF, 0x070809u);
    EXPECT_EQ(d.at(1, 0) & 0xFFFFFF, 0x00FF00u);
    auto clear = write_png(8, 4, PNG_COLOR_TYPE_PALETTE, 2, false, packed, palette, {255, 0});
    d = decode(clear, 1);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.config, NqBitmap::kARGB32Config);
    EXPECT_FALSE(d.opaque);
    EXPECT_EQ(d.at(0, 0), rgba(255, 0, 0, 255));
    EXPECT_EQ(d.at(1, 0), 0u); // alpha 0: the whole pixel 0
    EXPECT_EQ(d.at(2, 0), rgba(0, 0, 255, 255));
}

TEST_F(Pngs, GreyOfDepthOneBecomesThirtyTwoBitGrey) {
    std::vector<uint8_t> rows = {0xA0, 0x50}; // rows 1010 0000 and 0101 0000 of 4 pixels
    auto png = write_png(4, 2, PNG_COLOR_TYPE_GRAY, 1, false, rows);
    Decoded d = decode(png, 1);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.config, NqBitmap::kARGB32Config);
    EXPECT_FALSE(d.opaque); // grey files count as not opaque; their pixels are
    EXPECT_EQ(d.at(0, 0), rgba(255, 255, 255, 255));
    EXPECT_EQ(d.at(1, 0), rgba(0, 0, 0, 255));
    EXPECT_EQ(d.at(1, 1), rgba(255, 255, 255, 255));
}

// Premultiplied: alpha 0 clears the pixel, 255 keeps it, a between scales by a + 1 and stores
// a + 1.
TEST_F(Pngs, TranslucentPixelsArePremultiplied) {
    std::vector<uint8_t> rows = {255, 0, 0, 128, 200, 100, 50, 0, 10, 20, 30, 255, 255, 255, 255, 1};
    auto png = write_png(4, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rows);
    Decoded d = decode(png, 1);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.at(0, 0), rgba(128, 0, 0, 129)); // (255 x 129) >> 8
    EXPECT_EQ(d.at(1, 0), 0u);
    EXPECT_EQ(d.at(2, 0), rgba(10, 20, 30, 255));
    EXPECT_EQ(d.at(3, 0), rgba(1, 1, 1, 2));
}

TEST_F(Pngs, HeadersOutsideTheSidesTheSuiteDecodesAreBadData) {
    struct Case {
        int w, h, load;
    } cases[] = {{4096, 1, 0}, {4097, 1, 3}, {1, 4097, 3}, {1, 1, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> rows(size_t(c.w) * c.h, 0);
        auto png = write_png(c.w, c.h, PNG_COLOR_TYPE_GRAY, 8, false, rows);
        ASSERT_FALSE(png.empty());
        Decoded d = decode(png, 1);
        EXPECT_EQ(d.load, c.load) << c.w << " x " << c.h;
    }
    // A width of 0 written into the header by hand (libpng's writer refuses it).
    auto png = write_png(3, 3, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<uint8_t>(9, 0));
    memset(&png[16], 0, 4);
    EXPECT_EQ(decode(png, 1).load, 3);
    EXPECT_EQ(decode({}, 1).load, 3);
    EXPECT_EQ(decode({1, 2, 3}, 1).load, 3);
}

// Data that stops in the middle of the image data keeps the rows decoded before the cut; the
// rest of the bitmap is blank.
TEST_F(Pngs, DataThatStopsEarlyKeepsTheRowsDecodedSoFar) {
    const int w = 200, h = 100;
    std::vector<uint8_t> rows;
    uint32_t seed = 7;
    for (int i = 0; i < w * h * 3; i++) {
        seed = seed * 1103515245u + 12345u;
        rows.push_back(uint8_t(seed >> 24)); // noise: the deflate stream is as long as the rows
    }
    auto png = write_png(w, h, PNG_COLOR_TYPE_RGB, 8, false, rows);
    std::vector<uint8_t> cut(png.begin(), png.begin() + long(png.size() / 2));
    Decoded d = decode(cut, 1);
    ASSERT_EQ(d.load, 0);
    EXPECT_EQ(d.result, 3);
    ASSERT_EQ(d.w, w);
    int decoded = 0;
    for (int y = 0; y < h; y++) {
        bool same = true, blank = true;
        for (int x = 0; x < w; x++) {
            const uint8_t* p = &rows[size_t(y * w + x) * 3];
            same = same && d.at(x, y) == rgba(p[0], p[1], p[2], 255);
            blank = blank && d.at(x, y) == 0;
        }
        if (same) {
            EXPECT_EQ(decoded, y) << "row " << y << " decoded after a blank one";
            decoded++;
        } else {
            EXPECT_TRUE(blank) << "row " << y;
        }
    }
    EXPECT_GT(decoded, h / 4);
    EXPECT_LT(decoded, h);
}

// Cut short at every offset and decoded at every scale: a clear answer, never a crash, every
// handle and lock given back (the suite fixture checks the heap after the test).
TEST_F(Pngs, DataCutShortAnywhereAnswersBadData) {
    std::vector<png_color> palette = {{1, 2, 3}, {4, 5, 6}};
    std::vector<std::vector<uint8_t>> files = {
        write_png(20, 12, PNG_COLOR_TYPE_RGB, 8, false, coordinates(20, 12)),
        write_png(20, 12, PNG_COLOR_TYPE_RGB, 8, true, coordinates(20, 12)),
        write_png(9, 5, PNG_COLOR_TYPE_PALETTE, 8, true, std::vector<uint8_t>(45, 1), palette, {0}),
    };
    for (const auto& file : files) {
        // Past the last row's data the decode needs nothing more: the file's image data ends at
        // the IEND chunk's start (12 bytes from the end).
        size_t needed = file.size() - 12;
        for (size_t n = 0; n < file.size(); n++) {
            std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
            for (int scale : {1, 8}) {
                Decoded d = decode(cut, scale);
                int32_t answer = d.load != 0 ? d.load : d.result;
                if (n < needed - 16)
                    ASSERT_EQ(answer, 3) << "cut at " << n << " scale " << scale;
                else
                    ASSERT_TRUE(answer == 0 || answer == 3) << n;
            }
        }
    }
    EXPECT_TRUE(NqHeapCheck());
}

// The same for ImageMagick's fixtures of every colour type, depth, tRNS and interlacing (made by
// the peer test's script), at every scale.
TEST_F(Pngs, ImageMagicksFixturesCutShortAnywhereAnswerBadData) {
    if (access(NQ_CONVERT, X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
    char dir[] = "/tmp/nq-png-fixtures-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string make = std::string(NQ_PYTHON3) + " " + NQ_TEST_DIR + "/image/png_peer_test.py --make " +
                       NQ_CONVERT + " " + dir;
    ASSERT_EQ(system(make.c_str()), 0);
    int files = 0;
    for (const char* name : {"g1", "g2", "g4", "g8", "g16", "gtrns", "ga8", "ga16", "rgb8", "rgb16",
                             "rgbtrns", "rgba8", "rgba16", "p2", "p8", "p8trns", "rgba8i", "g16i",
                             "p8i", "rgbtrnsi"}) {
        std::string path = std::string(dir) + "/" + name + ".png";
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        std::vector<uint8_t> file;
        uint8_t chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            file.insert(file.end(), chunk, chunk + n);
        fclose(f);
        files++;
        // Where the last image data chunk's data ends: a cut before it (less the deflate
        // stream's trailer) must answer 3; after it the rows may all be there.
        size_t idatEnd = 0;
        for (size_t at = 8; at + 8 <= file.size();) {
            size_t len = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
            if (memcmp(&file[at + 4], "IDAT", 4) == 0) idatEnd = at + 8 + len;
            at += 12 + len;
        }
        ASSERT_GT(idatEnd, 16u) << name;
        for (int scale : {1, 2, 4, 8}) {
            Decoded whole = decode(file, scale);
            ASSERT_EQ(whole.result, 0) << name << " scale " << scale;
            for (size_t cut = 0; cut < file.size(); cut++) {
                Decoded d = decode(std::vector<uint8_t>(file.begin(), file.begin() + long(cut)), scale);
                int32_t answer = d.load != 0 ? d.load : d.result;
                ASSERT_TRUE(answer == 3 || (answer == 0 && cut + 16 >= idatEnd))
                    << name << " cut at " << cut << " of " << file.size() << " scale " << scale
                    << ": " << answer;
            }
        }
        unlink(path.c_str());
    }
    EXPECT_EQ(files, 20);
    std::string clean = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(clean.c_str()), 0);
}

} // namespace
