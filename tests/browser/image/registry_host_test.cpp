// The image service: the sniffers (never reading past the bytes given), the registry's types and
// aliases, images made from contents (declared and sniffed types), and the proxies with the
// shared image cache: draw order, the reclaimer's order and severities, purged proxies, a reclaim
// from inside a draw.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqFrameImage.h"
#include "browser/framework/image/NqImageProxy.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "tests/browser/apps/apps_fixture.h"
#include "tests/browser/image/image_fixture.h"

namespace {

// --- the sniffers -------------------------------------------------------------------------------

struct SniffCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t status;
    const char* type;
};

TEST(ImageSniffers, AnswerNeedMoreNoOrTheTypeFromTheBytesGivenOnly) {
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<SniffCase> cases = {
        {"GI", {'G', 'I'}, 1, nullptr},
        {"GIF", {'G', 'I', 'F'}, 0, "image/gif"},
        {"GIF89a", {'G', 'I', 'F', '8', '9', 'a'}, 0, "image/gif"},
        {"GIX", {'G', 'I', 'X'}, 2, nullptr},
        {"JPEG FF D8", {0xFF, 0xD8}, 1, nullptr},
        {"JPEG FF D8 FF", {0xFF, 0xD8, 0xFF}, 0, "image/jpeg"},
        {"JPEG FF D8 FF E1", {0xFF, 0xD8, 0xFF, 0xE1}, 0, "image/jpeg"},
        {"JPEG FF D8 FE", {0xFF, 0xD8, 0xFE}, 2, nullptr},
        {"PNG 7 bytes", std::vector<uint8_t>(png.begin(), png.end() - 1), 1, nullptr},
        {"PNG", png, 0, "image/png"},
        {"PNG bad end", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, 'X'}, 2, nullptr},
        {"B", {'B'}, 1, nullptr},
        {"BM", {'B', 'M'}, 0, "image/bmp"},
        {"BA", {'B', 'A'}, 2, nullptr},
        {"LZRW1li", {'L', 'Z', 'R', 'W', '1', 'l', 'i'}, 1, nullptr},
        {"LZRW1lit", {'L', 'Z', 'R', 'W', '1', 'l', 'i', 't'}, 0, "image/x-vnd.kelvane.lzrw1"},
        {"empty", {}, 1, nullptr},
    };
    using Sniffer = const char* (*)(const void*, int32_t, int32_t*);
    const struct {
        const char* prefix;
        Sniffer sniffer;
    } sniffers[] = {{"G", NqImageSniffGIF},   {"J", NqImageSniffJPEG}, {"P", NqImageSniffPNG},
                    {"B", NqImageSniffBMP},   {"L", NqImageSniffLZRW1}};
    for (const SniffCase& c : cases) {
        for (const auto& s : sniffers) {
            // Each sniffer sees only the bytes of the case, in a block of exactly that size (the
            // sanitiser catches a read past it); the case's answer is its own sniffer's.
            std::vector<uint8_t>* exact = new std::vector<uint8_t>(c.bytes);
            int32_t status = -1;
            const char* type = s.sniffer(exact->empty() ? nullptr : exact->data(),
                                         int32_t(exact->size()), &status);
            delete exact;
            bool own = c.name[0] == s.prefix[0] || (c.name[0] == 'e');
            if (!own) {
                EXPECT_NE(status, 0) << c.name << " by " << s.prefix;
                continue;
            }
            EXPECT_EQ(status, c.status) << c.name;
            if (c.type)
                EXPECT_STREQ(type, c.type) << c.name;
            else
                EXPECT_EQ(type, nullptr) << c.name;
        }
    }
    // A length shorter than the buffer: the bytes past it are never looked at.
    const char gif[] = "GIF";
    int32_t status = -1;
    EXPECT_EQ(NqImageSniffGIF(gif, 2, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(NqImageSniffPNG(png.data(), 7, &status), nullptr);
    EXPECT_EQ(status, 1);
}

// --- the registry and the cache -----------------------------------------------------------------

// A test image kind: its size is set by load, it counts what is done to it and answers what
// the test asks.
struct Probe {
    std::vector<std::string> log;
    int made = 0;
    int32_t purgeAnswer = 10, usage = 50;
    // Run inside the next draw (the allocating thread reclaiming in the middle of it).
    void (*inDraw)() = nullptr;
};
Probe& probe() {
    static Probe p;
    return p;
}

class ProbeImage : public NqImage {
  public:
    explicit ProbeImage(int id) : fId(id) {}
    ~ProbeImage() override { probe().log.push_back("dead " + std::to_string(fId)); }
    int32_t load(NqMID*) override {
        NqSeekableSource* s = openSource();
        if (!s) return kResultNoData;
        s->Release();
        setSize(NqImageSize{F(10), F(8)});
        setDuration(0);
        return kResultDone;
    }
    int32_t drawImage(NqCanvas*, const NqPaint&, bool) override {
        probe().log.push_back("draw " + std::to_string(fId));
        if (auto hook = probe().inDraw) {
            probe().inDraw = nullptr;
            hook();
        }
        return kResultDone;
    }
    int32_t purge(int32_t) override {
        probe().log.push_back("purge " + std::to_string(fId));
        return probe().purgeAnswer;
    }
    int32_t getMemoryUsage() override { return probe().usage; }
    bool seekTo(uint32_t, uint32_t* delay) override {
        if (delay) *delay = 7;
        return false;
    }
    using NqImage::drawImage;

  private:
    int fId;
};

NqImage* make_probe() {
    return new ProbeImage(++probe().made);
}

class ImageService : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        probe() = Probe{};
        NqImageService_Start();
        RegisterImageDecoder("image/x-probe", make_probe, false);
        target_.setConfig(NqBitmap::kRGB16Config, 64, 64);
        ASSERT_TRUE(target_.allocPixels(kNqMemSeverityFatal));
        canvas_ = new NqCanvas(&target_);
    }
    void TearDown() override {
        delete canvas_;
        target_.freePixels();
        NqImageService_Stop();
        AppsSuite::TearDown();
    }
    NqImage* probe_image(const char* bytes = "probe") {
        NqContent* c = typed_content(bytes, int32_t(strlen(bytes)), "image/x-probe");
        NqImage* image = NqImage::CreateFromContent(c);
        c->Release();
        return image;
    }
    int32_t draw(NqImage* image) {
        NqRect r;
        r.set(0, 0, F(10), F(8));
        return image->drawIn(canvas_, r, uint8_t(255), false);
    }
    std::vector<NqImage*> cache_order() {
        NqImageProxy* list[16];
        int32_t n = NqImageCache::List(list, 16);
        return std::vector<NqImage*>(list, list + (n < 16 ? n : 16));
    }
    NqBitmap target_;
    NqCanvas* canvas_ = nullptr;
};

TEST_F(ImageService, TypesAliasesAndServicesOfTheRegistry) {
    NqImageFactory jpeg = FindImageDecoder("image/jpeg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(FindImageDecoder("image/jpg"), jpeg);
    EXPECT_EQ(FindImageDecoder("image/pjpeg"), jpeg);
    EXPECT_NE(FindImageDecoder("image/png"), jpeg);
    for (const char* t : {"image/gif", "image/png", "image/bmp", "image/vnd.wap.wbmp",
                          "image/x-vnd.kelvane.lzrw1"}) {
        EXPECT_NE(FindImageDecoder(t), nullptr) << t;
        EXPECT_TRUE(NqService::IsRegistered(t)) << t;
    }
    EXPECT_EQ(FindImageDecoder("image/x-none"), nullptr);
    EXPECT_EQ(FindImageDecoder(nullptr), nullptr);
    // A later registration replaces the earlier one.
    RegisterImageDecoder("image/png", make_probe, false);
    EXPECT_EQ(FindImageDecoder("image/png"), &make_probe);
    // The framework's sniffing finds the image types in registration order.
    int32_t status = -1;
    EXPECT_STREQ(NqService::DetectContentType("GIF89a", 6, &status), "image/gif");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(NqService::DetectContentType("GI", 2, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(NqService::DetectContentType("hello, world", 12, &status), nullptr);
    EXPECT_EQ(status, 2);
    // Stopped, the registry is empty.
    NqImageService_Stop();
    EXPECT_EQ(FindImageDecoder("image/gif"), nullptr);
    NqImageService_Start();
    EXPECT_NE(FindImageDecoder("image/gif"), nullptr);
}

TEST_F(ImageService, ImagesOfContentsByDeclaredThenSniffedType) {
    std::vector<uint8_t> png = tiny_png(3, 2);
    struct Case {
        const char* name;
        const char* declared;
        bool isPng;
        bool made;
    } cases[] = {
        {"declared png", "image/png", true, true},
        {"no type, sniffed png", nullptr, true, true},
        {"type without decoder, sniffed png", "text/plain", true, true},
        // The declared type has a decoder: it decodes, the sniffed type is not asked.
        {"declared gif, png bytes", "image/gif", true, false},
        {"type without decoder, text", "image/x-none", false, false},
        {"no type, text", nullptr, false, false},
    };
    for (const Case& c : cases) {
        const char* text = "hello, world";
        NqContent* content = c.isPng ? typed_content(png.data(), int32_t(png.size()), c.declared)
                                     : typed_content(text, int32_t(strlen(text)), c.declared);
        NqImage* image = NqImage::CreateFromContent(content);
        content->Release();
        EXPECT_EQ(image != nullptr, c.made) << c.name;
        if (!image) continue;
        NqImageSize size{0, 0};
        EXPECT_TRUE(image->getSize(&size)) << c.name;
        EXPECT_EQ(size, (NqImageSize{F(3), F(2)})) << c.name;
        image->Release();
    }
    // Too few bytes for any sniffer, and nothing more to come: bad data.
    NqContent* shortContent = typed_content("GI", 2, nullptr);
    EXPECT_EQ(NqImage::CreateFromContent(shortContent), nullptr);
    shortContent->Release();
}

TEST_F(ImageService, ASourceWithoutDataYetGivesAnImageWithoutSize) {
    for (const char* type : {"image/png", "image/gif", "image/jpeg", "image/x-probe"}) {
        NqContent* empty = new NoSourceContent(type);
        NqImage* image = NqImage::CreateFromContent(empty);
        empty->Release();
        ASSERT_NE(image, nullptr) << type;
        EXPECT_FALSE(image->getSize(nullptr)) << type;
        EXPECT_EQ(draw(image), NqImage::kResultNoData) << type;
        image->Release();
    }
    // Without type and without data there is nothing to sniff yet.
    NqContent* empty = new NoSourceContent(nullptr);
    NqImage* image = NqImage::CreateFromContent(empty);
    empty->Release();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->getSize(nullptr));
    image->Release();
}

TEST_F(ImageService, DrawsMoveTheirNodeToTheHead) {
    NqImage* a = probe_image();
    NqImage* b = probe_image();
    EXPECT_EQ(probe().made, 2);
    EXPECT_EQ(cache_order(), (std::vector<NqImage*>{b, a}));
    EXPECT_EQ(draw(a), NqImage::kResultDone);
    EXPECT_EQ(cache_order(), (std::vector<NqImage*>{a, b}));
    EXPECT_EQ(draw(a), NqImage::kResultDone);
    EXPECT_EQ(cache_order(), (std::vector<NqImage*>{a, b}));
    EXPECT_EQ(draw(b), NqImage::kResultDone);
    EXPECT_EQ(cache_order(), (std::vector<NqImage*>{b, a}));
    // Every draw found its node: nothing was made again.
    EXPECT_EQ(probe().made, 2);
    EXPECT_EQ(probe().log, (std::vector<std::string>{"draw 1", "draw 1", "draw 2"}));
    // Destroying a proxy releases its decoded image at once.
    a->Release();
    EXPECT_EQ(probe().log.back(), "dead 1");
    EXPECT_EQ(cache_order(), (std::vector<NqImage*>{b}));
    b->Release();
    EXPECT_EQ(probe().log.back(), "dead 2");
    EXPECT_TRUE(cache_order().empty());
}

TEST_F(ImageService, ReclaimPurgesNewestFirstThenDropsOldest) {
    NqImage* a = probe_image();
    NqImage* b = probe_image();
    NqImage* c = probe_image(); // cache: c b a
    struct Case {
        int32_t wanted, severity, freed;
        std::vector<std::string> log;
    } cases[] = {
        {1000, 1, 0, {}},                                     // severity 1 frees nothing
        {15, 2, 20, {"purge 3", "purge 2"}},                  // enough after two purges
        {10, 3, 10, {"purge 3"}},                             // enough after one
        {100, 2, 130, {"purge 3", "purge 2", "purge 1", "dead 1", "dead 2"}},
    };
    for (const Case& k : cases) {
        probe().log.clear();
        EXPECT_EQ(NqImageCache::Reclaim(k.wanted, k.severity, nullptr), k.freed) << k.wanted;
        EXPECT_EQ(probe().log, k.log) << k.wanted;
    }
    EXPECT_EQ(cache_order(), (std::vector<NqImage*>{c}));
    // The dropped proxies keep their size; seekTo answers a change so the owner repaints.
    NqImageSize size{0, 0};
    ASSERT_TRUE(a->getSize(&size));
    EXPECT_EQ(size, (NqImageSize{F(10), F(8)}));
    uint32_t delay = 0;
    EXPECT_TRUE(a->seekTo(100, &delay));
    EXPECT_FALSE(c->seekTo(100, &delay)); // a cached image answers itself
    EXPECT_EQ(delay, 7u);
    // The next draw loads again from the content and goes to the head.
    probe().log.clear();
    EXPECT_EQ(draw(a), NqImage::kResultDone);
    EXPECT_EQ(probe().made, 4);
    EXPECT_EQ(probe().log, (std::vector<std::string>{"draw 4"}));
    EXPECT_EQ(cache_order(), (std::vector<NqImage*>{a, c}));
    a->Release();
    b->Release();
    c->Release();
}

TEST_F(ImageService, AReclaimInsideADrawNeverDropsTheImageInUse) {
    NqImage* a = probe_image();
    NqImage* b = probe_image();
    probe().purgeAnswer = 0;
    // The draw of a allocates; the memory manager runs the reclaimers, which drop everything
    // they may.
    probe().inDraw = [] {
        void* block = NqMallocEx(1 << 20, 3);
        if (block) NqFree(block);
        NqImageCache::Reclaim(INT_MAX, 3, nullptr);
    };
    probe().log.clear();
    EXPECT_EQ(draw(a), NqImage::kResultDone);
    EXPECT_EQ(probe().log, (std::vector<std::string>{"draw 1", "purge 2", "dead 2"}));
    // a's image lived through the draw and is at the head again.
    EXPECT_EQ(cache_order(), (std::vector<NqImage*>{a}));
    probe().log.clear();
    EXPECT_EQ(draw(a), NqImage::kResultDone);
    EXPECT_EQ(probe().log, (std::vector<std::string>{"draw 1"}));
    EXPECT_EQ(probe().made, 2);
    a->Release();
    b->Release();
}

TEST_F(ImageService, AReclaimInsideAGIFDrawKeepsItsFrames) {
    // A real two-frame GIF drawn while the whole cache is reclaimed from inside the decode.
    std::vector<uint8_t> gif = two_frame_gif(8, 8, 10);
    NqContent* content = typed_content(gif.data(), int32_t(gif.size()), "image/gif");
    NqImage* image = NqImage::CreateFromContent(content);
    content->Release();
    ASSERT_NE(image, nullptr);
    NqImage* other = probe_image();
    NqRect r;
    r.set(0, 0, F(8), F(8));
    ASSERT_EQ(image->drawIn(canvas_, r, uint8_t(255), false), NqImage::kResultDone);
    auto pixel = [&] {
        uint16_t p = *static_cast<const uint16_t*>(target_.lockPixels());
        target_.unlockPixels();
        return p;
    };
    uint16_t first = pixel();
    EXPECT_EQ(first, 0xF800); // red in 5-6-5
    // Reclaims while the GIF is out of the list cannot reach it; the probe goes.
    EXPECT_EQ(NqImageCache::Reclaim(INT_MAX, 3, nullptr) > 0, true);
    EXPECT_TRUE(cache_order().empty());
    ASSERT_EQ(image->drawIn(canvas_, r, uint8_t(255), false), NqImage::kResultDone);
    EXPECT_EQ(pixel(), first);
    image->Release();
    other->Release();
}

TEST_F(ImageService, AProxyWithoutTypeWhoseBytesShowNoneAnswersBadData) {
    NqContent* content = typed_content("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9, nullptr);
    NqImageProxy* proxy = new NqImageProxy;
    EXPECT_EQ(proxy->attachContent(content), NqImage::kResultBadData);
    EXPECT_TRUE(cache_order().empty());
    proxy->Release();
    content->Release();
}

TEST_F(ImageService, TheServiceWrapsRequestsAndPreviews) {
    std::vector<uint8_t> png = tiny_png(4, 4);
    NqContent* content = typed_content(png.data(), int32_t(png.size()), "image/png");
    for (uint16_t message : {uint16_t(1), uint16_t(2)}) {
        NqContent* made = NqImageServiceHandle(message, content, nullptr);
        ASSERT_NE(made, nullptr);
        NqImageContent* wrapped = static_cast<NqImageContent*>(made);
        EXPECT_EQ(wrapped->getCapabilities(), 0xCu);
        EXPECT_EQ(made->getCapabilities(), 0xCu) << "the content's own operation answers it";
        EXPECT_STREQ(wrapped->getMimeType(), "image/png");
        EXPECT_EQ(wrapped->isPreview(), message == 2);
        NqImage* image = wrapped->getImage();
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->getSize(nullptr));
        image->Release();
        made->Release();
    }
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_EQ(NqImageServiceHandle(3, content, nullptr), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    content->Release();
}

} // namespace
