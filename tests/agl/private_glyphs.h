// Images for the private use area U+E000-U+E0FF, as the emoticon module registers them: each a
// square of the text's point size that advances by that size. While one of these lives, text
// with such code points meets attachment glyphs.
#pragma once

#include <string>

#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/image/NqBMPImage.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "tests/browser/emoticon/emot_fixture.h"

class PrivateGlyphs {
  public:
    // The pictures are BMP contents decoded through the image registry: the BMP decoder is
    // registered here when nothing started the image service.
    PrivateGlyphs() {
        if (!FindImageDecoder("image/bmp")) {
            RegisterImageDecoder("image/bmp", NqBMPImage::Create, false);
            registeredBMP_ = true;
        }
        registered_ = NqUnicodeImage::Register(nullptr, Make, Range());
    }
    ~PrivateGlyphs() {
        if (registered_) NqUnicodeImage::Unregister(Make, Range());
        if (registeredBMP_) NqImageService_Stop();
    }
    bool registered() const { return registered_; }

  private:
    static NqUnicodeImage Range() { return NqUnicodeImage(0xE000, 0xE0FF); }
    static NqImage* Make(void*, uint32_t, uint8_t points, NqUnicodeImageInfo* info) {
        *info = NqUnicodeImageInfo{points, points, 0, 0, 0};
        std::string bmp = emot_bmp(points, points);
        NqMID* data = NqMidFromBytes(bmp.data(), int32_t(bmp.size()), 4);
        if (!data) return nullptr;
        NqContent* content = new NqMidContent(data, "image/bmp");
        NqMidUnref(data);
        NqImage* image = NqImage::CreateFromContent(content);
        content->Release();
        return image;
    }
    bool registered_ = false;
    bool registeredBMP_ = false;
};
