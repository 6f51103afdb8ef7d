// The image service's factories over pictures ImageMagick makes at run time (PNG with alpha,
// GIF, JPEG, BMP, WBMP): each through bytes, a memory handle, a file of the suite's file layer
// and a resource, read back through the toolkit's pixel reader against ImageMagick's own RGBA
// decoding of the same file; corrupt and truncated files through each answer nil or an image
// that never claims to be drawn whole, and give all their memory back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqFrameImage.h"
#include "browser/framework/image/NqImagePixels.h"
#include "browser/framework/image/NqImageProxy.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "tests/browser/apps/apps_fixture.h"
#include "tests/browser/ores_test_image.h"

namespace {

struct Format {
    const char* name;
    const char* extension;
    const char* type; // the MIME type a resource entry of it is stored with
    const char* make; // convert's arguments before the output file
    int tolerance;    // per channel, against ImageMagick's decoding
};

// Odd widths so that row padding (BMP, WBMP) matters; the PNG's alpha runs from opaque to
// clear down the picture.
const Format kFormats[] = {
    {"png", "png", "image/png",
     "-size 11x7 gradient:red-blue \\( -size 11x7 gradient:white-black \\) -alpha off -compose "
     "CopyOpacity -composite PNG32:",
     1},
    {"gif", "gif", "image/gif", "-size 11x7 gradient:red-blue -colors 8 ", 0},
    // JPEG frames are decoded into 5-6-5 pixels (up to 7 off), and libjpeg's decoder settings
    // and ImageMagick's may differ in the inverse DCT and chroma upsampling.
    {"jpeg", "jpg", "image/jpeg", "-size 16x12 gradient:yellow-blue -quality 95 ", 12},
    {"bmp", "bmp", "image/bmp", "-size 11x7 gradient:red-blue -type TrueColor BMP3:", 0},
    {"wbmp", "wbmp", "image/vnd.wap.wbmp", "-size 11x7 pattern:checkerboard -monochrome WBMP:", 0},
};

std::string g_dir;

std::vector<uint8_t> slurp(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    fclose(f);
    return out;
}

bool shell(const std::string& cmd) {
    return std::system(cmd.c_str()) == 0;
}

// ImageMagick's own decoding of the file: width, height and RGBA bytes, not premultiplied.
struct Expected {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

Expected expected_of(const std::string& path) {
    Expected e;
    std::string size = g_dir + "/size.txt", raw = g_dir + "/raw.rgba";
    if (!shell(std::string(NQ_CONVERT) + " '" + path + "' -format '%w %h' info: > '" + size + "'"))
        return e;
    std::vector<uint8_t> text = slurp(size);
    text.push_back(0);
    if (sscanf(reinterpret_cast<const char*>(text.data()), "%d %d", &e.w, &e.h) != 2) return e;
    if (!shell(std::string(NQ_CONVERT) + " '" + path + "' -depth 8 rgba:'" + raw + "'")) return e;
    e.rgba = slurp(raw);
    return e;
}

// The pixel reader's picture against ImageMagick's: the count of channels further apart than
// the tolerance (premultiplied both), the first of them described.
int differences(const NqImage* image, const Expected& e, int tolerance, std::string* first) {
    if (nq_image_width(image) != e.w || nq_image_height(image) != e.h) {
        *first = "size " + std::to_string(nq_image_width(image)) + "x" +
                 std::to_string(nq_image_height(image));
        return -1;
    }
    const uint32_t* p = nq_image_pixels(image);
    int wrong = 0;
    for (int i = 0; i < e.w * e.h; i++) {
        uint32_t a = e.rgba[size_t(i) * 4 + 3];
        for (int c = 0; c < 4; c++) {
            uint32_t want = e.rgba[size_t(i) * 4 + size_t(c)];
            if (c < 3) want = (want * a + 127) / 255;
            int got = int(p[i] >> (8 * c) & 0xFF);
            if (abs(got - int(want)) > tolerance) {
                if (!wrong++)
                    *first = "pixel " + std::to_string(i) + " channel " + std::to_string(c) + ": " +
                             std::to_string(got) + " for " + std::to_string(want);
            }
        }
    }
    return wrong;
}

class ImageFactories : public AppsSuite {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/nq_image_create_XXXXXX";
        g_dir = mkdtemp(tmpl);
    }
    static void TearDownTestSuite() { shell("rm -rf '" + g_dir + "'"); }
    void SetUp() override {
        AppsSuite::SetUp();
        NqImageService_Start();
    }
    void TearDown() override {
        for (const std::string& p : files_)
            NqFsDelete(p.c_str());
        NqImageService_Stop();
        AppsSuite::TearDown();
    }
    // The bytes as a file of the suite's file layer.
    std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = "/pictures/" + name;
        NqFsDelete(path.c_str());
        int32_t fd = NqFsOpen(path.c_str(), kNqFsCreate | kNqFsWriteOnly);
        EXPECT_GE(fd, 0) << path;
        if (fd < 0) return path;
        if (!bytes.empty()) {
            EXPECT_EQ(NqFsWrite(fd, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
        }
        NqFsClose(fd);
        files_.push_back(path);
        return path;
    }
    // The bytes through each factory (bytes, memory handle, file, resource), images in that
    // order (nil where the factory refused); the caller releases them.
    std::vector<NqImage*> through_each(const std::string& name, const char* type,
                                       const std::vector<uint8_t>& bytes, NqResources** resources) {
        std::vector<NqImage*> out;
        out.push_back(NqImage::CreateFromBytes(bytes.data(), int32_t(bytes.size())));
        NqMID* data = NqMidFromBytes(bytes.data(), int32_t(bytes.size()), 4);
        out.push_back(NqImage::CreateFromMID(data));
        if (data) NqMidUnref(data);
        out.push_back(NqImage::CreateFromFile(put(name, bytes).c_str()));
        resource_ = ores_test_image({{7, type, std::string(bytes.begin(), bytes.end())}});
        record_ = NqResImage{resource_.data(), uint32_t(resource_.size())};
        *resources = NqResourceFactory::OpenROM(&record_);
        EXPECT_NE(*resources, nullptr);
        out.push_back(*resources ? NqImage::CreateFromResource(*resources, 7) : nullptr);
        return out;
    }

    std::vector<std::string> files_;
    std::vector<uint8_t> resource_;
    NqResImage record_{};
};

const char* const kRoads[] = {"bytes", "memory handle", "file", "resource"};

TEST_F(ImageFactories, EachRoadDecodesImageMagicksPicturesAsImageMagickDoes) {
    if (access(NQ_CONVERT, X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
    for (const Format& f : kFormats) {
        std::string path = g_dir + "/picture." + f.extension;
        ASSERT_TRUE(shell(std::string(NQ_CONVERT) + " " + f.make + "'" + path + "'")) << f.name;
        Expected e = expected_of(path);
        ASSERT_GT(e.w, 0) << f.name;
        ASSERT_EQ(e.rgba.size(), size_t(e.w) * size_t(e.h) * 4) << f.name;
        std::vector<uint8_t> bytes = slurp(path);
        NqResources* resources = nullptr;
        std::vector<NqImage*> images =
            through_each(std::string("picture.") + f.extension, f.type, bytes, &resources);
        for (size_t i = 0; i < images.size(); i++) {
            NqImage* image = images[i];
            // A WBMP has no signature: bytes of no declared type are no picture.
            if (strcmp(f.name, "wbmp") == 0 && i < 2) {
                EXPECT_EQ(image, nullptr) << "wbmp through " << kRoads[i];
                if (image) image->Release();
                continue;
            }
            ASSERT_NE(image, nullptr) << f.name << " through " << kRoads[i];
            int32_t w = 0, h = 0;
            EXPECT_TRUE(image->getWidth(&w) && image->getHeight(&h));
            EXPECT_EQ(w >> 16, e.w) << f.name << " through " << kRoads[i];
            EXPECT_EQ(h >> 16, e.h) << f.name << " through " << kRoads[i];
            std::string first;
            EXPECT_EQ(differences(image, e, f.tolerance, &first), 0)
                << f.name << " through " << kRoads[i] << ": " << first;
            // The reader keeps its pixels: a second read answers the same block.
            EXPECT_EQ(nq_image_pixels(image), nq_image_pixels(image));
            image->Release();
        }
        if (resources) resources->Release();
    }
}

TEST_F(ImageFactories, CorruptOrTruncatedPicturesAreRefusedOrNeverDrawnWholeAndLeakNothing) {
    if (access(NQ_CONVERT, X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
    // A first pass warms what the file layer and the service keep for good (tables grown
    // once); the second is measured.
    NqHeapStats start{};
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) NqHeapGetStats(&start);
        for (const Format& f : kFormats) {
            std::string path = g_dir + "/broken." + f.extension;
            ASSERT_TRUE(shell(std::string(NQ_CONVERT) + " " + f.make + "'" + path + "'")) << f.name;
            std::vector<uint8_t> whole = slurp(path);
            ASSERT_GT(whole.size(), 16u);
            // Cut after the header, cut inside it, and the header's bytes after the signature
            // turned to 0xFF (sizes beyond any limit, bad fields).
            std::vector<uint8_t> half(whole.begin(), whole.begin() + long(whole.size() / 2));
            std::vector<uint8_t> stub(whole.begin(), whole.begin() + 5);
            std::vector<uint8_t> bad = whole;
            for (size_t i = 3; i < 40 && i < bad.size(); i++)
                bad[i] = 0xFF;
            const struct {
                const char* name;
                const std::vector<uint8_t>* bytes;
            } cases[] = {{"half", &half}, {"stub", &stub}, {"bad header", &bad}};
            for (const auto& c : cases) {
                NqHeapStats before;
                NqHeapGetStats(&before);
                NqResources* resources = nullptr;
                std::vector<NqImage*> images =
                    through_each(std::string("broken_") + c.name + "." + f.extension, f.type,
                                 *c.bytes, &resources);
                for (size_t i = 0; i < images.size(); i++) {
                    NqImage* image = images[i];
                    if (!image) continue;
                    // An image was made from what arrived: it never answers a whole picture,
                    // neither to a draw nor to the pixel reader.
                    NqBitmap target(NqBitmap::kARGB32Config, 32, 32);
                    ASSERT_TRUE(target.allocPixels(kNqMemSeverityFatal));
                    int32_t result;
                    {
                        NqCanvas canvas(&target);
                        result = image->drawImage(&canvas, 255, false);
                    }
                    target.freePixels();
                    EXPECT_NE(result, NqImage::kResultDone)
                        << f.name << " " << c.name << " through " << kRoads[i];
                    EXPECT_EQ(nq_image_pixels(image), nullptr)
                        << f.name << " " << c.name << " through " << kRoads[i];
                    EXPECT_EQ(nq_image_width(image), 0);
                    EXPECT_EQ(nq_image_height(image), 0);
                    image->Release();
                }
                if (resources) resources->Release();
                NqFsDelete(files_.back().c_str());
                files_.pop_back();
                NqHeapStats after;
                NqHeapGetStats(&after);
                if (pass == 0) continue;
                EXPECT_EQ(after.usedBlocks, before.usedBlocks) << f.name << " " << c.name;
                // (The file layer's tables change size from file to file, so payload is
                // compared over the whole pass.)
            }
        }
    }
    NqHeapStats end;
    NqHeapGetStats(&end);
    EXPECT_EQ(end.usedBlocks, start.usedBlocks);
    EXPECT_EQ(end.usedPayload, start.usedPayload);
    EXPECT_TRUE(NqHeapCheck());
}

// The offset of a GIF's first image descriptor (after the header, the global colour table and
// the extensions before it), 0 when there is none.
size_t first_image_descriptor(const std::vector<uint8_t>& gif) {
    if (gif.size() < 13) return 0;
    size_t at = 13;
    if (gif[10] & 0x80) at += 3u * (2u << (gif[10] & 7));
    while (at < gif.size()) {
        if (gif[at] == 0x2C) return at;
        if (gif[at] != 0x21 || at + 2 >= gif.size()) return 0;
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += 1u + gif[at];
        at++;
    }
    return 0;
}

void put16(std::vector<uint8_t>* bytes, size_t at, int value) {
    (*bytes)[at] = uint8_t(value & 0xFF);
    (*bytes)[at + 1] = uint8_t(value >> 8);
}

// The heap keeps the last blocks freed (counted as in use) for the next requests of their
// sizes, and handle regions stay after their handles go: all given back, so that the counts
// compare.
void settle_heap_cache() {
    NqMemReclaimAll();
}

// Pictures whose 32-bit pixels, with what their decoding keeps, take from a little less to a
// little more than the heap has left: the pixel reader either reads them whole or refuses them
// (no size, no pixels); no allocation that cannot fail ever runs out of memory (the exception
// would end the suite outside a try frame and leave the canvas or the decoder half-made inside
// one), and each picture gives back all it took.
TEST_F(ImageFactories, PicturesThatNearlyFillTheHeapAreReadWholeOrRefused) {
    if (access(NQ_CONVERT, X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
    constexpr int kWidth = 256;
    std::string dot = g_dir + "/dot.gif", tall = g_dir + "/tall.gif";
    ASSERT_TRUE(shell(std::string(NQ_CONVERT) + " -size 1x1 xc:red '" + dot + "'"));
    ASSERT_TRUE(shell(std::string(NQ_CONVERT) + " -size " + std::to_string(kWidth) +
                      "x400 gradient:red-blue -colors 16 '" + tall + "'"));
    std::vector<uint8_t> dot_gif = slurp(dot), tall_gif = slurp(tall);
    size_t dot_at = first_image_descriptor(dot_gif), tall_at = first_image_descriptor(tall_gif);
    ASSERT_NE(dot_at, 0u);
    ASSERT_NE(tall_at, 0u);
    // The heap's largest free block, the pictures' bytes a row (the reader's 32-bit pixels and
    // the decoder's: none for a one-pixel frame, 8 bits for a GIF frame, 32 for a PNG).
    NqHeapStats stats;
    NqHeapGetStats(&stats);
    const struct {
        const char* name;
        int rowBytes;
    } kinds[] = {{"GIF with a large screen and a one-pixel frame", kWidth * 4},
                 {"GIF with one frame over its screen", kWidth * 5},
                 {"PNG", kWidth * 8}};
    // A first pass warms what drawing keeps for good (the first scaled draw's tables); the
    // second checks that each picture gives back all it took.
    for (int pass = 0; pass < 2; pass++)
        for (const auto& kind : kinds) {
            // From where pixels and decoding just fit to where the reader's pixels alone do not.
            int first = (int(stats.largestFree) - 80000) / kind.rowBytes;
            int last = int(stats.largestFree) / (kWidth * 4) + 2;
            int step = (last - first) / 40 + 1;
            int whole = 0, refused = 0;
            for (int h = first; h <= last; h += step) {
                std::vector<uint8_t> bytes;
                if (kind.rowBytes == kWidth * 4) {
                    bytes = dot_gif;
                    put16(&bytes, 6, kWidth);
                    put16(&bytes, 8, h);
                } else if (kind.rowBytes == kWidth * 5) {
                    // The frame's data holds more rows than its new height: decoding stops there.
                    bytes = tall_gif;
                    put16(&bytes, 8, h);
                    put16(&bytes, tall_at + 7, h);
                } else {
                    std::string png = g_dir + "/tall.png";
                    ASSERT_TRUE(shell(std::string(NQ_CONVERT) + " -size " + std::to_string(kWidth) +
                                      "x" + std::to_string(h) + " gradient:red-blue PNG32:'" + png +
                                      "'"));
                    bytes = slurp(png);
                }
                NqHeapStats before;
                settle_heap_cache();
                NqHeapGetStats(&before);
                uint32_t asserts = DevAssertCount();
                NqImage* image = NqImage::CreateFromBytes(bytes.data(), int32_t(bytes.size()));
                ASSERT_NE(image, nullptr) << kind.name << " " << h;
                int32_t w = nq_image_width(image);
                EXPECT_EQ(DevAssertCount(), asserts)
                    << kind.name << " " << kWidth << "x" << h << ": " << DevAssertLast().expression;
                if (w) {
                    EXPECT_EQ(w, kWidth);
                    EXPECT_EQ(nq_image_height(image), h);
                    ASSERT_NE(nq_image_pixels(image), nullptr);
                    whole++;
                } else {
                    EXPECT_EQ(nq_image_height(image), 0);
                    EXPECT_EQ(nq_image_pixels(image), nullptr);
                    refused++;
                }
                image->Release();
                NqHeapStats after;
                settle_heap_cache();
                NqHeapGetStats(&after);
                if (pass == 0) continue;
                EXPECT_EQ(after.usedBlocks, before.usedBlocks) << kind.name << " " << h;
                EXPECT_EQ(after.usedPayload, before.usedPayload) << kind.name << " " << h;
            }
            // The sweep crosses the line: the smaller ones fit, the largest do not.
            EXPECT_GT(whole, 0) << kind.name;
            EXPECT_GT(refused, 0) << kind.name;
        }
    EXPECT_TRUE(NqHeapCheck());
}

TEST_F(ImageFactories, NoDataOrNoPictureGivesNil) {
    EXPECT_EQ(NqImage::CreateFromBytes(nullptr, 10), nullptr);
    EXPECT_EQ(NqImage::CreateFromBytes("GIF89a", 0), nullptr);
    EXPECT_EQ(NqImage::CreateFromBytes("hello, world", 12), nullptr) << "no picture type";
    EXPECT_EQ(NqImage::CreateFromMID(nullptr), nullptr);
    EXPECT_EQ(NqImage::CreateFromFile(nullptr), nullptr);
    EXPECT_EQ(NqImage::CreateFromFile(""), nullptr);
    EXPECT_EQ(NqImage::CreateFromFile("/pictures/missing.png"), nullptr);
    EXPECT_EQ(NqImage::CreateFromResource(nullptr, 7), nullptr);
    std::vector<uint8_t> one = ores_test_image({{7, "image/png", "not yet"}});
    const NqResImage record{one.data(), uint32_t(one.size())};
    NqResources* resources = NqResourceFactory::OpenROM(&record);
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(NqImage::CreateFromResource(resources, 8), nullptr) << "an entry it lacks";
    EXPECT_EQ(NqImage::CreateFromResource(resources, 0), nullptr);
    resources->Release();
    EXPECT_EQ(nq_image_pixels(nullptr), nullptr);
    EXPECT_EQ(nq_image_width(nullptr), 0);
}

} // namespace
