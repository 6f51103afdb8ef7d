// Emoticon sets for the tests: resource images of the numbered form with BMP pictures of a
// given size, built by the tests' own resource image writer, and a fixture that starts the
// private-use image registry and the emoticon module around each test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/image/NqImage.h"
#include "tests/browser/ores_test_image.h"
#include "tests/browser/suite_fixture.h"

// An uncompressed 32-bit BMP of one colour.
inline std::string emot_bmp(int32_t w, int32_t h, uint32_t argb = 0xFFFF0000) {
    std::string b(54 + size_t(w * h * 4), '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; i++) b[at + size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4), put(26, 1, 2), put(28, 32, 2), put(34, uint32_t(w * h * 4), 4);
    for (int32_t i = 0; i < w * h; i++) put(54 + size_t(i) * 4, argb, 4);
    return b;
}

inline std::string emot_s32(int32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

inline std::string emot_text(const std::string& s) {
    return s + std::string(1, '\0');
}

// A numbered-form set: base point size (absent when < 0), the equivalents' lines and one
// picture of side x side per line (an id in skipImages has none).
inline std::vector<OresTestEntry> emot_set_entries(int32_t base, const std::string& lines,
                                                   int32_t side = 12,
                                                   std::vector<uint32_t> skipImages = {}) {
    std::vector<OresTestEntry> e;
    if (base >= 0) e.push_back({94, "int", emot_s32(base)});
    e.push_back({99, "text", emot_text(lines)});
    int32_t n = 0;
    for (char c : lines) n += c == '\n';
    for (int32_t k = 0; k < n + 1; k++) {
        uint32_t id = 100 + uint32_t(k);
        bool skip = false;
        for (uint32_t s : skipImages) skip |= s == id;
        if (!skip) e.push_back({id, "bmp", emot_bmp(side, side)});
    }
    return e;
}

class EmotSuite : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqImageService_Start(); // the emoticon pictures decode through the registry
        NqUnicodeImage::ResetRegistry();
        NqEmotMgr::Start();
    }
    void TearDown() override {
        NqEmotMgr::Stop();
        NqUnicodeImage::ResetRegistry();
        NqImageService_Stop();
        NqService_Stop();
        NqEventHandler_Stop(); // the image types' content handlers
        Suite::TearDown();
    }
    // The resource image of the entries, alive for the test.
    const NqResImage* image(const std::vector<OresTestEntry>& entries) {
        blobs_.push_back(ores_test_image(entries));
        records_.push_back(NqResImage{blobs_.back().data(), uint32_t(blobs_.back().size())});
        return &records_.back();
    }
    NqResources* open(const std::vector<OresTestEntry>& entries) {
        return NqResourceFactory::OpenROM(image(entries));
    }
    std::deque<std::vector<uint8_t>> blobs_;
    std::deque<NqResImage> records_;
};
